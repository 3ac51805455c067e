#pragma once

#include "Bitmap.h"

#include <cstdint>

namespace raster
{

// The sizes of the two blocks that a device-independent copy of the bitmap takes: the information
// block (a 40-byte header and, up to 8 bits per pixel, the colour table; 40 + 4 x 256 for the page)
// and the pixel block (the rows, each padded to whole 32-bit words; 893908 bytes for the page).
void GetDIBSizes(const Bitmap &bitmap, std::uint32_t &infoSize, std::uint32_t &imageSize);

// Fills the two blocks GetDIBSizes measured: the bitmap's own header (its width, a positive height for
// rows stored bottom row first, its depth, no compression) with the colour table as RGB values, and
// every pixel row, bottom row first. False for an empty bitmap, which has no copy.
bool GetDIB(const Bitmap &bitmap, void *info, void *bits);

} // namespace raster
