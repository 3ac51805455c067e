/*
 * Checks the shrinking, enlarging and copying of rasters into 8-bit grey or 32-bit colour pixels.
 * Whole pictures are held against area means computed separately in floating point, with a
 * tolerance for rounding. Regions and parts are then held against the whole picture byte for byte,
 * on both the fastest and the plain path, so a picture drawn in pieces shows no seams. Large pages
 * push weighted sums past 32 bits, and two small hand-made rasters check exact or nearly exact
 * grey values.
 */
#include "ReducedRead.h"

#include "PixelReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using raster::DibFormat;
using raster::ReducedPixels;

// Builds an even ramp from black to white. Two entries give 0 and 255, sixteen give steps of 17,
// and 256 give v equal to i. It needs at least 2 entries, as the divisor is entries - 1.
raster::ColorTable Greys(int entries)
{
    raster::ColorTable table;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        table.push_back({v, v, v, 0});
    }
    return table;
}

// A full table of colours, none of them grey.
raster::ColorTable Colours()
{
    raster::ColorTable table;
    // The products wrap at 256. Blue and red agree only where 4 * i is a multiple of 256, and
    // there green is one off or opposite: entry 64 is 192, 191, 192 and entry 0 is 0, 255, 0.
    for (int i = 0; i < 256; ++i)
        table.push_back({std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3), 0});
    return table;
}

// A raster whose every stored byte is a fixed jumble, so each pixel differs from its neighbours.
raster::Dib Jumble(int width, int height, int bitsPerPixel, raster::RowOrder order, raster::ColorTable colors)
{
    DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = bitsPerPixel;
    format.order = order;
    format.colors = std::move(colors);
    // Depths up to 8 bits take their colours from the table, so only deeper pixels need channel
    // masks.
    if (bitsPerPixel > 8)
        format.masks = raster::DefaultMasks(bitsPerPixel);
    raster::Dib dib(format);
    // The cast keeps the low byte, so the first bytes are 5 and 156 and byte 8 is 206. Padding is
    // filled as well, so a read that strays beyond a row's last pixel picks up noise instead of
    // zeros.
    for (std::size_t i = 0; i < dib.SizeInBytes(); ++i)
        dib.Bits()[i] = static_cast<std::uint8_t>(i * 151 + (i >> 3) * 17 + 5);
    return dib;
}

// The mean colour of the source area under each target pixel, computed directly in floating point
// over the overlap of the target pixel's square with each source pixel's square.
std::vector<double> ReferenceMeans(const raster::Dib &dib, int width, int height, int channel)
{
    const raster::PixelReader reader(dib.Format());
    // Source pixels per target pixel each way, kept as fractions: 13 columns onto 7 give 1.857.
    // Enlarging gives values below 1, such as 3 onto 7 at 0.429.
    const double sx = double(dib.Width()) / width, sy = double(dib.Height()) / height;
    std::vector<double> means;
    for (int ty = 0; ty < height; ++ty)
        for (int tx = 0; tx < width; ++tx) {
            double sum = 0;
            // The scan starts at the source row holding the target's top edge and stops before its
            // bottom edge. The height test guards the last target row, where rounding could carry
            // the product slightly past the raster.
            for (int y = int(ty * sy); y < dib.Height() && y < (ty + 1) * sy; ++y)
                for (int x = int(tx * sx); x < dib.Width() && x < (tx + 1) * sx; ++x) {
                    // The weight is the length shared by both pixels. With 13 columns onto 7,
                    // target column 1 spans 1.857 to 3.714 and takes 0.143 of column 1, the whole
                    // of column 2 and 0.714 of column 3. These add up to 1.857, which is why the
                    // sum is divided by sx * sy.
                    const double wx = std::min<double>(x + 1, (tx + 1) * sx) - std::max<double>(x, tx * sx);
                    const double wy = std::min<double>(y + 1, (ty + 1) * sy) - std::max<double>(y, ty * sy);
                    const std::uint32_t rgb = reader.ColorAt(dib.ScanLine(y), std::uint32_t(x));
                    // Channel 0 is the low byte of the colour, which is the same channel as byte 0
                    // of a 32-bit target pixel.
                    sum += wx * wy * double(rgb >> (8 * channel) & 0xFF);
                }
            means.push_back(sum / (sx * sy));
        }
    return means;
}

