// StretchDIBits onto a device's page, read back from the PDF document with poppler: each raster layout
// the print command may hand over shows exactly its own pixels, and what cannot be drawn draws nothing.

#include "Device.h"
#include "StretchDIBits.h"

#include "Poppler.h"
#include "TestPage.h"

#include <QFile>
#include <QMarginsF>
#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using bmptest::BmpRecipe;
using bmptest::PackRows;
using Rows = std::vector<std::vector<std::uint32_t>>;

namespace
{

// Dots per inch of the device Draw uses; the margins test builds devices of its own at 300 and
// 600.
constexpr int kResolution = 600;

// With 10 mm off each side, the printable area is 190 x 277 mm, about 4488 x 6543 dots at 600 dpi.
// Rasters a few pixels wide are therefore enlarged enormously when drawn over all of it.
printing::Device A4Device()
{
    return printing::Device(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                        QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
                            kResolution);
}

// An image of the given rows of colours, top row first.
QImage Pixels(const std::vector<std::vector<QRgb>> &rows)
{
    // The first row sets the width, so there must be at least one row and no later row may be
    // shorter, or the loop reads past its end.
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    return image;
}

// Rows go in as stored, so the sign of height alone says which end of the picture they start from.
// The colours used are the palette's size: none for rasters without a table, one for a palette of
// a single colour. Callers that need other header fields change the returned recipe before
// BlocksOf builds the file from it.
BmpRecipe Recipe(int width, int height, int bitsPerPixel, std::vector<bmptest::Rgb> palette,
                 const Rows &storedRows)
{
    BmpRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel);
    recipe.palette = std::move(palette);
    recipe.colorsUsed = static_cast<std::uint32_t>(recipe.palette.size());
    recipe.pixels = PackRows(width, bitsPerPixel, storedRows);
    return recipe;
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
// The palette of most indexed cases: a stored row {3, 0, 1} reads grey, red, green.
const std::vector<bmptest::Rgb> kFour{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};

// The count starts at -1 because 0 is a real answer, the one expected when nothing is drawn.
struct Drawn {
    int rows = -1;
    QByteArray document;
};

// Runs one whole job on a fresh device, so no case sees another's page. A default QSize is -1 x -1
// and invalid, which selects the printable area; QSize(0, 100) counts as valid in Qt and is passed
// on as an empty target. Without a job EndPage is still called, to show what it returns then.
Drawn Draw(const DibBlocks &blocks, QRect source, bool withJob = true, QSize target = {})
{
    printing::Device device = A4Device();
    if (withJob)
        device.BeginPage();
    // No size given: the whole printable area.
    if (!target.isValid())
        target = QSize(device.PageWidth(), device.PageHeight());
    Drawn drawn;
    drawn.rows =
        printing::StretchDIBits(&device, 0, 0, target.width(), target.height(), source.x(), source.y(),
                                source.width(), source.height(), blocks.bits.data(), blocks.info.data());
    drawn.document = device.EndPage();
    return drawn;
}

} // namespace

// Qt Test calls each _data slot first, then runs the slot of the same name once for every row it
// added.
class StretchDIBitsTest : public QObject
{
    Q_OBJECT

  private slots:
    void drawsThePixels_data();
    void drawsThePixels();
    void theWholePrintableAreaLiesOnThePrintersExactMargins_data();
    void theWholePrintableAreaLiesOnThePrintersExactMargins();
    void drawsNothing_data();
    void drawsNothing();

  private:
    // Shared by all cases and removed with the test object, so files that must not collide need
    // names of their own.
    QTemporaryDir m_folder;
};

