#pragma once

// The image edit control's automation interface, for whoever calls it by dispatch id.

#include "Dispatch.h"

#include <QUuid>

namespace imgedit
{

inline const QUuid ClassId{"{6D940280-9F11-11CE-83FD-02608C3EC08A}"};
inline const QUuid DispatchIid{"{6D940281-9F11-11CE-83FD-02608C3EC08A}"};
inline const QUuid EventIid{"{6D940282-9F11-11CE-83FD-02608C3EC08A}"};

enum class DispId : automation::DispId {
    // Property put, wide string: the file that Display shows next.
    Image = 1,
    // Property put, single: the zoom in percent at which the view shows its image.
    Zoom = 5,
    // Method, no arguments: loads the Image file and shows it at the current zoom, upright.
    Display = 200,
    // Method, no arguments: turns the shown image upside down (a half turn).
    FlipDisplayedImage = 311,
    // Method, one optional argument (the angle in degrees, a multiple of 90; omitted: 90 clockwise).
    RotateDisplayedImage = 321,
    // Method: file path, then five optional arguments that are ignored. Writes the shown image with
    // its turns applied over the file as a BMP in the image's own pixel format.
    WriteDisplayedImage = 343,
};

// Design-data properties the control reads: its own image-control name and its starting zoom.
inline constexpr char ImageControlProperty[] = "ImageControl";
inline constexpr char ZoomProperty[] = "Zoom";

} // namespace imgedit
