#pragma once

#include "Dib.h"

#include <array>
#include <cstdint>

namespace raster
{

// What the halftone palette's structure allows to be worked out ahead: per channel, its share of the
// nearest cube colour's index and its squared distance to it; per sum of the channels, the nearest of
// the greys laid between the cube's.
struct HalftoneMatchTables {
    std::array<std::array<std::uint32_t, 256>, 3> cubeIndex;
    std::array<std::uint32_t, 256> cubeError;
    std::array<std::uint8_t, 766> greyIndex;
    std::array<std::int32_t, 766> greyLevel;
};

// The nearest entry of a colour table to a colour: least squared distance in red, green and blue, the
// lowest index on a tie. No dithering. For the halftone palette the answer is worked out from the
// palette's structure in constant time, since a colour scan asks once for nearly every pixel; any
// other table is searched entry by entry.
class ColorMatcher
{
  public:
    explicit ColorMatcher(const ColorTable &table);

    std::uint8_t Nearest(std::uint32_t red, std::uint32_t green, std::uint32_t blue) const
    {
        if (!m_halftone)
            return Search(red, green, blue);
        const HalftoneMatchTables &t = *m_halftone;
        const std::uint32_t cube = t.cubeIndex[0][red] + t.cubeIndex[1][green] + t.cubeIndex[2][blue];
        const std::uint32_t cubeError = t.cubeError[red] + t.cubeError[green] + t.cubeError[blue];
        // The distance to a grey v grows with (v - mean)^2, so the nearest grey depends on the sum alone.
        const std::uint32_t sum = red + green + blue;
        const std::int32_t grey = t.greyLevel[sum];
        const std::int32_t dr = static_cast<std::int32_t>(red) - grey;
        const std::int32_t dg = static_cast<std::int32_t>(green) - grey;
        const std::int32_t db = static_cast<std::int32_t>(blue) - grey;
        const auto greyError = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
        // The cube comes first in the table, so it wins a tie.
        return greyError < cubeError ? t.greyIndex[sum] : static_cast<std::uint8_t>(cube);
    }

    std::uint8_t Nearest(std::uint32_t rgb) const
    {
        return Nearest(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }

  private:
    std::uint8_t Search(std::uint32_t red, std::uint32_t green, std::uint32_t blue) const;

    ColorTable m_table;
    const HalftoneMatchTables *m_halftone = nullptr;
};

} // namespace raster
