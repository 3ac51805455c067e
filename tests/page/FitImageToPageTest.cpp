/*
 * Builds bitmap files in memory, has them fitted onto a page of 794 by 1123 pixels and checks the
 * 8-bit result pixel by pixel. One helper runs the code under test and another makes the same page
 * by reading the whole file first and stretching it; the parameterised suite demands that both
 * agree byte for byte, or that the expected error appears. The single tests use sizes whose
 * outcome can be worked out by hand: thin lines, greys, shrinking, enlarging and slivers. An
 * optional screen depth influences how pixels are combined. The last tests cover files and page
 * sizes that must fail.
 */
#include "BmpReader.h"
#include "ColorMatcher.h"
#include "Errors.h"
#include "HalftonePalette.h"
#include "PageFitting.h"
#include "PixelReader.h"
#include "support/MessageOf.h"
#include "support/ReadCases.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

namespace
{

using bmptest::MessageOf;

using bmptest::ReadCase;

// Built once, at the first call, which is the initialisation of kWhite below. Expected colours go
// through this matcher, so the tests hold no palette indexes of their own.
const raster::ColorMatcher &Halftone()
{
    static const raster::ColorMatcher matcher(raster::CreateHalftonePalette());
    return matcher;
}

const std::uint8_t kWhite = Halftone().Nearest(0xFFFFFF);

std::unique_ptr<raster::Bitmap> Fit(const std::vector<std::uint8_t> &file,
                                    std::optional<int> screenDepth = {})
{
    raster::MemoryByteSource source(file);
    return page::FitImageToPage(source, 794, 1123, screenDepth);
}

// The page as drawing from a whole read of the file makes it.
raster::Dib FitFromWholeRead(const std::vector<std::uint8_t> &file, std::optional<int> screenDepth)
{
    // The independent route: the tests compare Fit() with this page, so it must not call
    // FitImageToPage() itself.
    raster::MemoryByteSource source(file);
    const raster::Bitmap whole = raster::ReadBitmap(source);
    raster::DibFormat format;
    format.width = 794;
    format.height = 1123;
    format.colors = raster::CreateHalftonePalette();
    raster::Dib page(format);
    for (int y = 0; y < 1123; ++y)
        std::memset(page.ScanLine(y), kWhite, 794);
    // A very narrow image can round to a width or height of 0; nothing is drawn then and the page
    // stays white.
    const page::PageFit fit = page::ComputePageFit(whole.Width(), whole.Height(), 794, 1123);
    if (fit.width > 0 && fit.height > 0)
        raster::StretchDraw(page, fit.target, *whole.Raster(),
                            page::ChooseStretchMode(screenDepth, whole.BitsPerPixel()));
    return page;
}

// A failed ASSERT leaves only this helper, not the test that called it. Such macros also require a
// function that returns void.
void ExpectAPage(const raster::Bitmap &page)
{
    ASSERT_EQ(page.Width(), 794);
    ASSERT_EQ(page.Height(), 1123);
    ASSERT_EQ(page.BitsPerPixel(), 8);
    EXPECT_EQ(page.Colors(), raster::CreateHalftonePalette());
    EXPECT_EQ(page.Raster()->Format().order, raster::RowOrder::BottomUp);
}

// Right and bottom lie just outside the target, so {0, 0, 0, 0} is empty and the whole page has to
// be white.
void ExpectWhiteOutside(const raster::Bitmap &page, const raster::Rect &target)
{
    for (int y = 0; y < 1123; ++y)
        for (int x = 0; x < 794; ++x)
            if (x < target.left || x >= target.right || y < target.top || y >= target.bottom) {
                ASSERT_EQ(page.ScanLine(y)[x], kWhite) << "margin pixel " << x << "," << y;
            }
}

class FitFile : public ::testing::TestWithParam<std::tuple<ReadCase, std::optional<int>>>
{
};

TEST_P(FitFile, GivesAWhitePageDrawnAsFromAWholeReadOrTheReadersError)
{
    const auto &[c, screenDepth] = GetParam();
    // Read errors are tested first: a broken file's recorded width and height mean nothing here. A
    // readable image with a zero side has its own message, since the scale is a division by that
    // side.
    if (!c.error.empty()) {
        EXPECT_EQ(MessageOf([&] { Fit(c.file, screenDepth); }), c.error);
        return;
    }
    if (c.width == 0 || c.height == 0) {
        EXPECT_EQ(MessageOf([&] { Fit(c.file, screenDepth); }), "Floating point division by zero");
        return;
    }
    const auto page = Fit(c.file, screenDepth);
    ExpectAPage(*page);
    ExpectWhiteOutside(*page, page::ComputePageFit(c.width, c.height, 794, 1123).target);
    const raster::Dib expected = FitFromWholeRead(c.file, screenDepth);
    // Rows are padded to a multiple of four bytes, so 794 pixels take 796; the two padding bytes
    // are compared as well.
    for (int y = 0; y < 1123; ++y)
        ASSERT_EQ(std::memcmp(page->ScanLine(y), expected.ScanLine(y), 796), 0) << "line " << y;
}

// Every read case runs without a screen depth and with a depth of 4. The suffix keeps the two
// names apart, as test names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Files, FitFile,
                         ::testing::Combine(::testing::ValuesIn(bmptest::ReadCases()),
                                            ::testing::Values(std::nullopt, std::optional<int>(4))),
                         [](const auto &testCase) {
                             return std::get<0>(testCase.param).name +
                                    (std::get<1>(testCase.param) ? "OnAFourBitScreen" : "");
                         });