void StretchDIBitsTest::drawsThePixels_data()
{
    QTest::addColumn<DibBlocks>("blocks");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<int>("rows");

    // Rows are given as stored: bottom-up rasters store their bottom row first.
    QTest::newRow("8 bits, bottom-up, 3 wide so rows are padded")
        << BlocksOf(Recipe(3, 2, 8, kFour, Rows{{0, 1, 2}, {3, 0, 1}}),
                    Pixels({{kGrey, kRed, kGreen}, {kRed, kGreen, kBlue}}))
        << QRect(0, 0, 3, 2) << 2;
    // The same stored rows as above, but the height of -2 makes the first one the top row, so the
    // expected picture is upside down against the previous case.
    QTest::newRow("8 bits, top-down") << BlocksOf(Recipe(3, -2, 8, kFour, Rows{{0, 1, 2}, {3, 0, 1}}),
                                                  Pixels({{kRed, kGreen, kBlue}, {kGrey, kRed, kGreen}}))
                                      << QRect(0, 0, 3, 2) << 2;
    // Nine pixels need two bytes: the last one is the highest bit of the second byte, and the row
    // is then padded to four.
    QTest::newRow("1 bit, 9 wide across a byte")
        << BlocksOf(Recipe(9, 1, 1, {{255, 0, 0}, {0, 0, 255}}, Rows{{1, 0, 0, 0, 0, 0, 0, 1, 1}}),
                    Pixels({{kBlue, kRed, kRed, kRed, kRed, kRed, kRed, kBlue, kBlue}}))
        << QRect(0, 0, 9, 1) << 1;
    // The fifth pixel sits in the high half of the third byte; the low half is unused.
    QTest::newRow("4 bits, 5 wide, odd last nibble")
        << BlocksOf(Recipe(5, 1, 4, kFour, Rows{{3, 2, 1, 0, 3}}),
                    Pixels({{kGrey, kBlue, kGreen, kRed, kGrey}}))
        << QRect(0, 0, 5, 1) << 1;
    // No palette, so the info block ends without a colour table. Nine bytes of pixels are padded
    // to a row of twelve.
    QTest::newRow("24 bits, 3 wide") << BlocksOf(Recipe(3, 1, 24, {}, Rows{{0xFF0000, 0x00FF00, 0x808080}}),
                                                 Pixels({{kRed, kGreen, kGrey}}))
                                     << QRect(0, 0, 3, 1) << 1;
    QTest::newRow("32 bits") << BlocksOf(Recipe(2, 1, 32, {}, Rows{{0x0000FF, 0xFFFFFF}}),
                                         Pixels({{kBlue, kWhite}}))
                             << QRect(0, 0, 2, 1) << 1;
    // 0x4210 holds 16 in each of its three five-bit fields, and 16 of 31 scales to 132 of 255.
    QTest::newRow("16 bits, five bits a colour")
        << BlocksOf(Recipe(3, 1, 16, {}, Rows{{0x7C00, 0x001F, 0x4210}}),
                    Pixels({{kRed, kBlue, qRgb(132, 132, 132)}}))
        << QRect(0, 0, 3, 1) << 1;
    // Compression 3 means that the three masks tell where the colours lie. Read as plain five-bit
    // fields, 0x07E0 would have a red of 1 beside its full green, so ignoring the masks would
    // show.
    BmpRecipe fields = Recipe(2, 1, 16, {}, Rows{{0x07E0, 0xFFFF}});
    fields.compression = 3;
    fields.masks = std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F};
    QTest::newRow("16 bits, bit fields of five, six and five")
        << BlocksOf(fields, Pixels({{kGreen, kWhite}})) << QRect(0, 0, 2, 1) << 1;
    // The table has one entry, so index 7 points beyond the info block's colours and has to be
    // caught before the lookup.
    QTest::newRow("an index past the colours used shows black")
        << BlocksOf(Recipe(2, 1, 8, {{255, 0, 0}}, Rows{{0, 7}}), Pixels({{kRed, kBlack}}))
        << QRect(0, 0, 2, 1) << 1;
    // The source origin of a bottom-up raster is its lower left corner: (1, 0, 2, 1) is the bottom row's
    // right part.
    QTest::newRow("part of a bottom-up raster, counted from the bottom")
        << BlocksOf(Recipe(3, 2, 8, kFour, Rows{{0, 1, 2}, {3, 0, 1}}), Pixels({{kGreen, kBlue}}))
        << QRect(1, 0, 2, 1) << 1;
}

