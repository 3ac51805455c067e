// F5 and the printer choice through the real main window, against the private print server of the
// test command: the remembered printer, the settings file, and the printed page read back.

#include "TestFiles.h"
#include "Unit1.h"

#include "ScannedPage.h"

#include "HoldingSpooler.h"
#include "ModalWatcher.h"
#include "Poppler.h"
#include "PrintEnv.h"
#include "PrintedJob.h"
#include "PrinterBox.h"
#include "SpoolingWindow.h"

#include "Printer.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <tuple>

namespace
{

constexpr int JobTimeoutMs = 60000;
constexpr int ProgressTimeoutMs = 10000;
const QString A4Queue = QStringLiteral("FileA4");
const QString LetterQueue = QStringLiteral("FileLetter");
// What the second status bar panel shows before the name of the current printer.
const QString PrinterText = QStringLiteral("預設印表機: ");

} // namespace

class PrintCommandTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Made by Open and destroyed in cleanup, so each case and each data row starts the main window
    // anew.
    std::unique_ptr<TForm1> form;
    QString workingFile;
    QString settingsFile;

    // Each case calls this itself instead of leaving it to init, because the window reads the
    // settings file while it starts: a case that needs remembered settings has to write them
    // first. Keys reach the window only once it is active, hence the wait.
    void Open()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Sends the key to whatever has the focus, as a keyboard would. The click is delivered
    // synchronously, so a command it triggers has run by the time this returns, and timers that
    // fire meanwhile run inside the call. The cases with a held job rely on that.
    void Press(Qt::Key key)
    {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // Needs Open and initTestCase first, for the window and for the path of the working file.
    void Scanned(const QImage &scan) { QVERIFY(ShowScanned(*form, scan, workingFile)); }

    QString Status() const { return form->StatusBar1->PanelText(1); }

  private slots:
    void initTestCase()
    {
        QVERIFY2(!SharedServer().isEmpty(), "run by scripts/test.sh, which starts the private print server");
        // The server is chosen before the first window is made, because the window asks for the
        // printers as it starts.
        UseServer(SharedServer());
        QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
        workingFile = toolkit::ProgramFolder() + QStringLiteral("/0.bmp");
        settingsFile = toolkit::ProgramFolder() + QStringLiteral("/parvela.ini");
    }
    // Removes what an earlier run may have left, so that a case without settings really starts
    // without the file.
    void init()
    {
        QFile::remove(workingFile);
        QFile::remove(settingsFile);
        ScanFileName.clear();
    }
    void cleanup()
    {
        // The window goes first, so that it is no longer there when its files and the scan name
        // are cleared.
        form.reset();
        QFile::remove(workingFile);
        // settingsThatCannotBeWrittenAreReported puts a folder at this path, which QFile::remove
        // cannot delete. When the path is a plain file, the next line removes it.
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
        // Section, key and value all differ in letter case from what the program writes, and the
        // printer is still found.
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
        // An empty value stands for no file at all, so nothing is written for that row.
        if (!settings.isEmpty())
            QVERIFY(WriteAll(settingsFile, settings));
        // Watching starts before the window is made, so that a message box shown during start-up
        // is caught too.
        ModalWatcher boxes;
        Open();
        QVERIFY(boxes.Seen().isEmpty());
        QCOMPARE(Status(), PrinterText + current);
        QCOMPARE(form->ComboBox1->currentText(), current);
        // The printer's index and the box's rows have to run in step: the index is used here to
        // look up the text in the box.
        QCOMPARE(form->ComboBox1->itemText(printing::Printer().PrinterIndex()), current);
        QVERIFY(form->ComboBox1->count() >= 3);
        // Start-up only reads the file.
        QCOMPARE(ReadAll(settingsFile), settings);
        // A missing file and an empty one both read as no bytes, so the comparison above cannot
        // tell them apart; this check does.
        QCOMPARE(QFileInfo::exists(settingsFile), !settings.isEmpty());
    }

    // Each row is a gesture a person makes on the box, as a list of steps:
    //   click       a click into the box's text field
    //   pick:NAME   the list opened with a click on the arrow, and the entry clicked
    //   type:TEXT   keys typed to whatever has the focus ("select all" is Ctrl+A)
    //   key:NAME    one key pressed on the focus: SelectAll, Backspace, Down, Tab
    //   focus:NAME  the focus put on a window part first (the part before the box in the tab order)
    //   leave       a click on the view, which takes the focus from the box
    //   forget      the settings file removed, to see whether the next steps write it again
    // then F5 when a queue is named to print on. The file is compared byte for byte.
    void changesTheUserMakesInTheBox_data()
    {
        // The columns are the settings file before, the steps, the current printer afterwards, the
        // text left in the box, the settings file afterwards and the queue that F5 prints on. An
        // empty file column means that no file exists, and an empty last column leaves out the
        // printing.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("printsOn");
        const QByteArray none;
        const QByteArray a4("[printer]\ndevice=FileA4\n");
        const QByteArray letter("[printer]\ndevice=FileLetter\n");
        const QByteArray officeLaser("[printer]\ndevice=OfficeLaser\n");
        // Clicks into the field and selects the old name, so that the text typed next replaces it
        // instead of being added to it.
        const QStringList clear{"click", "key:SelectAll"};

        QTest::newRow("typing the start of a name chooses that printer")
            << none << clear + QStringList{"type:FileL"} << LetterQueue << LetterQueue << letter
            << LetterQueue;
        QTest::newRow("typed in another letter case, the entry shows in its own")
            << none << clear + QStringList{"type:FILEl"} << LetterQueue << LetterQueue << letter
            << LetterQueue;
        // F alone already completes to FileA4 and writes the file. The forget step fails if there
        // is no file to remove, so it proves that write; the letters that follow stay on FileA4
        // and must not bring the file back.
        QTest::newRow("typing on within the same entry writes nothing more")
            << none << clear + QStringList{"type:F", "forget", "type:ile"} << A4Queue << A4Queue << none
            << QString();
        // The same start as the row above, but the last letter changes the match: File still fits
        // FileA4, while FileL fits only FileLetter, and the file is written again.
        QTest::newRow("typing that moves to another entry writes it")
            << none << clear + QStringList{"type:F", "forget", "type:ileL"} << LetterQueue << LetterQueue
            << letter << QString();
        // After FileL the box has filled in the rest of FileLetter as a selection, and Backspace
        // deletes just that. The remaining FileL is not a whole entry, so the default printer
        // becomes current and its name replaces FileLetter in the file, while the box keeps the
        // typed text.
        QTest::newRow("Backspace after a completion leaves no entry: the default")
            << letter << clear + QStringList{"type:FileL", "key:Backspace"} << A4Queue << "FileL" << a4
            << A4Queue;
        QTest::newRow("text that begins no entry: the default")
            << letter << clear + QStringList{"type:zz"} << A4Queue << "zz" << a4 << QString();
        QTest::newRow("arrow keys in the closed box") << none << QStringList{"click", "key:Down", "key:Down"}
                                                      << LetterQueue << LetterQueue << letter << LetterQueue;
        QTest::newRow("a pick with the mouse in the open list")
            << none << QStringList{"pick:FileLetter"} << LetterQueue << LetterQueue << letter << LetterQueue;
        // The file starts with the name in small letters, so the write shows in the bytes even
        // though the printer stays the same.
        QTest::newRow("the entry already current picked again is written again")
            << QByteArray("[printer]\ndevice=fileletter\n") << QStringList{"pick:FileLetter"} << LetterQueue
            << LetterQueue << letter << QString();
        // Two remembered names times two gestures give four rows. OfficeLaser is not in the list,
        // so FileA4 is current; merely passing through the box must still leave OfficeLaser in the
        // file, or a printer that is absent for a while would be forgotten.
        for (const auto &[what, remembered, current] :
             {std::tuple{"listed", letter, LetterQueue}, std::tuple{"not listed", officeLaser, A4Queue}}) {
            QTest::addRow("Tab in and out, remembered printer %s", what)
                << remembered << QStringList{"focus:Button9", "key:Tab", "key:Tab"} << current << current
                << remembered << QString();
            QTest::addRow("click in and out, remembered printer %s", what)
                << remembered << QStringList{"click", "leave"} << current << current << remembered
                << QString();
        }
    }
    void changesTheUserMakesInTheBox()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, steps);
        QFETCH(QString, current);
        QFETCH(QString, boxText);
        QFETCH(QByteArray, file);
        QFETCH(QString, printsOn);
        if (!settings.isEmpty())
            QVERIFY(WriteAll(settingsFile, settings));
        Open();
        // F5 prints nothing without a scan, so the rows that print need one.
        if (!printsOn.isEmpty())
            Scanned(Pattern({40, 30}));
        // Created after Open, so that it records only what the steps and the printing bring up.
        ModalWatcher boxes;
        for (const QString &step : steps) {
            // Everything after the first colon: FileL for type:FileL, and empty for a step without
            // a colon.
            const QString argument = step.section(u':', 1);
            if (step == QLatin1String("click")) {
                ClickInto(*form->ComboBox1);
            } else if (step.startsWith(QLatin1String("pick:"))) {
                QVERIFY(PickFromList(*form->ComboBox1, argument));
            } else if (step.startsWith(QLatin1String("type:"))) {
                TypeToFocus(argument);
            } else if (step.startsWith(QLatin1String("key:"))) {
                const QHash<QString, std::pair<int, int>> keys{
                    {QStringLiteral("SelectAll"), {Qt::Key_A, Qt::ControlModifier}},
                    {QStringLiteral("Backspace"), {Qt::Key_Backspace, 0}},
                    {QStringLiteral("Down"), {Qt::Key_Down, 0}},
                    {QStringLiteral("Tab"), {Qt::Key_Tab, 0}}};
                // Looking up an unknown name would quietly give key 0, so a misspelt step has to
                // fail here.
                QVERIFY(keys.contains(argument));
                PressOnFocus(keys[argument].first, keys[argument].second);
            } else if (step.startsWith(QLatin1String("focus:"))) {
                auto *part = form->findChild<QWidget *>(argument);
                QVERIFY(part);
                part->setFocus();
                // The Tab that follows starts from the focused part, so the focus must have
                // arrived before the next step.
                QTRY_VERIFY(part->hasFocus());
            } else if (step == QLatin1String("leave")) {
                QTest::mouseClick(form->ImgEdit1->ControlWindow(), Qt::LeftButton);
                QTRY_VERIFY(!form->ComboBox1->hasFocus());
            } else if (step == QLatin1String("forget")) {
                QVERIFY(QFile::remove(settingsFile));
            } else {
                // A step that matches none of the kinds above fails the row instead of being
                // skipped.
                QFAIL(qPrintable(step));
            }
        }
        // value(0) gives an empty box when the list is empty, where an index of 0 would be out of
        // range.
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        QCOMPARE(form->ComboBox1->currentText(), boxText);
        QCOMPARE(Status(), PrinterText + current);
        QCOMPARE(form->ComboBox1->itemText(printing::Printer().PrinterIndex()), current);
        QCOMPARE(ReadAll(settingsFile), file);
        QCOMPARE(QFileInfo::exists(settingsFile), !file.isEmpty());
        if (printsOn.isEmpty())
            return;

        const QString output = SharedOutputFile(printsOn);
        // Removed before F5, so that a file found afterwards can only come from this job.
        QFile::remove(output);
        Press(Qt::Key_F5);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        // Both conditions are needed: no active job alone would also hold before the job was
        // queued, and a file with some bytes in it may still be growing.
        QTRY_VERIFY_WITH_TIMEOUT(ActiveJobs(printsOn) == 0 && QFileInfo(output).size() > 0, JobTimeoutMs);
    }

    // A default that CUPS names but does not list: start-up fails and shows nothing, and every change
    // fails the same way before the settings file is touched.
    void noDefaultPrinterLeavesTheBoxEmptyAndTheFileUntouched()
    {
        // CUPS takes the default destination from this variable before its own configuration. The
        // guard clears it again even when a check fails, so that later cases get the real default.
        qputenv("LPDEST", "NoSuchQueue");
        const auto restore = qScopeGuard([] { qunsetenv("LPDEST"); });
        {
            // A watcher of its own for start-up, which must show exactly one box; the boxes from
            // the typing below are gathered by another.
            ModalWatcher boxes;
            Open();
            QCOMPARE(boxes.Seen().size(), 1);
            QCOMPARE(boxes.Seen()[0].text, QStringLiteral("There is no default printer currently selected."));
        }
        QCOMPARE(Status(), QString());
        QCOMPARE(form->ComboBox1->currentText(), QString());
        QVERIFY(form->ComboBox1->count() >= 3);

        ModalWatcher boxes;
        TypeIntoBox(*form->ComboBox1, QStringLiteral("FileL"));
        // Each typed key can fail on its own, so the number of boxes is left open and only their
        // text is fixed.
        QVERIFY(!boxes.Seen().isEmpty());
        for (const SeenBox &box : boxes.Seen())
            QCOMPARE(box.text, QStringLiteral("There is no default printer currently selected."));
        // The box completes the name by itself; only the change of printer behind it failed, which
        // is why the status bar stays empty.
        QCOMPARE(form->ComboBox1->currentText(), LetterQueue);
        QCOMPARE(Status(), QString());
        QVERIFY(!QFileInfo::exists(settingsFile));
    }

    void settingsThatCannotBeWrittenAreReported()
    {
        Open();
        // A folder in place of the file makes writing fail for every user, the superuser included.
        // It is made after the window has opened, so that start-up is not affected.
        QVERIFY(QDir().mkpath(settingsFile));
        const int letter = form->ComboBox1->findText(LetterQueue);
        ModalWatcher boxes;
        QVERIFY(PickFromList(*form->ComboBox1, LetterQueue));
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0].text, QStringLiteral("Unable to write to %1.").arg(settingsFile));
        // The printer is already current, but the status bar still names the old one.
        QCOMPARE(printing::Printer().PrinterIndex(), letter);
        QCOMPARE(Status(), PrinterText + A4Queue);
    }

    // While the first job is being spooled, the window still takes input: a change of printer and a
    // second F5 each fail, and the first job prints the page it was given.
    void whileAJobSpoolsTheBoxAndF5AreRefused()
    {
        Open();
        const QImage scan = Pattern({60, 90});
        Scanned(scan);
        // Keeps the job back until Release is called, which gives the case time to act while the
        // printer is busy.
        auto holding = std::make_shared<HoldingSpooler>();
        printing::Printer().SetQueueSpooler(holding);
        // The printer object outlives the case, so the ordinary spooler has to be put back on
        // every way out.
        const auto restore = qScopeGuard([] { printing::Printer().SetQueueSpooler(nullptr); });

        QTimer poll;
        // Fires while the F5 pressed further down is still being handled. As soon as the job is
        // held, it stops itself and tries the two things that must be refused.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!holding->Held())
                return;
            poll.stop();
            // A failed check leaves only this lambda. Releasing through a guard lets the held job
            // go on even then, so that the outer F5 can return.
            const auto release = qScopeGuard([&] { holding->Release(); });
            QVERIFY(PickFromList(*form->ComboBox1, LetterQueue));
            Press(Qt::Key_F5);
        });
        poll.start(10);
        ModalWatcher boxes;
        // Returns only after the job has been released, with both refusals already recorded.
        Press(Qt::Key_F5);
        QStringList texts;
        for (const SeenBox &box : boxes.Seen())
            texts.append(box.text);
        // One box for the change of printer and one for the second F5.
        QCOMPARE(texts, QStringList(2, QStringLiteral("Printing in progress.")));
        QCOMPARE(holding->Printer(), A4Queue);
        QCOMPARE(Status(), PrinterText + A4Queue);
        // The box keeps the picked name although the change was refused, while the status bar and
        // the job stay with FileA4.
        QCOMPARE(form->ComboBox1->currentText(), LetterQueue);
        QVERIFY(!QFileInfo::exists(settingsFile));

        const QString printed = dir.filePath(QStringLiteral("held.pdf"));
        QFile document(printed);
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write(holding->Document());
        document.close();
        const QString original = dir.filePath(QStringLiteral("original.bmp"));
        // The expected page is built from the pattern itself and not from the working file, so
        // damage to the working file would show as a difference.
        QVERIFY(scan.save(original, "BMP"));
        QCOMPARE(FirstImage(printed), PageAsImage(*form->FitImageToPage(original, 794, 1123)));
    }

    // A job that takes long to reach its printer is named in a window that shows only once it has
    // taken half a second, leaves the keyboard with the main window, so that F5 typed meanwhile is
    // refused as usual, and goes when the job is through.
    void aSlowJobIsNamedInAWindowThatTakesNoKeys()
    {
        Open();
        Scanned(Pattern({60, 90}));
        auto holding = std::make_shared<HoldingSpooler>();
        printing::Printer().SetQueueSpooler(holding);
        const auto restore = qScopeGuard([] { printing::Printer().SetQueueSpooler(nullptr); });

        QElapsedTimer sincePress;
        bool heldSeen = false;
        bool shownWhenHeld = false;
        qint64 shownAfterMs = -1;
        QString step, description;
        bool keysStayed = false;
        QTimer poll;
        // The first turn that finds the job held notes whether the window is already there. Later
        // turns wait for it, take their readings while it is visible, press F5 and then release
        // the job.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!holding->Held())
                return;
            if (!heldSeen) {
                heldSeen = true;
                shownWhenHeld = VisibleSpoolingWindow() != nullptr;
            }
            const toolkit::ProgressWindow *progress = VisibleSpoolingWindow();
            // Keeps waiting until the window appears or ten seconds have passed since the key was
            // pressed.
            if (!progress && sincePress.elapsed() < ProgressTimeoutMs)
                return;
            poll.stop();
            // No window in that time: the job is released so that F5 can return, and shownAfterMs
            // stays at -1, which fails the check on the delay below.
            if (!progress)
                return holding->Release();
            const auto release = qScopeGuard([&] { holding->Release(); });
            shownAfterMs = sincePress.elapsed();
            step = progress->findChild<QLabel *>(QStringLiteral("step"))->text();
            description = progress->accessibleDescription();
            // The main window must still be the active one, and the focus must lie on one of its
            // parts, although another window is visible.
            keysStayed =
                QApplication::activeWindow() == form.get() && form->isAncestorOf(QApplication::focusWidget());
            Press(Qt::Key_F5);
        });
        poll.start(10);
        ModalWatcher boxes;
        // Started before the key is pressed, so the measured time includes whatever F5 does before
        // it spools.
        sincePress.start();
        Press(Qt::Key_F5);

        QVERIFY(heldSeen);
        QVERIFY(!shownWhenHeld);
        // Nine tenths of the delay, since a timer may fire a little early: for half a second that
        // is 450 ms.
        QVERIFY2(shownAfterMs >= toolkit::kProgressDelayMs * 9 / 10,
                 qPrintable(QString::number(shownAfterMs)));
        QCOMPARE(step, QStringLiteral("正在傳送到印表機…"));
        QCOMPARE(description, step);
        QVERIFY(keysStayed);
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0].text, QStringLiteral("Printing in progress."));
        QVERIFY(!VisibleSpoolingWindow());
        QVERIFY(QApplication::activeWindow() == form.get());
    }

    void f5WithoutAScanOfThisRunPrintsNothing()
    {
        Open();
        // Written directly instead of through Scanned, so the file exists but ScanFileName stays
        // empty, as after a restart with an old scan on disk.
        QVERIFY(Pattern({3, 2}).save(workingFile, "BMP"));
        const QString output = SharedOutputFile(A4Queue);
        QFile::remove(output);
        ModalWatcher boxes;
        Press(Qt::Key_F5);
        // Gives a job started by mistake time to appear before the checks that there is none.
        QTest::qWait(200);
        QVERIFY(boxes.Seen().isEmpty());
        QCOMPARE(ActiveJobs(A4Queue), 0);
        QVERIFY(!QFileInfo::exists(output));
    }

    void f5PrintsTheTurnedPageAsOneJob()
    {
        Open();
        // Wider than high, so the quarter turn also changes the proportions and a page fitted
        // without it could not match.
        const QImage scan = Pattern({300, 170});
        Scanned(scan);
        Press(Qt::Key_F4);
        const QString output = SharedOutputFile(A4Queue);
        QFile::remove(output);
        ModalWatcher boxes;
        Press(Qt::Key_F5);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(A4Queue), 0, JobTimeoutMs);
        const QString problem = OnePageJobProblem(A4Queue, output);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The printed picture is the page, pixel for pixel: the scan turned a quarter, fitted and centred.
        const QString turned = dir.filePath(QStringLiteral("turned.bmp"));
        QVERIFY(scan.transformed(QTransform().rotate(90)).save(turned, "BMP"));
        QCOMPARE(FirstImage(output), PageAsImage(*form->FitImageToPage(turned, 794, 1123)));
        // The form keeps the page it fitted for printing, at the full page width.
        QCOMPARE(form->Image1->Picture().Bitmap().Image().Width(), 794);
    }
};

QTEST_MAIN(PrintCommandTest)
#include "tst_print_command.moc"