// One reduction to try: the depth and table of the source, then its size and the size wanted. The
// name becomes part of the test's name.
struct ReduceCase {
    const char *name;
    int bitsPerPixel;
    int colours; // entries of a grey table; 0 for none, -1 for a colour table
    int width, height, targetWidth, targetHeight;
};

class ReadReducedTable : public ::testing::TestWithParam<std::tuple<ReduceCase, raster::RowOrder>>
{
};

TEST_P(ReadReducedTable, EveryPixelIsTheMeanOfTheAreaItCovers)
{
    const auto &[c, order] = GetParam();
    const raster::ColorTable colors = c.colours > 0   ? Greys(c.colours)
                                      : c.colours < 0 ? Colours()
                                                      : raster::ColorTable{};
    const raster::Dib dib = Jumble(c.width, c.height, c.bitsPerPixel, order, colors);
    // The table decides the target: one byte a pixel when it holds only greys, otherwise four.
    const bool grey = raster::HasOnlyGreys(dib.Format());
    const int bytes = grey ? 1 : 4;
    // One extra byte with a known value follows the target. It must still be 0xEE at the end,
    // which catches a write just beyond the last pixel.
    std::vector<std::uint8_t> pixels(std::size_t(c.targetWidth * c.targetHeight * bytes) + 1, 0xEE);
    raster::DibRows rows(dib);
    raster::ReadReduced(rows, dib.Format(),
                        {pixels.data(), std::size_t(c.targetWidth * bytes), c.targetWidth, c.targetHeight,
                         grey ? ReducedPixels::Grey8 : ReducedPixels::Bgrx32});
    for (int channel = 0; channel < bytes; ++channel) {
        // A grey source has equal channels, so channel 0 is enough for it. The fourth byte of a
        // colour pixel is no mean and must be 255.
        const std::vector<double> means =
            channel < 3 ? ReferenceMeans(dib, c.targetWidth, c.targetHeight, grey ? 0 : channel)
                        : std::vector<double>(pixels.size(), 255.0);
        // Rounding to the nearest integer is at most 0.5 away from the true mean, and the
        // remaining 0.01 allows for floating-point error in the reference.
        for (int i = 0; i < c.targetWidth * c.targetHeight; ++i)
            ASSERT_LE(std::abs(pixels[std::size_t(i * bytes + channel)] - means[std::size_t(i)]), 0.51)
                << "pixel " << i % c.targetWidth << "," << i / c.targetWidth << " channel " << channel;
    }
    EXPECT_EQ(pixels.back(), 0xEE) << "written past the target";
}

// A page on view is drawn a part at a time, each from the slices of rows it covers: every part must be
// exactly what the whole picture holds there, at any offset into a byte of one-bit or four-bit pixels.
TEST_P(ReadReducedTable, EveryRegionIsThatPartOfTheWhole)
{
    const auto &[c, order] = GetParam();
    const raster::ColorTable colors = c.colours > 0   ? Greys(c.colours)
                                      : c.colours < 0 ? Colours()
                                                      : raster::ColorTable{};
    const raster::Dib dib = Jumble(c.width, c.height, c.bitsPerPixel, order, colors);
    // Both layouts are tried on each source, so colour is also reduced into grey here and grey
    // into colour, which the test of the means does not do.
    for (const auto &[layout, path] : {std::pair{ReducedPixels::Grey8, raster::RegionPath::Fastest},
                                       {ReducedPixels::Grey8, raster::RegionPath::Plain},
                                       {ReducedPixels::Bgrx32, raster::RegionPath::Fastest},
                                       {ReducedPixels::Bgrx32, raster::RegionPath::Plain}}) {
        const std::size_t bytes = layout == ReducedPixels::Grey8 ? 1 : 4;
        const std::size_t stride = std::size_t(c.targetWidth) * bytes;
        std::vector<std::uint8_t> whole(stride * std::size_t(c.targetHeight));
        raster::DibRows rows(dib);
        raster::ReadReduced(rows, dib.Format(),
                            {whole.data(), stride, c.targetWidth, c.targetHeight, layout});
        // Built from the same four sizes as the whole picture, so a region's pixels cover the same
        // source areas.
        const raster::ReducedGrid grid(c.width, c.height, c.targetWidth, c.targetHeight);
        for (int y = 0; y < c.targetHeight; ++y)
            for (int x = 0; x < c.targetWidth; ++x)
                for (const auto &[width, height] : {std::pair{1, 1}, {3, 2}, {c.targetWidth, 1}, {2, 99}}) {
                    // The buffer has room only for what lies inside the target, while the call
                    // below passes the uncut rectangle. At x = 5 of 7 columns a width of 3 leaves
                    // w = 2, so the reader has to cut the rectangle itself or it runs into the
                    // next row or the guard byte. A height of 99 reaches the bottom of the smaller
                    // targets from any row.
                    const int w = std::min(width, c.targetWidth - x),
                              h = std::min(height, c.targetHeight - y);
                    std::vector<std::uint8_t> part(std::size_t(w) * bytes * std::size_t(h) + 1, 0xEE);
                    raster::ReadReducedRegion(*rows.Slices(), dib.Format(), grid, {x, y, width, height},
                                              {part.data(), std::size_t(w) * bytes, w, h, layout}, path);
                    for (int row = 0; row < h; ++row)
                        ASSERT_TRUE(
                            std::equal(part.begin() + std::ptrdiff_t(std::size_t(row * w) * bytes),
                                       part.begin() + std::ptrdiff_t(std::size_t((row + 1) * w) * bytes),
                                       whole.begin() + std::ptrdiff_t(std::size_t(y + row) * stride +
                                                                      std::size_t(x) * bytes)))
                            << w << " x " << h << " at " << x << "," << y << ", row " << row
                            << (path == raster::RegionPath::Plain ? ", plain path" : "");
                    ASSERT_EQ(part.back(), 0xEE) << "written past the part";
                }
    }
}

