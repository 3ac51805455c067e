#pragma once

#include <cstdint>

namespace raster
{

// A byte of a 4-bit row holds two pixels, the first in its high half: the one rule for every reader
// of such rows and of run-length codes of 4-bit indexes.
constexpr std::uint8_t FourBitIndex(std::uint8_t pair, std::uint32_t x)
{
    return static_cast<std::uint8_t>(x & 1 ? pair & 0x0F : pair >> 4);
}

// The index of pixel x of a 4-bit row.
constexpr std::uint8_t FourBitIndexAt(const std::uint8_t *row, std::uint32_t x)
{
    return FourBitIndex(row[x >> 1], x);
}

} // namespace raster
