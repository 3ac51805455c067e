// The scan engine against real SANE backends: the "test" backend's virtual scanner (pictures,
// read limits, hand-scanner, three-pass, forced statuses, slow reads) and the "faulty" backend
// built beside this test (a failure in the middle of the image).

#include "DeviceList.h"
#include "DialogDriver.h"
#include "PageFile.h"
#include "ScanError.h"
#include "ScanProgressDialog.h"
#include "ScanRunner.h"
#include "ScanSession.h"
#include "ScanTestSupport.h"
#include "ScannerDevice.h"
#include "SmallMedium.h"

#include "BmpHeader.h"
#include "RasterLimits.h"

#include <QDir>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <unistd.h>

using scan::ColorMode;
using scan::ScanResult;
using scan::ScanSettings;
using Options = QList<QPair<QByteArray, QVariant>>;

// QFETCH takes a column's value out of a QVariant, so each type used as a column is made known to
// Qt's meta-type system. The macro specialises a template of the global namespace, which is why
// the unnamed namespace below is closed and reopened around the next two.
Q_DECLARE_METATYPE(ColorMode)
Q_DECLARE_METATYPE(Options)
Q_DECLARE_METATYPE(ScanResult::Outcome)

namespace
{

constexpr auto kDevice = "test:0";
// The test backend's bed is 300 x 300 mm (test.conf); the whole bed at 25 dpi is this many pixels.
constexpr int kBedPixelsAt25 = 295;
// 300 mm / 25.4 * 50 dpi is 590.55 and at 25 dpi 295.28; both are cut to whole pixels, not
// rounded. The hand-scanner's 110 mm give 108.27, so 108, in the same way.
constexpr int kBedPixelsAt50 = 590;
// Its hand-scanner mode has a fixed width of 11 cm.
constexpr int kHandScannerPixelsAt25 = 108;
// Lies at the target path before a scan. Tests of failed and cancelled scans compare the file byte
// for byte with this, so even a partly overwritten page is noticed.
const QByteArray kOldPage = "the page of the previous scan";

// The "Color pattern" picture is periodic from top to bottom: a grey separator row (85), four rows
// of a dark stripe, a separator, four rows of a bright one, in the order red, green, blue. Its
// first row is the separator, so a page turned upside down starts with a stripe instead.
enum class Check { AllBlack, AllWhite, GreyPatternUpright, ColourPatternUpright };

// Where a page's bytes stop being taken: at a size the process may not write beyond, or on a
// medium that is full.
enum class Limit { FileSize, FullMedium };

} // namespace

Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(Limit)

namespace
{

// Sets the options in list order. The lists here put a switch before the value that belongs to it,
// as read-limit before read-limit-size. A failed QVERIFY2 returns from this helper only: the test
// is marked as failed, but its caller runs on.
void setOptions(scan::ScannerDevice &device, const Options &options)
{
    for (const auto &[name, value] : options)
        QVERIFY2(device.Options().Set(name, value), name.constData());
}

// Names the whole bed explicitly because the default area follows the system's paper size. With it
// the page is the 300 mm bed on any machine, so 25 dpi gives 295 x 295 pixels.
ScanSettings settingsFor(ColorMode mode, int dpi)
{
    return ScanSettings{QString::fromLatin1(kDevice), {}, mode, dpi, scan::ScanArea::WholeBed};
}

// pixel() looks up the palette of an indexed image and gives an opaque colour, as qRgb() does, so
// the same comparison works for 1-bit, grey and colour pages.
bool rowIs(const QImage &image, int y, QRgb colour)
{
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != colour)
            return false;
    }
    return true;
}

