// The page file: each scanned format is checked down to the header fields, and a failed write
// must leave nothing.

#include "PageFile.h"
#include "ScanError.h"
#include "ScanTestSupport.h"

#include "BmpHeader.h"

#include "RasterLimits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace
{

// Writes small made-up pictures through scan::PageFile and reads the result back, once as raw BMP
// header fields and once as a QImage. Most pages go through scantest::writePage; the tests about
// announced heights and lost rows drive Begin, AddRow and Commit themselves, since they need
// control between those steps. Each test works in its own temporary folder and ends by listing it,
// so a leftover partial file would fail the test just as a wrong page would. The failure tests
// first put old content at the path, where there is any, and expect it back byte for byte.
constexpr int kWidth = 5; // odd, so every row needs padding to 4 bytes
constexpr int kHeight = 3;
constexpr int kDotsPerMetre = 5906; // 150 dpi

// With a colour table the pixels are indexes that cycle through it by x + y; without one they are
// colours computed from the position. Either way neighbouring pixels differ, so a shifted or
// swapped row shows up in the comparison.
QImage picture(QImage::Format format, const QList<QRgb> &colours = {})
{
    QImage image(kWidth, kHeight, format);
    // The table goes in before any pixel, because setPixel on an indexed image takes an index into
    // it.
    if (!colours.isEmpty())
        image.setColorTable(colours);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Wraps to stay within a byte: the last pixel, x 4 and y 2, gives 360 % 256 = 104, and
            // as a colour (104, 151, 56).
            const int v = (x * 50 + y * 80) % 256;
            if (!colours.isEmpty())
                image.setPixel(x, y, static_cast<uint>((x + y) % colours.size()));
            else
                image.setPixel(x, y,
                               format == QImage::Format_Grayscale8 ? qRgb(v, v, v)
                                                                   : qRgb(v, 255 - v, (v * 3) % 256));
        }
    }
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    return image;
}

// Spreads the greys evenly from black to white: a count of 4 gives 0, 85, 170 and 255. The count
// must be at least 2, as the step divides by count - 1.
QList<QRgb> greys(int count)
{
    QList<QRgb> table;
    for (int i = 0; i < count; ++i)
        table.append(qRgb(i * 255 / (count - 1), i * 255 / (count - 1), i * 255 / (count - 1)));
    return table;
}

// One format case. The depth and palette size are those expected in the file, which can differ
// from the image's own: a 32-bit picture is expected at 24 bits with no palette.
struct Stored {
    const char *name;
    QImage page;
    int bitsPerPixel;
    int paletteEntries;
};

class PageFileFormats : public ::testing::TestWithParam<Stored>
{
};

TEST_P(PageFileFormats, WritesTheBmpFieldsAndPixels)
{
    const Stored &row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    scantest::writePage(row.page, path);

    const testsupport::BmpHeader bmp = testsupport::readBmpFile(path);
    ASSERT_TRUE(bmp.valid);
    const auto stride =
        static_cast<std::uint32_t>(raster::RowStride(kWidth, static_cast<unsigned>(row.bitsPerPixel)));
    // File header, info header and four bytes per palette entry: 54 bytes for colour, 62 for
    // lineart and 1078 for grey. With three grey rows of 5 pixels, each padded to 8 bytes, the
    // whole file comes to 1102.
    const std::uint32_t headers = 14 + 40 + static_cast<std::uint32_t>(row.paletteEntries) * 4;
    EXPECT_EQ(bmp.bitsPerPixel, row.bitsPerPixel);
    EXPECT_EQ(bmp.compression, 0u);
    EXPECT_EQ(bmp.width, kWidth);
    EXPECT_EQ(bmp.height, -kHeight); // top row first, as the rows arrive from the scanner
    EXPECT_EQ(bmp.dataOffset, headers);
    EXPECT_EQ(bmp.fileSize, headers + stride * kHeight);
    EXPECT_EQ(bmp.imageSize, stride * kHeight);
    EXPECT_EQ(bmp.coloursUsed, static_cast<std::uint32_t>(row.paletteEntries));
    EXPECT_EQ(bmp.coloursImportant, static_cast<std::uint32_t>(row.paletteEntries));
    EXPECT_EQ(bmp.bytes.size(), static_cast<qsizetype>(bmp.fileSize));
    EXPECT_EQ(bmp.pixelsPerMetreX, kDotsPerMetre);
    EXPECT_EQ(bmp.pixelsPerMetreY, kDotsPerMetre);
    for (int i = 0; i < row.paletteEntries; ++i) {
        // Lineart: white, then black (a set bit is black); grey: the 256 greys in order.
        const std::uint32_t expected =
            row.paletteEntries == 2 ? (i == 0 ? 0xffffffu : 0u) : static_cast<std::uint32_t>(i) * 0x010101u;
        EXPECT_EQ(bmp.paletteEntry(i), expected) << "palette entry " << i;
    }

    // Compares colours, not stored bytes, so a change of format on the way is fine. In the case of
    // four greys, index 1 means grey 85, which the file's palette holds at entry 85; the colours
    // match only if the indexes were translated.
    const QImage back(path);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(back.pixel(x, y), row.page.pixel(x, y)) << "at " << x << "," << y;
    }
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

