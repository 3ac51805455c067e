// F5 and the printer choice through the real main window, against the private print server of the
// test command: the remembered printer, the settings file, and the printed page read back.

#include "Unit1.h"

#include "ScannedPage.h"

#include "ModalWatcher.h"
#include "Poppler.h"
#include "PrintEnv.h"

#include "Printer.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace
{

constexpr int JobTimeoutMs = 60000;
const QString A4Queue = QStringLiteral("FileA4");
const QString LetterQueue = QStringLiteral("FileLetter");
const QString PrinterText = QStringLiteral("預設印表機: ");

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class PrintCommandTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    QString workingFile;
    QString settingsFile;

    void Open()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void Press(Qt::Key key)
    {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    void Scanned(const QImage &scan) { QVERIFY(ShowScanned(*form, scan, workingFile)); }

    QString Status() const { return form->StatusBar1->PanelText(1); }

  private slots:
    void initTestCase()
    {
        QVERIFY2(!SharedServer().isEmpty(), "run by scripts/test.sh, which starts the private print server");
        UseServer(SharedServer());
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvela"));
        workingFile = toolkit::ProgramFolder() + QStringLiteral("/0.bmp");
        settingsFile = toolkit::ProgramFolder() + QStringLiteral("/parvela.ini");
    }
    void init()
    {
        QFile::remove(workingFile);
        QFile::remove(settingsFile);
        ScanFileName.clear();
    }
    void cleanup()
    {
        form.reset();
        QFile::remove(workingFile);
        QDir(settingsFile).removeRecursively();
        QFile::remove(settingsFile);
        ScanFileName.clear();
        // The printer object lives for the process, as it does for the program; each case starts from
        // the default printer.
        printing::Printer().SetPrinterIndex(-1);
    }

    void rememberedPrinterBecomesCurrentAtStart_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("current");
        QTest::newRow("no settings file: the default") << QByteArray() << A4Queue;
        QTest::newRow("an entry") << QByteArray("[printer]\ndevice=FileLetter\n") << LetterQueue;
        QTest::newRow("letter case differs: the entry's own case shows")
            << QByteArray("[PRINTER]\nDevice=fileletter\n") << LetterQueue;
        QTest::newRow("the built-in default names no entry: the default")
            << QByteArray("[printer]\ndevice=Quorvex Generator on LPT1:\n") << A4Queue;
        QTest::newRow("an empty value: the default") << QByteArray("[printer]\ndevice=\n") << A4Queue;
    }
    void rememberedPrinterBecomesCurrentAtStart()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, current);
        if (!settings.isEmpty())
            WriteAll(settingsFile, settings);
        ModalWatcher boxes;
        Open();
        QVERIFY(boxes.Seen().isEmpty());
        QCOMPARE(Status(), PrinterText + current);
        QCOMPARE(form->ComboBox1->currentText(), current);
        QCOMPARE(form->ComboBox1->itemText(printing::Printer().PrinterIndex()), current);
        QVERIFY(form->ComboBox1->count() >= 3);
        // Start-up only reads the file.
        QCOMPARE(ReadAll(settingsFile), settings);
        QCOMPARE(QFileInfo::exists(settingsFile), !settings.isEmpty());
    }

    void pickingAnEntryMakesItCurrentAndRemembersIt()
    {
        Open();
        const int letter = form->ComboBox1->findText(LetterQueue);
        QVERIFY(letter >= 0);
        form->ComboBox1->setCurrentIndex(letter);
        emit form->ComboBox1->activated(letter);
        QCOMPARE(Status(), PrinterText + LetterQueue);
        QCOMPARE(printing::Printer().PrinterIndex(), letter);
        QVERIFY(ReadAll(settingsFile).contains("device=FileLetter"));

        // Remembered at the next start.
        form.reset();
        printing::Printer().SetPrinterIndex(-1);
        Open();
        QCOMPARE(Status(), PrinterText + LetterQueue);
    }

    void typingThatNamesNoEntryChoosesTheDefault()
    {
        Open();
        QLineEdit *field = form->ComboBox1->lineEdit();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("zz"));
        QCOMPARE(form->ComboBox1->currentText(), QStringLiteral("zz"));
        QCOMPARE(Status(), PrinterText + A4Queue);
        QVERIFY(ReadAll(settingsFile).contains("device=FileA4"));
    }

    void settingsThatCannotBeWrittenAreReported()
    {
        Open();
        QVERIFY(QDir().mkpath(settingsFile));
        const int letter = form->ComboBox1->findText(LetterQueue);
        ModalWatcher boxes;
        form->ComboBox1->setCurrentIndex(letter);
        emit form->ComboBox1->activated(letter);
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0].text, QStringLiteral("Unable to write to %1.").arg(settingsFile));
        // The printer is already current, but the status bar still names the old one.
        QCOMPARE(printing::Printer().PrinterIndex(), letter);
        QCOMPARE(Status(), PrinterText + A4Queue);
    }

    void f5WithoutAScanOfThisRunPrintsNothing()
    {
        Open();
        QVERIFY(Pattern({3, 2}).save(workingFile, "BMP"));
        const QString output = SharedOutputFile(A4Queue);
        QFile::remove(output);
        ModalWatcher boxes;
        Press(Qt::Key_F5);
        QTest::qWait(200);
        QVERIFY(boxes.Seen().isEmpty());
        QCOMPARE(ActiveJobs(A4Queue), 0);
        QVERIFY(!QFileInfo::exists(output));
    }

    void f5PrintsTheTurnedPageAsOneJob()
    {
        Open();
        const QImage scan = Pattern({300, 170});
        Scanned(scan);
        Press(Qt::Key_F4);
        const QString output = SharedOutputFile(A4Queue);
        QFile::remove(output);
        ModalWatcher boxes;
        Press(Qt::Key_F5);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(A4Queue), 0, JobTimeoutMs);
        QString title;
        int state = 0;
        QVERIFY(LastFinishedJob(A4Queue, title, state));
        QCOMPARE(title, QString());
        PdfFacts facts;
        const QString problem = ReadPdfFacts(output, facts);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(facts.pages, 1);
        QCOMPARE(facts.images, 1);

        // The printed picture is the page, pixel for pixel: the scan turned a quarter, fitted and centred.
        const QString turned = dir.filePath(QStringLiteral("turned.bmp"));
        QVERIFY(scan.transformed(QTransform().rotate(90)).save(turned, "BMP"));
        const std::unique_ptr<raster::Bitmap> expected = form->FitImageToPage(turned, 794, 1123);
        QImage page(794, 1123, QImage::Format_RGB32);
        for (int y = 0; y < 1123; ++y)
            for (int x = 0; x < 794; ++x) {
                const raster::RgbQuad c = expected->Colors()[expected->ScanLine(y)[x]];
                page.setPixel(x, y, qRgb(c.red, c.green, c.blue));
            }
        QCOMPARE(FirstImage(output), page);
        QCOMPARE(form->Image1->Picture().Bitmap().Image().Width(), 794);
    }
};

QTEST_MAIN(PrintCommandTest)
#include "tst_print_command.moc"
