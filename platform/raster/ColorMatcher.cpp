#include "ColorMatcher.h"

#include "HalftonePalette.h"

#include <algorithm>
#include <limits>

namespace raster
{

namespace
{

constexpr HalftoneMatchTables MakeHalftoneMatchTables()
{
    HalftoneMatchTables t{};
    constexpr std::array<int, 3> kWeights = {kHalftoneCubeLevels * kHalftoneCubeLevels, kHalftoneCubeLevels,
                                             1};
    for (std::size_t c = 0; c < 256; ++c) {
        // The step is odd, so no channel value lies halfway between two levels.
        const int level = (static_cast<int>(c) + kHalftoneCubeStep / 2) / kHalftoneCubeStep;
        const int error = static_cast<int>(c) - level * kHalftoneCubeStep;
        for (std::size_t channel = 0; channel < kWeights.size(); ++channel)
            t.cubeIndex[channel][c] = static_cast<std::uint32_t>(level * kWeights[channel]);
        t.cubeError[c] = static_cast<std::uint32_t>(error * error);
    }
    // Only the greys after the cube are candidates here: the cube's own greys are found as cube colours.
    // Among greys the distance to v is 3v^2 - 2v*sum plus a term without v: convex in v, so as the sum
    // grows the nearest grey only moves up the ascending list, and a tie keeps the lower index.
    const auto score = [](std::int64_t v, std::int64_t sum) { return 3 * v * v - 2 * v * sum; };
    std::size_t best = kHalftoneCubeSize;
    for (std::size_t sum = 0; sum < t.greyIndex.size(); ++sum) {
        const auto s = static_cast<std::int64_t>(sum);
        while (best + 1 < kHalftonePalette.size() &&
               score(kHalftonePalette[best + 1].red, s) < score(kHalftonePalette[best].red, s))
            ++best;
        t.greyIndex[sum] = static_cast<std::uint8_t>(best);
        t.greyLevel[sum] = kHalftonePalette[best].red;
    }
    return t;
}

constexpr HalftoneMatchTables kHalftoneMatchTables = MakeHalftoneMatchTables();

} // namespace

ColorMatcher::ColorMatcher(const ColorTable &table)
    : m_table(table.begin(),
              table.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(table.size(), 256)))
{
    if (std::equal(m_table.begin(), m_table.end(), kHalftonePalette.begin(), kHalftonePalette.end()))
        m_halftone = &kHalftoneMatchTables;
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
