// Real scanners' vocabularies through the real main window and the real scan control: every
// recorded device description (PARVELA_SCANNERS, else the shared folder) replayed by the test's
// replay backend. F1 lists each device and offers colour, grey and lineart, its resolutions and the
// scan area; F2 in each mode at 300 dpi, or the nearest the device offers, writes an upright A4 page
// of the replayed picture at 24, 8 or 1 bit.

#include "ScannerDescriptions.h"

#include "ScanningWindowTest.h"

#include "BmpWriter.h"

#include "BmpHeader.h"
#include "DialogDriver.h"
#include "ModalWatcher.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>

#include <cmath>

namespace
{

constexpr double kMmPerInch = 25.4;
constexpr int kWantedDpi = 300;
constexpr int kOfferedCap = 1200;
// The replayed page (see the replay backend): a black mark in the top-left 20 mm, a red square
// at 30..50 mm beside it, white below the mark, a grey ramp from 20 to 190 mm across at 160..190 mm
// down, white at the bottom right.
struct Spot {
    double xMm, yMm;
};
constexpr Spot kCornerMark{5, 5};
constexpr Spot kRedSquare{40, 10};
constexpr Spot kBelowTheMark{5, 30};
constexpr Spot kRampDarkEnd{30, 175};
constexpr Spot kRampLightEnd{180, 175};
constexpr Spot kBottomRight{195, 280};

// Any device of the folder: the first by name; empty when there is none.
QString AnyDevice()
{
    const QStringList files =
        QDir(ScannersFolder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : "replay:" + QFileInfo(files.front()).completeBaseName();
}

QJsonObject OptionNamed(const QJsonObject &description, const QString &name)
{
    for (const QJsonValue option : description["options"].toArray()) {
        if (option["name"].toString() == name)
            return option.toObject();
    }
    return {};
}

// The bed as the description's geometry gives it, or on a feeder with a page size the longest
// sheet it takes; 0 when it has no geometry.
double BedSide(const QJsonObject &description, const char *start, const char *end, const char *page)
{
    const QJsonArray from = OptionNamed(description, start)["range"].toArray();
    const QJsonArray to = OptionNamed(description, end)["range"].toArray();
    const QJsonArray sheet = OptionNamed(description, page)["range"].toArray();
    if (from.isEmpty() || to.isEmpty())
        return 0;
    return std::max(to[1].toDouble() - from[0].toDouble(), sheet.isEmpty() ? 0 : sheet[1].toDouble());
}

// What the device's resolution options allow, as recorded: a list, or a range [min, max].
struct Allowed {
    QList<int> listed;
    double minimum = 0, maximum = 0;
    bool Allows(int dpi) const
    {
        return listed.isEmpty() ? dpi >= minimum && dpi <= maximum : listed.contains(dpi);
    }
};

Allowed AllowedBy(const QJsonObject &option)
{
    Allowed allowed;
    for (const QJsonValue word : option["words"].toArray())
        allowed.listed.append(word.toInt());
    const QJsonArray range = option["range"].toArray();
    if (range.size() == 3) {
        allowed.minimum = range[0].toDouble();
        allowed.maximum = range[1].toDouble();
    }
    return allowed;
}

QList<int> ItemData(const QComboBox *box)
{
    QList<int> data;
    for (int i = 0; i < box->count(); ++i)
        data.append(box->itemData(i).toInt());
    return data;
}

QStringList ItemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

int Pixels(double mm, int dpi)
{
    return int(std::floor(mm * dpi / kMmPerInch + 1e-6));
}

QRgb PixelAt(const QImage &page, int dpi, Spot spot)
{
    return page.pixel(std::min(page.width() - 1, Pixels(spot.xMm, dpi)),
                      std::min(page.height() - 1, Pixels(spot.yMm, dpi)));
}

// What F1's dialog showed for a device.
struct Offered {
    bool listed = false;
    QString vendor, model;
    QStringList modes, areas;
    QList<int> resolutions;
    QString lineartNote; // what the dialog says once lineart is chosen
};

} // namespace

class RealScannersTest : public ScanningWindowTest
{
    Q_OBJECT
    QTemporaryDir config;

