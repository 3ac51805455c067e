// The printing service against real print servers: the shared private cupsd of the test command and
// cupsd instances of the test's own for the states it changes (no default, a refusing queue, a stopped
// server). Jobs are read back from the queues' file output with poppler-utils.

#include "Device.h"
#include "Error.h"
#include "ErrorOf.h"
#include "PrintJob.h"
#include "Printer.h"
#include "Spooler.h"
#include "StretchDIBits.h"
#include "Texts.h"

#include "DialogDriver.h"
#include "Ghostscript.h"
#include "HoldingSpooler.h"
#include "Poppler.h"
#include "PrintEnv.h"
#include "PrintedJob.h"
#include "TestPage.h"

#include <cups/cups.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using printing::TPrinter;
namespace texts = printing::texts;

namespace
{

const QString kA4 = QStringLiteral("FileA4");
const QString kLetter = QStringLiteral("FileLetter");
const QString kSpare = QStringLiteral("FileSpare");
constexpr int kIndexA4 = 0;
constexpr int kIndexLetter = 1;
constexpr int kIndexSpare = 2;
constexpr int kIndexPdf = 3;
// On a server started with --ppd-queue, after the other three.
const QString kPpd = QStringLiteral("PpdMargins");
constexpr int kIndexPpd = 3;
// Generous: a job through the PDF filters takes about a second.
constexpr int kJobTimeoutMs = 60000;

// The message of the toolkit error that action throws; empty when it throws none.
// Prints the test page over the whole printable area, as the print command does.
void PrintPage(TPrinter &printer, const DibBlocks &page)
{
    printing::PrintJob job(printer);
    printing::StretchDIBits(printer.GetCanvas()->Handle(), 0, 0, printer.PageWidth(), printer.PageHeight(), 0,
                            0, kPageWidth, kPageHeight, page.bits.data(), page.info.data());
    job.End();
}

// Answers the PDF printer's file dialog as a person would: types the name and presses Enter (again,
// when the first Enter only closed the name field's completion list), or presses Escape when the name
// is empty.
// The answer stops when the returned timer goes.
[[nodiscard]] std::unique_ptr<QTimer> AnswerFileDialog(const QString &fileName, bool *seen)
{
    // The print call does not return while the modal dialog is open, but the dialog's event loop
    // keeps timers running, and that is how the answer gets in. The flag behind seen belongs to
    // the caller and must outlive the timer.
    auto timer = std::make_unique<QTimer>();
    // Shared with the lambda, so that the mark lasts from one tick to the next.
    auto typed = std::make_shared<bool>(false);
    QObject::connect(timer.get(), &QTimer::timeout, [fileName, seen, typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *seen = true;
        // This is the object name Qt gives the name field of its own dialog. If it is not found,
        // the dialog is closed with Escape so that the test does not hang.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (fileName.isEmpty() || !edit) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The name is typed on the first tick only. Later ticks press just Enter, since typing
        // again would append the name to itself.
        if (!*typed) {
            edit->setFocus();
            QTest::keyClicks(edit, fileName);
            *typed = true;
        }
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Every 50 ms the timer looks for the dialog, so it may be started well before the dialog
    // opens.
    timer->start(50);
    return timer;
}

} // namespace

class PrinterTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void listHoldsTheQueuesThenThePdfPrinter();
    void defaultPrinter_data();
    void defaultPrinter();
    void settingTheIndex_data();
    void settingTheIndex();
    void aPrinterAddedLaterIsNotListedAndCannotBeTheDefault();
    void aDefaultAskedAheadServesTheFirstResolutionOnly();
    void printingInProgress();
    void printerSelectedIsNotValid();
    void theDeviceServesTheNextJobUntilTheIndexIsSet();
    void printedPage_data();
    void printedPage();
    void aPpdQueuesPageCoversItsImageableArea();
    void pdfPrinter_data();
    void pdfPrinter();
    void pdfPrinterAsksInOneDialogStartingFromTheLastName();
    void refusedOrLostJob_data();
    void refusedOrLostJob();

  private:
    // CUPS reads a user's own default destination from this file, here inside the temporary home.
    QString LpoptionsPath() const { return m_home.filePath(QStringLiteral(".cups/lpoptions")); }

    DibBlocks m_page = MakePage();
    QTemporaryDir m_home;
};

void PrinterTest::initTestCase()
{
    // Failing here stops the whole run, so a missing server cannot look like passed or skipped
    // tests.
    if (SharedServer().isEmpty())
        QFAIL("CUPS_SERVER does not name the test command's private cupsd: run the tests through "
              "scripts/test.sh, or start scripts/print-env.sh and export what it prints");
    // CUPS puts these two variables before the server's default, so a value from the developer's
    // shell would change which printer is current.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // libcups takes the home folder once for each thread, so the user's lpoptions a case writes must be
    // in the home the test starts with: one of its own.
    QVERIFY(m_home.isValid() && QDir(m_home.path()).mkpath(QStringLiteral(".cups")));
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

// A private server made by the row is a local of the test function and is gone by now, so the
// client must be turned back to the shared one before the next row.
void PrinterTest::cleanup()
{
    qunsetenv("PRINTER");
    QFile::remove(LpoptionsPath());
    UseServer(SharedServer());
}

void PrinterTest::listHoldsTheQueuesThenThePdfPrinter()
{
    TPrinter printer;
    const QStringList &list = printer.Printers();
    QCOMPARE(list, QStringList({kA4, kLetter, kSpare, texts::kPdfPrinterName}));
    QCOMPARE(&printer.Printers(), &list);
}

// The states of the print service at the moment the printer object first asks: queues with a
// default, queues without one, and nothing listening at all.
enum class Server { Shared, NoDefault, None };

void PrinterTest::defaultPrinter_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QByteArray>("printerVariable");
    QTest::addColumn<QByteArray>("lpoptions");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("askedAhead");

    const QStringList all{kA4, kLetter, kSpare, texts::kPdfPrinterName};
    // The window asks for the list ahead, on a worker; the answers must be those asked when needed.
    for (const bool ahead : {false, true}) {
        const auto row = [ahead](const char *name) {
            return &QTest::newRow(
                qPrintable(QString::fromUtf8(name) + (ahead ? QStringLiteral(", asked ahead") : QString())));
        };
        *row("the CUPS default is current at start")
            << Server::Shared << QByteArray() << QByteArray() << all << kIndexA4 << QString() << ahead;
        *row("a user default in other letter case names that queue")
            << Server::Shared << QByteArray("fileletter") << QByteArray() << all << kIndexLetter << QString()
            << ahead;
        *row("the user's lpoptions default, an instance, names its queue, and the instance is not listed")
            << Server::Shared << QByteArray() << QByteArray("Dest FileSpare/two\nDefault FileSpare/two\n")
            << all << kIndexSpare << QString() << ahead;
        *row("without a CUPS default the PDF printer is the default")
            << Server::NoDefault << QByteArray() << QByteArray() << all << kIndexPdf << QString() << ahead;
        *row("without a server only the PDF printer is listed, and it is the default")
            << Server::None << QByteArray() << QByteArray() << QStringList{texts::kPdfPrinterName} << 0
            << QString() << ahead;
        *row("a default that is no listed queue is no default")
            << Server::Shared << QByteArray("Vanished") << QByteArray() << all << -1
            << texts::kNoDefaultPrinter << ahead;
    }
}

void PrinterTest::defaultPrinter()
{
    QFETCH(Server, server);
    QFETCH(QByteArray, printerVariable);
    QFETCH(QByteArray, lpoptions);
    QFETCH(QStringList, list);
    QFETCH(int, index);
    QFETCH(QString, error);
    QFETCH(bool, askedAhead);

    // Declared out here so that the private server runs until the test function ends, not just to
    // the end of the branch.
    std::unique_ptr<PrivateCupsd> own;
    if (server == Server::NoDefault) {
        own = std::make_unique<PrivateCupsd>(QStringList{QStringLiteral("--no-default")});
        QVERIFY2(own->Failure().isEmpty(), qPrintable(own->Failure()));
        UseServer(own->Socket());
    } else if (server == Server::None) {
        // The folder is removed at the end of this branch, so the socket path surely leads
        // nowhere.
        QTemporaryDir empty;
        UseServer(QFile::encodeName(empty.path() + QStringLiteral("/no-cupsd.sock")));
    }
    if (!printerVariable.isEmpty())
        qputenv("PRINTER", printerVariable);
    if (!lpoptions.isEmpty()) {
        // The file is closed at the end of the block, so the text is on disk before CUPS reads it.
        QFile file(LpoptionsPath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(lpoptions) == lpoptions.size());
    }

    // Made only after the server, the variable and the options file are in place, because the
    // object must find them when it first asks.
    TPrinter printer;
    if (askedAhead)
        printer.ListQueuesAhead();
    QCOMPARE(printer.Printers(), list);
    // -2 is no index the printer can report, so a call that returned without setting the value
    // would show.
    int read = -2;
    QCOMPARE(ErrorOf([&] { read = printer.PrinterIndex(); }), error);
    if (error.isEmpty()) {
        QCOMPARE(read, index);
        // A second reading must give the same answer as the one that resolved the default.
        QCOMPARE(printer.PrinterIndex(), index);
    }
}

void PrinterTest::settingTheIndex_data()
{
    QTest::addColumn<QByteArray>("printerVariable");
    QTest::addColumn<int>("newIndex");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("indexAfter");

    QTest::newRow("a listed queue") << QByteArray() << kIndexSpare << QString() << kIndexSpare;
    QTest::newRow("the PDF printer") << QByteArray() << kIndexPdf << QString() << kIndexPdf;
    QTest::newRow("-1 selects the default") << QByteArray() << -1 << QString() << kIndexA4;
    QTest::newRow("one past the list")
        << QByteArray() << kIndexPdf + 1 << texts::kIndexOutOfRange << kIndexA4;
    QTest::newRow("below -1") << QByteArray() << -2 << texts::kIndexOutOfRange << kIndexA4;
    QTest::newRow("the first setting needs a default, even for a listed queue")
        << QByteArray("Vanished") << kIndexLetter << texts::kNoDefaultPrinter << -1;
    QTest::newRow("-1 without a default") << QByteArray("Vanished") << -1 << texts::kNoDefaultPrinter << -1;
}

void PrinterTest::settingTheIndex()
{
    QFETCH(QByteArray, printerVariable);
    QFETCH(int, newIndex);
    QFETCH(QString, error);
    QFETCH(int, indexAfter);

    if (!printerVariable.isEmpty())
        qputenv("PRINTER", printerVariable);
    TPrinter printer;
    // The same comparison serves both outcomes: an empty text means that the setting went through.
    QCOMPARE(ErrorOf([&] { printer.SetPrinterIndex(newIndex); }), error);
    // Whatever happened, reading the index resolves the default as at start.
    qunsetenv("PRINTER");
    if (indexAfter >= 0)
        QCOMPARE(printer.PrinterIndex(), indexAfter);
}

void PrinterTest::aPrinterAddedLaterIsNotListedAndCannotBeTheDefault()
{
    PrivateCupsd own;
    QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
    UseServer(own.Socket());
    TPrinter printer;
    const QStringList before = printer.Printers();
    QVERIFY(own.Admin(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), QStringLiteral("Later"), QStringLiteral("-E"),
                       QStringLiteral("-v"), QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                       QStringLiteral("lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd")}));
    QVERIFY(own.Admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("Later")}));
    QCOMPARE(printer.Printers(), before);
    QCOMPARE(ErrorOf([&] { printer.PrinterIndex(); }), texts::kNoDefaultPrinter);
}