void StretchDIBitsTest::drawsThePixels()
{
    QFETCH(DibBlocks, blocks);
    QFETCH(QRect, source);
    QFETCH(int, rows);

    const Drawn drawn = Draw(blocks, source);
    QCOMPARE(drawn.rows, rows);
    // The row's name becomes the file name, which gives every case its own document to look at
    // while the test runs.
    const QString file =
        m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".pdf");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(drawn.document), drawn.document.size());
    // Closed before poppler opens it by name, as QFile may still hold the last bytes in its
    // buffer.
    out.close();
    PdfFacts facts;
    const QString problem = ReadPdfFacts(file, facts);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(facts.pages, 1);
    QCOMPARE(facts.images, 1);
    // The image in the document has the source's own size, 3 x 2 pixels for a 3 x 2 source,
    // although it covers the page: the enlarging is left to the PDF's placement and no pixel is
    // resampled.
    QCOMPARE(FirstImage(file), blocks.expected);
    // A raster with a colour table keeps it: one byte a pixel, the table once.
    const int bitsPerPixel = blocks.info[14] | blocks.info[15] << 8;
    // The bit count is read low byte first from offset 14 of the info header. 1, 4 and 8 bits
    // expect an indexed image; 16, 24 and 32 expect RGB.
    QCOMPARE(facts.firstImageColour, bitsPerPixel <= 8 ? QStringLiteral("index") : QStringLiteral("rgb"));
}

void StretchDIBitsTest::theWholePrintableAreaLiesOnThePrintersExactMargins_data()
{
    QTest::addColumn<QMarginsF>("margins"); // millimetres, as CUPS gives them
    QTest::addColumn<int>("resolution");
    // The y axis points up here, against QRectF's habit: top() holds the lower edge and bottom()
    // the upper one.
    QTest::addColumn<QRectF>("placed"); // points from the lower left corner: left, bottom, right, top

    // A4 is 595 x 842 points on a PostScript printer. A vendor's PPD with the area "9.36 33.12 586.08
    // 833.04", which CUPS reports as margins of 3.30, 3.16, 3.15 and 11.68 mm.
    const QRectF vendor(QPointF(9.35433, 33.10866), QPointF(586.07087, 833.04252));
    // QMarginsF takes left, top, right, bottom. The left edge is 3.30 * 72 / 25.4 = 9.35433
    // points, and the upper edge is 842 less 3.16 mm, or 833.04252. Both resolutions expect the
    // same rectangle, since the placement must not depend on the size of a dot.
    QTest::newRow("a vendor's PPD margins at 300 dpi") << QMarginsF(3.30, 3.16, 3.15, 11.68) << 300 << vendor;
    QTest::newRow("a vendor's PPD margins at 600 dpi") << QMarginsF(3.30, 3.16, 3.15, 11.68) << 600 << vendor;
    // 4.23 mm is 49.96 dots at 300 dpi. Rounded to 50 dots it would give exactly 12 points instead
    // of 11.99055, an error far above the tolerance.
    QTest::newRow("4.23 mm all round at 300 dpi")
        << QMarginsF(4.23, 4.23, 4.23, 4.23) << 300
        << QRectF(QPointF(11.99055, 11.99055), QPointF(583.00945, 830.00945));
    // The sheet is 595 x 842 whole points; a width worked out from 210 mm would be 595.28 and
    // fail.
    QTest::newRow("no margins") << QMarginsF() << 600 << QRectF(QPointF(0, 0), QPointF(595, 842));
}

// Drawn over the whole printable area, the page's picture lies exactly on it, in the PDF's points:
// neither the margins nor the printable area's size in device pixels are rounded on the way.
void StretchDIBitsTest::theWholePrintableAreaLiesOnThePrintersExactMargins()
{
    QFETCH(QMarginsF, margins);
    QFETCH(int, resolution);
    QFETCH(QRectF, placed);

    printing::Device device(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Millimeter),
        resolution);
    device.BeginPage();
    const DibBlocks page = MakePage();
    // This comparison also does the drawing, so it must stay between BeginPage and EndPage. The
    // count returned is in source rows, 1123, not in device rows.
    QCOMPARE(printing::StretchDIBits(&device, 0, 0, device.PageWidth(), device.PageHeight(), 0, 0, kPageWidth,
                                     kPageHeight, page.bits.data(), page.info.data()),
             kPageHeight);
    // Latin-1 maps every byte to one character, so binary parts of the document cannot upset the
    // search.
    const QString document = QString::fromLatin1(device.EndPage());
    // The one picture is drawn as "q width 0 0 height x y cm /Im0 Do Q".
    const QRegularExpressionMatch drawn =
        QRegularExpression(QStringLiteral("q ([\\d.]+) 0 0 ([\\d.]+) ([\\d.]+) ([\\d.]+) cm /Im0 Do Q"))
            .match(document);
    QVERIFY2(drawn.hasMatch(), qPrintable(document.left(600)));
    const double width = drawn.captured(1).toDouble(), height = drawn.captured(2).toDouble();
    const double left = drawn.captured(3).toDouble(), bottom = drawn.captured(4).toDouble();
    const QString where = QStringLiteral("placed from (%1, %2) to (%3, %4)")
                              .arg(left)
                              .arg(bottom)
                              .arg(left + width)
                              .arg(bottom + height);
    constexpr double kWritten = 0.0002; // the document's four decimals
    // Left and bottom are written numbers themselves; right and top are sums of two, so their
    // rounding errors can add up and they get twice the tolerance.
    QVERIFY2(qAbs(left - placed.left()) < kWritten && qAbs(bottom - placed.top()) < kWritten &&
                 qAbs(left + width - placed.right()) < 2 * kWritten &&
                 qAbs(bottom + height - placed.bottom()) < 2 * kWritten,
             qPrintable(where));
    QVERIFY(document.contains(QStringLiteral("/MediaBox [0 0 595 842]")));
}

