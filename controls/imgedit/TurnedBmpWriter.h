#pragma once

#include "Orientation.h"

#include <QImage>

#include <string>

namespace imgedit
{

// Writes the image with its turns applied over fileName as a BMP file, in the image's own depth (a
// one-bit page stays one-bit, grey and indexed pages 8-bit, anything else 24-bit) and with its
// resolution. The turned rows are made a band at a time straight into the file, so a 600-dpi page
// costs no second copy in memory. The old file survives any failure whole. A symbolic link of that
// name is replaced by the file, never written through: the file it names belongs to someone else, and
// the program's working file is its own. Throws the raster layer's FileCreateError and WriteError, and
// std::bad_alloc.
void WriteTurnedBmp(const QImage &image, const Orientation &orientation, const std::string &fileName);

} // namespace imgedit
