/*
 * Validates a raster's format before memory is taken for its pixels, and supplies the stride that
 * row addressing relies on.
 */
#include "Dib.h"

#include "BmpFormat.h"
#include "RasterLimits.h"

#include <stdexcept>
#include <utility>

namespace raster
{

ColorMasks DefaultMasks(int bitsPerPixel)
{
    if (bitsPerPixel == 16)
        return {0x7C00, 0x03E0, 0x001F};
    if (bitsPerPixel == 32)
        return {0x00FF0000, 0x0000FF00, 0x000000FF};
    return {};
}

std::size_t DibFormat::Stride() const
{
    return static_cast<std::size_t>(
        RowStride(static_cast<std::uint64_t>(width), static_cast<unsigned>(bitsPerPixel)));
}

namespace
{

std::size_t CheckedStride(const DibFormat &format)
{
    // Depth and signs are checked first, so the limit check and the stride calculation get a
    // supported depth and no negative sizes.
    if (!IsSupportedDepth(format.bitsPerPixel))
        throw std::invalid_argument("unsupported bits per pixel");
    if (format.width < 0 || format.height < 0)
        throw std::invalid_argument("negative raster size");
    if (!FitsRasterLimits(format.width, format.height, static_cast<unsigned>(format.bitsPerPixel)))
        throw std::bad_alloc();
    return format.Stride();
}

} // namespace

// Members initialise in declaration order: SizeInBytes() needs m_format and m_stride set, and
// CheckedStride throws before the pixel buffer is allocated.
Dib::Dib(DibFormat format)
    : m_format(std::move(format)), m_stride(CheckedStride(m_format)), m_pixels(SizeInBytes())
{
}

} // namespace raster
