/*
 * Checks the bitmap writer against exact bytes, against its own reader, and against a second way
 * of writing. One page of known size pins the header fields, the colour table and the row layout.
 * Rasters filled with random bytes are then written to memory and read back, pixel by pixel. The
 * last suite sends headers and rows separately to a file descriptor and compares the file with
 * WriteBitmap's output for the same raster, after replacing the parts that are meant to differ.
 * Random data is seeded from the bit depth, so a failing case repeats with the same bytes.
 */
#include "BmpWriter.h"
#include "BmpReader.h"
#include "ByteSink.h"
#include "HalftonePalette.h"
#include "LittleEndian.h"
#include "PixelReader.h"
#include "RasterLimits.h"

#include "support/PageRaster.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// One header value to check: offset counts bytes from the start of the file, and size is 2 or 4,
// which picks the 16-bit or the 32-bit read.
struct Field {
    const char *name;
    std::size_t offset;
    std::size_t size;
    std::uint32_t value;
};

TEST(BmpWriter, APageIsWrittenInTheFixedEightBitLayout)
{
    const std::shared_ptr<raster::Dib> pageRaster = bmptest::MakePage();
    const raster::Dib &page = *pageRaster;
    files::MemorySink sink;
    raster::WriteBitmap(page, sink);
    const std::vector<std::uint8_t> &file = sink.Bytes();
    // The total is 14 bytes of file header, 40 of info header, 256 * 4 of colour table and 1123 *
    // 796 of pixels: 1078 + 893908 = 894986. It is asserted rather than expected because the fixed
    // offsets below would run past a shorter file.
    ASSERT_EQ(file.size(), 894986u);
    EXPECT_EQ(raster::BmpFileSize(page), 894986u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    const Field fields[] = {
        {"file size", 2, 4, 894986},
        {"reserved", 6, 2, 0},
        {"reserved", 8, 2, 0},
        {"pixel offset", 10, 4, 1078},
        {"info header size", 14, 4, 40},
        {"width", 18, 4, 794},
        {"height", 22, 4, 1123},
        {"planes", 26, 2, 1},
        {"bits per pixel", 28, 2, 8},
        {"compression", 30, 4, 0},
        {"image size", 34, 4, 893908},
        {"horizontal resolution", 38, 4, 0},
        {"vertical resolution", 42, 4, 0},
        {"colours used", 46, 4, 256},
        {"important colours", 50, 4, 0},
    };
    for (const Field &f : fields)
        EXPECT_EQ(f.size == 2 ? raster::ReadU16(&file[f.offset]) : raster::ReadU32(&file[f.offset]), f.value)
            << f.name;
    for (std::size_t i = 0; i < 256; ++i) {
        const raster::RgbQuad &c = page.Colors()[i];
        // The table starts right after the two headers, at 14 + 40 = 54, with four bytes to an
        // entry in the order blue, green, red, zero.
        const std::uint8_t *entry = &file[54 + 4 * i];
        EXPECT_TRUE(entry[0] == c.blue && entry[1] == c.green && entry[2] == c.red && entry[3] == 0)
            << "entry " << i;
    }
    // 1123 rows of 796 bytes, the bottom row first, each ending in 2 padding bytes.
    for (int y = 0; y < 1123; ++y) {
        const std::uint8_t *row = &file[1078 + 796 * static_cast<std::size_t>(1122 - y)];
        ASSERT_EQ(std::memcmp(row, page.ScanLine(y), 794), 0) << "line " << y;
        EXPECT_EQ(row[794], 0);
        EXPECT_EQ(row[795], 0);
    }
}

TEST(BmpWriter, AnEmptyBitmapWritesNothing)
{
    // A default-constructed Bitmap has no raster to describe, and the sink must stay at zero
    // bytes, without even a header.
    files::MemorySink sink;
    raster::WriteBitmap(raster::Bitmap(), sink);
    EXPECT_TRUE(sink.Bytes().empty());
}

// Bits per pixel, masks of their own, colour-table entries, storage order.
using RoundTrip = std::tuple<int, bool, int, raster::RowOrder>;

class BmpWriterRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(BmpWriterRoundTrip, EveryRasterReadsBackAsItWasWritten)
{
    const auto [bitsPerPixel, ownMasks, entries, order] = GetParam();
    raster::DibFormat format;
    format.width = 7;
    format.height = 3;
    format.bitsPerPixel = bitsPerPixel;
    format.order = order;
    // Masks of their own differ from the defaults only for 16 and 32 bits. The 16-bit set is
    // 5-6-5, and the 32-bit set puts its first channel in the lowest byte, so a writer that
    // dropped the masks would bring colours back changed.
    format.masks = ownMasks ? (bitsPerPixel == 16 ? raster::ColorMasks{0xF800, 0x07E0, 0x001F}
                                                  : raster::ColorMasks{0xFF, 0xFF00, 0xFF0000})
                            : raster::DefaultMasks(bitsPerPixel);
    std::mt19937 random(static_cast<unsigned>(bitsPerPixel));
    // The table may be shorter than the depth allows: 4 bits with 5 entries leaves pixel values 5
    // to 15 without an entry, and 8 bits with none leaves the raster without a table. Both must
    // still read back alike.
    for (int i = 0; i < entries; ++i)
        format.colors.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                 static_cast<std::uint8_t>(random()), 0});
    raster::Dib dib(format);
    for (std::size_t i = 0; i < dib.SizeInBytes(); ++i)
        dib.Bits()[i] = static_cast<std::uint8_t>(random());
    files::MemorySink sink;
    raster::WriteBitmap(dib, sink);
    EXPECT_EQ(sink.Bytes().size(), raster::BmpFileSize(dib));

    raster::MemoryByteSource source(sink.Bytes());
    const raster::Bitmap back = raster::ReadBitmap(source);
    ASSERT_EQ(back.Width(), 7);
    ASSERT_EQ(back.Height(), 3);
    ASSERT_EQ(back.BitsPerPixel(), bitsPerPixel);
    // Each side is decoded with its own format and compared as colours, not bytes, since the
    // raster read back may store its pixels or rows differently from the one written.
    const raster::PixelReader written(dib.Format());
    const raster::PixelReader read(back.Raster()->Format());
    for (int y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 7; ++x)
            EXPECT_EQ(read.ColorAt(back.ScanLine(y), x), written.ColorAt(dib.ScanLine(y), x))
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpWriterRoundTrip,
                         ::testing::Values(RoundTrip{1, false, 2, raster::RowOrder::BottomUp},
                                           RoundTrip{4, false, 5, raster::RowOrder::TopDown},
                                           RoundTrip{8, false, 256, raster::RowOrder::TopDown},
                                           RoundTrip{8, false, 0, raster::RowOrder::BottomUp},
                                           RoundTrip{16, false, 0, raster::RowOrder::BottomUp},
                                           RoundTrip{16, true, 0, raster::RowOrder::TopDown},
                                           RoundTrip{24, false, 0, raster::RowOrder::TopDown},
                                           RoundTrip{32, false, 0, raster::RowOrder::BottomUp},
                                           RoundTrip{32, true, 0, raster::RowOrder::BottomUp}));

