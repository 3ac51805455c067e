#pragma once

#include "Dib.h"
#include "RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Which source pixels each pixel of a target of one size covers, along both axes, worked out once for a
// page on view so that each part of it is drawn without working them out again.
class ReducedGrid
{
  public:
    struct Axis;
    // Throws std::bad_alloc when the tables cannot be had.
    ReducedGrid(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
    ~ReducedGrid();
    ReducedGrid(const ReducedGrid &) = delete;
    ReducedGrid &operator=(const ReducedGrid &) = delete;

    int SourceWidth() const { return m_sourceWidth; }
    int SourceHeight() const { return m_sourceHeight; }
    int TargetWidth() const { return m_targetWidth; }
    int TargetHeight() const { return m_targetHeight; }
    // The memory the tables hold.
    std::size_t Bytes() const;

    const Axis &Across() const { return *m_across; }
    const Axis &Down() const { return *m_down; }

  private:
    int m_sourceWidth, m_sourceHeight, m_targetWidth, m_targetHeight;
    std::unique_ptr<Axis> m_across, m_down;
};

// A rectangle of a target's pixels, 0, 0 at its top left.
struct TargetRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Whole blocks of source pixels (a page an exact number of times its size on screen) have a fast path;
// the plain one, by the weights of every overlap, is kept to check it against.
enum class RegionPath { Fastest, Plain };

// Fills target, whose size is rect's, with the pixels inside rect of the whole target that grid
// describes, by the same rule and to the same values as ReadReduced. Only the source rows and the bytes
// of them that rect covers are read, in blocks of rows and in storage order, so a part of a page the
// size of a screen costs the same whatever the size of the scan. rect is cut to the grid's target.
// Throws what slices throws.
void ReadReducedRegion(RowSlices &slices, const DibFormat &format, const ReducedGrid &grid, TargetRect rect,
                       const ReducedTarget &target, RegionPath path = RegionPath::Fastest);

} // namespace raster