void PrinterTest::aDefaultAskedAheadServesTheFirstResolutionOnly()
{
    PrivateCupsd own;
    QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
    UseServer(own.Socket());
    TPrinter printer;
    printer.ListQueuesAhead();
    // Reading the list also makes sure that the request made ahead has finished, so the change of
    // default below comes after it.
    QCOMPARE(printer.Printers().first(), kA4);
    QVERIFY(own.Admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("FileSpare")}));
    // The list and its default were asked together; the default is asked anew after that.
    QCOMPARE(printer.PrinterIndex(), kIndexA4);
    // Setting -1 asks the server again and finds the new default, FileSpare at position 2, where
    // the first reading still gave FileA4.
    printer.SetPrinterIndex(-1);
    QCOMPARE(printer.PrinterIndex(), kIndexSpare);
}

void PrinterTest::printingInProgress()
{
    TPrinter printer;
    auto holding = std::make_shared<HoldingSpooler>();
    printer.SetQueueSpooler(holding);
    printer.SetPrinterIndex(kIndexLetter);

    bool printingMeanwhile = false;
    QString secondJob, changeOfPrinter;
    int indexMeanwhile = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!holding->Held())
            return;
        poll.stop();
        printingMeanwhile = printer.Printing();
        secondJob = ErrorOf([&] { printer.BeginDoc(); });
        changeOfPrinter = ErrorOf([&] { printer.SetPrinterIndex(kIndexA4); });
        indexMeanwhile = printer.PrinterIndex();
        holding->Release();
    });
    poll.start(10);

    QVERIFY(!printer.Printing());
    QCOMPARE(ErrorOf([&] { PrintPage(printer, m_page); }), QString());
    QVERIFY(printingMeanwhile);
    QCOMPARE(secondJob, texts::kPrintingInProgress);
    QCOMPARE(changeOfPrinter, texts::kPrintingInProgress);
    QCOMPARE(indexMeanwhile, kIndexLetter);
    QCOMPARE(holding->Printer(), kLetter);
    QVERIFY(!printer.Printing());
    // Free again: the index can change and another job begin.
    QCOMPARE(ErrorOf([&] { printer.SetPrinterIndex(kIndexA4); }), QString());
    QCOMPARE(ErrorOf([&] {
                 printer.BeginDoc();
                 printer.EndDoc();
             }),
             QString());
}