// A writer that puts each row in the file as it comes: the rows top row first under a negative
// height, and, when the height is learnt only after the last row, the headers written again. The
// file must be the one WriteBitmap makes of the same raster in every other byte.
using Streamed = std::tuple<int, bool>; // bits per pixel, height known before the rows

class BmpWriterTopDown : public ::testing::TestWithParam<Streamed>
{
};

TEST_P(BmpWriterTopDown, RowsWrittenAsTheyComeReadBackAsTheRaster)
{
    const auto [bitsPerPixel, heightKnown] = GetParam();
    constexpr int kHeight = 3;
    raster::DibFormat format;
    format.width = 5;
    format.height = kHeight;
    format.bitsPerPixel = bitsPerPixel;
    format.order = raster::RowOrder::TopDown;
    format.pixelsPerMeterX = 5906;
    format.pixelsPerMeterY = 3937;
    // A full table, 2 entries at 1 bit and 256 at 8, gives the count expected later in the
    // important colours field. At 24 bits the table stays empty.
    if (bitsPerPixel <= 8)
        format.colors.resize(std::size_t{1} << bitsPerPixel, raster::RgbQuad{1, 2, 3, 0});
    raster::Dib dib(format);
    std::mt19937 random(static_cast<unsigned>(bitsPerPixel));
    for (std::size_t i = 0; i < dib.SizeInBytes(); ++i)
        dib.Bits()[i] = static_cast<std::uint8_t>(random());

    const bmptest::TempFolder folder;
    const std::string name = folder.File("page.bmp");
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const raster::BmpHeaderStyle style{raster::RowOrder::TopDown, true};
    // Height 0 stands for a height not yet known. Everything else already matches the final
    // format, so the headers keep their length and the rows land at their final place.
    raster::DibFormat announced = format;
    announced.height = heightKnown ? kHeight : 0;
    {
        // The sink lives in its own block and is flushed before the descriptor is used directly
        // again. It must leave the descriptor open, as the header rewrite and the close below
        // still need it.
        files::FileSink sink(fd);
        raster::WriteBitmapHeaders(announced, style, sink);
        for (int y = 0; y < kHeight; ++y)
            sink.Write(dib.ScanLine(y), dib.Stride());
        sink.Flush();
    }
    // The second set of headers goes over the first through the descriptor and now carries the
    // real height.
    if (!heightKnown)
        raster::WriteBitmapHeadersAt(format, style, fd);
    ASSERT_EQ(close(fd), 0);

    const std::vector<std::uint8_t> file = bmptest::ReadBytes(name);
    files::MemorySink bottomUp;
    raster::WriteBitmap(dib, bottomUp);
    ASSERT_EQ(file.size(), bottomUp.Bytes().size());
    EXPECT_EQ(raster::ReadI32(&file[22]), -kHeight);
    const std::uint32_t entries = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0u;
    EXPECT_EQ(raster::ReadU32(&file[50]), entries) << "important colours";
    // The expected file starts from WriteBitmap's output. Height and important colours, both
    // checked just above, are taken over from the streamed file, and the rows are laid down again
    // top row first. Whatever still differs is an error in another field, the colour table or the
    // padding.
    std::vector<std::uint8_t> expected = bottomUp.Bytes();
    std::memcpy(&expected[22], &file[22], 4);
    std::memcpy(&expected[50], &file[50], 4);
    const std::size_t rows = raster::ReadU32(&file[10]);
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(&expected[rows + static_cast<std::size_t>(y) * dib.Stride()], dib.ScanLine(y),
                    dib.Stride());
    EXPECT_EQ(file, expected);

    const raster::Bitmap back = raster::LoadBitmapFromFile(name);
    ASSERT_EQ(back.Height(), kHeight);
    EXPECT_EQ(back.Raster()->Format().order, raster::RowOrder::TopDown);
    // The whole stride is compared, so the random padding bytes must survive the trip too.
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(std::memcmp(back.ScanLine(y), dib.ScanLine(y), dib.Stride()), 0) << "line " << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpWriterTopDown,
                         ::testing::Combine(::testing::Values(1, 8, 24), ::testing::Bool()));

} // namespace
