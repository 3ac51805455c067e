#pragma once

#include "Dib.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace raster
{

// The 256 colours every page is reduced to. Scans are mostly paper, ink and greys, so the palette is a
// 6 x 6 x 6 colour cube (216 colours, black and white among them) followed by 40 more greys laid
// between the cube's six, which gives a grey document 46 evenly spaced levels instead of 6.
inline constexpr int kHalftoneCubeLevels = 6;
inline constexpr int kHalftoneCubeStep = 51; // 255 / 5
inline constexpr std::size_t kHalftoneCubeSize = 216;
inline constexpr int kHalftoneGreysPerStep = 8; // between two neighbouring cube greys
inline constexpr std::size_t kHalftonePaletteSize = 256;

constexpr std::uint8_t HalftoneCubeIndex(int redLevel, int greenLevel, int blueLevel)
{
    return static_cast<std::uint8_t>((redLevel * kHalftoneCubeLevels + greenLevel) * kHalftoneCubeLevels +
                                     blueLevel);
}

constexpr std::array<RgbQuad, kHalftonePaletteSize> MakeHalftonePalette()
{
    std::array<RgbQuad, kHalftonePaletteSize> palette{};
    for (int r = 0; r < kHalftoneCubeLevels; ++r)
        for (int g = 0; g < kHalftoneCubeLevels; ++g)
            for (int b = 0; b < kHalftoneCubeLevels; ++b)
                palette[HalftoneCubeIndex(r, g, b)] = {static_cast<std::uint8_t>(b * kHalftoneCubeStep),
                                                       static_cast<std::uint8_t>(g * kHalftoneCubeStep),
                                                       static_cast<std::uint8_t>(r * kHalftoneCubeStep), 0};
    std::size_t next = kHalftoneCubeSize;
    for (int step = 0; step < kHalftoneCubeLevels - 1; ++step)
        for (int k = 1; k <= kHalftoneGreysPerStep; ++k) {
            // Rounded to the nearest of (step + k/9) * 51.
            const int twice =
                2 * (step * kHalftoneCubeStep * (kHalftoneGreysPerStep + 1) + k * kHalftoneCubeStep);
            const auto level = static_cast<std::uint8_t>((twice + kHalftoneGreysPerStep + 1) /
                                                         (2 * (kHalftoneGreysPerStep + 1)));
            palette[next++] = {level, level, level, 0};
        }
    return palette;
}

inline constexpr std::array<RgbQuad, kHalftonePaletteSize> kHalftonePalette = MakeHalftonePalette();

// A new copy of the halftone palette, for a raster to own.
ColorTable CreateHalftonePalette();

} // namespace raster