// Like setOptions, it returns to its caller after a failed check, so checks that follow the call
// still run.
void checkPicture(const QImage &image, Check check)
{
    const QRgb separator = qRgb(85, 85, 85);
    switch (check) {
    case Check::AllBlack:
    case Check::AllWhite: {
        const QRgb colour = check == Check::AllBlack ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        // Goes through every row, so a single inverted or missing row fails the test, and the
        // message says which one.
        for (int y = 0; y < image.height(); ++y)
            QVERIFY2(rowIs(image, y, colour), qPrintable(QStringLiteral("row %1").arg(y)));
        return;
    }
    // With 5 rows to a separator and its stripe, rows 0 and 5 are separators, rows 1 to 4 dark and
    // 6 to 9 bright. In a page of 295 rows the last is row 294, and 294 mod 5 is 4, a stripe row:
    // upside down, the check of row 0 fails.
    case Check::GreyPatternUpright:
        QVERIFY(rowIs(image, 0, separator));
        QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 0));       // the dark stripe comes first
        QCOMPARE(image.pixel(1, 6), qRgb(255, 255, 255)); // then the bright one
        QVERIFY(rowIs(image, 5, separator));
        return;
    // The bright stripes start at rows 6, 16 and 26, ten rows apart. Looking at all three finds
    // exchanged channels: BMP stores blue first, so samples written in the scanner's red, green,
    // blue order would show blue at row 6 and red at row 26.
    case Check::ColourPatternUpright:
        QVERIFY(rowIs(image, 0, separator));
        QCOMPARE(image.pixel(1, 1), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(1, 6), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(1, 16), qRgb(0, 255, 0));
        QCOMPARE(image.pixel(1, 26), qRgb(0, 0, 255));
        return;
    }
}

} // namespace

// Qt Test runs the slots in the order declared here; a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. The class has no fields, so the
// environment variables some tests set are what could leak from one test into the next.
class TestScanBackend : public QObject
{
    Q_OBJECT

  private slots:
    void listsTheVirtualScanners();
    void offersTheTestBackendsSettings();
    void openingAMissingDeviceFailsClearly();
    void openScannerOpensTheFirstDevice();
    void scanWritesThePage_data();
    void scanWritesThePage();
    void failedScanLeavesNoFile_data();
    void failedScanLeavesNoFile();
    void failureInTheMiddleOfTheImageLeavesNoFile_data();
    void failureInTheMiddleOfTheImageLeavesNoFile();
    void sixteenBitSamplesKeepTheirHighByte();
    void progressIsAPercentOnlyWhenTheHeightIsKnown_data();
    void progressIsAPercentOnlyWhenTheHeightIsKnown();
    void cancelFromAnotherThreadStopsTheScan();
    void scansEndedByTheDeviceNeverHangInItsCancel();
    void aDeviceThatFallsSilentMidPageFailsTheScan();
    void cancelInTheProgressWindowLeavesNoFile_data();
    void cancelInTheProgressWindowLeavesNoFile();
    void cancelAfterTheLastByteKeepsTheOldFile();
    void pageTheMediumCannotTakeKeepsTheOldFile_data();
    void pageTheMediumCannotTakeKeepsTheOldFile();
};

void TestScanBackend::listsTheVirtualScanners()
{
    const scan::DeviceList devices = scan::ListDevices();
    QStringList names;
    for (const scan::DeviceInfo &device : devices)
        names.append(device.name);
    // Sorted because the order in which SANE lists its backends is not what is tested. The
    // comparison is exact, so a further backend enabled in the test's SANE configuration fails it.
    names.sort();
    QCOMPARE(names, QStringList({"faulty:0", "test:0", "test:1"}));
    // Can be dereferenced without a check against cend(): the comparison above has already ended
    // the test if "test:1" is not in the list.
    const auto test1 = std::find_if(devices.cbegin(), devices.cend(), [](const scan::DeviceInfo &device) {
        return device.name == QLatin1String("test:1");
    });
    QCOMPARE(test1->vendor, QStringLiteral("Noname"));
    QCOMPARE(test1->model, QStringLiteral("frontend-tester"));
    QCOMPARE(test1->type, QStringLiteral("virtual device"));
}

void TestScanBackend::offersTheTestBackendsSettings()
{
    // The device is a temporary, closed again at the end of this statement; the capabilities are
    // used after it is gone.
    const scan::DeviceCapabilities caps = scan::ScannerDevice(kDevice).Capabilities();
    QCOMPARE(caps.sources, QStringList({"Flatbed", "Automatic Document Feeder"}));
    // No "Lineart" mode string: lineart is grey at depth 1 there.
    QCOMPARE(caps.modes, QList<ColorMode>({ColorMode::Color, ColorMode::Gray, ColorMode::Lineart}));
    QVERIFY(caps.resolutions.contains(ScanSettings::kDefaultResolution));
    // The offered list starts at 50 dpi, yet other tests scan at 25: ApplySettings takes a
    // resolution that the list does not offer.
    QCOMPARE(caps.resolutions.front(), 50);
    QCOMPARE(caps.resolutions.back(), 1200);
    QCOMPARE(caps.bedWidthMm, 300.0);
    QCOMPARE(caps.bedHeightMm, 300.0);
}

