#include "ColorMatcher.h"

#include "HalftonePalette.h"

#include <algorithm>
#include <limits>

namespace raster {

ColorMatcher::ColorMatcher(const ColorTable &table)
    : m_table(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(table.size(), 256)))
{
    m_halftone = std::equal(m_table.begin(), m_table.end(), kHalftonePalette.begin(), kHalftonePalette.end());
    if (!m_halftone)
        return;
    constexpr std::array<int, 3> kWeights = {kHalftoneCubeLevels * kHalftoneCubeLevels, kHalftoneCubeLevels, 1};
    for (int c = 0; c < 256; ++c) {
        // The step is odd, so no channel value lies halfway between two levels.
        const int level = (c + kHalftoneCubeStep / 2) / kHalftoneCubeStep;
        const int error = c - level * kHalftoneCubeStep;
        for (std::size_t channel = 0; channel < kWeights.size(); ++channel)
            m_cubeIndex[channel][static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(level * kWeights[channel]);
        m_cubeError[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(error * error);
    }
    // Only the greys after the cube are candidates here: the cube's own greys are found as cube colours.
    for (int sum = 0; sum < static_cast<int>(m_greyIndex.size()); ++sum) {
        // Among greys, the distance to v is 3v^2 - 2v*sum plus a term that does not depend on v.
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = kHalftoneCubeSize; i < kHalftonePalette.size(); ++i) {
            const std::int64_t v = kHalftonePalette[i].red;
            const std::int64_t score = 3 * v * v - 2 * v * sum;
            if (score < best) {
                best = score;
                m_greyIndex[static_cast<std::size_t>(sum)] = static_cast<std::uint8_t>(i);
                m_greyLevel[static_cast<std::size_t>(sum)] = static_cast<std::int32_t>(v);
            }
        }
    }
}

std::uint8_t ColorMatcher::Search(std::uint32_t red, std::uint32_t green, std::uint32_t blue) const
{
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const std::int32_t dr = static_cast<std::int32_t>(red) - m_table[i].red;
        const std::int32_t dg = static_cast<std::int32_t>(green) - m_table[i].green;
        const std::int32_t db = static_cast<std::int32_t>(blue) - m_table[i].blue;
        const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < best) {
            best = distance;
            index = static_cast<std::uint8_t>(i);
        }
    }
    return index;
}

} // namespace raster
