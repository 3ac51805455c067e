#pragma once

#include <cstdint>

namespace raster
{

// A raster of 1, 4, 8, 16, 24 or 32 bits per pixel stores its rows padded to whole 32-bit words.
// Reader, writer and tests share this one definition.
constexpr std::uint64_t RowStride(std::uint64_t width, unsigned bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The bytes a row's pixels take without the padding: what a row copy moves.
constexpr std::uint64_t RowBytes(std::uint64_t width, unsigned bitsPerPixel)
{
    return (width * bitsPerPixel + 7) / 8;
}

// The largest raster this platform makes. A scan file declares its size in its header and may be
// hostile or truncated, so the declared size is checked against these before anything is allocated
// or read. 1 GiB holds an A3 page at 1200 pixels per inch in 24-bit colour (835 MB) with room to
// spare, and a side of 262144 pixels is 11 m at 600 pixels per inch; the side limit keeps one row
// (at most 1 MiB) cheap to buffer however the bytes are shared between width and height.
constexpr std::uint64_t kMaxRasterBytes = std::uint64_t{1} << 30;
constexpr std::int64_t kMaxRasterSide = std::int64_t{1} << 18;

constexpr bool FitsRasterLimits(std::int64_t width, std::int64_t height, unsigned bitsPerPixel)
{
    if (width < 0 || height < 0 || width > kMaxRasterSide || height > kMaxRasterSide)
        return false;
    return RowStride(static_cast<std::uint64_t>(width), bitsPerPixel) * static_cast<std::uint64_t>(height) <=
           kMaxRasterBytes;
}

} // namespace raster
