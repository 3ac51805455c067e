// When the world around the program fails: a scanner that jams or is gone, a print server that stops
// or refuses, a medium that fills up or turns read-only, a settings file of junk, a working file that
// someone replaced. Everything goes through the real main window and controls with keys typed as a
// person types them; each case checks what the user is told and which files survive.

#include "ScanningWindowTest.h"
#include "SmallMedium.h"
#include "TestFiles.h"

#include "DialogDriver.h"
#include "ModalWatcher.h"
#include "PrintEnv.h"
#include "PrinterBox.h"

#include "Printer.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sane/sane.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int JobTimeoutMs = 60000;
const QString A4Queue = QStringLiteral("FileA4");
const QString LetterQueue = QStringLiteral("FileLetter");
const QString PrinterText = QStringLiteral("預設印表機: ");
const QByteArray RememberA4("[printer]\ndevice=FileA4\n");

QStringList Texts(const ModalWatcher &boxes)
{
    QStringList texts;
    for (const SeenBox &box : boxes.Seen())
        texts.append(box.text);
    return texts;
}

// Compared as colours, so the same picture read from files of different depths compares equal.
QImage Pixels(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// A file replaced by a rename keeps its name and may keep its bytes, but not its inode.
ino_t InodeOf(const QString &path)
{
    struct stat status {
    };
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

enum class Medium { Full, ReadOnly };
enum class Action { WriteBackThenSave, WriteBackThenPrint, ChoosePrinter, Scan };
enum class Replacement { Folder, Link, LinkToNothing };

} // namespace

class FaultsTest : public ScanningWindowTest
{
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<PrivateCupsd> server;
    // The user's data folder of each case; the program folder is its "parvela".
    std::unique_ptr<QTemporaryDir> data;
    QString folder;
    QString settingsFile;

    QString Status() const { return form->StatusBar1->PanelText(1); }

    // F2 on the virtual scanner, which must succeed: the page that later commands work on.
    void ScanPage()
    {
        ModalWatcher boxes;
        Press(Qt::Key_F2);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(Texts(boxes).join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(workingFile).isFile());
    }

    // F6, with the name typed into the dialog if it shows; false when no dialog showed.
    bool SaveAs(const QString &name)
    {
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [name](QWidget *d) { TypeNameAndPressEnter(d, name); });
        Press(Qt::Key_F6);
        return watch.Acted();
    }

    void ChoosePrinter(const QString &queue) { QVERIFY(PickFromList(*form->ComboBox1, queue)); }

    bool NeedsServer() { return server && server->Failure().isEmpty(); }

  private slots:
    void initTestCase()
    {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
        // The program folder must be one the test controls: the program runs as an installed build.
        QVERIFY(toolkit::IsInstalledBuild(toolkit::ExecutableFolder()));
        // Its own print server, so that no state changed here reaches another test; the printer list
        // is read once per process, and every server started here has the same queues.
        if (geteuid() == 0) {
            server = std::make_unique<PrivateCupsd>();
            QVERIFY2(server->Failure().isEmpty(), qPrintable(server->Failure()));
            UseServer(server->Socket());
        } else {
            UseServer(QFile::encodeName(config.filePath(QStringLiteral("no-server.sock"))));
        }
    }
    void cleanupTestCase() { server.reset(); }

    void init()
    {
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(data->path()));
        folder = data->path() + QStringLiteral("/parvela");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(toolkit::ProgramFolder(), folder);
        workingFile = folder + QStringLiteral("/0.bmp");
        settingsFile = folder + QStringLiteral("/parvela.ini");
        ScanFileName.clear();
        ChooseDevice(QStringLiteral("test:0"), scan::ColorMode::Gray);
    }
    void cleanup()
    {
        form.reset();
        ScanFileName.clear();
        qunsetenv("FAULTY_AFTER");
        qunsetenv("FAULTY_STATUS");
        if (server)
            UseServer(server->Socket());
        // The printer object lives for the process, as it does for the program.
        try {
            printing::Printer().SetPrinterIndex(-1);
        } catch (const std::exception &) {
        }
        data.reset();
    }

    // The scanner stops in the middle of the page. The scan command deleted the page before it, so
    // print and save find no working file; nothing half-written is left behind.
    void scannerThatFailsMidPageLeavesNoWorkingFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("paper jammed") << int(SANE_STATUS_JAMMED) << QStringLiteral("掃描時發生錯誤：卡紙");
        QTest::newRow("input/output error")
            << int(SANE_STATUS_IO_ERROR) << QStringLiteral("掃描時發生錯誤：與掃描器通訊時發生 I/O 錯誤");
    }
    void scannerThatFailsMidPageLeavesNoWorkingFile()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        ShowWindow();
        ScanPage();
        ChooseDevice(QStringLiteral("faulty:0"), scan::ColorMode::Gray);
        qputenv("FAULTY_AFTER", "25000");
        qputenv("FAULTY_STATUS", QByteArray::number(status));
        ModalWatcher boxes;
        Press(Qt::Key_F2);
        QCOMPARE(Texts(boxes), QStringList{message});
        // The program's own error box, the control's message shown through its host.
        QCOMPARE(boxes.Seen()[0].caption, QStringLiteral("Parvela"));
        QCOMPARE(boxes.Seen()[0].icon, int(QMessageBox::Critical));
        QCOMPARE(boxes.Seen()[0].iconName, QStringLiteral("錯誤"));
        QCOMPARE(Entries(folder), QStringList());
        ModalWatcher later;
        QVERIFY(!SaveAs(data->filePath(QStringLiteral("page.bmp"))));
        QVERIFY(later.Seen().isEmpty());
        QVERIFY(!QFileInfo::exists(data->filePath(QStringLiteral("page.bmp"))));
    }

    // The scanner chosen with F1 is no longer there at F2.
    void vanishedScannerIsNamedOnce_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("a second virtual scanner, unplugged") << QStringLiteral("test:1");
        QTest::newRow("a scanner whose backend was removed") << QStringLiteral("gone:0");
    }
    void vanishedScannerIsNamedOnce()
    {
        QFETCH(QString, device);
        ShowWindow();
        ScanPage();
        ChooseDevice(device, scan::ColorMode::Gray);
        ModalWatcher boxes;
        Press(Qt::Key_F2);
        QCOMPARE(Texts(boxes),
                 QStringList{QStringLiteral("找不到掃描器「%1」。請確認掃描器已連接並開啟。").arg(device)});
        QCOMPARE(Entries(folder), QStringList());
        // The choice stays for when the scanner is back.
        QCOMPARE(scan::ScanSettings::Load(scan::ScanSettings::DefaultPath()).deviceName, device);
    }

    // The printer that was current at start-up cannot take the job at F5. The view was written back
    // first, so the working file holds the turned page.
    void printerLostAfterStartUpIsReported_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("messageStart");
        // What follows the colon is libcups's word for the failed connection.
        QTest::newRow("the print server stopped")
            << QStringList{QStringLiteral("stop")} << QStringLiteral("列印服務沒有回應：");
        QTest::newRow("the queue refuses jobs")
            << QStringList{QStringLiteral("cupsreject")}
            << QStringLiteral("Destination \"FileA4\" is not accepting jobs.");
        QTest::newRow("the queue was deleted") << QStringList{QStringLiteral("lpadmin"), QStringLiteral("-x")}
                                               << QStringLiteral("Printer selected is not valid.");
    }
    void printerLostAfterStartUpIsReported()
    {
        QFETCH(QStringList, change);
        QFETCH(QString, messageStart);
        if (!NeedsServer())
            QSKIP("a print server of the test's own needs the superuser");
        PrivateCupsd own;
        QVERIFY2(own.Failure().isEmpty(), qPrintable(own.Failure()));
        UseServer(own.Socket());
        QFile::remove(server->OutputFile(A4Queue));
        QVERIFY(WriteAll(settingsFile, RememberA4));
        ShowWindow();
        QCOMPARE(Status(), PrinterText + A4Queue);
        ScanPage();
        const QImage scanned = Pixels(workingFile);
        Press(Qt::Key_F3);
        if (change == QStringList{QStringLiteral("stop")})
            own.Stop();
        else
            QVERIFY(own.Admin(change[0], change.mid(1) << A4Queue));
        ModalWatcher boxes;
        Press(Qt::Key_F5);
        QCOMPARE(boxes.Seen().size(), 1);
        QVERIFY2(boxes.Seen()[0].text.startsWith(messageStart), qPrintable(boxes.Seen()[0].text));
        // The view was written back and the page fitted into the holder before the job was refused.
        QCOMPARE(Pixels(workingFile), scanned.transformed(QTransform().rotate(180)));
        QCOMPARE(form->Image1->Picture().Bitmap().Image().Width(), 794);
        QCOMPARE(ReadAll(settingsFile), RememberA4);
        QCOMPARE(Entries(folder), (QStringList{QStringLiteral("0.bmp"), QStringLiteral("parvela.ini")}));
        QVERIFY(!QFileInfo::exists(own.OutputFile(A4Queue)));
        QVERIFY(!QFileInfo::exists(server->OutputFile(A4Queue)));
        QVERIFY(!printing::Printer().Printing());
    }

    // The program folder's medium takes nothing more: full, or read-only. Every file there stays as
    // it was, byte for byte, and no temporary file is left.
    void mediumThatTakesNothingLosesNothing_data()
    {
        QTest::addColumn<int>("medium");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("message");
        // {0.bmp} and {parvela.ini} stand for the files' full names.
        const QString writeBackFull = QStringLiteral("無法寫入檔案 {0.bmp}：磁碟空間不足.");
        const QString writeBackReadOnly = QStringLiteral("無法建立檔案 {0.bmp}：儲存媒體為唯讀.");
        const QString settings = QStringLiteral("Unable to write to {parvela.ini}.");
        QTest::newRow("full: F4 then F6 writes the view back")
            << int(Medium::Full) << int(Action::WriteBackThenSave) << writeBackFull;
        QTest::newRow("full: F4 then F5 writes the view back")
            << int(Medium::Full) << int(Action::WriteBackThenPrint) << writeBackFull;
        QTest::newRow("full: another printer is chosen")
            << int(Medium::Full) << int(Action::ChoosePrinter) << settings;
        QTest::newRow("read-only: F4 then F6 writes the view back")
            << int(Medium::ReadOnly) << int(Action::WriteBackThenSave) << writeBackReadOnly;
        QTest::newRow("read-only: F4 then F5 writes the view back")
            << int(Medium::ReadOnly) << int(Action::WriteBackThenPrint) << writeBackReadOnly;
        QTest::newRow("read-only: another printer is chosen")
            << int(Medium::ReadOnly) << int(Action::ChoosePrinter) << settings;
        QTest::newRow("read-only: F2 scans again")
            << int(Medium::ReadOnly) << int(Action::Scan)
            << QStringLiteral("無法寫入影像檔「{0.bmp}」：儲存媒體為唯讀");
    }
    void mediumThatTakesNothingLosesNothing()
    {
        QFETCH(int, medium);
        QFETCH(int, action);
        QFETCH(QString, message);
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs the superuser");
        SmallMedium small(folder, QStringLiteral("2m"));
        QVERIFY(small.Mounted());
        QVERIFY(WriteAll(settingsFile, RememberA4));
        ShowWindow();
        QCOMPARE(Status(), PrinterText + A4Queue);
        ScanPage();
        const QByteArray scanned = ReadAll(workingFile);
        QVERIFY(Medium(medium) == Medium::Full ? small.Fill() : small.MakeReadOnly());
        const QStringList entries = Entries(folder);
        const QString saved = data->filePath(QStringLiteral("page.bmp"));
        const QString printed = server ? server->OutputFile(A4Queue) : QString();
        QFile::remove(printed);

        ModalWatcher boxes;
        switch (Action(action)) {
        case Action::WriteBackThenSave:
            Press(Qt::Key_F4);
            QVERIFY(SaveAs(saved));
            break;
        case Action::WriteBackThenPrint:
            Press(Qt::Key_F4);
            Press(Qt::Key_F5);
            break;
        case Action::ChoosePrinter:
            ChoosePrinter(LetterQueue);
            break;
        case Action::Scan:
            Press(Qt::Key_F2);
            break;
        }
        QCOMPARE(Texts(boxes), QStringList{QString(message)
                                               .replace(QLatin1String("{0.bmp}"), workingFile)
                                               .replace(QLatin1String("{parvela.ini}"), settingsFile)});
        QCOMPARE(ReadAll(workingFile), scanned);
        QCOMPARE(ReadAll(settingsFile), RememberA4);
        QCOMPARE(Entries(folder), entries);
        QVERIFY(!QFileInfo::exists(saved));
        if (!printed.isEmpty())
            QVERIFY(!QFileInfo::exists(printed));
        // A printer that could not be remembered is current all the same, but the status bar keeps the
        // one it named.
        QCOMPARE(Status(), PrinterText + A4Queue);
    }

    // F6 onto a medium that takes nothing: the file of that name survives whole. The view was written
    // back before, so the working file holds the turned page.
    void savingOntoAMediumThatTakesNothingKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("medium");
        QTest::addColumn<QString>("message");
        QTest::newRow("full") << int(Medium::Full) << QStringLiteral("Stream write error.");
        QTest::newRow("read-only") << int(Medium::ReadOnly) << QStringLiteral("Cannot create file {name}.");
    }
    void savingOntoAMediumThatTakesNothingKeepsTheOldFile()
    {
        QFETCH(int, medium);
        QFETCH(QString, message);
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs the superuser");
        const QString target = data->filePath(QStringLiteral("usb"));
        SmallMedium small(target, QStringLiteral("2m"));
        QVERIFY(small.Mounted());
        const QString name = target + QStringLiteral("/page.bmp");
        const QByteArray old(100000, 'o');
        QVERIFY(WriteAll(name, old));
        QVERIFY(Medium(medium) == Medium::Full ? small.Fill() : small.MakeReadOnly());
        const QStringList entries = Entries(target);
        ShowWindow();
        ScanPage();
        const QImage scanned = Pixels(workingFile);
        Press(Qt::Key_F3);
        ModalWatcher boxes;
        QVERIFY(SaveAs(name));
        QCOMPARE(Texts(boxes), QStringList{QString(message).replace(QLatin1String("{name}"), name)});
        QCOMPARE(ReadAll(name), old);
        QCOMPARE(Entries(target), entries);
        QCOMPARE(Pixels(workingFile), scanned.transformed(QTransform().rotate(180)));
    }

    // A settings file that is no settings file gives the default printer, and is neither rewritten
    // at start-up nor by printing.
    void settingsFileOfJunkGivesTheDefaultPrinter_data()
    {
        QTest::addColumn<QByteArray>("junk");
        QByteArray binary(64 * 1024, '\0');
        QRandomGenerator random(20261215);
        for (char &c : binary)
            c = char(random.bounded(256));
        QTest::newRow("binary junk") << binary;
        QTest::newRow("10 MB without a line break") << QByteArray(10 * 1024 * 1024, '[');
    }
    void settingsFileOfJunkGivesTheDefaultPrinter()
    {
        QFETCH(QByteArray, junk);
        if (!NeedsServer())
            QSKIP("a print server of the test's own needs the superuser");
        QVERIFY(WriteAll(settingsFile, junk));
        ModalWatcher boxes;
        ShowWindow();
        QCOMPARE(Texts(boxes), QStringList());
        QCOMPARE(Status(), PrinterText + A4Queue);
        ScanPage();
        const QString printed = server->OutputFile(A4Queue);
        QFile::remove(printed);
        Press(Qt::Key_F5);
        QCOMPARE(Texts(boxes), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(A4Queue), 0, JobTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(printed).size() > 0, JobTimeoutMs);
        QVERIFY(ReadAll(settingsFile) == junk);
    }

    // Someone replaced the working file after the scan. A link is never written through: the file it
    // points to stays as it was.
    void workingFileReplacedBehindTheProgram_data()
    {
        QTest::addColumn<int>("replacement");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("message");
        const QString none;
        QTest::newRow("a folder, then F3") << int(Replacement::Folder) << int(Qt::Key_F3) << none;
        QTest::newRow("a folder, then F6") << int(Replacement::Folder) << int(Qt::Key_F6) << none;
        QTest::newRow("a folder, then F2") << int(Replacement::Folder) << int(Qt::Key_F2)
                                           << QStringLiteral("無法寫入影像檔「%1」：已有同名的資料夾");
        QTest::newRow("a link, then F3") << int(Replacement::Link) << int(Qt::Key_F3) << none;
        QTest::newRow("a link, then F6") << int(Replacement::Link) << int(Qt::Key_F6) << none;
        QTest::newRow("a link, then F5") << int(Replacement::Link) << int(Qt::Key_F5) << none;
        QTest::newRow("a link, then F2") << int(Replacement::Link) << int(Qt::Key_F2) << none;
        QTest::newRow("a link to nothing, then F2")
            << int(Replacement::LinkToNothing) << int(Qt::Key_F2) << none;
    }
    void workingFileReplacedBehindTheProgram()
    {
        QFETCH(int, replacement);
        QFETCH(int, key);
        QFETCH(QString, message);
        if (key == Qt::Key_F5 && !NeedsServer())
            QSKIP("a print server of the test's own needs the superuser");
        ShowWindow();
        ScanPage();
        const QImage scanned = Pixels(workingFile);
        const QImage flipped = scanned.transformed(QTransform().rotate(180));
        QVERIFY(flipped != scanned);
        const QString precious = data->filePath(QStringLiteral("precious.bmp"));
        QVERIFY(QFile::copy(workingFile, precious));
        const QByteArray preciousBytes = ReadAll(precious);
        const ino_t preciousInode = InodeOf(precious);
        QVERIFY(QFile::remove(workingFile));
        const QString inside = workingFile + QStringLiteral("/inside.txt");
        // Where a link to nothing points: following it would make the page there.
        const QString nowhere = data->filePath(QStringLiteral("nowhere.bmp"));
        if (Replacement(replacement) == Replacement::Folder) {
            QVERIFY(QDir().mkpath(workingFile));
            QVERIFY(WriteAll(inside, "kept"));
        } else if (Replacement(replacement) == Replacement::LinkToNothing) {
            QVERIFY(QFile::link(nowhere, workingFile));
        } else {
            QVERIFY(QFile::link(precious, workingFile));
        }
        // Another page shows in the view, so that a write through the link would change the bytes.
        if (Replacement(replacement) == Replacement::Link)
            Press(Qt::Key_F3);

        const QString saved = data->filePath(QStringLiteral("page.bmp"));
        ModalWatcher boxes;
        if (key == Qt::Key_F6)
            SaveAs(saved);
        else
            Press(Qt::Key(key));
        QCOMPARE(Texts(boxes), message.isEmpty() ? QStringList() : QStringList{message.arg(workingFile)});
        QCOMPARE(ReadAll(precious), preciousBytes);
        QCOMPARE(InodeOf(precious), preciousInode);
        if (Replacement(replacement) == Replacement::Folder) {
            QVERIFY(QFileInfo(workingFile).isDir());
            QCOMPARE(ReadAll(inside), QByteArray("kept"));
            QVERIFY(!QFileInfo::exists(saved));
        } else if (key == Qt::Key_F3) {
            QCOMPARE(QFileInfo(workingFile).symLinkTarget(), precious);
        } else {
            // The scan and the write-back each put a file of the program's own in the link's place.
            QVERIFY(!QFileInfo(workingFile).isSymLink());
            QVERIFY(QFileInfo(workingFile).isFile());
            if (key == Qt::Key_F6)
                QCOMPARE(QFileInfo(saved).size(), 894986);
            if (key != Qt::Key_F2)
                QCOMPARE(Pixels(workingFile), flipped);
        }
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(Entries(folder).filter(QStringLiteral(".tmp")), QStringList());
        if (key == Qt::Key_F5)
            QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(A4Queue), 0, JobTimeoutMs);
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