// The sizes are chosen by ratio. Whole ratios such as 12 by 10 onto 6 by 5 average plain 2 by 2
// blocks, while 13 onto 7 or 17 onto 6 split source pixels between neighbours. The unchanged sizes
// must come out as the source colours, and 3 by 2 onto 7 by 5 spreads one source pixel over
// several.
const ReduceCase kReduceCases[] = {
    {"lineart_halved_odd", 1, 2, 13, 11, 7, 6},
    {"lineart_wider_than_a_byte", 1, 2, 37, 9, 18, 5},
    {"lineart_halved_even", 1, 2, 48, 10, 24, 5},
    {"colour_halved_even", 24, 0, 14, 8, 7, 4},
    {"colour_table_by_four_and_two", 8, -1, 12, 8, 3, 4},
    {"grey_halved_even", 8, 256, 12, 10, 6, 5},
    {"grey_by_a_third", 8, 256, 17, 13, 6, 4},
    {"colour_table", 8, -1, 9, 7, 4, 3},
    {"sixteen_greys", 4, 16, 11, 5, 5, 2},
    {"colour_halved_odd", 24, 0, 15, 9, 8, 5},
    {"colour_to_one_pixel", 24, 0, 5, 3, 1, 1},
    {"colour_enlarged", 24, 0, 3, 2, 7, 5},
    {"colour_unchanged", 24, 0, 6, 4, 6, 4},
    {"lineart_unchanged", 1, 2, 21, 5, 21, 5},
    {"grey_unchanged", 8, 256, 5, 3, 5, 3},
    {"colour_table_unchanged", 8, -1, 6, 3, 6, 3},
    {"sixteen_greys_unchanged", 4, 16, 7, 3, 7, 3},
    {"masked_32_bits", 32, 0, 7, 7, 3, 3},
    // Halved at an odd size down a page of more lines than a 16-bit column of their sums holds.
    {"grey_tall_halved_odd", 8, 256, 9, 521, 5, 261},
    {"colour_tall_halved_odd", 24, 0, 7, 523, 4, 262},
};

INSTANTIATE_TEST_SUITE_P(DepthsSizesAndRowOrders, ReadReducedTable,
                         ::testing::Combine(::testing::ValuesIn(kReduceCases),
                                            ::testing::Values(raster::RowOrder::BottomUp,
                                                              raster::RowOrder::TopDown)),
                         [](const auto &param) {
                             // GoogleTest wants unique names of letters, digits and underscores.
                             // The suffix keeps the two row orders of one case apart.
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) == raster::RowOrder::TopDown ? "_top_down"
                                                                                           : "");
                         });