void PrinterTest::printerSelectedIsNotValid()
{
    PrivateCupsd own;
    QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
    UseServer(own.Socket());
    TPrinter printer;
    printer.SetPrinterIndex(kIndexSpare);
    QVERIFY(own.Admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), kSpare}));
    QCOMPARE(ErrorOf([&] { printer.BeginDoc(); }), texts::kPrinterNotValid);
    QVERIFY(!printer.Printing());
    // Never another printer instead: the queue's job did not go to the default.
    QCOMPARE(ActiveJobs(kA4), 0);
    QVERIFY(!QFile::exists(own.OutputFile(kA4)));
}

void PrinterTest::theDeviceServesTheNextJobUntilTheIndexIsSet()
{
    PrivateCupsd own;
    QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
    UseServer(own.Socket());
    TPrinter printer;
    printer.SetPrinterIndex(kIndexSpare);
    // The first job makes the device, with the paper the queue has at this moment.
    printer.BeginDoc();
    printer.EndDoc();
    const QSize a4(printer.PageWidth(), printer.PageHeight());
    // The queue's own default paper changes under the program: the device already made keeps its A4...
    QVERIFY(own.Admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), kSpare, QStringLiteral("-o"),
                                                  QStringLiteral("PageSize=Letter")}));
    printer.BeginDoc();
    QCOMPARE(QSize(printer.PageWidth(), printer.PageHeight()), a4);
    printer.EndDoc();
    // ... until the index is set again, even to the same printer: then the printer is asked afresh.
    printer.SetPrinterIndex(kIndexSpare);
    printer.BeginDoc();
    const QSize letter(printer.PageWidth(), printer.PageHeight());
    printer.EndDoc();
    // Letter is 612 x 792 points against 595 x 842 for A4, so the width must grow and the height
    // shrink. A mere change of resolution would move both the same way.
    QVERIFY2(letter.width() > a4.width() && letter.height() < a4.height(),
             qPrintable(QStringLiteral("A4 %1 x %2, then %3 x %4")
                            .arg(a4.width())
                            .arg(a4.height())
                            .arg(letter.width())
                            .arg(letter.height())));
}

