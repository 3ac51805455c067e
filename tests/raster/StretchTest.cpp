/*
 * Draws small made-up sources onto 8-bit targets with the halftone palette and compares the
 * results pixel by pixel, for three ways of shrinking: ANDing source pixels, dropping some, or
 * averaging them. MakeSource and MakeTarget build the rasters, SetBit and SetRgb fill them, and
 * Halftone turns an expected colour into the palette index that At reads back. CentreSample
 * predicts which source pixel a delete stretch takes. Two parameterised suites then check the
 * packed-bit AND against the general one, and the order in which source rows are requested.
 */
#include "Stretch.h"
#include "ColorMatcher.h"
#include "HalftonePalette.h"
#include "PixelReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <tuple>

namespace
{

using raster::StretchMode;

// The caller fills in the pixels. A 24-bit source can go without a colour table, since its pixels
// hold the colours themselves.
raster::Dib MakeSource(int width, int height, int bitsPerPixel, raster::ColorTable colors = {},
                       raster::RowOrder order = raster::RowOrder::BottomUp)
{
    raster::DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = bitsPerPixel;
    format.order = order;
    format.colors = std::move(colors);
    format.masks = raster::DefaultMasks(bitsPerPixel);
    return raster::Dib(format);
}

raster::Dib MakeTarget(int width, int height)
{
    raster::DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = 8;
    format.colors = raster::CreateHalftonePalette();
    return raster::Dib(format);
}

// The leftmost pixel is the high bit of its byte: x = 10 is mask 0x20 in byte 1. The other seven
// pixels of the byte keep their values.
void SetBit(raster::Dib &dib, int x, int y, bool one)
{
    std::uint8_t &byte = dib.ScanLine(y)[x / 8];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = static_cast<std::uint8_t>(one ? byte | bit : byte & ~bit);
}

// Takes 0xRRGGBB and stores blue first, so 0xFF0000 becomes the bytes 00 00 FF.
void SetRgb(raster::Dib &dib, int x, int y, std::uint32_t rgb)
{
    std::uint8_t *p = dib.ScanLine(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(rgb);
    p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
}

std::uint8_t At(const raster::Dib &dib, int x, int y)
{
    return dib.ScanLine(y)[x];
}

// Built once, on first use, from the same palette as MakeTarget's; with any other palette the
// indexes could not be compared.
const raster::ColorMatcher &Halftone()
{
    static const raster::ColorMatcher matcher(raster::CreateHalftonePalette());
    return matcher;
}

// The source pixel under the centre of target pixel t, where a delete stretch samples.
int CentreSample(int t, int source, int target)
{
    // From 600 to 200, target 0 gives 1.5 and so source 1, and target 1 gives 4.5 and so source 4:
    // the middle of each three.
    return static_cast<int>(std::floor((t + 0.5) * source / target));
}

// A position that the delete stretch never takes when shrinking source to target.
int SkippedPosition(int source, int target, int from)
{
    std::set<int> taken;
    for (int t = 0; t < target; ++t)
        taken.insert(CentreSample(t, source, target));
    // From 1000 to 320 the samples around 500 are 498 and 501, so a search from 500 stops at once.
    // The result lies inside the source only if some position at or after the start is skipped.
    int s = from;
    while (taken.count(s))
        ++s;
    return s;
}

TEST(AndStretch, AThinBlackLineInAOneBitScanSurvivesShrinkingWhereTheDeleteStretchLosesIt)
{
    constexpr int kSource = 1000;
    constexpr int kTarget = 320;
    raster::Dib scan = MakeSource(kSource, kSource, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    // Sets every pixel to index 1, white, so the two lines drawn next are the only ink.
    std::fill_n(scan.Bits(), scan.SizeInBytes(), 0xFF);
    const int column = SkippedPosition(kSource, kTarget, 500);
    const int row = SkippedPosition(kSource, kTarget, 700);
    for (int i = 0; i < kSource; ++i) {
        SetBit(scan, column, i, false);
        SetBit(scan, i, row, false);
    }
    const std::uint8_t black = Halftone().Nearest(0);
    const std::uint8_t white = Halftone().Nearest(0xFFFFFF);

    raster::Dib anded = MakeTarget(kTarget, kTarget);
    raster::StretchDraw(anded, {0, 0, kTarget, kTarget}, scan, StretchMode::AndScans);
    // Column 500 lands in 500 * 320 / 1000 = 160 and row 700 in 224. One black source pixel is
    // enough to blacken its target pixel, because anything ANDed with 0 is 0.
    const int lineX = column * kTarget / kSource;
    const int lineY = row * kTarget / kSource;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            ASSERT_EQ(At(anded, x, y), x == lineX || y == lineY ? black : white) << x << "," << y;

    raster::Dib deleted = MakeTarget(kTarget, kTarget);
    raster::StretchDraw(deleted, {0, 0, kTarget, kTarget}, scan, StretchMode::DeleteScans);
    // No sample falls on either line, so not even a trace of them may appear.
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            ASSERT_EQ(At(deleted, x, y), white) << x << "," << y;
}

TEST(DeleteStretch, AColourShrinkDropsPixelsAndNeverAveragesThem)
{
    constexpr std::uint32_t kRed = 0xFF0000;
    constexpr std::uint32_t kBlue = 0x0000FF;
    raster::Dib scan = MakeSource(600, 9, 24);
    // On this checkerboard each 3 x 3 block mixes both colours, and averaging would give a purple.
    // Target (0, 0) samples (1, 1), whose even sum makes it blue.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 600; ++x)
            SetRgb(scan, x, y, (x + y) % 2 ? kRed : kBlue);
    raster::Dib page = MakeTarget(200, 3);
    raster::StretchDraw(page, {0, 0, 200, 3}, scan, StretchMode::DeleteScans);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 200; ++x) {
            const int sx = CentreSample(x, 600, 200);
            const int sy = CentreSample(y, 9, 3);
            ASSERT_EQ(At(page, x, y), Halftone().Nearest((sx + sy) % 2 ? kRed : kBlue)) << x << "," << y;
        }
}

TEST(HalftoneStretch, AveragesTheSourcePixelsOfEachBlock)
{
    raster::Dib scan = MakeSource(4, 4, 24);
    // Each 2 x 2 block holds two white and two black pixels, which average 127.5 a channel. The
    // check compares palette entries, so the expected grey is given as 0x80; picking a single
    // pixel would give black or white.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetRgb(scan, x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
    raster::Dib page = MakeTarget(2, 2);
    raster::StretchDraw(page, {0, 0, 2, 2}, scan, StretchMode::Halftone);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(At(page, x, y), Halftone().Nearest(0x808080));
}

TEST(Stretch, EnlargingRepeatsSourcePixelsInEveryMode)
{
    // Four different colours make swapped rows or columns visible. Each source pixel covers 3 x 3
    // target pixels, so target column 2 still shows source 0 and column 3 shows source 1.
    const std::uint32_t colors[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
    raster::Dib scan = MakeSource(2, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            SetRgb(scan, x, y, colors[y][x]);
    for (const StretchMode mode : {StretchMode::AndScans, StretchMode::DeleteScans, StretchMode::Halftone}) {
        raster::Dib page = MakeTarget(6, 6);
        raster::StretchDraw(page, {0, 0, 6, 6}, scan, mode);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(At(page, x, y), Halftone().Nearest(colors[y / 3][x / 3]))
                    << "mode " << static_cast<int>(mode) << " at " << x << "," << y;
    }
}

TEST(Stretch, StoresEachColourAsTheNearestEntryOfTheTargetsTable)
{
    raster::ColorTable greys;
    for (int i = 0; i < 256; ++i)
        greys.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0});
    raster::Dib scan = MakeSource(256, 1, 8, greys);
    for (int x = 0; x < 256; ++x)
        scan.ScanLine(0)[x] = static_cast<std::uint8_t>(x);
    raster::Dib page = MakeTarget(256, 1);
    // Source and target are the same size, so nothing is dropped or merged and only the colour
    // matching can change a value.
    raster::StretchDraw(page, {0, 0, 256, 1}, scan, StretchMode::DeleteScans);
    std::set<int> used;
    for (int x = 0; x < 256; ++x) {
        const auto v = static_cast<std::uint32_t>(x);
        EXPECT_EQ(At(page, x, 0), Halftone().Nearest(v, v, v)) << x;
        used.insert(At(page, x, 0));
    }
    // The target and the matcher share one palette, so the loop above could still pass if that
    // palette changed; the fixed count notices a different number of greys.
    EXPECT_EQ(used.size(), 46u) << "a grey ramp is posterised to the palette's greys";
}

TEST(Stretch, ClipsTheTargetRectangleToTheTarget)
{
    raster::Dib scan = MakeSource(4, 4, 24);
    // A fixed seed gives the same picture on each run.
    std::mt19937 random(1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetRgb(scan, x, y, static_cast<std::uint32_t>(random()) & 0xFFFFFF);
    raster::Dib whole = MakeTarget(20, 20);
    raster::StretchDraw(whole, {0, 0, 20, 20}, scan, StretchMode::DeleteScans);
    raster::Dib clipped = MakeTarget(10, 10);
    // The rectangle is given by its edges and is still 20 wide and high, so the scale must come
    // from the whole rectangle and not its visible part. Clipped pixel (0, 0) is whole pixel (5,
    // 5), which samples source 5.5 * 4 / 20 = 1.1, so 1.
    raster::StretchDraw(clipped, {-5, -5, 15, 15}, scan, StretchMode::DeleteScans);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(At(clipped, x, y), At(whole, x + 5, y + 5)) << x << "," << y;
}

// Source W x H, target w x h, the two colours of the one-bit source.
using AndCase = std::tuple<int, int, int, int, std::uint32_t, std::uint32_t>;

class OneBitAnd : public ::testing::TestWithParam<AndCase>
{
};

// The one-bit AND stretch works on packed bits; it must agree with the general AND of colours run on
// the same picture held at 8 bits.
TEST_P(OneBitAnd, MatchesTheGeneralAndOfTheSameColours)
{
    const auto [width, height, targetWidth, targetHeight, zero, one] = GetParam();
    // Splits 0xRRGGBB with the low byte, blue, first, as SetRgb does.
    const auto quad = [](std::uint32_t rgb) {
        return raster::RgbQuad{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                               static_cast<std::uint8_t>(rgb >> 16), 0};
    };
    const raster::ColorTable colors = {quad(zero), quad(one)};
    raster::Dib bits = MakeSource(width, height, 1, colors);
    // Holds the same indexes 0 and 1 with the same two-entry table, so the two sources differ only
    // in how pixels are stored.
    raster::Dib bytes = MakeSource(width, height, 8, colors);
    std::mt19937 random(static_cast<unsigned>(width * 31 + height));
    std::bernoulli_distribution white(0.8);
    // A third of the page is bare paper and a sixth solid ink, as scans have them, and the rest is
    // random; one speck sits in the paper's last column, and the bits past the width, which no pixel
    // owns, are set on every other row.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With 40 rows, 0 to 12 are paper, 13 to 19 ink and the rest random, and the speck is
            // in row 6. With 2 rows there is no paper and so no speck: row 0 is ink and row 1
            // random.
            const bool speck = y == height / 6 && x == width - 1;
            const bool v = y < height / 3 ? !speck : y < height / 2 ? false : white(random);
            SetBit(bits, x, y, v);
            bytes.ScanLine(y)[x] = v;
        }
        // For width 803 this sets positions 803 to 807, the rest of the last byte; a width that is
        // a multiple of 8 has none. If these bits were read as pixels, the last target column
        // could change.
        for (int x = width; x % 8 != 0; ++x)
            SetBit(bits, x, y, y % 2 == 1);
    }
    raster::Dib fast = MakeTarget(targetWidth, targetHeight);
    raster::Dib general = MakeTarget(targetWidth, targetHeight);
    raster::StretchDraw(fast, {0, 0, targetWidth, targetHeight}, bits, StretchMode::AndScans);
    raster::StretchDraw(general, {0, 0, targetWidth, targetHeight}, bytes, StretchMode::AndScans);
    // Compares only the visible pixels, since the padding at the end of a row is not part of the
    // picture.
    for (int y = 0; y < targetHeight; ++y)
        ASSERT_EQ(std::memcmp(fast.ScanLine(y), general.ScanLine(y), static_cast<std::size_t>(targetWidth)),
                  0)
            << "row " << y;
}

// The sizes shrink by a little or a lot, keep the size, or enlarge across while shrinking down (7
// x 5 to 30 x 2). White and black also trade indexes. Where neither colour is black or white, the
// AND can be a third colour: 0x3366CC & 0xF0E0D0 is 0x3060C0, which is in neither table entry.
INSTANTIATE_TEST_SUITE_P(Sizes, OneBitAnd,
                         ::testing::Values(AndCase{2480, 40, 794, 13, 0x000000, 0xFFFFFF},
                                           AndCase{1240, 30, 794, 19, 0x000000, 0xFFFFFF},
                                           AndCase{3200, 20, 794, 3, 0x000000, 0xFFFFFF},
                                           AndCase{803, 9, 794, 8, 0xFFFFFF, 0x000000},
                                           AndCase{100, 100, 33, 71, 0x3366CC, 0xF0E0D0},
                                           AndCase{7, 5, 30, 2, 0x000000, 0xFFFFFF},
                                           AndCase{65, 3, 65, 3, 0xFFFFFF, 0x000000},
                                           AndCase{3000, 2, 40, 2, 0x000000, 0xFFFFFF},
                                           AndCase{9, 9, 1, 1, 0x102030, 0x405060}));

// Mode, source storage order, source side, target side.
using OrderCase = std::tuple<StretchMode, raster::RowOrder, int, int, int>;

class StretchRowOrder : public ::testing::TestWithParam<OrderCase>
{
};

// Notes each request before passing it on to the real rows. The numbers are storage positions, not
// distances from the top, so one increasing-order check serves both row orders.
class RecordingRows final : public raster::RowSource
{
  public:
    explicit RecordingRows(const raster::Dib &dib) : m_rows(dib) {}
    raster::SourceRow Row(int storageRow) override
    {
        asked.push_back(storageRow);
        return m_rows.Row(storageRow);
    }
    std::vector<int> asked;