TEST(ReadReduced, PartsFilledOneByOneMakeTheWhole)
{
    for (const auto order : {raster::RowOrder::BottomUp, raster::RowOrder::TopDown})
        for (const int targetWidth : {10, 7}) { // exact blocks, and the weighted path
            SCOPED_TRACE(targetWidth);
            const raster::Dib dib = Jumble(20, 14, 24, order, {});
            // Fills one target from a list of parts, each a first target row and a row count. The
            // pointer passed is that of the whole target, so a part has to find its own rows in
            // it. Rows no part reaches stay zero and show up in the comparison. Each part starts
            // with fresh DibRows, so it cannot rely on where an earlier one stopped.
            const auto fill = [&](std::vector<std::pair<int, int>> parts) {
                std::vector<std::uint8_t> pixels(std::size_t(targetWidth * 7 * 4));
                for (const auto &[first, count] : parts) {
                    raster::DibRows rows(dib);
                    raster::ReadReduced(
                        rows, dib.Format(),
                        {pixels.data(), std::size_t(targetWidth * 4), targetWidth, 7, ReducedPixels::Bgrx32},
                        first, count);
                }
                return pixels;
            };
            EXPECT_EQ(fill({{0, 3}, {3, 4}}), fill({{0, 7}}));
            // The first part asks for rows 5 to 13 of a target with 7 rows, so only 5 and 6 are
            // filled. The lower part also comes before the upper one, which shows that the order
            // does not matter.
            EXPECT_EQ(fill({{5, 9}, {0, 5}}), fill({{0, 7}})) << "a part past the end is cut at it";
        }
}

// A scan whose size shares no factor with its size on screen, either way, as a large page at an odd
// screen density can: the weighted sum of a nearly white target pixel then outgrows 32 bits, and must
// still come out as the mean.
TEST(ReadReduced, APixelWhoseWeightedSumOutgrows32BitsIsStillTheMean)
{
    // Each target pixel has a total weight of 4111 * 4111 = 16900321, and 255 times that is
    // 4309581855, just above 4294967296. Kept in 32 bits, the sum of a nearly white pixel would
    // wrap to a small remainder and come out almost black.
    const int side = 4111, width = 3, height = 2; // 255 * 4111 * 4111 > 2^32
    // Only the format and the grey table of this raster are kept, as the loop below overwrites its
    // bytes.
    raster::Dib dib = Jumble(side, side, 8, raster::RowOrder::BottomUp, Greys(256));
    // White paper with a speck of ink every few rows.
    for (std::size_t i = 0; i < dib.SizeInBytes(); ++i)
        dib.Bits()[i] = i % 4999 == 0 ? 0 : 255;
    std::vector<std::uint8_t> whole(width * height);
    raster::DibRows rows(dib);
    raster::ReadReduced(rows, dib.Format(), {whole.data(), width, width, height, ReducedPixels::Grey8});
    const std::vector<double> means = ReferenceMeans(dib, width, height, 0);
    const raster::ReducedGrid grid(side, side, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y * width + x);
            EXPECT_LE(std::abs(whole[i] - means[i]), 0.51) << x << "," << y;
            std::uint8_t part = 0;
            raster::ReadReducedRegion(*rows.Slices(), dib.Format(), grid, {x, y, 1, 1},
                                      {&part, 1, 1, 1, ReducedPixels::Grey8}, raster::RegionPath::Plain);
            EXPECT_EQ(part, whole[i]) << x << "," << y;
        }
}