void PrinterTest::printedPage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<QRectF>("printable");

    // The queues' PPD: A4 is 595 x 842 points, printable from (18, 36) to (577, 806) counted from the
    // bottom left; Letter is 612 x 792, printable from (18, 36) to (594, 756).
    const QRectF a4(18, 842 - 806, 577 - 18, 806 - 36);
    // Turned to count from the top left: the top is 792 - 756 = 36, the width 576 and the height
    // 720, which puts the right edge at 594 and the bottom at 756.
    const QRectF letter(18, 792 - 756, 594 - 18, 756 - 36);
    // One printer object, as in the program: each queue keeps its own paper and margins whatever was
    // printed before.
    QTest::newRow("A4 queue") << kIndexA4 << kA4 << QSizeF(595, 842) << a4;
    // The queue in between has other paper, so a size or margin carried over from the previous job
    // would show in this row or the next.
    QTest::newRow("Letter queue after the A4 queue") << kIndexLetter << kLetter << QSizeF(612, 792) << letter;
    QTest::newRow("A4 queue after the Letter queue") << kIndexA4 << kA4 << QSizeF(595, 842) << a4;
}

void PrinterTest::printedPage()
{
    QFETCH(int, index);
    QFETCH(QString, queue);
    QFETCH(QSizeF, paper);
    QFETCH(QRectF, printable);

    // The program's one shared printer object, which stays alive from row to row; a local one
    // would start afresh and prove nothing about what is carried over.
    TPrinter &printer = printing::Printer();
    printer.SetPrinterIndex(index);
    const QString output = SharedOutputFile(queue);
    // The A4 queue is printed to twice, so the file of the earlier job is removed and cannot stand
    // in for a missing new one.
    QFile::remove(output);
    QCOMPARE(ErrorOf([&] { PrintPage(printer, m_page); }), QString());
    // Printing returns once the server has taken the job; the filters write the file afterwards,
    // so the test waits until no job is active.
    QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(queue), 0, kJobTimeoutMs);
    PdfFacts facts;
    const QString problem = OnePageJobProblem(queue, output, &facts);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(
        qAbs(facts.pageSize.width() - paper.width()) < 1 &&
            qAbs(facts.pageSize.height() - paper.height()) < 1,
        qPrintable(QStringLiteral("page %1 x %2").arg(facts.pageSize.width()).arg(facts.pageSize.height())));
    // The picture must come back pixel for pixel, which shows that the job carries it unscaled and
    // leaves the enlarging to the PDF.
    QCOMPARE(FirstImage(output), m_page.expected);
    // The frame lies on the printable area's edges, within a rendered pixel.
    const QRectF ink = InkBox(output, 144);
    // The unit is points. At 144 dpi a rendered pixel is half a point, so this allows two pixels
    // at each edge.
    const double tolerance = 1.0;
    QVERIFY2(qAbs(ink.left() - printable.left()) <= tolerance &&
                 qAbs(ink.top() - printable.top()) <= tolerance &&
                 qAbs(ink.right() - printable.right()) <= tolerance &&
                 qAbs(ink.bottom() - printable.bottom()) <= tolerance,
             qPrintable(QStringLiteral("drawn over (%1, %2) to (%3, %4)")
                            .arg(ink.left())
                            .arg(ink.top())
                            .arg(ink.right())
                            .arg(ink.bottom())));
}

