#pragma once

// The fixed parts of the BMP format that both the reader and the writers use.

#include <cstdint>

namespace raster
{

inline constexpr std::uint16_t kBmpSignature = 0x4D42; // "BM", little-endian
inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpCoreHeaderSize = 12; // the oldest bitmap header, 16-bit sizes
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
// The red, green and blue masks after a 40-byte header; later headers hold them in bytes 40 to 51.
inline constexpr std::uint32_t kBmpMasksSize = 12;
inline constexpr std::uint32_t kBmpCoreEntrySize = 3; // blue, green, red
inline constexpr std::uint32_t kBmpEntrySize = 4;     // blue, green, red, 0

enum class BmpCompression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// The depths a bitmap may have: 1, 4 and 8 bits index a colour table, 16 and 32 bits are masked
// colour, 24 bits is blue, green, red.
constexpr bool IsSupportedDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

} // namespace raster