void TestScanBackend::openingAMissingDeviceFailsClearly()
{
    try {
        scan::ScannerDevice device(QStringLiteral("nosuch:0"));
        // Reached only if the constructor returns. A missing device has to be reported by an
        // exception from the constructor, so no half-opened object exists.
        QFAIL("opened a device that does not exist");
    } catch (const scan::ScanError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("找不到掃描器「nosuch:0」")), e.what());
    }
}

void TestScanBackend::openScannerOpensTheFirstDevice()
{
    // No parent window and no name of a wanted device: the first entry of the list is opened
    // without asking.
    const scan::OpenResult opened = scan::OpenScanner(nullptr, {});
    QVERIFY2(opened.result.Succeeded(), qPrintable(opened.result.message));
    QVERIFY(opened.device);
    // Compared with the unsorted list, since "first" means first in the order ListDevices gives.
    QCOMPARE(opened.device->Name(), scan::ListDevices().front().name);
}

void TestScanBackend::scanWritesThePage_data()
{
    QTest::addColumn<ColorMode>("mode");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<Options>("options");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height"); // -1: unknown before the scan
    QTest::addColumn<Check>("check");

    // Builds one name and value pair for the options list, to choose what the virtual scanner
    // sees.
    const auto picture = [](const char *name) {
        return qMakePair(QByteArray("test-picture"), QVariant(name));
    };
    // 590 pixels of one bit fill 73.75 bytes, so the last byte of a row is only partly picture,
    // and the row is padded from 74 to 76 bytes. Solid black and solid white together show that
    // the bits are not inverted.
    QTest::newRow("lineart: solid black is black, 1 bit")
        << ColorMode::Lineart << 50 << Options{picture("Solid black")} << 1 << kBedPixelsAt50
        << kBedPixelsAt50 << Check::AllBlack;
    QTest::newRow("lineart: solid white is white, 1 bit")
        << ColorMode::Lineart << 25 << Options{picture("Solid white")} << 1 << kBedPixelsAt25
        << kBedPixelsAt25 << Check::AllWhite;
    QTest::newRow("grey: the pattern the right way up, 8 bits")
        << ColorMode::Gray << 25 << Options{} << 8 << kBedPixelsAt25 << kBedPixelsAt25
        << Check::GreyPatternUpright;
    QTest::newRow("colour: the pattern the right way up, 24 bits")
        << ColorMode::Color << 25 << Options{} << 24 << kBedPixelsAt25 << kBedPixelsAt25
        << Check::ColourPatternUpright;
    // A row is 295 * 3 = 885 bytes, which is 126 reads of 7 and 3 bytes over. Reads therefore end
    // inside pixels and run across row ends, and the rows have to be put together from such
    // pieces.
    QTest::newRow("colour in reads of at most 7 bytes")
        << ColorMode::Color << 25 << Options{{"read-limit", true}, {"read-limit-size", 7}} << 24
        << kBedPixelsAt25 << kBedPixelsAt25 << Check::ColourPatternUpright;
    // The scanner sends the page three times, one colour in each pass, so the pixels are complete
    // only after the last pass.
    QTest::newRow("colour from a three-pass scanner")
        << ColorMode::Color << 25 << Options{{"three-pass", true}} << 24 << kBedPixelsAt25 << kBedPixelsAt25
        << Check::ColourPatternUpright;
    // The rows are counted as they arrive, so the final height can go into the header only after
    // the scan. The -1 makes the test skip the comparison of heights.
    QTest::newRow("grey from a hand-scanner of unknown height")
        << ColorMode::Gray << 25 << Options{{"hand-scanner", true}} << 8 << kHandScannerPixelsAt25 << -1
        << Check::GreyPatternUpright;
    // A line is longer than its 290 pixels need. If the padding were taken as picture, each row
    // would start further off than the one above, and the check that row 5 is all separator would
    // find pixels of the dark stripe in it.
    QTest::newRow("grey with lines padded by the backend")
        << ColorMode::Gray << 25 << Options{{"ppl-loss", 5}} << 8 << kBedPixelsAt25 - 5 << kBedPixelsAt25
        << Check::GreyPatternUpright;
}