// The PPD of scripts/print-env.sh --ppd-queue: an imageable area whose edges lie off whole points,
// each by another fraction, as PostScript counts them from the sheet's lower left corner.
constexpr double kPpdLeft = 10.45;
constexpr double kPpdBottom = 31.3;
constexpr double kPpdRight = 583.7;
constexpr double kPpdTop = 829.2;

// Through CUPS's own filters into PostScript, rendered as the printer would: the page lies on the
// PPD's imageable area within half a dot at 300 dpi, inks nothing outside it, and shows each of its
// pixels where stretching it over that area puts it.
void PrinterTest::aPpdQueuesPageCoversItsImageableArea()
{
    constexpr int kDpi = 300;
    constexpr double kHalfDot = 0.5 * 72.0 / kDpi;
    // Colours pass through the interpreter's colour management on their way.
    constexpr int kColourTolerance = 3;

    PrivateCupsd own({QStringLiteral("--ppd-queue")});
    QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
    UseServer(own.Socket());
    TPrinter printer;
    QCOMPARE(printer.Printers().value(kIndexPpd), kPpd);
    printer.SetPrinterIndex(kIndexPpd);
    QCOMPARE(ErrorOf([&] { PrintPage(printer, m_page); }), QString());
    QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(kPpd), 0, kJobTimeoutMs);
    QString title;
    int state = 0;
    QVERIFY(LastFinishedJob(kPpd, title, state));
    QCOMPARE(state, int(IPP_JSTATE_COMPLETED));

    const QImage sheet = RenderPostScript(own.PostScriptFile(kPpd), kDpi);
    QVERIFY(!sheet.isNull());
    const QRectF ink = InkedPoints(sheet, kDpi);
    const QString inked = QStringLiteral("inked from (%1, %2) to (%3, %4)")
                              .arg(ink.left())
                              .arg(ink.top())
                              .arg(ink.right())
                              .arg(ink.bottom());
    QVERIFY2(qAbs(ink.left() - kPpdLeft) <= kHalfDot && qAbs(ink.top() - kPpdBottom) <= kHalfDot &&
                 qAbs(ink.right() - kPpdRight) <= kHalfDot && qAbs(ink.bottom() - kPpdTop) <= kHalfDot,
             qPrintable(inked));

    const QString misplaced = MisplacedPixels(sheet, kDpi, {kPpdLeft, kPpdBottom, kPpdRight, kPpdTop},
                                              m_page.expected, kColourTolerance);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

