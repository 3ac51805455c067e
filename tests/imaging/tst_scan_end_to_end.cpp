// F1 to F4 in the real program folder, with the real controls and SANE's virtual test scanner.

#include "ScanningWindowTest.h"

#include "BmpWriter.h"

#include "BmpHeader.h"
#include "DialogDriver.h"
#include "ModalWatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>

#include <sys/stat.h>

namespace
{

QByteArray Digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QString ViewDescription(TForm1 &form)
{
    return QAccessible::queryAccessibleInterface(form.ImgEdit1->ControlWindow())
        ->text(QAccessible::Description);
}

} // namespace

class ScanEndToEndTest : public ScanningWindowTest
{
    Q_OBJECT
    QTemporaryDir config;

    // The virtual scanner of the test's SANE folder (see CMakeLists.txt).
    static void ChooseScanner(scan::ColorMode mode, int resolution = 50)
    {
        ChooseDevice(QStringLiteral("test:0"), mode, resolution);
    }

    // F6, the name typed into the save dialog: the page is saved, and no error is shown.
    void SaveWithF6(const QString &saved)
    {
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [saved](QWidget *d) { TypeNameAndPressEnter(d, saved); });
        ModalWatcher errors;
        Press(Qt::Key_F6);
        QVERIFY(watch.Acted());
        QCOMPARE(errors.Seen().size(), 0);
        QCOMPARE(QFileInfo(saved).size(), 894986);
    }

  private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    // F1 through the real scan control: its dialog lists SANE's test scanner, and choosing it with OK
    // makes it the scanner that F2 uses.
    void f1ChoosesTheScannerThroughTheRealControl()
    {
        scan::ScanSettings().Save(scan::ScanSettings::DefaultPath());
        const DialogWatch choose = ChooseInSourceDialog(QStringLiteral("test:0"));
        ModalWatcher errors;
        Press(Qt::Key_F1);
        QVERIFY(choose.Acted());
        QCOMPARE(errors.Seen().size(), 0);
        QCOMPARE(scan::ScanSettings::Load(scan::ScanSettings::DefaultPath()).deviceName,
                 QStringLiteral("test:0"));
    }

    // Every member the system's wrappers call, by the ids the wrappers define, against the real
    // plug-ins: a member the control does not answer fails its call with an error.
    void everyMemberTheSystemCallsIsAnsweredByTheRealControls()
    {
        ChooseScanner(scan::ColorMode::Gray);
        ScanLibCtl_TLB::TImgScan &scanner = *form->ImgScan1;
        ImgeditLibCtl_TLB::TImgEdit &view = *form->ImgEdit1;
        ModalWatcher errors;
        try {
            scanner.set_Image(QCoreApplication::applicationDirPath() + "/0");
            scanner.set_Zoom(25);
            QVERIFY(!scanner.ScannerReady());
            QCOMPARE(scanner.PrepareScanner(), 0);
            QVERIFY(scanner.ScannerReady());
            QCOMPARE(scanner.RunScan(), 0);
            QCOMPARE(scanner.ReleaseScanner(), 0);
            view.set_Zoom(50);
            view.FlipDisplayedImage();
            view.RotateDisplayedImage();
            view.WriteDisplayedImage(workingFile);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(errors.Seen().size(), 0);
        QVERIFY(QFileInfo(workingFile).size() > 0);
    }

    void f2ScansAPageIntoTheWorkingFileAndShowsItAtHalfSize_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::newRow("grey") << int(scan::ColorMode::Gray) << 8;
        QTest::newRow("colour") << int(scan::ColorMode::Color) << 24;
        QTest::newRow("lineart") << int(scan::ColorMode::Lineart) << 1;
    }
    void f2ScansAPageIntoTheWorkingFileAndShowsItAtHalfSize()
    {
        QFETCH(int, mode);
        QFETCH(int, bitsPerPixel);
        ChooseScanner(scan::ColorMode(mode));
        ModalWatcher errors;
        Press(Qt::Key_F2);
        QCOMPARE(errors.Seen().size(), 0);
        QCOMPARE(ScanFileName, workingFile);
        const testsupport::BmpHeader page = testsupport::readBmpFile(workingFile);
        QVERIFY(page.valid);
        // The whole 300 mm bed of the virtual scanner at 50 dpi.
        QCOMPARE(page.width, 590);
        QCOMPARE(int(page.bitsPerPixel), bitsPerPixel);
        QVERIFY2(ViewDescription(*form).contains(QStringLiteral("縮放 50%")),
                 qPrintable(ViewDescription(*form)));
    }

    // The chosen area at the bed's origin, clipped to the virtual scanner's 300 x 300 mm bed, in
    // pixels at 50 dpi; the device keeps its area on whole millimetres, hence a pixel either way.
    void f2ScansTheChosenArea_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("A4") << int(scan::ScanArea::A4) << 413 << 584;
        QTest::newRow("Letter") << int(scan::ScanArea::Letter) << 425 << 550;
        QTest::newRow("Legal, clipped to the bed") << int(scan::ScanArea::Legal) << 425 << 590;
        QTest::newRow("whole bed") << int(scan::ScanArea::WholeBed) << 590 << 590;
    }
    void f2ScansTheChosenArea()
    {
        QFETCH(int, area);
        QFETCH(int, width);
        QFETCH(int, height);
        ChooseDevice(QStringLiteral("test:0"), scan::ColorMode::Gray, 50, scan::ScanArea(area));
        ModalWatcher errors;
        Press(Qt::Key_F2);
        QCOMPARE(errors.Seen().size(), 0);
        const testsupport::BmpHeader page = testsupport::readBmpFile(workingFile);
        QVERIFY(page.valid);
        QVERIFY2(std::abs(page.width - width) <= 1, qPrintable(QString::number(page.width)));
        QVERIFY2(std::abs(std::abs(page.height) - height) <= 1, qPrintable(QString::number(page.height)));
    }

    void f3AndF4TurnTheViewButNotTheWorkingFile()
    {
        ChooseScanner(scan::ColorMode::Gray);
        Press(Qt::Key_F2);
        const QByteArray scanned = Digest(workingFile);
        QVERIFY(!scanned.isEmpty());
        Press(Qt::Key_F4);
        QVERIFY(ViewDescription(*form).contains(QStringLiteral("旋轉 90 度")));
        Press(Qt::Key_F3);
        QVERIFY(ViewDescription(*form).contains(QStringLiteral("旋轉 270 度")));
        QCOMPARE(Digest(workingFile), scanned);
    }

    // The copy loop as a person runs it: scan, turn, save under a typed name.
    void f2F4F6SavesTheTurnedPageCentredOnWhite()
    {
        ChooseScanner(scan::ColorMode::Color);
        Press(Qt::Key_F2);
        const QImage scanned(workingFile);
        QVERIFY(!scanned.isNull());
        Press(Qt::Key_F4);
        const QString saved = config.filePath(QStringLiteral("copy.bmp"));
        SaveWithF6(saved);
        if (QTest::currentTestFailed())
            return;
        // The same page as one fitted from the scan turned by other means.
        const QString turned = config.filePath(QStringLiteral("turned-scan.bmp"));
        QVERIFY(scanned.transformed(QTransform().rotate(90)).save(turned, "BMP"));
        const std::unique_ptr<raster::Bitmap> expected = form->FitImageToPage(turned, 794, 1123);
        const QString expectedFile = config.filePath(QStringLiteral("expected.bmp"));
        raster::SaveBitmapToFile(*expected, QFile::encodeName(expectedFile).toStdString());
        QCOMPARE(Digest(saved), Digest(expectedFile));
        // The square bed fits the width; the rest of the A4 page is white.
        const QImage page(saved);
        QCOMPARE(page.size(), QSize(794, 1123));
        QCOMPARE(page.pixel(397, 5), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(397, 1117), qRgb(255, 255, 255));
    }

    // The first copy of a page scanned in any mode and not turned finds the working file as it would
    // write it back, and leaves it alone: the same file, the same bytes.
    void f2ThenF6UprightLeavesTheScannedFileAsItIs_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("lineart") << int(scan::ColorMode::Lineart);
        QTest::newRow("grey") << int(scan::ColorMode::Gray);
        QTest::newRow("colour") << int(scan::ColorMode::Color);
    }
    void f2ThenF6UprightLeavesTheScannedFileAsItIs()
    {
        QFETCH(int, mode);
        ChooseScanner(scan::ColorMode(mode));
        Press(Qt::Key_F2);
        const QByteArray scanned = Digest(workingFile);
        QVERIFY(!scanned.isEmpty());
        const auto inode = [this] {
            struct stat status {
            };
            return stat(QFile::encodeName(workingFile).constData(), &status) == 0 ? status.st_ino : ino_t{0};
        };
        const ino_t scannedInode = inode();
        const QString saved = config.filePath(QStringLiteral("copy.bmp"));
        SaveWithF6(saved);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(inode(), scannedInode);
        QCOMPARE(Digest(workingFile), scanned);
    }

    // The progress window closing is the user's answer: no box follows, whether the user pressed its
    // Cancel button or Escape.
    void cancelledScanLeavesNoWorkingFileAndOpensNoWindow_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape key") << true;
    }
    void cancelledScanLeavesNoWorkingFileAndOpensNoWindow()
    {
        QFETCH(bool, escape);
        if (qgetenv("SANE_CONFIG_DIR") != SLOW_SANE_FOLDER)
            QSKIP("runs as a test of its own, with the slow scanner");
        // The slow scanner delays its reads per buffer of its own; at 300 dpi the page takes minutes.
        ChooseScanner(scan::ColorMode::Gray, 300);
        QFile old(workingFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a page from an earlier scan");
        old.close();
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            // As a person would: the dialog lives in the control's plug-in.
            QWidget *progress = QApplication::activeModalWidget();
            if (!progress || !progress->inherits("scan::ScanProgressDialog"))
                return;
            if (escape)
                QTest::keyClick(progress, Qt::Key_Escape);
            else if (auto *cancelButton = progress->findChild<QPushButton *>(QStringLiteral("cancel")))
                QTest::mouseClick(cancelButton, Qt::LeftButton);
        });
        cancel.start(300);
        ModalWatcher boxes;
        Press(Qt::Key_F2);
        QVERIFY(!QFile::exists(workingFile));
        QCOMPARE(boxes.Seen().size(), 0);
        QVERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
    }
};

QTEST_MAIN(ScanEndToEndTest)
#include "tst_scan_end_to_end.moc"
