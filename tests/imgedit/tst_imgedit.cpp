// The image edit control driven by dispatch id: what it shows, how it turns, what it writes back.

#include "ControlCall.h"
#include "ImgEditControl.h"
#include "ImgEditInterface.h"
#include "TestFiles.h"

#include "BmpHeader.h"
#include "FileSizeLimit.h"
#include "Jumble.h"
#include "PageFile.h"
#include "RasterLimits.h"
#include "ReferenceTurn.h"
#include "ShownFile.h"
#include "TurnedCopy.h"
#include "ViewShot.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <utility>

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using automation::DISP_E_EXCEPTION;
using automation::DISP_E_PARAMNOTOPTIONAL;
using automation::DISP_E_TYPEMISMATCH;
using automation::E_INVALIDARG;
using automation::InvokeKind;
using automation::S_OK;
using automation::Variant;
using imgedit::DispId;

namespace
{

using Call = ControlCall;

// Setting the image and displaying it are two calls, and only the status of the second is
// returned. A missing or unreadable file is therefore expected to fail at Display.
Call Show(imgedit::ImgEditControl &control, const QString &path)
{
    Invoke(control, DispId::Image, InvokeKind::PropertyPut, {Variant::BStr(path)});
    return Invoke(control, DispId::Display, InvokeKind::Method);
}

// The path is the first of six parameters, so in last-first order it stands at the end, after five
// omitted ones.
Call Write(imgedit::ImgEditControl &control, const QString &path)
{
    const Variant o = Variant::Omitted();
    return Invoke(control, DispId::WriteDisplayedImage, InvokeKind::Method,
                  {o, o, o, o, o, Variant::BStr(path)});
}

// A 3 x 2 colour image with no symmetry, so every turn is told apart.
QImage Asymmetric()
{
    QImage image(3, 2, QImage::Format_RGB888);
    const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                            qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
    // Index i fills the rows from left to right: red, green, blue on top, then yellow, cyan,
    // magenta. Index 4 lands at column 1, row 1.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

// Takes the highest byte first and shifts it up: the bytes 10 27 (hex) give 0x27, then 0x2710,
// which is 10000. The cast to quint8 keeps bytes above 0x7F from being extended with their sign.
// The range must lie within the array and size must be at most 4.
quint32 LittleEndianAt(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

// The same BMP with its rows stored top line first and a negative height, as a scanner may write it.
QByteArray TopDown(const QByteArray &bottomUp)
{
    const int offset = int(LittleEndianAt(bottomUp, 10, 4));
    const int width = int(LittleEndianAt(bottomUp, 18, 4));
    const int height = int(LittleEndianAt(bottomUp, 22, 4));
    const int stride = int(raster::RowStride(static_cast<std::uint64_t>(width),
                                             static_cast<unsigned>(LittleEndianAt(bottomUp, 28, 2))));
    QByteArray topDown = bottomUp.left(offset);
    for (int row = height - 1; row >= 0; --row)
        topDown += bottomUp.mid(offset + row * stride, stride);
    const qint32 negative = -height;
    for (int i = 0; i < 4; ++i)
        topDown[22 + i] = char(quint32(negative) >> (8 * i));
    return topDown;
}

// The page as the scan control writes it, row by row through its own page file, from a picture in one
// of the formats a scanner delivers (lineart, grey or colour, or the grey with a colour table that the
// control keeps as it comes).
bool WriteAsTheScanDoes(const QImage &picture, const QString &path)
{
    QImage rows = picture;
    if (rows.format() == QImage::Format_RGB888 || rows.format() == QImage::Format_RGB32)
        rows = rows.convertToFormat(QImage::Format_BGR888);
    if (rows.format() == QImage::Format_Grayscale8)
        rows = rows.convertToFormat(QImage::Format_Indexed8, [] {
            QList<QRgb> greys;
            for (int i = 0; i < 256; ++i)
                greys.append(qRgb(i, i, i));
            return greys;
        }());
    raster::DibFormat format;
    format.width = rows.width();
    format.height = rows.height();
    format.bitsPerPixel = rows.depth();
    for (const QRgb colour : rows.colorTable())
        format.colors.push_back(
            {std::uint8_t(qBlue(colour)), std::uint8_t(qGreen(colour)), std::uint8_t(qRed(colour)), 0});
    try {
        scan::PageFile page(path);
        page.Begin(format);
        for (int y = 0; y < rows.height(); ++y)
            page.AddRow(rows.constScanLine(y));
        page.Commit();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// A short write counts as failure just as a refused open does. The file is closed on return, so
// the caller can read it straight away.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A working file of the picture as origin says it was written: by Qt's writer ("other"), by the scan
// control, by a write-back, or by a write-back and then given padding bytes that are not zero. Empty
// when it could not be made.
QByteArray WorkingPage(const QString &origin, const QImage &picture, const QString &folder)
{
    const QString saved = folder + QStringLiteral("/saved.bmp");
    if (!picture.save(saved))
        return {};
    if (origin == QStringLiteral("other"))
        return ReadAll(saved);
    if (origin == QStringLiteral("scan")) {
        const QString scanned = folder + QStringLiteral("/scanned.bmp");
        return WriteAsTheScanDoes(picture, scanned) ? ReadAll(scanned) : QByteArray();
    }
    const QString written = folder + QStringLiteral("/written.bmp");
    imgedit::ImgEditControl writer(nullptr);
    if (Show(writer, saved).status != S_OK || Write(writer, written).status != S_OK)
        return {};
    QByteArray page = ReadAll(written);
    if (origin == QStringLiteral("dirty padding")) {
        const int stride = (picture.width() * 3 + 3) / 4 * 4;
        for (int row = 0; row < picture.height(); ++row)
            page[54 + row * stride + stride - 1] = char(0xA5);
    }
    return page;
}

// The file a name leads to itself, a link not followed; 0 when there is none.
ino_t InodeOf(const QString &path)
{
    struct stat status {
    };
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : ino_t{0};
}

// How far apart two pictures of one size are to the eye: the mean difference of their grey levels
// over blocks of 4 x 4 pixels. Two sound scalings place a hairline's grey a pixel apart now and then,
// which blocks even out; a scaling that drops pixels loses or doubles whole strokes, which they do not.
double Difference(const QImage &a, const QImage &b)
{
    // Both pictures must have the same size and hold at least one whole block, since the sum is
    // divided by the number of blocks.
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8),
                 gb = b.convertToFormat(QImage::Format_Grayscale8);
    constexpr int Block = 4;
    double sum = 0;
    int blocks = 0;
    // Columns and rows left over at the right and bottom edges are not compared: of a picture 201
    // x 152, the last column stays out.
    for (int by = 0; by + Block <= ga.height(); by += Block)
        for (int bx = 0; bx + Block <= ga.width(); bx += Block, ++blocks) {
            int da = 0, db = 0;
            for (int y = by; y < by + Block; ++y)
                for (int x = bx; x < bx + Block; ++x) {
                    da += ga.constScanLine(y)[x];
                    db += gb.constScanLine(y)[x];
                }
            // The sums are subtracted, not the single pixels, so shifts inside a block cancel out.
            // Sums of 1600 and 1760 differ by 160, which over 16 pixels is 10 grey levels.
            sum += std::abs(da - db) / double(Block * Block);
        }
    return sum / blocks;
}

// Whether this process still holds the file that stood at path before it was replaced, open or mapped.
bool HoldsReplaced(const QString &path)
{
    const QString replaced = path + QStringLiteral(" (deleted)");
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(maps.readAll()).contains(replaced))
        return true;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(descriptors.filePath(entry)) == replaced)
            return true;
    }
    return false;
}

// A host that runs the control's long work where it is asked, and notes whether the replaced page was
// still held as the last piece of work began and once it had ended.
class AsideSite : public automation::ControlSite
{
  public:
    explicit AsideSite(QString watched) : m_watched(std::move(watched)) {}
    automation::Control *FindControl(const QString &) override { return nullptr; }
    QWidget *DialogParent() override { return nullptr; }
    void ShowMessage(const QString &, automation::MessageKind) override {}
    void RunAside(const std::function<void()> &work) override
    {
        heldBefore = HoldsReplaced(m_watched);
        work();
        heldAfter = HoldsReplaced(m_watched);
    }

