// F1 to F4 in the real program folder, with the real controls and SANE's virtual test scanner.

#include "app/Unit1.h"

#include "ScanSettings.h"

#include "ModalWatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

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

class ScanEndToEndTest : public QObject
{
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<TForm1> form;
    QString workingFile;

    // SANE reads its configuration folder once per process, so the scanner a test uses is chosen in
    // the test's environment (see CMakeLists.txt).
    void ChooseScanner(scan::ColorMode mode, int resolution = 50)
    {
        scan::ScanSettings settings;
        settings.deviceName = QStringLiteral("test:0");
        settings.mode = mode;
        settings.resolution = resolution;
        settings.save(scan::ScanSettings::defaultPath());
    }

    // The window a person types into: the main window gets the focus back when the scan control's
    // windows close.
    void Press(Qt::Key key)
    {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), key);
    }

  private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        workingFile = QCoreApplication::applicationDirPath() + "/0.bmp";
    }
    void init()
    {
        QFile::remove(workingFile);
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup()
    {
        form.reset();
        QFile::remove(workingFile);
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
        QFile page(workingFile);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray header = page.read(54);
        QVERIFY(header.startsWith("BM"));
        // The whole 300 mm bed of the virtual scanner at 50 dpi.
        QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 18), 590);
        QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 28), bitsPerPixel);
        QVERIFY2(ViewDescription(*form).contains(QStringLiteral("縮放 50%")),
                 qPrintable(ViewDescription(*form)));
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

    void cancelledScanLeavesNoWorkingFile()
    {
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
            // Pressing Cancel as a person would: the dialog lives in the control's plug-in.
            QWidget *progress = QApplication::activeModalWidget();
            if (progress && progress->inherits("scan::ScanProgressDialog"))
                if (auto *cancelButton = progress->findChild<QPushButton *>(QStringLiteral("cancel")))
                    QTest::mouseClick(cancelButton, Qt::LeftButton);
        });
        cancel.start(300);
        ModalWatcher boxes;
        Press(Qt::Key_F2);
        QVERIFY(!QFile::exists(workingFile));
        QCOMPARE(boxes.Seen().size(), 1);
        QVERIFY2(boxes.Seen()[0].text.contains(QStringLiteral("取消")), qPrintable(boxes.Seen()[0].text));
    }
};

QTEST_MAIN(ScanEndToEndTest)
#include "tst_scan_end_to_end.moc"
