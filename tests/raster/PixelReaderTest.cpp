/*
 * Builds tiny pixel rows by hand and checks the colour PixelReader takes from them, through
 * channel masks in the deep formats and through the colour table in the indexed one.
 */
#include "PixelReader.h"

#include <gtest/gtest.h>

namespace
{

struct MaskCase {
    const char *name;
    int bitsPerPixel;
    raster::ColorMasks masks;
    std::uint32_t pixel;
    std::uint32_t rgb;
};

TEST(PixelReader, ChannelsNarrowerThanEightBitsAreScaledAndWiderOnesKeepTheirTop)
{
    // In 0x0821 each channel holds 1: red and blue become 255 / 31 = 8, green 255 / 63 = 4. The
    // 10-bit blue 0x201 keeps its top 8 bits, 0x80. Mask 0x0005 spans three bits, so 5 of 7 gives
    // 182, or 0xB6.
    const MaskCase cases[] = {
        {"5-6-5 full scale", 16, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
        {"5-6-5 one step", 16, {0xF800, 0x07E0, 0x001F}, 0x0821, 0x080408},
        {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FF00201, 0xFF0080},
        {"a channel without bits is dark", 32, {0x00FF0000, 0, 0x000000FF}, 0xFFFFFFFF, 0xFF00FF},
        {"a mask with holes is read across them", 16, {0x0005, 0, 0}, 0x0005, 0xB60000},
        {"whole-word mask", 32, {0xFFFFFFFF, 0, 0}, 0xAB000000, 0xAB0000},
    };
    for (const MaskCase &c : cases) {
        SCOPED_TRACE(c.name);
        raster::DibFormat format;
        format.width = 1;
        format.bitsPerPixel = c.bitsPerPixel;
        format.masks = c.masks;
        // Stored lowest byte first; a 16-bit case uses the first two bytes.
        const std::uint8_t row[4] = {
            static_cast<std::uint8_t>(c.pixel), static_cast<std::uint8_t>(c.pixel >> 8),
            static_cast<std::uint8_t>(c.pixel >> 16), static_cast<std::uint8_t>(c.pixel >> 24)};
        EXPECT_EQ(raster::PixelReader(format).ColorAt(row, 0), c.rgb);
    }
}

TEST(PixelReader, IndexesPastTheColourTableAreBlack)
{
    raster::DibFormat format;
    format.width = 2;
    format.bitsPerPixel = 4;
    format.colors = {{1, 2, 3, 0}};
    // The high half of the byte is the left pixel: index 0, then index 1, which the one-entry
    // table lacks.
    const std::uint8_t row[] = {0x01};
    const raster::PixelReader reader(format);
    EXPECT_EQ(reader.ColorAt(row, 0), 0x030201u);
    EXPECT_EQ(reader.ColorAt(row, 1), 0u);
    EXPECT_EQ(reader.ZeroColor(), 0x030201u);
}

} // namespace