  private:
    raster::DibRows m_rows;
};

// Rows come straight from the file, and run-length data can only be decoded forwards.
TEST_P(StretchRowOrder, TakesSourceRowsFrontToBackEachOnce)
{
    const auto [mode, order, bitsPerPixel, sourceSide, targetSide] = GetParam();
    // The pixels are not filled in, because only the requests for rows are examined.
    const raster::Dib scan =
        MakeSource(sourceSide, sourceSide, bitsPerPixel, {{0, 0, 0, 0}, {255, 255, 255, 0}}, order);
    raster::Dib page = MakeTarget(targetSide, targetSide);
    RecordingRows rows(scan);
    raster::StretchDraw(page, {0, 0, targetSide, targetSide}, scan.Format(), rows, mode);
    // Without this, a stretch that asked for no rows would pass, as the loop below would have
    // nothing to compare.
    ASSERT_FALSE(rows.asked.empty());
    // Strictly increasing rules out both going back and asking twice. Gaps are allowed, since a
    // stretch may skip rows it does not need.
    for (std::size_t i = 1; i < rows.asked.size(); ++i)
        ASSERT_LT(rows.asked[i - 1], rows.asked[i]);
}

// The sides combine into shrinking, equal and enlarging stretches. From 3 to 10, one source row
// serves several target rows and must still be requested once.
INSTANTIATE_TEST_SUITE_P(
    Modes, StretchRowOrder,
    ::testing::Combine(::testing::Values(StretchMode::AndScans, StretchMode::DeleteScans,
                                         StretchMode::Halftone),
                       ::testing::Values(raster::RowOrder::BottomUp, raster::RowOrder::TopDown),
                       ::testing::Values(1, 24), ::testing::Values(10, 5, 3), ::testing::Values(3, 5, 10)));

} // namespace
