/*
 * Checks the contents of the halftone palette, then the matcher that finds the nearest entry for a
 * colour. The matcher's answers are compared with a plain search over the whole table, on channel
 * values picked near the places where the answer changes, on near-greys and on random colours.
 * Both must settle ties in the same way, by the lowest index, or equal distances would show up as
 * failures. A small table of another kind shows that the matcher is not tied to the halftone
 * palette.
 */
#include "HalftonePalette.h"
#include "ColorMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>

namespace
{

// The nearest colour by exhaustive search, written apart from the matcher so it can check it.
std::uint8_t SearchNearest(const raster::ColorTable &table, int r, int g, int b)
{
    long best = std::numeric_limits<long>::max();
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const long dr = r - table[i].red;
        const long dg = g - table[i].green;
        const long db = b - table[i].blue;
        const long d = dr * dr + dg * dg + db * db;
        // Strictly less, so the first of several equally near entries is kept.
        if (d < best) {
            best = d;
            index = static_cast<std::uint8_t>(i);
        }
    }
    return index;
}

TEST(HalftonePalette, HoldsWhiteBlackAndMoreGreysThanACube)
{
    const raster::ColorTable palette = raster::CreateHalftonePalette();
    ASSERT_EQ(palette.size(), 256u);
    std::set<std::uint32_t> colors;
    std::set<int> greys;
    for (const raster::RgbQuad &c : palette) {
        // Packs the colour as 0xRRGGBB, so the set drops duplicates and its size counts distinct
        // colours.
        colors.insert(static_cast<std::uint32_t>(c.red << 16 | c.green << 8 | c.blue));
        if (c.red == c.green && c.green == c.blue)
            greys.insert(c.red);
        EXPECT_EQ(c.reserved, 0);
    }
    EXPECT_EQ(colors.size(), 256u) << "every entry is a colour of its own";
    EXPECT_TRUE(colors.count(0x000000));
    EXPECT_TRUE(colors.count(0xFFFFFF));
    // A cube with levels 51 apart has 6 greys among its 216 colours; the other 40 of the 256
    // entries bring them to 46.
    EXPECT_EQ(greys.size(), 46u);
    // Evenly spread: no two neighbouring greys more than 6 levels apart.
    int previous = 0;
    // The set runs in ascending order. From 0 to 255 there are 45 gaps of about 5.7 on average, so
    // a limit of 6 leaves little room for uneven ones.
    for (const int grey : greys) {
        EXPECT_LE(grey - previous, 6);
        previous = grey;
    }
}

TEST(ColorMatcher, FindsTheNearestHalftoneColourAsAnExhaustiveSearchDoes)
{
    const raster::ColorTable palette = raster::CreateHalftonePalette();
    const raster::ColorMatcher matcher(palette);
    // Channel values on both sides of every cube level and every midpoint between levels.
    std::vector<int> edges;
    // Levels are 0, 51, 102 and so on to 255. The midpoint between 0 and 51 is 25.5, so 25 and 26
    // must go to different sides.
    for (int level = 0; level <= 255; level += 51)
        for (const int d : {-26, -25, -24, -1, 0, 1, 24, 25, 26})
            if (level + d >= 0 && level + d <= 255)
                edges.push_back(level + d);
    for (const int r : edges)
        for (const int g : edges)
            for (const int b : edges)
                ASSERT_EQ(matcher.Nearest(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(g),
                                          static_cast<std::uint32_t>(b)),
                          SearchNearest(palette, r, g, b))
                    << r << "," << g << "," << b;
    // Greys and near-greys, where the extra greys compete with the cube.
    for (int v = 0; v <= 255; ++v)
        for (int dg = -4; dg <= 4; ++dg)
            for (int db = -4; db <= 4; ++db) {
                // Red stays at v while green and blue move up to 4 away from it, cut off at the
                // ends of the range.
                const int g = std::clamp(v + dg, 0, 255);
                const int b = std::clamp(v + db, 0, 255);
                ASSERT_EQ(matcher.Nearest(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(g),
                                          static_cast<std::uint32_t>(b)),
                          SearchNearest(palette, v, g, b))
                    << v << "," << g << "," << b;
            }
    std::mt19937 random(4);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int i = 0; i < 100000; ++i) {
        const int r = channel(random), g = channel(random), b = channel(random);
        // Uses the overload that takes the colour packed in one number.
        ASSERT_EQ(matcher.Nearest(static_cast<std::uint32_t>(r << 16 | g << 8 | b)),
                  SearchNearest(palette, r, g, b))
            << r << "," << g << "," << b;
    }
}

TEST(ColorMatcher, SearchesAnyOtherTableAndTakesTheLowestIndexOnATie)
{
    // Black, a red of 254, black again, white.
    const raster::ColorTable table = {{0, 0, 0, 0}, {0, 0, 254, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
    // Entries are blue, green, red, so the second one is red. Black appears twice to set up a tie
    // between indexes 0 and 2.
    const raster::ColorMatcher matcher(table);
    EXPECT_EQ(matcher.Nearest(0, 0, 0), 0);
    // Squared distances are 4716 to red, 41800 to black and 104275 to white.
    EXPECT_EQ(matcher.Nearest(200, 30, 30), 1);
    EXPECT_EQ(matcher.Nearest(200, 200, 200), 3);
    // Both lie 127 away, a squared distance of 16129.
    EXPECT_EQ(matcher.Nearest(127, 0, 0), 0) << "halfway between black and red, black comes first";
}

} // namespace
