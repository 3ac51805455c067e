/*
 * Checks the arithmetic that places a picture on a 794 x 1123 page, and the choice of stretch
 * mode, with numbers alone and no image. The GeometryCase rows feed one parameterised test that
 * expects exact results, while a sweep over many source sizes checks the bounds that hold whatever
 * the size. Sizes with a zero side must raise ZeroDivide. The ModeCase rows pin the mode for pairs
 * of screen and source depth.
 */
#include "Errors.h"
#include "PageFitting.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace
{

struct GeometryCase {
    const char *name;
    int sourceWidth;
    int sourceHeight;
    // The smaller of the two ratios of page side to source side: for 1700 x 2200, 794/1700 = 0.467
    // is below 1123/2200 = 0.510, so the width decides.
    double scale;
    int width;
    // Rounded to the nearest whole pixel, halves to the even one: 4 x 1 at 198.5 is 198 high, not
    // 199.
    int height;
    // Right and bottom are exclusive. The margin is halved downwards: a height of 1028 leaves 95
    // rows, so top is 47, bottom is 1075 and 48 rows stay free below.
    raster::Rect target;
};

// GoogleTest finds this by the argument's type and names the row in its output instead of dumping
// the struct's bytes.
void PrintTo(const GeometryCase &c, std::ostream *out)
{
    *out << c.name;
}

class PageGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(PageGeometry, ScalesToFitKeepingTheShapeAndCentres)
{
    const GeometryCase &c = GetParam();
    const page::PageFit fit = page::ComputePageFit(c.sourceWidth, c.sourceHeight, 794, 1123);
    EXPECT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.height, c.height);
    EXPECT_EQ(fit.target, c.target);
}

// The page is 794 x 1123; a scale written as a quotient is that quotient rounded to double.
INSTANTIATE_TEST_SUITE_P(
    Sources, PageGeometry,
    ::testing::Values(
        GeometryCase{
            "A4At200PixelsPerInchFillsThePage", 1654, 2339, 794.0 / 1654, 794, 1123, {0, 0, 794, 1123}},
        GeometryCase{
            "A4At300PixelsPerInchFillsThePage", 2480, 3508, 1123.0 / 3508, 794, 1123, {0, 0, 794, 1123}},
        GeometryCase{"WiderThanA4LeavesAnOddMarginsExtraRowBelow",
                     1700,
                     2200,
                     794.0 / 1700,
                     794,
                     1028,
                     {0, 47, 794, 1075}},
        GeometryCase{"ThePageSizeIsNotScaled", 794, 1123, 1.0, 794, 1123, {0, 0, 794, 1123}},
        GeometryCase{"ASmallerSourceIsEnlarged", 397, 300, 2.0, 794, 600, {0, 261, 794, 861}},
        GeometryCase{"ASquareIsCentredVertically", 100, 100, 7.94, 794, 794, {0, 164, 794, 958}},
        GeometryCase{
            "ATallSourceIsCentredWithItsExtraColumnRight", 2, 3, 1123.0 / 3, 749, 1123, {22, 0, 771, 1123}},
        GeometryCase{"AHalfRoundsToTheEvenNeighbour", 4, 1, 198.5, 794, 198, {0, 462, 794, 660}},
        GeometryCase{"ASliverNarrowerThanHalfAPixelDrawsNothing",
                     1,
                     100000,
                     1123.0 / 100000,
                     0,
                     1123,
                     {397, 0, 397, 1123}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(PageGeometry, ASourceWithoutWidthOrHeightCannotBeScaled)
{
    for (const auto &[width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
        // Caught by hand because the message is checked as well as the type.
        try {
            page::ComputePageFit(width, height, 794, 1123);
            ADD_FAILURE() << width << " x " << height << " was scaled";
        } catch (const raster::ZeroDivide &error) {
            EXPECT_STREQ(error.what(), "Floating point division by zero");
        }
    }
}

TEST(PageGeometry, OneSideAlwaysFillsThePageAndNeitherOverflowsIt)
{
    for (int width = 1; width < 5000; width += 7)
        for (int height = 1; height < 5000; height += 13) {
            // The steps of 7 and 13 give 715 * 385 sizes, both wider and taller than the page's
            // shape; ASSERT stops at the first bad one instead of reporting thousands.
            const page::PageFit fit = page::ComputePageFit(width, height, 794, 1123);
            ASSERT_LE(fit.width, 794);
            ASSERT_LE(fit.height, 1123);
            ASSERT_TRUE(fit.width == 794 || fit.height == 1123) << width << " x " << height;
            ASSERT_GE(fit.target.left, 0);
            ASSERT_GE(fit.target.top, 0);
        }
}

struct ModeCase {
    std::optional<int> screenDepth;
    int sourceDepth;
    raster::StretchMode mode;
};

TEST(PageGeometry, HalftoneOnlyOnAShallowScreenBelowTheSourcesDepth)
{
    using raster::StretchMode;
    // A 1-bit source gets AndScans at each screen depth listed. Otherwise Halftone takes a screen
    // of 8 bits or fewer and a deeper source: 8 with 24 gets it, while 8 with 8 and 16 with 32 get
    // DeleteScans.
    const ModeCase cases[] = {
        {std::nullopt, 1, StretchMode::AndScans},
        {std::nullopt, 8, StretchMode::DeleteScans},
        {std::nullopt, 24, StretchMode::DeleteScans},
        {32, 24, StretchMode::DeleteScans},
        {16, 32, StretchMode::DeleteScans},
        {8, 8, StretchMode::DeleteScans},
        {8, 24, StretchMode::Halftone},
        {4, 8, StretchMode::Halftone},
        {1, 1, StretchMode::AndScans},
        {4, 1, StretchMode::AndScans},
        {8, 32, StretchMode::Halftone},
    };
    for (const ModeCase &c : cases)
        EXPECT_EQ(page::ChooseStretchMode(c.screenDepth, c.sourceDepth), c.mode)
            << "screen " << c.screenDepth.value_or(0) << ", source " << c.sourceDepth;
}

} // namespace