// A large page halved at an odd size both ways, as a scan at 1200 dpi is shown at 50 %: every part of it
// is still what the whole holds there, on both paths, though a pixel's weighted sum outgrows 32 bits.
TEST(ReadReduced, PartsOfALargePageHalvedAtAnOddSizeAreThoseOfTheWhole)
{
    const int width = 4111, height = 4099, targetWidth = 2056, targetHeight = 2050;
    // Confirms that the sizes still reach the case in question: 255 * 4111 * 4099 is 4297002195.
    // The product starts from a double because it would overflow an int.
    ASSERT_GT(255.0 * width * height, 4294967295.0);
    const raster::ColorTable colors = Colours();
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        const raster::Dib dib =
            Jumble(width, height, 8, raster::RowOrder::BottomUp, grey ? Greys(256) : colors);
        const auto layout = grey ? ReducedPixels::Grey8 : ReducedPixels::Bgrx32;
        const std::size_t bytes = grey ? 1 : 4, stride = std::size_t(targetWidth) * bytes;
        std::vector<std::uint8_t> whole(stride * targetHeight);
        raster::DibRows rows(dib);
        raster::ReadReduced(rows, dib.Format(), {whole.data(), stride, targetWidth, targetHeight, layout});
        const raster::ReducedGrid grid(width, height, targetWidth, targetHeight);
        // The rectangles take the top left corner, a block in the middle, the bottom right corner
        // up to the last pixel, and a single pixel at an odd offset.
        for (const raster::TargetRect rect : {raster::TargetRect{0, 0, 67, 45},
                                              {1001, 733, 200, 251},
                                              {targetWidth - 31, targetHeight - 17, 31, 17},
                                              {5, 7, 1, 1}})
            for (const auto path : {raster::RegionPath::Fastest, raster::RegionPath::Plain}) {
                std::vector<std::uint8_t> part(std::size_t(rect.width) * bytes * std::size_t(rect.height));
                raster::ReadReducedRegion(
                    *rows.Slices(), dib.Format(), grid, rect,
                    {part.data(), std::size_t(rect.width) * bytes, rect.width, rect.height, layout}, path);
                for (int row = 0; row < rect.height; ++row)
                    ASSERT_TRUE(
                        std::equal(part.begin() + std::ptrdiff_t(std::size_t(row * rect.width) * bytes),
                                   part.begin() + std::ptrdiff_t(std::size_t((row + 1) * rect.width) * bytes),
                                   whole.begin() + std::ptrdiff_t(std::size_t(rect.y + row) * stride +
                                                                  std::size_t(rect.x) * bytes)))
                        << rect.width << " x " << rect.height << " at " << rect.x << "," << rect.y << ", row "
                        << row << (path == raster::RegionPath::Plain ? ", plain path" : "");
            }
    }
}

TEST(ReadReduced, AHairlineOfLineartBecomesGreyAtHalfSize)
{
    DibFormat format;
    format.width = 8;
    format.height = 8;
    format.bitsPerPixel = 1;
    format.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    raster::Dib dib(format);
    // The highest bit is the leftmost pixel, so 0xEF, or 1110 1111, clears only x = 3. The 8
    // pixels of a row fit in this one byte.
    for (int y = 0; y < 8; ++y)
        dib.ScanLine(y)[0] = 0xEF; // white, one black column at x = 3
    std::vector<std::uint8_t> shown(16);
    raster::DibRows rows(dib);
    raster::ReadReduced(rows, format, {shown.data(), 4, 4, 4, ReducedPixels::Grey8});
    for (int y = 0; y < 4; ++y) {
        // Target column 1 covers source columns 2 and 3, two white and two black pixels over two
        // rows. Their mean of 127.5 must round up to 128. Column 0 covers white alone and must
        // stay exactly 255.
        EXPECT_EQ(shown[std::size_t(y * 4 + 1)], 128) << "the column half covered by the line, row " << y;
        EXPECT_EQ(shown[std::size_t(y * 4 + 0)], 255);
    }
}

TEST(ReadReduced, ColourIntoGreyKeepsItsLuminance)
{
    DibFormat format;
    format.width = 2;
    format.height = 1;
    format.bitsPerPixel = 24;
    raster::Dib dib(format);
    const std::uint8_t pure[] = {0, 0, 255, 0, 255, 0}; // red, green (blue, green, red order)
    std::copy(std::begin(pure), std::end(pure), dib.ScanLine(0));
    // The target has the size of the source, so no averaging takes place and the result shows the
    // colour conversion alone.
    std::uint8_t shown[2] = {};
    raster::DibRows rows(dib);
    raster::ReadReduced(rows, format, {shown, 2, 2, 1, ReducedPixels::Grey8});
    // The usual luminance weights of 0.299 for red and 0.587 for green give 76.2 and 149.7, and
    // the tolerance of 1 leaves room for integer weights. A plain mean of the channels would give
    // 85 for both, and swapped red and blue would make the first pixel far darker.
    EXPECT_NEAR(shown[0], 77, 1);
    EXPECT_NEAR(shown[1], 150, 1);
}

} // namespace