TEST(FitImageToPage, AThinLineInAOneBitA4ScanSurvivesOnThePage)
{
    bmptest::BmpRecipe recipe;
    recipe.width = 2480;
    recipe.height = 3508;
    recipe.bitsPerPixel = 1;
    recipe.palette = {{0, 0, 0}, {255, 255, 255}};
    const std::size_t stride = bmptest::Stride(2480, 1);
    recipe.pixels.assign(stride * 3508, 0xFF);
    constexpr int kColumn = 1001;
    // Clears one bit per row. The leftmost pixel is the highest bit: column 1001 lies in byte 125
    // at bit position 1, so the mask is 0x40 and 0xFF becomes 0xBF, one black pixel among white
    // ones.
    for (int row = 0; row < 3508; ++row)
        recipe.pixels[static_cast<std::size_t>(row) * stride + kColumn / 8] &=
            static_cast<std::uint8_t>(~(0x80 >> kColumn % 8));
    const auto page = Fit(bmptest::BuildBmp(recipe));
    const std::uint8_t black = Halftone().Nearest(0);
    // 1001 * 794 / 2480 is 320.48, so the line falls in page column 320. Dropping pixels could
    // lose it, and a plain average would turn it grey; it must stay fully black with a white
    // neighbour at 321.
    const int x = static_cast<int>(kColumn * 794L / 2480);
    for (int y = 0; y < 1123; ++y) {
        ASSERT_EQ(page->ScanLine(y)[x], black) << "line " << y;
        ASSERT_EQ(page->ScanLine(y)[x + 1], kWhite) << "line " << y;
    }
}

TEST(FitImageToPage, AGreyScanComesOutInThePalettesNearestGreys)
{
    bmptest::BmpRecipe recipe;
    recipe.width = 1700;
    recipe.height = 2200;
    recipe.palette = bmptest::GreyPalette(256);
    const std::size_t stride = bmptest::Stride(1700, 8);
    recipe.pixels.resize(stride * 2200);
    for (std::size_t row = 0; row < 2200; ++row)
        for (std::size_t x = 0; x < 1700; ++x)
            recipe.pixels[row * stride + x] = static_cast<std::uint8_t>((x + row) % 256);
    const auto page = Fit(bmptest::BuildBmp(recipe));
    ExpectAPage(*page);
    // The width decides the scale: 2200 * 794 / 1700 is 1027.5, rounded to 1028 rows. Of the 95
    // rows left over, 47 stay above and 48 below.
    const raster::Rect target{0, 47, 794, 1075};
    ExpectWhiteOutside(*page, target);
    std::set<std::uint8_t> used;
    for (int y = target.top; y < target.bottom; ++y)
        for (int x = 0; x < 794; ++x) {
            const std::uint8_t index = page->ScanLine(y)[x];
            const raster::RgbQuad &color = page->Colors()[index];
            ASSERT_TRUE(color.red == color.green && color.green == color.blue) << x << "," << y;
            used.insert(index);
        }
    // The diagonal gradient contains all 256 greys, so a lower count would mean that steps were
    // lost in shrinking or matching.
    EXPECT_EQ(used.size(), 46u) << "256 greys in, the palette's 46 out";
}

// A 24-bit scan twice the page's size whose pixels alternate like a chessboard between two colours
// (blue, green, red bytes).
namespace
{

// At exactly twice the page's size each page pixel covers a block of 2 by 2 with two pixels of
// each colour. Dropping must yield one of the two colours, averaging a mixture.
std::vector<std::uint8_t> ChessboardScan(std::array<std::uint8_t, 3> even, std::array<std::uint8_t, 3> odd)
{
    bmptest::BmpRecipe recipe;
    recipe.width = 1588;
    recipe.height = 2246;
    recipe.bitsPerPixel = 24;
    const std::size_t stride = bmptest::Stride(1588, 24);
    recipe.pixels.resize(stride * 2246);
    for (std::size_t row = 0; row < 2246; ++row)
        for (std::size_t x = 0; x < 1588; ++x)
            std::memcpy(&recipe.pixels[row * stride + 3 * x], ((x + row) % 2 ? odd : even).data(), 3);
    return bmptest::BuildBmp(recipe);
}

} // namespace