void TestScanBackend::scanWritesThePage()
{
    QFETCH(ColorMode, mode);
    QFETCH(int, dpi);
    QFETCH(Options, options);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Check, check);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    // An existing file is there on purpose: a successful scan must replace it, not fail on it or
    // write beside it.
    QVERIFY(WriteAll(path, kOldPage));
    scan::ScannerDevice device(kDevice);
    const ScanSettings settings = settingsFor(mode, dpi);
    // Options that depend on the mode (three-pass is there in colour only) come after it.
    device.ApplySettings(settings);
    // These are set on the open device before RunScan gets the same settings, and they have to
    // hold through RunScan: the hand-scanner row, for example, expects a width of 108 and not 295.
    setOptions(device, options);

    const ScanResult result = scan::RunScan(nullptr, device, settings, path);
    QVERIFY2(result.Succeeded(), qPrintable(result.message));

    const testsupport::BmpHeader bmp = testsupport::readBmpFile(path);
    QVERIFY(bmp.valid);
    QCOMPARE(int(bmp.bitsPerPixel), bitsPerPixel);
    QCOMPARE(bmp.width, width);
    // Top row first, as the rows came from the scanner; a height unknown before the scan is the
    // number of rows that came.
    QVERIFY(bmp.height < 0);
    if (height > 0)
        QCOMPARE(-bmp.height, height);
    QCOMPARE(qsizetype(bmp.fileSize), bmp.bytes.size());
    // BMP rows are padded to a multiple of 4 bytes. 295 pixels of 24 bits are 885 bytes, so the
    // stride is 888 and the image 888 * 295 = 261960 bytes; 295 pixels of 8 bits give 296.
    const auto stride = static_cast<std::uint32_t>(
        raster::RowStride(static_cast<std::uint64_t>(width), static_cast<unsigned>(bitsPerPixel)));
    QCOMPARE(bmp.imageSize, stride * static_cast<std::uint32_t>(-bmp.height));
    QCOMPARE(bmp.fileSize, bmp.dataOffset + bmp.imageSize);
    // BMP holds the resolution in pixels per metre and an inch is 0.0254 m: 25 dpi is 984.25,
    // stored as 984, and 50 dpi is 1968.50, stored as 1969. Truncating instead of rounding would
    // give 1968.
    const auto dotsPerMetre = static_cast<std::int32_t>(std::lround(dpi / 0.0254));
    QCOMPARE(bmp.pixelsPerMetreX, dotsPerMetre);
    QCOMPARE(bmp.pixelsPerMetreY, dotsPerMetre);
    // In SANE's lineart a set bit is black. The bits can go into the file as they come if palette
    // entry 0 is white and entry 1 black.
    if (bitsPerPixel == 1) {
        QCOMPARE(bmp.paletteEntry(0), 0xffffffu);
        QCOMPARE(bmp.paletteEntry(1), 0x000000u);
    }
    // Reads the file again through Qt's own BMP reader, so the pixels are judged by a decoder that
    // does not share code with the header checks above.
    checkPicture(QImage(path), check);
    // The page is the only entry: no temporary file stays beside it after a successful scan
    // either.
    QCOMPARE(Entries(dir.path()), QStringList{"0.bmp"});
}

void TestScanBackend::failedScanLeavesNoFile_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("oldPage");
    QTest::addColumn<ScanResult::Outcome>("outcome");
    QTest::addColumn<QString>("message");

    // Every status is forced on the device's read, and the message column holds a part of the text
    // the user must be shown, not the whole of it.
    const auto failed = ScanResult::Outcome::Failed;
    QTest::newRow("jammed, no old page") << "SANE_STATUS_JAMMED" << false << failed << "卡紙";
    QTest::newRow("jammed, the old page stays") << "SANE_STATUS_JAMMED" << true << failed << "卡紙";
    QTest::newRow("no documents") << "SANE_STATUS_NO_DOCS" << true << failed << "送紙器中沒有文件";
    QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN" << true << failed << "掃描器蓋子開著";
    QTest::newRow("device busy") << "SANE_STATUS_DEVICE_BUSY" << true << failed << "掃描器忙碌中";
    QTest::newRow("I/O error") << "SANE_STATUS_IO_ERROR" << true << failed << "I/O 錯誤";
    // The end of the image before its first byte counts as a failure; it must not produce a page
    // without rows.
    QTest::newRow("empty image") << "SANE_STATUS_EOF" << true << failed << "沒有傳回任何影像資料";
    // A cancel that comes from the device gives the same outcome as one pressed by the user, not
    // Failed.
    QTest::newRow("cancelled by the device, no old page")
        << "SANE_STATUS_CANCELLED" << false << ScanResult::Outcome::Cancelled << "掃描已取消";
    QTest::newRow("cancelled by the device, the old page stays")
        << "SANE_STATUS_CANCELLED" << true << ScanResult::Outcome::Cancelled << "掃描已取消";
}