void StretchDIBitsTest::drawsNothing_data()
{
    QTest::addColumn<DibBlocks>("blocks");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<bool>("withJob");
    QTest::addColumn<QSize>("target");

    // Starts from a drawable 2 x 2 raster and spoils one thing. The change comes after the rows
    // are packed, so the pixel block keeps its 8 bytes whatever the header then claims. The
    // expected image stays null because no case here compares it.
    const auto plain = [](auto change) {
        BmpRecipe recipe = Recipe(2, 2, 8, kFour, Rows{{0, 1}, {2, 3}});
        change(recipe);
        return BlocksOf(recipe, QImage());
    };
    // For the cases where the raster is good and the job, source or target is what prevents
    // drawing.
    const auto same = [](BmpRecipe &) {};
    const QRect all(0, 0, 2, 2);
    QTest::newRow("no job on the device") << plain(same) << all << false << QSize();
    QTest::newRow("run-length compression")
        << plain([](BmpRecipe &r) { r.compression = 1; }) << all << true << QSize();
    QTest::newRow("two planes") << plain([](BmpRecipe &r) { r.planes = 2; }) << all << true << QSize();
    QTest::newRow("no width") << plain([](BmpRecipe &r) { r.width = 0; }) << all << true << QSize();
    QTest::newRow("no height") << plain([](BmpRecipe &r) { r.height = 0; }) << all << true << QSize();
    QTest::newRow("a core header") << plain([](BmpRecipe &r) { r.headerSize = 12; }) << all << true
                                   << QSize();
    // The header claims 1048576 pixels a row, while the pixel block still has two rows of four
    // bytes.
    QTest::newRow("a raster beyond the platform's limits")
        << plain([](BmpRecipe &r) { r.width = 1 << 20; }) << all << true << QSize();
    QTest::newRow("a source outside the raster") << plain(same) << QRect(5, 5, 2, 2) << true << QSize();
    QTest::newRow("an empty source") << plain(same) << QRect(0, 0, 0, 2) << true << QSize();
    // Zero wide but valid to QSize, so Draw does not replace it with the printable area.
    QTest::newRow("an empty target") << plain(same) << all << true << QSize(0, 100);
}

void StretchDIBitsTest::drawsNothing()
{
    QFETCH(DibBlocks, blocks);
    QFETCH(QRect, source);
    QFETCH(bool, withJob);
    QFETCH(QSize, target);

    const Drawn drawn = Draw(blocks, source, withJob, target);
    QCOMPARE(drawn.rows, 0);
    // With no page begun there is no document, and so no file for poppler to read.
    if (!withJob) {
        QVERIFY(drawn.document.isEmpty());
        return;
    }
    const QString file = m_folder.filePath(QStringLiteral("nothing.pdf"));
    // All rows reuse this name; opening for writing only empties the file, so nothing of the
    // previous row remains.
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(drawn.document);
    out.close();
    PdfFacts facts;
    QVERIFY(ReadPdfFacts(file, facts).isEmpty());
    // A refused raster must leave the job intact: the document is still readable and has its page,
    // only without an image.
    QCOMPARE(facts.pages, 1);
    QCOMPARE(facts.images, 0);
}

// The test class is declared in this source file, so the moc output has to be included after it.
QTEST_MAIN(StretchDIBitsTest)
#include "tst_stretchdibits.moc"