// Both rows expect printing to end without an error; they differ in whether a file is left.
void PrinterTest::pdfPrinter_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("the named file holds the page") << false;
    QTest::newRow("a cancelled dialog abandons the job quietly") << true;
}

void PrinterTest::pdfPrinter()
{
    QFETCH(bool, cancel);

    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/page.pdf");
    TPrinter printer;
    printer.SetPrinterIndex(kIndexPdf);
    bool dialogSeen = false;
    // Kept in a variable, because the timer would stop at once if the result were dropped. An
    // empty name makes it press Escape.
    const auto answer = AnswerFileDialog(cancel ? QString() : file, &dialogSeen);
    QCOMPARE(ErrorOf([&] { PrintPage(printer, m_page); }), QString());
    QVERIFY(dialogSeen);
    QVERIFY(!printer.Printing());
    if (cancel) {
        // A cancelled job must leave nothing in the folder, not even an empty or partial file.
        QVERIFY(QDir(folder.path()).isEmpty());
        return;
    }
    PdfFacts facts;
    const QString problem = ReadPdfFacts(file, facts);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(facts.pages, 1);
    QCOMPARE(facts.images, 1);
    // A4 without margins: the page covers the whole sheet.
    QVERIFY(qAbs(facts.pageSize.width() - 595.3) < 0.5 && qAbs(facts.pageSize.height() - 841.9) < 0.5);
    QCOMPARE(FirstImage(file), m_page.expected);
    const QRectF ink = InkBox(file, 144);
    // The right and bottom limits are the sheet's 595.3 and 841.9 points less one point for the
    // rendering.
    QVERIFY2(ink.left() <= 1 && ink.top() <= 1 && ink.right() >= 594.3 && ink.bottom() >= 840.9,
             qPrintable(QStringLiteral("drawn over (%1, %2) to (%3, %4)")
                            .arg(ink.left())
                            .arg(ink.top())
                            .arg(ink.right())
                            .arg(ink.bottom())));
}