INSTANTIATE_TEST_SUITE_P(
    ScannedFormats, PageFileFormats,
    ::testing::Values(
        Stored{"lineart_as_1_bit_white_then_black",
               picture(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)}), 1, 2},
        Stored{"grey_as_8_bits_with_a_grey_palette", picture(QImage::Format_Grayscale8), 8, 256},
        Stored{"colour_as_24_bits", picture(QImage::Format_RGB888), 24, 0},
        // Qt would write a small indexed palette at 4 bits and 32-bit colour at 32 bits.
        Stored{"few_greys_indexed_as_8_bits", picture(QImage::Format_Indexed8, greys(4)), 8, 256},
        Stored{"colour_at_32_bits_as_24_bits", picture(QImage::Format_RGB32), 24, 0}),
    [](const auto &row) { return std::string(row.param.name); });

// The header holds the rows that came, whatever the scanner announced: a hand scanner knows no
// height before the last row, and a device may end early or late.
struct Announced {
    const char *name;
    int height; // 0: unknown
};

class PageFileHeights : public ::testing::TestWithParam<Announced>
{
};

TEST_P(PageFileHeights, HeaderHoldsTheRowsThatCame)
{
    const QImage page = picture(QImage::Format_Grayscale8);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    {
        // The block ends the PageFile's life before the file is read back.
        scan::PageFile file(path);
        // Announces 0, 2 or 5 rows, while the loop below hands over three in each case.
        file.Begin(scantest::pageFormatOf(page, GetParam().height));
        for (int y = 0; y < kHeight; ++y)
            file.AddRow(page.constScanLine(y));
        file.Commit();
    }

    const testsupport::BmpHeader bmp = testsupport::readBmpFile(path);
    ASSERT_TRUE(bmp.valid);
    const auto stride = static_cast<std::uint32_t>(raster::RowStride(kWidth, 8));
    EXPECT_EQ(bmp.height, -kHeight);
    EXPECT_EQ(bmp.imageSize, stride * kHeight);
    EXPECT_EQ(bmp.fileSize, 14 + 40 + 256 * 4 + stride * kHeight);
    EXPECT_EQ(bmp.bytes.size(), static_cast<qsizetype>(bmp.fileSize));
    // The 8-bit BMP loads as an image with a palette, so it is converted back to plain grey before
    // the two are compared.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_Grayscale8), page);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

INSTANTIATE_TEST_SUITE_P(AnnouncedHeights, PageFileHeights,
                         ::testing::Values(Announced{"unknown_until_the_last_row", 0},
                                           Announced{"fewer_rows_announced_than_came", kHeight - 1},
                                           Announced{"more_rows_announced_than_came", kHeight + 2}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(PageFile, ReplacesAnExistingFileAsAWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    // The old content is no picture at all, so the size check can pass only if the new page took
    // its place.
    ASSERT_TRUE(WriteAll(path, QByteArray(100000, 'x')));
    scantest::writePage(picture(QImage::Format_Grayscale8), path);
    EXPECT_EQ(QImage(path).size(), QSize(kWidth, kHeight));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

TEST(PageFile, PageNoLongerWantedBeforeTheRenameLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    ASSERT_TRUE(WriteAll(path, "old page"));
    try {
        // The callback answers false, which must end the write in a ScanError marked as cancelled,
        // not as a failure.
        scantest::writePage(picture(QImage::Format_RGB888), path, [] { return false; });
        FAIL() << "no error";
    } catch (const scan::ScanError &e) {
        EXPECT_TRUE(e.IsCancelled());
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old page"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

TEST(PageFile, FailureThrowsAndLeavesNoFile)
{
    QTemporaryDir dir;
    // The folder "gone" is never created, so there is nowhere to put the file. The empty listing
    // at the end also shows that the folder was not made along the way.
    const QString missingFolder = dir.filePath(QStringLiteral("gone/0.bmp"));
    try {
        scantest::writePage(picture(QImage::Format_RGB888), missingFolder);
        FAIL() << "no error";
    } catch (const scan::ScanError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("無法寫入影像檔"))) << e.what();
    }
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// A row the file did not take loses the page for good: committing what was written before it would
// put a partial page in place of the old one.
TEST(PageFile, PageThatLostARowCannotBeCommitted)
{
    // Ten rows of 12000 bytes make 120000, well over the 64 KB that are gathered before a write.
    // The sixth row passes that mark, so the error comes out of AddRow and not first out of
    // Commit.
    const QImage page = scantest::inRowOrder(picture(QImage::Format_RGB888).scaled(4000, 10));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    ASSERT_TRUE(WriteAll(path, "old page"));
    scan::PageFile file(path);
    file.Begin(scantest::pageFormatOf(picture(QImage::Format_RGB888).scaled(4000, 10), page.height()));
    {
        // This object's scope ends before Commit is called below, so the refusal there has to come
        // from the row already lost.
        const scantest::FileSizeLimit limit(20000);
        ASSERT_TRUE(limit.isSet());
        try {
            // Rows of 12000 bytes, written out once 64 KB have gathered: past the limit.
            for (int y = 0; y < page.height(); ++y)
                file.AddRow(page.constScanLine(y));
            FAIL() << "no error";
        } catch (const scan::ScanError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("無法寫入影像檔「%1」：檔案超過系統允許的大小")
                                       .arg(QDir::toNativeSeparators(path)));
        }
    }
    // Committing must throw again although the caller has already caught the first error; a caller
    // that swallowed it still cannot replace the old page.
    EXPECT_THROW(file.Commit(), scan::ScanError);
    EXPECT_EQ(ReadAll(path), QByteArray("old page"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

TEST(PageFile, NullImageIsRefusedAndAnExistingFileUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    ASSERT_TRUE(WriteAll(path, "old page"));
    EXPECT_THROW(scantest::writePage(QImage(), path), scan::ScanError);
    EXPECT_EQ(ReadAll(path), QByteArray("old page"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

} // namespace