    // F1, and in its dialog the device's row; what the dialog offers for it is read, then OK.
    Offered ChooseWithF1(const QString &device)
    {
        Offered offered;
        const DialogWatch choose = WhenShown(
            [] {
                QWidget *modal = QApplication::activeModalWidget();
                return modal && modal->inherits("scan::SourceDialog") ? modal : nullptr;
            },
            [&](QWidget *dialog) {
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                auto *devices = dialog->findChild<QTreeWidget *>(QStringLiteral("devices"));
                QList<QTreeWidgetItem *> row;
                (void)QTest::qWaitFor(
                    [&] {
                        return !(row = devices->findItems(device, Qt::MatchExactly, DeviceNameColumn))
                                    .isEmpty();
                    },
                    30000);
                if (row.isEmpty())
                    return QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                // The row is chosen the way a person does it: clicked.
                devices->scrollToItem(row.front());
                QTest::mouseClick(devices->viewport(), Qt::LeftButton, {},
                                  devices->visualItemRect(row.front()).center());
                QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
                (void)QTest::qWaitFor(
                    [&] { return ok->isEnabled() && devices->currentItem() == row.front(); }, 30000);
                offered.listed = devices->currentItem() == row.front();
                offered.vendor = row.front()->text(0);
                offered.model = row.front()->text(1);
                offered.modes = ItemTexts(dialog->findChild<QComboBox *>(QStringLiteral("mode")));
                offered.areas = ItemTexts(dialog->findChild<QComboBox *>(QStringLiteral("area")));
                offered.resolutions = ItemData(dialog->findChild<QComboBox *>(QStringLiteral("resolution")));
                // Lineart, the last mode, chosen from the keyboard.
                auto *mode = dialog->findChild<QComboBox *>(QStringLiteral("mode"));
                mode->setFocus();
                QTest::keyClick(mode, Qt::Key_End);
                if (auto *note = dialog->findChild<QLabel *>(QStringLiteral("note"));
                    note && note->isVisible())
                    offered.lineartNote = note->text();
                QTest::mouseClick(ok, Qt::LeftButton);
            });
        ModalWatcher errors;
        Press(Qt::Key_F1);
        if (!choose.Acted() || !errors.Seen().isEmpty())
            offered.listed = false;
        return offered;
    }

  private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void everyRecordedDeviceScansInEveryModeThroughF1AndF2_data()
    {
        QTest::addColumn<QString>("path");
        QString skip;
        const QStringList files = DescriptionFiles(skip);
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        const QDir folder(ScannersFolder());
        QVERIFY2(!files.isEmpty(), qPrintable("no descriptions in " + folder.path()));
        for (const QString &file : files)
            QTest::newRow(qPrintable(QFileInfo(file).completeBaseName())) << folder.filePath(file);
    }
    void everyRecordedDeviceScansInEveryModeThroughF1AndF2()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
        const QString device = "replay:" + QFileInfo(path).completeBaseName();

        const Offered offered = ChooseWithF1(device);
        QVERIFY(offered.listed);
        QCOMPARE(offered.vendor, description["device"]["vendor"].toString());
        QCOMPARE(offered.model, description["device"]["model"].toString());
        QCOMPARE(offered.modes, QStringList({"彩色", "灰階", "黑白（線條）"}));
        // Lineart from a device without a 1-bit mode is made from grey, and the dialog says so.
        bool hasOneBitMode = false;
        for (const QJsonValue frames : description["scans"]["modes"].toObject())
            hasOneBitMode = hasOneBitMode || frames["depth"].toInt() == 1;
        QCOMPARE(offered.lineartNote.contains(QStringLiteral("沒有黑白模式")), !hasOneBitMode);

        // The resolutions the device allows up to the cap: all of a list, a choice from a range.
        QJsonObject resolution = OptionNamed(description, "x-resolution");
        if (resolution.isEmpty() || !resolution["cap"].toArray().contains("SOFT_SELECT"))
            resolution = OptionNamed(description, "resolution");
        if (resolution.isEmpty())
            resolution = OptionNamed(description, "scan-resolution");
        const Allowed allowed = AllowedBy(resolution);
        QVERIFY(!offered.resolutions.isEmpty());
        for (int dpi : offered.resolutions)
            QVERIFY2(allowed.Allows(dpi) && dpi <= kOfferedCap, qPrintable(QString::number(dpi)));
        for (int dpi : allowed.listed)
            QVERIFY2(dpi > kOfferedCap || offered.resolutions.contains(dpi),
                     qPrintable(QString::number(dpi)));
        int dpi = offered.resolutions.front();
        for (int choice : offered.resolutions) {
            if (std::abs(choice - kWantedDpi) < std::abs(dpi - kWantedDpi))
                dpi = choice;
        }