void TestScanBackend::failedScanLeavesNoFile()
{
    QFETCH(QString, status);
    QFETCH(bool, oldPage);
    QFETCH(ScanResult::Outcome, outcome);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    if (oldPage)
        QVERIFY(WriteAll(path, kOldPage));
    scan::ScannerDevice device(kDevice);
    setOptions(device, {{"read-return-value", status}});

    // ApplySettings is not called first: RunScan gets the settings together with the device. The
    // forced status, set before, must still be in force when it starts to read.
    const ScanResult result = scan::RunScan(nullptr, device, settingsFor(ColorMode::Gray, 25), path);
    QCOMPARE(result.outcome, outcome);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    // Checks the folder as well as the file: without an old page it must be empty, so neither a
    // partial page nor a temporary file may remain.
    QCOMPARE(Entries(dir.path()), oldPage ? QStringList{"0.bmp"} : QStringList{});
    if (oldPage)
        QCOMPARE(ReadAll(path), kOldPage);
}

void TestScanBackend::failureInTheMiddleOfTheImageLeavesNoFile_data()
{
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("message");

    // "after" is the number of bytes the faulty backend delivers before it fails, and "status" the
    // SANE status it then returns, as a number in text: 6 is SANE_STATUS_JAMMED, 9
    // SANE_STATUS_IO_ERROR.
    QTest::newRow("jammed in the middle of a row") << QByteArray("25050") << QByteArray("6") << "卡紙";
    QTest::newRow("I/O error after some rows") << QByteArray("1000") << QByteArray("9") << "I/O 錯誤";
}

void TestScanBackend::failureInTheMiddleOfTheImageLeavesNoFile()
{
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, status);
    QFETCH(QString, message);

    // The faulty backend has no options, so the environment tells it where and how to fail. The
    // variables are set before the device is opened.
    qputenv("FAULTY_AFTER", after);
    qputenv("FAULTY_STATUS", status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    QVERIFY(WriteAll(path, kOldPage));
    scan::ScannerDevice device(QStringLiteral("faulty:0"));
    // The faulty device has no options at all: every setting is skipped, none fails.
    const ScanResult result = scan::RunScan(nullptr, device, settingsFor(ColorMode::Color, 150), path);
    // Unset before the first check that follows the scan: a failed QCOMPARE returns at once and
    // would leave the failure switched on for later tests.
    qunsetenv("FAULTY_AFTER");
    qunsetenv("FAULTY_STATUS");

    QCOMPARE(result.outcome, ScanResult::Outcome::Failed);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    QCOMPARE(Entries(dir.path()), QStringList{"0.bmp"});
    QCOMPARE(ReadAll(path), kOldPage);
}

void TestScanBackend::sixteenBitSamplesKeepTheirHighByte()
{
    scan::ScannerDevice device(kDevice);
    // The dpi handed to the scan is what ApplySettings returns, that is, what the device settled
    // on, and not the number asked for.
    const int dpi = device.ApplySettings(settingsFor(ColorMode::Gray, 25)).dotsPerInch;
    // ScanSettings has no field for the depth, so it is set on the device after the settings, and
    // the test drives a ScanSession itself instead of going through RunScan.
    setOptions(device, {{"depth", 16}});
    scan::ScanSession session(device);
    const QImage image = scantest::scanImage(session, dpi);

    // The image must come out with 8 bits per sample although the device sends 16.
    QCOMPARE(image.format(), QImage::Format_Grayscale8);
    QVERIFY(rowIs(image, 0, qRgb(85, 85, 85))); // 0x5555
    // At 16 bits the pattern's stripes are ramps whose high byte rises by one per pixel from the
    // fifth pixel on, while the low byte holds the row number: the wrong byte would give a row of
    // equal greys.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(image.pixel(4 + i, 6), qRgb(i, i, i));
}

