#pragma once

#include "Dib.h"
#include "RowSource.h"

#include <cstddef>
#include <cstdint>

namespace raster
{

// How a reduced picture stores its pixels.
enum class ReducedPixels {
    Grey8,  // one byte a pixel
    Bgrx32, // blue, green, red, 255: on a little-endian machine the 32-bit value 0xFFRRGGBB
};

// Memory the caller owns, filled row 0 at the top.
struct ReducedTarget {
    std::uint8_t *pixels = nullptr;
    std::size_t stride = 0; // bytes from the start of one row to the next
    int width = 0;
    int height = 0;
    ReducedPixels layout = ReducedPixels::Bgrx32;
};

// True when one channel holds every colour the raster can show: it indexes a table of greys only.
bool HasOnlyGreys(const DibFormat &format);

// Fills target with the raster that rows and format describe, scaled to the target's size. Each target
// pixel is the mean of the source area it covers, every source pixel weighted by the part of it that
// lies inside, so a line thinner than a target pixel stays as a grey line instead of falling between
// samples. Colour reduced into Grey8 keeps its luminance. Each source row is read once, in storage
// order, so a scan is shown straight from its file at the cost of one row's buffers. Throws what rows
// throws.
void ReadReduced(RowSource &rows, const DibFormat &format, const ReducedTarget &target);
// The same for target rows [firstRow, firstRow + rowCount) alone, so that parts of one target can be
// filled at once on several threads, each with rows of its own.
void ReadReduced(RowSource &rows, const DibFormat &format, const ReducedTarget &target, int firstRow,
                 int rowCount);

} // namespace raster
