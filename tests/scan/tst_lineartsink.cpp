// Grey rows made lineart on their way to the page: black where a pixel is darker than the middle
// of the scale, in SANE's lineart layout (a set bit is black), rows padded to 32 bits.

#include "LineartSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

class Recorder final : public scan::RowSink
{
  public:
    void Begin(const raster::DibFormat &begun) override { format = begun; }
    void AddRow(const std::uint8_t *row) override { rows.emplace_back(row, row + format.Stride()); }
    raster::DibFormat format;
    std::vector<std::vector<std::uint8_t>> rows;
};

raster::DibFormat rowsOf(int width, int height, int bitsPerPixel, int dotsPerMetre)
{
    raster::DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = bitsPerPixel;
    format.order = raster::RowOrder::TopDown;
    if (bitsPerPixel == 8)
        format.colors = scan::GreyColors();
    format.pixelsPerMeterX = dotsPerMetre;
    format.pixelsPerMeterY = dotsPerMetre;
    return format;
}

TEST(LineartSink, GreyRowsBecomeBlackBelowTheMiddleOfTheScale)
{
    Recorder page;
    scan::LineartSink lineart(page);
    // Eleven pixels: an odd width, so the second byte is partly padding.
    constexpr int kWidth = 11;
    lineart.Begin(rowsOf(kWidth, 2, 8, 11811));
    const std::uint8_t dark[12] = {0, 127, 128, 255, 0, 0, 0, 0, 255, 255, 1, 0};
    const std::uint8_t white[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
    lineart.AddRow(dark);
    lineart.AddRow(white);

    EXPECT_EQ(page.format.bitsPerPixel, 1);
    EXPECT_EQ(page.format.colors, scan::LineartColors());
    EXPECT_EQ(page.format.width, kWidth);
    EXPECT_EQ(page.format.height, 2);
    EXPECT_EQ(page.format.Stride(), 4u);
    EXPECT_EQ(page.format.pixelsPerMeterX, 11811);
    ASSERT_EQ(page.rows.size(), 2u);
    // 0 and 127 black, 128 and 255 white, four black, two white, 1 black; the padding stays clear.
    EXPECT_EQ(page.rows[0], (std::vector<std::uint8_t>{0b11001111, 0b00100000, 0, 0}));
    EXPECT_EQ(page.rows[1], (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(LineartSink, RowsInOtherFormatsPassUnchanged)
{
    Recorder page;
    scan::LineartSink lineart(page);
    lineart.Begin(rowsOf(2, 1, 24, 0));
    const std::uint8_t row[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    lineart.AddRow(row);
    EXPECT_EQ(page.format.bitsPerPixel, 24);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0], (std::vector<std::uint8_t>(row, row + 8)));
}

} // namespace