void TestScanBackend::progressIsAPercentOnlyWhenTheHeightIsKnown_data()
{
    QTest::addColumn<Options>("options");
    // A list of one value, so that it can be compared with seen.mid(0, 1), which is an empty list
    // and not an invalid access when nothing was reported.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("known height") << Options{} << QList<int>{0} << 100;
    QTest::newRow("three passes share the bar") << Options{{"three-pass", true}} << QList<int>{0} << 100;
    QTest::newRow("hand-scanner") << Options{{"hand-scanner", true}} << QList<int>{-1} << -1;
}

void TestScanBackend::progressIsAPercentOnlyWhenTheHeightIsKnown()
{
    QFETCH(Options, options);
    QFETCH(QList<int>, first);
    QFETCH(int, last);

    scan::ScannerDevice device(kDevice);
    const int dpi = device.ApplySettings(settingsFor(ColorMode::Color, 25)).dotsPerInch;
    setOptions(device, options);
    // Small reads make the progress come in steps: the page is 295 * 295 * 3 = 261075 bytes, at
    // least 64 reads of 4096. The limit is set last, on top of the row's own options.
    setOptions(device, {{"read-limit", true}, {"read-limit-size", 4096}});
    QList<int> seen;
    scan::ScanSession session(device);
    scantest::scanImage(session, dpi, [&seen](int percent) { seen.append(percent); });

    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.mid(0, 1), first);
    QCOMPARE(seen.back(), last);
    // Progress may stand still but never go back, so the bar cannot start again at 0 with each of
    // three passes. For the hand-scanner, where first and last are both -1, a sorted list also
    // means that every value between them is -1.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
}

void TestScanBackend::cancelFromAnotherThreadStopsTheScan()
{
    scan::ScannerDevice device(kDevice);
    const int dpi = device.ApplySettings(settingsFor(ColorMode::Gray, 50)).dotsPerInch;
    // Makes the page slow enough to be cancelled halfway: 590 * 590 = 348100 bytes take at least
    // 349 reads of 1000, with a delay added by the backend.
    setOptions(device, {{"read-limit", true},
                        {"read-limit-size", 1000},
                        {"read-delay", true},
                        {"read-delay-duration", 20000}});

    scan::ScanSession session(device);
    // Set by the progress callback once some of the page has come. The canceller waits for it, so
    // the cancel falls into the middle of the page and not before the scan has begun.
    std::atomic_bool reading = false;
    std::thread canceller([&] {
        while (!reading.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        session.Cancel();
    });
    bool cancelled = false;
    try {
        scantest::scanImage(session, dpi, [&reading](int percent) {
            if (percent > 0)
                reading.store(true);
        });
    } catch (const scan::ScanError &e) {
        // Stays false if the scan runs to its end or fails for another reason; either would fail
        // the check below.
        cancelled = e.IsCancelled();
    }
    // Releases the canceller if the scan ended before any progress above 0; otherwise it would
    // wait for ever and so would join().
    reading.store(true);
    // Joined before the check: a failed QVERIFY returns from the test, and destroying a thread
    // that is still joinable ends the program. The session, declared earlier, outlives the thread
    // that calls Cancel on it.
    canceller.join();
    QVERIFY(cancelled);

    // The cancelled scan ended its cycle: the same device scans again.
    setOptions(device, {{"read-delay", false}});
    scan::ScanSession again(device);
    // The full 590 rows show that nothing of the cancelled scan, neither its request to stop nor
    // its unread data, carries over into a new session on the same device.
    QCOMPARE(scantest::scanImage(again, dpi).height(), kBedPixelsAt50);
}

// The test backend's reader thread is still writing the page when the first read reports the
// forced status, so ending the cycle cancels it mid-work. Cancelled asynchronously, as the backend
// asks, it would now and then die inside malloc and take the allocator's lock with it: about one
// cycle in forty then hung in sane_cancel for ever.
void TestScanBackend::scansEndedByTheDeviceNeverHangInItsCancel()
{
    scan::ScannerDevice device(kDevice);
    const int dpi = device.ApplySettings(settingsFor(ColorMode::Gray, 25)).dotsPerInch;
    setOptions(device, {{"read-return-value", "SANE_STATUS_IO_ERROR"}});
    // At one hang in forty cycles, 300 cycles would all pass by luck with a chance of (39/40)^300,
    // about 0.05 %. A hang does not fail a check; it shows as a test that never returns.
    constexpr int kCycles = 300;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        try {
            // The session lives inside the try block, so the exception destroys it before the
            // catch block runs and each cycle starts with a new one. The device stays open through
            // all of them.
            scan::ScanSession session(device);
            scantest::scanImage(session, dpi);
            QFAIL("the forced status did not end the scan");
        } catch (const scan::ScanError &e) {
            QCOMPARE(e.Status(), SANE_STATUS_IO_ERROR);
        }
    }
}

