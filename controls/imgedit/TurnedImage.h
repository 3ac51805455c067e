#pragma once

#include "Orientation.h"

#include <QImage>

namespace imgedit
{

// The image with its turns applied to the pixels, in the image's own pixel format and colour table
// (a one-bit page stays one-bit) and with its resolution.
QImage TurnedImage(const QImage &image, const Orientation &orientation);

} // namespace imgedit
