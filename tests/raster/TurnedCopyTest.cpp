// The turned copy against the plainest turn there is: every pixel of the new file looked up by where a
// turn takes it from, one at a time.

#include "TurnedCopy.h"
#include "BmpReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace
{

// Pixel (x, y) of a 1-, 8- or 24-bit raster, y counted from the top, as a number.
std::uint32_t PixelAt(const raster::Dib &dib, int x, int y)
{
    const std::uint8_t *row = dib.ScanLine(y);
    switch (dib.Format().bitsPerPixel) {
    case 1:
        return row[x / 8] >> (7 - x % 8) & 1u;
    case 8:
        return row[x];
    default:
        return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    }
}

// The source pixel that shows at (x, y) of the copy turned `turns` quarters clockwise.
std::uint32_t TurnedPixel(const raster::Dib &source, int turns, int x, int y)
{
    const int width = source.Width();
    const int height = source.Height();
    switch (turns) {
    case 0:
        return PixelAt(source, x, y);
    case 1:
        return PixelAt(source, y, height - 1 - x);
    case 2:
        return PixelAt(source, width - 1 - x, height - 1 - y);
    default:
        return PixelAt(source, width - 1 - y, x);
    }
}

raster::Dib RandomRaster(int width, int height, int bitsPerPixel, raster::RowOrder order)
{
    raster::DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = bitsPerPixel;
    format.order = order;
    if (bitsPerPixel <= 8)
        format.colors.resize(std::size_t{1} << bitsPerPixel);
    raster::Dib dib(format);
    std::mt19937 random(static_cast<unsigned>(width * 7 + height * 13 + bitsPerPixel));
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < dib.SizeInBytes(); ++i)
        dib.Bits()[i] = static_cast<std::uint8_t>(byte(random));
    return dib;
}

// width, height, bits per pixel, rows top-down
using TurnCase = std::tuple<int, int, int, bool>;

class TurnedCopy : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P(TurnedCopy, EveryPixelComesFromWhereTheTurnTakesIt)
{
    const auto [width, height, bitsPerPixel, topDown] = GetParam();
    const raster::Dib source = RandomRaster(width, height, bitsPerPixel,
                                            topDown ? raster::RowOrder::TopDown : raster::RowOrder::BottomUp);
    const bmptest::TempFolder folder;
    for (int turns = 0; turns < 4; ++turns) {
        const std::string file = folder.File("turned.bmp");
        // Small bands, so that the copy is made in many bands and stripes as a large page's is.
        raster::WriteTurnedBitmap([&source] { return std::make_unique<raster::DibRows>(source); },
                                  source.Format(), turns, file, 4096);
        const raster::Bitmap turned = raster::LoadBitmapFromFile(file);
        const raster::Dib &copy = *turned.Raster();
        ASSERT_EQ(copy.Width(), turns % 2 ? height : width);
        ASSERT_EQ(copy.Height(), turns % 2 ? width : height);
        for (int y = 0; y < copy.Height(); ++y)
            for (int x = 0; x < copy.Width(); ++x)
                ASSERT_EQ(PixelAt(copy, x, y), TurnedPixel(source, turns, x, y))
                    << turns << " quarter turns, pixel (" << x << ", " << y << ")";
    }
}

// One-bit pages taller than a tile (512 lines) and not a whole number of bytes wide; byte pages with
// blocks of eight and pixels to spare either way.
INSTANTIATE_TEST_SUITE_P(Pages, TurnedCopy,
                         ::testing::Values(TurnCase{203, 530, 1, false}, TurnCase{1037, 41, 1, true},
                                           TurnCase{67, 45, 8, false}, TurnCase{130, 75, 8, true},
                                           TurnCase{33, 19, 24, false}, TurnCase{17, 70, 24, true}));

} // namespace