        const double bedWidth = BedSide(description, "tl-x", "br-x", "page-width");
        const double bedHeight = BedSide(description, "tl-y", "br-y", "page-height");
        QVERIFY2(offered.areas.size() >= 1 && offered.areas.first().startsWith("A4"),
                 qPrintable(offered.areas.join(", ")));
        if (bedWidth > 0)
            QVERIFY(offered.areas.last().startsWith(QStringLiteral("整個掃描平台")));
        // A4 at the bed's origin, clipped to the bed; a device without geometry takes A4 by name.
        const scan::SheetSize area = scan::AreaOnBed(scan::ScanArea::A4, bedWidth, bedHeight);

        const struct {
            scan::ColorMode mode;
            int bits;
        } modes[] = {{scan::ColorMode::Color, 24}, {scan::ColorMode::Gray, 8}, {scan::ColorMode::Lineart, 1}};
        for (const auto &[mode, bits] : modes) {
            const QByteArray row = QByteArray::number(bits) + "-bit";
            ChooseDevice(device, mode, dpi, scan::ScanArea::A4);
            ModalWatcher errors;
            Press(Qt::Key_F2);
            QVERIFY2(errors.Seen().isEmpty(), qPrintable(row + ": " + errors.Seen().value(0).text));
            const testsupport::BmpHeader header = testsupport::readBmpFile(workingFile);
            QVERIFY2(header.valid, row);
            QVERIFY2(header.bitsPerPixel == bits, row);
            // Within a pixel: devices keep the area on their own step (0.1 mm on many).
            QVERIFY2(std::abs(header.width - Pixels(area.widthMm, dpi)) <= 1,
                     row + " width " + QByteArray::number(header.width));
            QVERIFY2(std::abs(std::abs(header.height) - Pixels(area.heightMm, dpi)) <= 1,
                     row + " height " + QByteArray::number(header.height));

            const QImage page(workingFile);
            QVERIFY2(!page.isNull(), row);
            QVERIFY2(qGray(PixelAt(page, dpi, kCornerMark)) < 64, row + " corner mark");
            QVERIFY2(qGray(PixelAt(page, dpi, kBelowTheMark)) > 192, row + " below the mark");
            QVERIFY2(qGray(PixelAt(page, dpi, kBottomRight)) > 192, row + " bottom right");
            QVERIFY2(qGray(PixelAt(page, dpi, kRampDarkEnd)) < qGray(PixelAt(page, dpi, kRampLightEnd)),
                     row + " ramp");
            const QRgb red = PixelAt(page, dpi, kRedSquare);
            if (mode == scan::ColorMode::Color)
                QVERIFY2(qRed(red) > 192 && qGreen(red) < 64, row + " red square");
            else
                QVERIFY2(qGray(red) < 128, row + " red square");
        }
    }