TEST(FitImageToPage, AColourScanShrunkOntoThePageHasPixelsDroppedNotAveraged)
{
    const auto page = Fit(ChessboardScan({0xFF, 0, 0}, {0, 0, 0xFF})); // blue and red
    // An average of blue and red would be a purple, whose index is not expected in this set. Which
    // of the two survives is left open.
    const std::set<std::uint8_t> allowed = {Halftone().Nearest(0xFF0000), Halftone().Nearest(0x0000FF)};
    for (int y = 0; y < 1123; ++y)
        for (int x = 0; x < 794; ++x)
            ASSERT_TRUE(allowed.count(page->ScanLine(y)[x])) << x << "," << y;
}

TEST(FitImageToPage, OnAnEightBitScreenAColourScanIsAveraged)
{
    // Two black and two white pixels average 127.5 per channel, hence the middle grey expected.
    // The depth of 8 is what sets this case apart from the one above.
    const auto page = Fit(ChessboardScan({0, 0, 0}, {0xFF, 0xFF, 0xFF}), 8);
    for (int y = 0; y < 1123; ++y)
        for (int x = 0; x < 794; ++x)
            ASSERT_EQ(page->ScanLine(y)[x], Halftone().Nearest(0x808080)) << x << "," << y;
}

TEST(FitImageToPage, ASmallSourceIsEnlargedByRepeatingItsPixels)
{
    bmptest::BmpRecipe recipe;
    recipe.width = 397;
    recipe.height = 300;
    recipe.bitsPerPixel = 24;
    const std::size_t stride = bmptest::Stride(397, 24);
    recipe.pixels.resize(stride * 300);
    // Neighbouring bytes differ and the pattern shifts from row to row, so a wrong offset or a
    // swapped row shows up. The row's padding byte is filled too and must not reach the page.
    for (std::size_t i = 0; i < recipe.pixels.size(); ++i)
        recipe.pixels[i] = static_cast<std::uint8_t>(i * 37 % 251);
    const std::vector<std::uint8_t> file = bmptest::BuildBmp(recipe);
    raster::MemoryByteSource source(file);
    const raster::Bitmap whole = raster::ReadBitmap(source);
    const raster::PixelReader reader(whole.Raster()->Format());
    const auto page = Fit(file);
    // 397 by 300 doubles to 794 by 600, leaving 523 rows: 261 above and 262 below. Page pixel
    // (793, 860) therefore comes from source pixel (396, 299), the last one.
    ExpectWhiteOutside(*page, {0, 261, 794, 861});
    for (int y = 261; y < 861; ++y)
        for (int x = 0; x < 794; ++x)
            ASSERT_EQ(page->ScanLine(y)[x],
                      Halftone().Nearest(
                          reader.ColorAt(whole.ScanLine((y - 261) / 2), static_cast<std::uint32_t>(x / 2))))
                << x << "," << y;
}

TEST(FitImageToPage, ASliverThatRoundsToNothingLeavesThePageWhite)
{
    bmptest::BmpRecipe recipe;
    recipe.width = 1;
    recipe.height = 100000;
    recipe.palette = bmptest::GreyPalette(256);
    recipe.pixels.assign(4 * 100000, 0);
    const auto page = Fit(bmptest::BuildBmp(recipe));
    // At a scale of 1123 / 100000 the width is 0.011 pixel and rounds to 0. A valid white page is
    // expected, not an error.
    ExpectAPage(*page);
    ExpectWhiteOutside(*page, {0, 0, 0, 0});
}

TEST(FitImageToPage, FilesThatCannotBeFittedEndWithTheirMessage)
{
    // These calls go through the overload that takes a file name. An empty file ends like an image
    // with a zero side, not as an invalid bitmap, while a missing one is named in its message.
    const bmptest::TempFolder folder;
    const std::string empty = folder.File("0.bmp");
    bmptest::WriteBytes(empty, {});
    EXPECT_EQ(MessageOf([&] { page::FitImageToPage(empty, 794, 1123); }), "Floating point division by zero");

    const std::string text = folder.File("notes.bmp");
    const std::string words = "This is not a bitmap, whatever its name says.";
    bmptest::WriteBytes(text, std::vector<std::uint8_t>(words.begin(), words.end()));
    EXPECT_EQ(MessageOf([&] { page::FitImageToPage(text, 794, 1123); }), "Bitmap image is not valid");

    const std::string missing = folder.File("missing.bmp");
    EXPECT_EQ(MessageOf([&] { page::FitImageToPage(missing, 794, 1123); }), "Cannot open file " + missing);
}

TEST(FitImageToPage, APageBeyondThePlatformsLimitRunsOutOfResources)
{
    bmptest::BmpRecipe recipe;
    recipe.bitsPerPixel = 24;
    recipe.pixels = {1, 2, 3, 0};
    const std::vector<std::uint8_t> file = bmptest::BuildBmp(recipe);
    raster::MemoryByteSource source(file);
    // At one byte per pixel this page would need only 3,000,000 bytes, so the failure expected
    // here concerns its width and not the amount of memory.
    EXPECT_EQ(MessageOf([&] { page::FitImageToPage(source, 300000, 10, std::nullopt); }),
              "Out of system resources");
}

} // namespace
