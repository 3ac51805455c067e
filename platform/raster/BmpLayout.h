#pragma once

#include "BmpFormat.h"
#include "ByteSource.h"
#include "Dib.h"

#include <cstdint>

namespace raster
{

// What the headers of a BMP file say, checked: the raster the file makes in memory and where its
// pixel data lies.
struct BmpLayout {
    // A file of zero bytes: an empty bitmap.
    bool empty = false;
    // The raster in memory. Run-length files decode into 32-bit colour, the screen's pixel format.
    DibFormat format;
    BmpCompression compression = BmpCompression::Rgb;
    // The file's own colour table, up to 256 entries; a run-length file's indexes look up into it.
    ColorTable fileColors;
    // The pixel data follows the headers and the colour table directly. Its length is the header's
    // image size, or the size of the rows when that is 0, but never more than the file holds.
    std::uint64_t pixelOffset = 0;
    std::uint64_t pixelBytes = 0;
    // The resolution the header gives, 0 when it gives none. Kept apart from format, which describes
    // the raster the platform makes of the file, and that raster knows no resolution.
    std::int32_t pixelsPerMeterX = 0;
    std::int32_t pixelsPerMeterY = 0;
};

// Reads and checks the file header, the bitmap header, the colour masks and the colour table.
// Throws ReadError when the file ends inside them, InvalidGraphic when they are not a bitmap this
// platform reads, and SystemError(ENOMEM) when the raster they declare is beyond the platform's limits.
BmpLayout ReadBmpLayout(ByteSource &source);

// The format of a raster handed over in memory without a file header, as GetDIB fills it: info is an
// information header of 40 bytes or more, the masks of a bit-field raster and the colour table, as long
// as the header says they are; the pixel rows lie elsewhere, uncompressed. Checked as a file's headers
// are, and throws as ReadBmpLayout does; InvalidGraphic too for a core header and run-length rows.
DibFormat ReadPackedDibFormat(const std::uint8_t *info);

} // namespace raster