    // A copier copies at the original's size: an A4 original on a Legal-length bed, scanned with
    // the A4 area, fills the fitted A4 page; the whole bed would leave it shrunk and centred.
    void a4OriginalOnALegalBedFillsTheFittedPage_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<bool>("fills");
        QTest::newRow("A4 area") << int(scan::ScanArea::A4) << true;
        QTest::newRow("whole Legal bed") << int(scan::ScanArea::WholeBed) << false;
    }
    void a4OriginalOnALegalBedFillsTheFittedPage()
    {
        QFETCH(int, area);
        QFETCH(bool, fills);
        constexpr int kPageWidth = 794, kPageHeight = 1123;
        const QString device = QStringLiteral("replay:brother-dcp-385c");
        if (!QFile::exists(ScannersFolder() + QStringLiteral("/brother-dcp-385c.json")))
            QSKIP("the folder has no Legal-length flatbed brother-dcp-385c");
        ChooseDevice(device, scan::ColorMode::Gray, 150, scan::ScanArea(area));
        ModalWatcher errors;
        Press(Qt::Key_F2);
        QCOMPARE(errors.Seen().size(), 0);
        const QString fitted = config.filePath(QStringLiteral("fitted.bmp"));
        raster::SaveBitmapToFile(*form->FitImageToPage(workingFile, kPageWidth, kPageHeight),
                                 QFile::encodeName(fitted).toStdString());
        const QImage page(fitted);
        QCOMPARE(page.size(), QSize(kPageWidth, kPageHeight));
        // The original's top-left corner mark at the page's top-left pixel, and the top of its grey
        // ramp, 160 mm down the 297 mm sheet, where the A4 page has it, within a pixel.
        const int rampTop = int(std::lround(160.0 / 297.0 * kPageHeight));
        const int column = int(std::lround(25.0 / 210.0 * kPageWidth));
        QCOMPARE(qGray(page.pixel(0, 0)) < 64, fills);
        QCOMPARE(qGray(page.pixel(column, rampTop - 2)) > 192 && qGray(page.pixel(column, rampTop + 1)) < 64,
                 fills);
    }

    // What real devices do wrong, played by the replay backend: what passes in a moment passes
    // unseen; the rest is said plainly, and the previous page and the program folder stay as they
    // were. A page that ends before the lines it announced keeps the lines that came: a feeder's
    // announced length is its guess, and what arrived is the page.
    void devicesThatMisbehave_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("message"); // empty: the scan succeeds
        QTest::addColumn<int>("lines");       // of the new page; 0: any
        QTest::newRow("busy when opened, twice") << QByteArray("open-busy=2") << QString() << 0;
        QTest::newRow("busy when started, twice") << QByteArray("start-busy=2") << QString() << 0;
        QTest::newRow("busy for good")
            << QByteArray("start-busy=1000") << QStringLiteral("掃描器忙碌中") << 0;
        QTest::newRow("busy for good when opened")
            << QByteArray("open-busy=1000") << QStringLiteral("掃描器忙碌中") << 0;
        QTest::newRow("empty feeder")
            << QByteArray("start=no-docs") << QStringLiteral("送紙器中沒有文件") << 0;
        QTest::newRow("cover open at the start")
            << QByteArray("start=cover-open") << QStringLiteral("蓋子") << 0;
        QTest::newRow("jammed at the start") << QByteArray("start=jammed") << QStringLiteral("卡紙") << 0;
        QTest::newRow("cover opened mid-page") << QByteArray("mid=cover-open") << QStringLiteral("蓋子") << 0;
        QTest::newRow("jammed mid-page") << QByteArray("mid=jammed") << QStringLiteral("卡紙") << 0;
        QTest::newRow("page shorter than announced") << QByteArray("short=100") << QString() << 100;
    }
    void devicesThatMisbehave()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QString, message);
        QFETCH(int, lines);
        const QString device = AnyDevice();
        if (device.isEmpty())
            QSKIP("no scanner descriptions to replay");
        ChooseDevice(device, scan::ColorMode::Gray, 100, scan::ScanArea::A4);
        const QByteArray oldPage = "the page of the previous scan";
        QFile old(workingFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(oldPage);
        old.close();
        const QStringList folderBefore =
            QDir(QCoreApplication::applicationDirPath()).entryList(QDir::AllEntries | QDir::Hidden);

        qputenv("PARVELA_REPLAY_FAULTS", faults);
        ModalWatcher boxes;
        // Not the scan command, which deletes the old page first: the control itself, as the
        // command runs it, so that what a failed scan leaves of the old page shows.
        ScanLibCtl_TLB::TImgScan &scanner = *form->ImgScan1;
        scanner.set_Image(QCoreApplication::applicationDirPath() + "/0");
        if (!scanner.ScannerReady())
            scanner.PrepareScanner();
        scanner.RunScan();
        scanner.ReleaseScanner();
        qunsetenv("PARVELA_REPLAY_FAULTS");

        if (message.isEmpty()) {
            QCOMPARE(boxes.Seen().size(), 0);
            const testsupport::BmpHeader page = testsupport::readBmpFile(workingFile);
            QVERIFY(page.valid);
            if (lines)
                QCOMPARE(std::abs(page.height), lines);
        } else {
            QCOMPARE(boxes.Seen().size(), 1);
            QVERIFY2(boxes.Seen()[0].text.contains(message), qPrintable(boxes.Seen()[0].text));
            QFile kept(workingFile);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), oldPage);
        }
        QCOMPARE(QDir(QCoreApplication::applicationDirPath()).entryList(QDir::AllEntries | QDir::Hidden),
                 folderBefore);
        // And the program goes on: the next scan works.
        ModalWatcher next;
        Press(Qt::Key_F2);
        QCOMPARE(next.Seen().size(), 0);
        QVERIFY(testsupport::readBmpFile(workingFile).valid);
    }

    // A device that scans once per opening: each F2 opens it afresh, so the second scan of a run
    // works as the first.
    void deviceThatMustBeReopenedScansAgain()
    {
        if (AnyDevice().isEmpty())
            QSKIP("no scanner descriptions to replay");
        ChooseDevice(AnyDevice(), scan::ColorMode::Gray, 100, scan::ScanArea::A4);
        qputenv("PARVELA_REPLAY_FAULTS", "one-scan");
        for (int copy = 0; copy < 2; ++copy) {
            ModalWatcher boxes;
            Press(Qt::Key_F2);
            QCOMPARE(boxes.Seen().size(), 0);
            QVERIFY(testsupport::readBmpFile(workingFile).valid);
        }
        qunsetenv("PARVELA_REPLAY_FAULTS");
    }
};

QTEST_MAIN(RealScannersTest)
#include "tst_real_scanners.moc"
