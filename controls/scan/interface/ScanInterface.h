#pragma once

// The scan control's automation interface, for whoever calls it by dispatch id.

#include "Dispatch.h"

#include <QUuid>

namespace scan
{

inline const QUuid ClassId{"{84926CA0-2941-101C-816F-0E6013114B7F}"};
inline const QUuid DispatchIid{"{84926CA1-2941-101C-816F-0E6013114B7F}"};
inline const QUuid EventIid{"{84926CA2-2941-101C-816F-0E6013114B7F}"};

enum class DispId : automation::DispId {
    // Property put, wide string: the next page is written to this path with ".bmp" appended.
    Image = 1,
    // Property put, single: the zoom in percent at which the page is shown.
    Zoom = 15,
    // Methods without arguments. Integer results: 0 done, non-zero not done (the control has already
    // told the user why). ScannerReady answers a boolean.
    PrepareScanner = 100,
    RunScan = 102,
    ReleaseScanner = 103,
    ScannerReady = 104,
    ChooseSource = 105,
};

// Design-data properties: the control that shows each scanned page, the image path and the zoom.
inline constexpr char DestImageControlProperty[] = "DestImageControl";
inline constexpr char ImageProperty[] = "Image";
inline constexpr char ZoomProperty[] = "Zoom";

} // namespace scan