// The faulty device with a GOOD status after some bytes keeps answering every read at once with
// nothing, as SANE's net backend does once its server has gone.
void TestScanBackend::aDeviceThatFallsSilentMidPageFailsTheScan()
{
    qputenv("FAULTY_AFTER", "25000");
    qputenv("FAULTY_STATUS", QByteArray::number(SANE_STATUS_GOOD));
    scan::ScannerDevice device(QStringLiteral("faulty:0"));
    // How long the session may go without data before it gives up, passed in so that the test need
    // not wait for the default.
    constexpr std::chrono::milliseconds limit{300};
    const auto start = std::chrono::steady_clock::now();
    // Starts as GOOD, so a scan that returns without throwing fails the comparison with IO_ERROR
    // below.
    SANE_Status status = SANE_STATUS_GOOD;
    QString message;
    try {
        scan::ScanSession session(device, limit);
        scantest::scanImage(session, 150);
    } catch (const scan::ScanError &e) {
        status = e.Status();
        message = e.Message();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    qunsetenv("FAULTY_AFTER");
    qunsetenv("FAULTY_STATUS");

    QCOMPARE(status, SANE_STATUS_IO_ERROR);
    // The text has to hold both parts: that the scanner stopped sending, and the usual wording for
    // the I/O status.
    QVERIFY2(message.contains(QStringLiteral("停止傳送資料")) &&
                 message.contains(scan::ScanError::TextFor(SANE_STATUS_IO_ERROR)),
             qPrintable(message));
    // The lower bound shows that empty reads are tolerated until the limit and do not fail the
    // scan at once. The upper one is wide, so a slow machine passes while an endless loop of empty
    // reads does not.
    QVERIFY(waited >= limit);
    QVERIFY(waited < limit + std::chrono::seconds(10));
}

void TestScanBackend::cancelInTheProgressWindowLeavesNoFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("closing the window") << "close";
}

void TestScanBackend::cancelInTheProgressWindowLeavesNoFile()
{
    QFETCH(QString, how);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    QVERIFY(WriteAll(path, kOldPage));
    scan::ScannerDevice device(kDevice);
    const ScanSettings settings = settingsFor(ColorMode::Gray, 50);
    device.ApplySettings(settings);
    setOptions(device, {{"read-limit", true},
                        {"read-limit-size", 1000},
                        {"read-delay", true},
                        {"read-delay-duration", 20000}});

    // A failed check inside the callback leaves only the callback, so this flag tells the test
    // whether the cancel was really made.
    bool sawProgress = false;
    QStringList entriesMidPage;
    // Arranged before RunScan, which does not return while its modal window is open. The watch is
    // kept in a variable so that it lives until the scan is over.
    const DialogWatch watch = WhenModalShown("scan::ScanProgressDialog", [&](QWidget *dialog) {
        auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("progress"));
        // Waits with the event loop running, so the scan goes on and the bar can move. Cancelling
        // only after it has left 0 makes sure that rows have already arrived.
        QTRY_VERIFY(bar->value() > 0);
        sawProgress = true;
        // Taken before the cancel and compared after RunScan has returned, since this is the only
        // moment at which the page is partly written.
        entriesMidPage = Entries(dir.path());
        if (how == QLatin1String("button"))
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
    });
    const ScanResult result = scan::RunScan(nullptr, device, settings, path);

    QVERIFY(sawProgress);
    // Mid-page the rows were already going into a file of their own, which has no name until the page
    // is whole.
    QCOMPARE(entriesMidPage, QStringList{"0.bmp"});
    QCOMPARE(result.outcome, ScanResult::Outcome::Cancelled);
    QCOMPARE(Entries(dir.path()), QStringList{"0.bmp"});
    QCOMPARE(ReadAll(path), kOldPage);
}