// Each job asks in the same dialog window, so that Qt's caches do not grow with each one; it starts
// from the name accepted last, whatever a cancelled opening left in it.
void PrinterTest::pdfPrinterAsksInOneDialogStartingFromTheLastName()
{
    QWidget window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first.pdf"));
    TPrinter printer;
    printer.SetPrinterIndex(kIndexPdf);
    QList<quintptr> seen;
    QStringList shown;
    const auto printAnswering = [&](const QString &name) {
        const DialogWatch watch =
            WhenShown([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); },
                      [&](QWidget *dialog) {
                          seen.append(quintptr(dialog));
                          shown.append(NameFieldText(dialog));
                          if (name.isEmpty()) {
                              TypeName(dialog, QStringLiteral("typed then cancelled"));
                              PressEscape(dialog);
                          } else {
                              TypeNameAndPressEnter(dialog, name);
                          }
                      });
        return ErrorOf([&] { PrintPage(printer, m_page); });
    };
    QCOMPARE(printAnswering(first), QString());
    QCOMPARE(printAnswering(QString()), QString());
    QCOMPARE(printAnswering(folder.filePath(QStringLiteral("second.pdf"))), QString());
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[1], seen[0]);
    QCOMPARE(seen[2], seen[0]);
    QCOMPARE(shown.mid(1), (QStringList{QStringLiteral("first.pdf"), QStringLiteral("first.pdf")}));
    QVERIFY(QFileInfo(first).size() > 0);
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("second.pdf"))).size() > 0);
    QCOMPARE(window.findChildren<QFileDialog *>().size(), 1);
}

// What decides the outcome is whether the device existed when the queue or the server was lost, so
// a stopped server appears twice.
enum class Loss { RejectingQueue, QueueDeleted, ServerStoppedAfterDevice, ServerStoppedBeforeDevice };

void PrinterTest::refusedOrLostJob_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<bool>("atBeginDoc");
    QTest::addColumn<QString>("messageStart");

    QTest::newRow("a queue that rejects jobs")
        << Loss::RejectingQueue << false << QStringLiteral("Destination \"FileSpare\" is not accepting jobs");
    QTest::newRow("a queue deleted after its device was made")
        << Loss::QueueDeleted << false << QStringLiteral("The printer or class does not exist");
    QTest::newRow("cupsd stopped after the device was made")
        << Loss::ServerStoppedAfterDevice << false << texts::kServiceUnavailable.arg(QString());
    QTest::newRow("cupsd stopped before the device was made")
        << Loss::ServerStoppedBeforeDevice << true << texts::kServiceUnavailable.arg(QString());
}

void PrinterTest::refusedOrLostJob()
{
    QFETCH(Loss, loss);
    QFETCH(bool, atBeginDoc);
    QFETCH(QString, messageStart);

    PrivateCupsd own;
    QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
    UseServer(own.Socket());
    TPrinter printer;
    printer.SetPrinterIndex(kIndexSpare);
    if (loss != Loss::ServerStoppedBeforeDevice)
        QVERIFY(printer.PageWidth() > 0);
    switch (loss) {
    case Loss::RejectingQueue:
        QVERIFY(own.Admin(QStringLiteral("cupsreject"), {kSpare}));
        break;
    case Loss::QueueDeleted:
        QVERIFY(own.Admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), kSpare}));
        break;
    case Loss::ServerStoppedAfterDevice:
    case Loss::ServerStoppedBeforeDevice:
        own.Stop();
        break;
    }

    bool begun = false;
    const QString message = ErrorOf([&] {
        printer.BeginDoc();
        begun = true;
        printer.EndDoc();
    });
    QVERIFY2(message.startsWith(messageStart), qPrintable(message));
    QVERIFY(message.size() > messageStart.size());
    QCOMPARE(begun, !atBeginDoc);
    QVERIFY(!printer.Printing());
    // The printer is free again: the next job meets the same refusal, not "Printing in progress".
    QVERIFY(!ErrorOf([&] {
                 printer.BeginDoc();
                 printer.EndDoc();
             }).startsWith(texts::kPrintingInProgress));
}

// Makes the QApplication that the dialogs need and runs the cases in the order of their
// declaration.
QTEST_MAIN(PrinterTest)
#include "tst_printer.moc"