    bool heldBefore = false;
    bool heldAfter = false;

  private:
    QString m_watched;
};

} // namespace

class ImgEditTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // The folder is shared by all tests and data rows, and files stay in it until the end. A name
    // that a test expects not to exist must therefore not be written by any other test.
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

  private slots:
    void turnsComeBackToTheStart_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("times");
        QTest::newRow("flip twice") << int(DispId::FlipDisplayedImage) << 2;
        QTest::newRow("rotate four times") << int(DispId::RotateDisplayedImage) << 4;
        // The member -1 marks the mixed case, which the test spells out itself. Two quarter turns
        // and a flip, which is a half turn, make 360 degrees; with times at 0 the loop afterwards
        // adds nothing.
        QTest::newRow("rotate twice and flip") << -1 << 0;
    }
    void turnsComeBackToTheStart()
    {
        QFETCH(int, member);
        QFETCH(int, times);
        const QImage source = Asymmetric();
        QVERIFY(source.save(Path("in.bmp")));
        imgedit::ImgEditControl control(nullptr);
        QCOMPARE(Show(control, Path("in.bmp")).status, S_OK);
        if (member < 0) {
            Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
            Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
            Invoke(control, DispId::FlipDisplayedImage, InvokeKind::Method);
        }
        // Rotation takes one optional argument, passed as omitted, while the flip takes none, so
        // the argument list depends on the member.
        for (int i = 0; i < times; ++i)
            Invoke(control, DispId(member), InvokeKind::Method,
                   member == int(DispId::RotateDisplayedImage) ? std::vector{Variant::Omitted()}
                                                               : std::vector<Variant>{});
        QCOMPARE(Write(control, Path("out.bmp")).status, S_OK);
        // Both sides are brought to one pixel format, because QImage treats pictures of different
        // formats as unequal and the file may be decoded into another one.
        QCOMPARE(QImage(Path("out.bmp")).convertToFormat(QImage::Format_RGB888), source);
    }

    void writtenFileCarriesTheTurn()
    {
        const QImage source = Asymmetric();
        QVERIFY(source.save(Path("in.bmp")));
        imgedit::ImgEditControl control(nullptr);
        Show(control, Path("in.bmp"));
        Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
        QCOMPARE(Write(control, Path("rotated.bmp")).status, S_OK);
        const QImage rotated = QImage(Path("rotated.bmp")).convertToFormat(QImage::Format_RGB888);
        // Three columns by two rows become two by three. The new top row is yellow, red: the left
        // column of the source read upwards.
        QCOMPARE(rotated.size(), QSize(2, 3));
        // A quarter turn clockwise: the left column, read bottom to top, becomes the top row.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(rotated.pixel(x, y), source.pixel(y, 1 - x));

        // A flip on top of the quarter turn makes three quarters.
        Invoke(control, DispId::FlipDisplayedImage, InvokeKind::Method);
        // Turns add up on the shown page and writing does not reset them, so this file holds 90 +
        // 180 = 270 degrees. Its top left pixel is the source's top right one, blue.
        QCOMPARE(Write(control, Path("three-quarters.bmp")).status, S_OK);
        const QImage threeQuarters =
            QImage(Path("three-quarters.bmp")).convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(threeQuarters.pixel(x, y), source.pixel(2 - y, x));
    }

    void writtenFileKeepsPixelFormatAndResolution_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::newRow("lineart stays 1-bit") << int(QImage::Format_Mono) << 1;
        QTest::newRow("grey stays 8-bit") << int(QImage::Format_Grayscale8) << 8;
        QTest::newRow("colour stays 24-bit") << int(QImage::Format_RGB888) << 24;
    }
    void writtenFileKeepsPixelFormatAndResolution()
    {
        QFETCH(int, format);
        QFETCH(int, bitsPerPixel);
        // Neither 13 nor 7 is a multiple of 8, so one-bit rows end inside a byte both before and
        // after the turn. The two resolutions differ so that a missing swap shows.
        QImage page = Asymmetric().scaled(13, 7).convertToFormat(QImage::Format(format));
        page.setDotsPerMeterX(5906);  // 150 dpi
        page.setDotsPerMeterY(11811); // 300 dpi
        QVERIFY(page.save(Path("page.bmp")));
        // Makes sure that Qt stored the page in the intended depth; otherwise the check after the
        // turn would prove nothing about it.
        QCOMPARE(testsupport::readBmpFile(Path("page.bmp")).bitsPerPixel, bitsPerPixel);
        imgedit::ImgEditControl control(nullptr);
        Show(control, Path("page.bmp"));
        Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
        QCOMPARE(Write(control, Path("turned.bmp")).status, S_OK);
        QCOMPARE(testsupport::readBmpFile(Path("turned.bmp")).bitsPerPixel, bitsPerPixel);
        const QImage turned(Path("turned.bmp"));
        QCOMPARE(turned.size(), QSize(7, 13));
        // After a quarter turn the old vertical resolution applies across the page, and the old
        // horizontal one down it.
        QCOMPARE(turned.dotsPerMeterX(), 11811);
        QCOMPARE(turned.dotsPerMeterY(), 5906);
        QCOMPARE(turned.convertToFormat(QImage::Format_RGB888), QImage(Path("page.bmp"))
                                                                    .transformed(QTransform().rotate(90))
                                                                    .convertToFormat(QImage::Format_RGB888));
    }

    void writeBackMatchesTheWholePageReferenceByteForByte_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<bool>("topDown");
        const struct {
            const char *name;
            QImage::Format format;
        } depths[] = {{"1-bit", QImage::Format_Mono},
                      {"8-bit grey", QImage::Format_Grayscale8},
                      {"8-bit colour table", QImage::Format_Indexed8},
                      {"24-bit", QImage::Format_RGB888},
                      {"32-bit, read a row at a time", QImage::Format_RGB32}};
        // 203 x 1100 spans several tiles of source lines in every depth, the last one partial; a one-bit
        // row of 1021 pixels is whole words of bytes with pixels to spare in its last byte.
        for (const auto &depth : depths)
            for (const QSize size : {QSize(13, 9), QSize(37, 21), QSize(16, 5), QSize(1, 3), QSize(203, 157),
                                     QSize(203, 1100), QSize(1021, 6)})
                for (int turns = 0; turns < 4; ++turns)
                    for (const bool topDown : {false, true})
                        QTest::addRow("%s %dx%d, %d quarter turns%s", depth.name, size.width(), size.height(),
                                      turns, topDown ? ", top-down file" : "")
                            << int(depth.format) << size << turns << topDown;
    }
    void writeBackMatchesTheWholePageReferenceByteForByte()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(int, quarterTurns);
        QFETCH(bool, topDown);
        QImage page = Jumble(size.width(), size.height(), QImage::Format(format));
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(5906);
        QVERIFY(page.save(Path("bottom-up.bmp")));
        const QString source = topDown ? Path("top-down.bmp") : Path("bottom-up.bmp");
        if (topDown)
            QVERIFY(WriteAll(source, TopDown(ReadAll(Path("bottom-up.bmp")))));

        QImageReader reader(source);
        const QImage decoded = reader.read();
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB888), page.convertToFormat(QImage::Format_RGB888));
        imgedit::Orientation orientation;
        orientation.Rotate(quarterTurns);
        reference::WriteTurnedBmp(decoded, orientation, Path("reference.bmp").toStdString());

        imgedit::ImgEditControl control(nullptr);
        QCOMPARE(Show(control, source).status, S_OK);
        for (int i = 0; i < quarterTurns; ++i)
            Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
        QCOMPARE(Write(control, Path("turned.bmp")).status, S_OK);
        QCOMPARE(ReadAll(Path("turned.bmp")), ReadAll(Path("reference.bmp")));

        // Bands of a few rows, so that the page is written in many runs as a large page is.
        imgedit::ShownFile shown(source.toStdString());
        raster::WriteTurnedBitmap([&shown] { return shown.Rows(); }, shown.Format(), quarterTurns,
                                  Path("banded.bmp").toStdString(), 40);
        QCOMPARE(ReadAll(Path("banded.bmp")), ReadAll(Path("reference.bmp")));
    }

    // A page written back upright over the file it came from, when that file is laid out as the
    // write-back writes, is left as it is; whether written or left, the file ends up byte for byte what
    // a write-back that always writes makes of it.
    void writeBackOverItsOwnFileEndsAsAForcedOneDoes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftAlone");
        const struct {
            const char *name;
            QImage::Format format;
            QSize size;
        } modes[] = {{"lineart", QImage::Format_Mono, {13, 9}},
                     {"grey", QImage::Format_Grayscale8, {37, 21}},
                     {"colour table", QImage::Format_Indexed8, {37, 21}},
                     {"colour with padding", QImage::Format_RGB888, {37, 21}},
                     {"colour without padding", QImage::Format_RGB888, {16, 5}},
                     {"32-bit colour, saved as 24", QImage::Format_RGB32, {13, 9}}};
        const QString self = QStringLiteral("itself");
        for (const auto &mode : modes) {
            const auto row = [&](const char *what, const char *origin, int turns, const QString &name,
                                 bool leftAlone) {
                QTest::addRow("%s, %s", mode.name, what)
                    << int(mode.format) << mode.size << QString::fromLatin1(origin) << turns << name
                    << leftAlone;
            };
            row("as the write-back wrote it, upright: left alone", "write-back", 0, self, true);
            row("as the scan wrote it, upright: left alone", "scan", 0, self, true);
            // Bottom row first, and no table entry counted important.
            row("as Qt's writer wrote it, upright", "other", 0, self, false);
            row("as the write-back wrote it, a quarter turn", "write-back", 1, self, false);
            row("as the write-back wrote it, turned end for end", "write-back", 2, self, false);
            row("as the scan wrote it, a quarter turn", "scan", 1, self, false);
        }
        QTest::newRow("colour with dirty padding, upright")
            << int(QImage::Format_RGB888) << QSize(37, 21) << QStringLiteral("dirty padding") << 0 << self
            << false;
        QTest::newRow("grey written over a link to its file")
            << int(QImage::Format_Grayscale8) << QSize(37, 21) << QStringLiteral("write-back") << 0
            << QStringLiteral("link") << false;
        QTest::newRow("grey written over a copy of its file")
            << int(QImage::Format_Grayscale8) << QSize(37, 21) << QStringLiteral("write-back") << 0
            << QStringLiteral("copy") << false;
        QTest::newRow("grey written over another name of its file")
            << int(QImage::Format_Grayscale8) << QSize(37, 21) << QStringLiteral("write-back") << 0
            << QStringLiteral("hard link") << true;
    }
    void writeBackOverItsOwnFileEndsAsAForcedOneDoes()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(QString, origin);
        QFETCH(int, quarterTurns);
        QFETCH(QString, name);
        QFETCH(bool, leftAlone);

        QTemporaryDir folder;
        const auto at = [&folder](const char *file) { return folder.filePath(QString::fromLatin1(file)); };
        const QByteArray page =
            WorkingPage(origin, Jumble(size.width(), size.height(), QImage::Format(format)), folder.path());
        QVERIFY(!page.isEmpty());
        const QString working = at("0.bmp");
        QVERIFY(WriteFile(working, page));
        QVERIFY(WriteFile(at("forced-source.bmp"), page));

        QString target = working;
        if (name == QStringLiteral("link")) {
            target = at("link.bmp");
            QVERIFY(QFile::link(working, target));
        } else if (name == QStringLiteral("hard link")) {
            target = at("hard.bmp");
            QCOMPARE(::link(QFile::encodeName(working).constData(), QFile::encodeName(target).constData()),
                     0);
        } else if (name == QStringLiteral("copy")) {
            target = at("copy.bmp");
            QVERIFY(WriteFile(target, page));
        }
        const ino_t before = InodeOf(target);

        imgedit::ImgEditControl control(nullptr);
        QCOMPARE(Show(control, working).status, S_OK);
        for (int i = 0; i < quarterTurns; ++i)
            Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
        QCOMPARE(Write(control, target).status, S_OK);

        imgedit::ShownFile forcedSource(at("forced-source.bmp").toStdString());
        raster::WriteTurnedBitmap([&forcedSource] { return forcedSource.Rows(); }, forcedSource.Format(),
                                  quarterTurns, at("forced.bmp").toStdString());
        QCOMPARE(ReadAll(target), ReadAll(at("forced.bmp")));
        // A write-back replaces the file by a new one; a file left alone is the same file.
        QCOMPARE(InodeOf(target) == before, leftAlone);
        QVERIFY(!QFileInfo(target).isSymLink());
    }

    void shownPageLooksAsGoodAsSmoothScaling_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        // Even sizes: at exactly half size Qt's smooth scaling averages blocks of 2 x 2 pixels too. At
        // other sizes it places its samples its own way, and the raster layer's tests hold the view to
        // the exact area mean instead.
        QTest::newRow("lineart") << int(QImage::Format_Mono) << QSize(402, 304);
        QTest::newRow("grey") << int(QImage::Format_Grayscale8) << QSize(400, 300);
        QTest::newRow("colour") << int(QImage::Format_RGB888) << QSize(398, 300);
    }
    void shownPageLooksAsGoodAsSmoothScaling()
    {
        QFETCH(int, format);
        QFETCH(QSize, size);
        // Text-like strokes one and two pixels wide on white: what nearest-pixel scaling loses.
        QImage page(size, QImage::Format_RGB888);
        page.fill(Qt::white);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((x % 7 == 0 && y % 20 < 14) || (y % 9 < 2 && x % 30 < 21) || (x + y) % 23 == 0)
                    page.setPixel(x, y,
                                  format == QImage::Format_RGB888 ? qRgb(200, 20, (x * 3) & 0xFF)
                                                                  : qRgb(0, 0, 0));
        page = page.convertToFormat(QImage::Format(format), Qt::ThresholdDither);
        QVERIFY(page.save(Path("strokes.bmp")));

        QWidget container;
        imgedit::ImgEditControl control(nullptr);
        auto *view = static_cast<imgedit::ImageView *>(control.Activate(&container));
        view->resize(size);
        Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)});
        QCOMPARE(Show(control, Path("strokes.bmp")).status, S_OK);
        const QImage shown = viewshot::DrawnPage(view);
        const QSize half((size.width() + 1) / 2, (size.height() + 1) / 2);
        QCOMPARE(shown.size(), half);

        const QImage smooth = page.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double difference = Difference(shown, smooth);
        QVERIFY2(difference < 3.0, qPrintable(QStringLiteral("differs by %1").arg(difference)));
        // The tolerance tells loss apart: scaling by dropping pixels misses it by far.
        const double dropped =
            Difference(page.scaled(half, Qt::IgnoreAspectRatio, Qt::FastTransformation), smooth);
        QVERIFY2(dropped > 3 * difference && dropped > 6.0,
                 qPrintable(QStringLiteral("dropping pixels differs by %1, the view by %2")
                                .arg(dropped)
                                .arg(difference)));
    }

    void zoomPutWaitsForTheNextPage()
    {
        QVERIFY(Jumble(40, 20, QImage::Format_RGB888).save(Path("page.bmp")));
        QWidget container;
        imgedit::ImgEditControl control(nullptr);
        auto *view = static_cast<imgedit::ImageView *>(control.Activate(&container));
        Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)});
        view->resize(200, 200);
        Show(control, Path("page.bmp"));
        const QImage shown = viewshot::DrawnViewport(view);
        QCOMPARE(view->PageSize(), QSize(20, 10));
        Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(200.0f)});
        QCOMPARE(view->PageSize(), QSize(20, 10));
        QCOMPARE(viewshot::DrawnViewport(view), shown);
        QCOMPARE(Invoke(control, DispId::Display, InvokeKind::Method).status, S_OK);
        QCOMPARE(view->PageSize(), QSize(80, 40));
    }

    // Letting go of a replaced file's last reference hands all its pages back to the system, tens of
    // milliseconds for a large scan: the next page lets go of the last one aside, as the host waits.
    void nextPageLetsGoOfTheReplacedOneAside()
    {
        QVERIFY(Jumble(64, 48, QImage::Format_RGB888).save(Path("scan.bmp")));
        AsideSite site(Path("scan.bmp"));
        QWidget container;
        imgedit::ImgEditControl control(&site);
        control.Activate(&container);
        QCOMPARE(Show(control, Path("scan.bmp")).status, S_OK);
        // The next scan takes the name of the page on view.
        QVERIFY(Jumble(32, 24, QImage::Format_RGB888).save(Path("next.bmp")));
        QVERIFY(std::rename(qPrintable(Path("next.bmp")), qPrintable(Path("scan.bmp"))) == 0);
        QVERIFY(HoldsReplaced(Path("scan.bmp")));
        QCOMPARE(Show(control, Path("scan.bmp")).status, S_OK);
        QVERIFY(site.heldBefore);
        QVERIFY(!site.heldAfter);
    }

    void fileChangedUnderTheView()
    {
        const QImage page = Jumble(64, 48, QImage::Format_RGB888);
        QVERIFY(page.save(Path("shown.bmp")));
        imgedit::ImgEditControl control(nullptr);
        QCOMPARE(Show(control, Path("shown.bmp")).status, S_OK);

        // Deleted or replaced: the view still holds the file it shows.
        QVERIFY(QFile::remove(Path("shown.bmp")));
        // The replacement is tiny and one-bit, so a write that opened the path again would give a
        // page of another size.
        QVERIFY(Jumble(5, 5, QImage::Format_Mono).save(Path("shown.bmp")));
        Invoke(control, DispId::FlipDisplayedImage, InvokeKind::Method);
        QCOMPARE(Write(control, Path("flipped.bmp")).status, S_OK);
        QCOMPARE(QImage(Path("flipped.bmp")).convertToFormat(QImage::Format_RGB888),
                 page.transformed(QTransform().rotate(180)));

        // Cut short in place: a message, and nothing written, whether the write-back reads the file's
        // rows whole (upright) or slices of them from the file mapped into memory (a quarter turn).
        for (const int quarterTurns : {0, 1, 3}) {
            // Saved afresh on every pass, because the pass before left the file cut short.
            QVERIFY(page.save(Path("cut.bmp")));
            QCOMPARE(Show(control, Path("cut.bmp")).status, S_OK);
            for (int i = 0; i < quarterTurns; ++i)
                Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
            // The 64 x 48 page has 9216 bytes of pixels, so at 2000 bytes most rows are gone. The
            // file is shortened after it was shown, so the failure has to surface in the write.
            QVERIFY(QFile::resize(Path("cut.bmp"), 2000));
            const Call cut = Write(control, Path("from-cut.bmp"));
            QCOMPARE(cut.status, DISP_E_EXCEPTION);
            // The message must name the source that could not be read, not the file being written.
            QVERIFY2(cut.description.contains(Path("cut.bmp")), qPrintable(cut.description));
            QVERIFY(!QFile::exists(Path("from-cut.bmp")));
        }

        // Gone before it is shown.
        const Call gone = Show(control, Path("never-there.bmp"));
        QCOMPARE(gone.status, DISP_E_EXCEPTION);
        QVERIFY2(gone.description.contains(Path("never-there.bmp")), qPrintable(gone.description));
    }

    // Turning an empty view succeeds quietly, whereas writing must fail with a message and create
    // nothing.
    void withoutAnImageTurnsDoNothingAndWritingFails()
    {
        imgedit::ImgEditControl control(nullptr);
        QCOMPARE(Invoke(control, DispId::FlipDisplayedImage, InvokeKind::Method).status, S_OK);
        QCOMPARE(
            Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()}).status,
            S_OK);
        const Call write = Write(control, Path("none.bmp"));
        QCOMPARE(write.status, DISP_E_EXCEPTION);
        QVERIFY(!write.description.isEmpty());
        QVERIFY(!QFile::exists(Path("none.bmp")));
    }

    void failedWriteLeavesNoFileAndTheOldOneIntact()
    {
        // 64 x 64 in colour: some 12 KB to write.
        QVERIFY(Asymmetric().scaled(64, 64).save(Path("in.bmp")));
        imgedit::ImgEditControl control(nullptr);
        Show(control, Path("in.bmp"));
        const Call missingFolder = Write(control, Path("no/such/folder/0.bmp"));
        QCOMPARE(missingFolder.status, DISP_E_EXCEPTION);
        QVERIFY(missingFolder.description.contains(QStringLiteral("no/such/folder/0.bmp")));
        // The missing folders must not be created on the way to the failure.
        QVERIFY(!QFile::exists(Path("no")));

        // A folder of its own, so that the listing at the end shows anything a failed write leaves
        // behind.
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("0.bmp"));
        QByteArray oldBytes(5000, '\0');
        // A changing pattern, 1, 8, 15 and so on, so that a partly overwritten old file does not
        // pass for an intact one.
        for (int i = 0; i < oldBytes.size(); ++i)
            oldBytes[i] = char(i * 7 + 1);
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(oldBytes), oldBytes.size());
        old.close();
        Call full{};
        {
            // The old file is written and closed before the limit is set. The new one needs 64 x
            // 64 x 3 = 12288 bytes for its pixels alone, so at 1000 bytes the write breaks off
            // midway. The inner block ends the limit before the checks.
            testsupport::FileSizeLimit disk(1000);
            QVERIFY(disk.isSet());
            full = Write(control, name);
        }
        QCOMPARE(full.status, DISP_E_EXCEPTION);
        QVERIFY2(full.description.contains(name), qPrintable(full.description));
        QCOMPARE(ReadAll(name), oldBytes);
        // Hidden entries are listed too, so a temporary file with a leading dot would be found.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("0.bmp")});
    }

    void largePageIsShown()
    {
        // An A4 page at 600 dpi: Qt's reader refuses it under its default allocation limit.
        QImage page(4961, 7016, QImage::Format_Mono);
        page.fill(0);
        QVERIFY(page.save(Path("600dpi.bmp")));
        imgedit::ImgEditControl control(nullptr);
        QCOMPARE(Show(control, Path("600dpi.bmp")).status, S_OK);
        QCOMPARE(control.DisplayedSize(), QSize(4961, 7016));
    }

    void unreadableFileIsReportedAndTheViewKeepsItsImage()
    {
        QVERIFY(Asymmetric().save(Path("in.bmp")));
        QFile garbage(Path("garbage.bmp"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The text starts with the BMP signature, so a check of the first two bytes alone would
        // accept it.
        garbage.write("BM not really a bitmap");
        garbage.close();
        imgedit::ImgEditControl control(nullptr);
        Show(control, Path("in.bmp"));
        QCOMPARE(Show(control, Path("garbage.bmp")).status, DISP_E_EXCEPTION);
        // The size is still that of the first image: a failed Display must not replace or clear
        // what is shown.
        QCOMPARE(control.DisplayedSize(), QSize(3, 2));
    }

    void propertiesCheckTheirTypes()
    {
        imgedit::ImgEditControl control(nullptr);
        // A whole number is refused rather than converted to a float. The zero further down has
        // the right type and fails on its value, with a different status.
        QCOMPARE(Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::I4(50)}).status,
                 DISP_E_TYPEMISMATCH);
        QCOMPARE(Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)}).status, S_OK);
        QCOMPARE(Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(0.0f)}).status,
                 E_INVALIDARG);
        QCOMPARE(Invoke(control, DispId::WriteDisplayedImage, InvokeKind::Method).status,
                 DISP_E_PARAMNOTOPTIONAL);
    }

    void viewShowsTheTurnedPageAndTellsScreenReaders()
    {
        QImage page(40, 20, QImage::Format_RGB888);
        page.fill(Qt::white);
        page.setPixel(0, 0, qRgb(0, 0, 0));
        QVERIFY(page.save(Path("page.bmp")));
        QWidget container;
        container.resize(200, 200);
        imgedit::ImgEditControl control(nullptr);
        auto *view = static_cast<imgedit::ImageView *>(control.Activate(&container));
        view->resize(200, 200);
        Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(200.0f)});
        Show(control, Path("page.bmp"));
        Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
        const QString description =
            QAccessible::queryAccessibleInterface(view)->text(QAccessible::Description);
        QVERIFY2(description.contains(QStringLiteral("90")), qPrintable(description));
        QVERIFY(!QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name).isEmpty());
        // At 200 % the 40 x 20 page turned a quarter is 40 x 80, centred at (80, 60); its black corner
        // is now at the top right.
        const QImage shown = viewshot::DrawnViewport(view);
        QVERIFY(QColor(shown.pixel(118, 61)).lightness() < 128);
        QVERIFY(QColor(shown.pixel(82, 61)).lightness() > 128);
    }
};

QTEST_MAIN(ImgEditTest)
#include "tst_imgedit.moc"