// Cancel pressed once the whole page is in its file, before the file takes the name: the step
// runScan takes after the scan.
void TestScanBackend::cancelAfterTheLastByteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    QVERIFY(WriteAll(path, kOldPage));
    scan::ScannerDevice device(kDevice);
    const int dpi = device.ApplySettings(settingsFor(ColorMode::Color, 25)).dotsPerInch;
    scan::ScanSession session(device);
    bool cancelled = false;
    {
        // The inner block ends the PageFile's life before the folder is looked at, so the checks
        // after it also cover what its destructor leaves behind.
        scan::PageFile page(path);
        session.Scan(dpi, page);
        QCOMPARE(Entries(dir.path()), QStringList{"0.bmp"});
        // Scan has already returned, so nothing is left for this to interrupt; the request is only
        // remembered and read by the condition given to Commit.
        session.Cancel();
        try {
            // Commit asks the condition whether it may still go ahead. Here it answers false, and
            // Commit must throw a cancelled ScanError instead of giving the page its name.
            page.Commit([&session] { return !session.IsCancelRequested(); });
        } catch (const scan::ScanError &e) {
            cancelled = e.IsCancelled();
        }
    }
    QVERIFY(cancelled);
    QCOMPARE(Entries(dir.path()), QStringList{"0.bmp"});
    QCOMPARE(ReadAll(path), kOldPage);
}

void TestScanBackend::pageTheMediumCannotTakeKeepsTheOldFile_data()
{
    QTest::addColumn<Limit>("limit");
    QTest::addColumn<QString>("reason");
    // The grey page at 25 dpi is 88 KB: it runs into either limit mid-page.
    QTest::newRow("beyond the largest file the process may write")
        << Limit::FileSize << QStringLiteral("檔案超過系統允許的大小");
    QTest::newRow("a full medium") << Limit::FullMedium << QStringLiteral("磁碟空間不足");
}

void TestScanBackend::pageTheMediumCannotTakeKeepsTheOldFile()
{
    QFETCH(Limit, limit);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    // A folder of its own inside the temporary one, so that it can serve as the mount point of the
    // small medium.
    const QString folder = dir.filePath(QStringLiteral("medium"));
    QVERIFY(QDir().mkpath(folder));
    // Declared after dir and therefore destroyed before it: the medium is gone by the time the
    // temporary folder is removed.
    std::unique_ptr<SmallMedium> medium;
    if (limit == Limit::FullMedium) {
        // Skips only this row of the table; the one with the file size limit runs for any user.
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs the superuser");
        medium = std::make_unique<SmallMedium>(folder, QStringLiteral("48k"));
        QVERIFY(medium->Mounted());
    }
    const QString path = folder + QStringLiteral("/0.bmp");
    // Written after the mount, so the old page lies on the small medium itself and not in the
    // folder hidden beneath it.
    QVERIFY(WriteAll(path, kOldPage));
    scan::ScannerDevice device(kDevice);
    const ScanSettings settings = settingsFor(ColorMode::Gray, 25);

    ScanResult result;
    {
        // The limit holds for the whole process, so it is in force only around RunScan and lifted
        // again at the end of this block, before the checks. 20000 bytes are less than a quarter
        // of the page's 296 * 295 = 87320.
        std::unique_ptr<scantest::FileSizeLimit> fileSize;
        if (limit == Limit::FileSize) {
            fileSize = std::make_unique<scantest::FileSizeLimit>(20000);
            QVERIFY(fileSize->isSet());
        }
        result = scan::RunScan(nullptr, device, settings, path);
    }

    QCOMPARE(result.outcome, ScanResult::Outcome::Failed);
    // Compared in full, not by a part: the user must learn which file could not be written and
    // why, and the two rows differ only in the reason.
    QCOMPARE(result.message,
             QStringLiteral("無法寫入影像檔「%1」：%2").arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(Entries(folder), QStringList{"0.bmp"});
    QCOMPARE(ReadAll(path), kOldPage);
}

// The main function it generates creates the application object first, which the progress window
// needs.
QTEST_MAIN(TestScanBackend)
#include "tst_scanbackend.moc"
