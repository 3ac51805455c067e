// The main window on a real X server under a window manager: keys typed and clicks made through the
// server, as a keyboard and a mouse make them, reach the part of the window they are aimed at, and the
// window manager shows each window's own caption.

#include "RecordingControl.h"
#include "TestFiles.h"

#include "Unit1.h"

#include "DialogDriver.h"
#include "HoldingSpooler.h"
#include "ModalWatcher.h"
#include "PrintEnv.h"
#include "SpoolingWindow.h"

#include "Printer.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <optional>
#include <tuple>

namespace
{

const QString A4Queue = QStringLiteral("FileA4");
const QString LetterQueue = QStringLiteral("FileLetter");
const QString PrinterText = QStringLiteral("預設印表機: ");
constexpr int JobTimeoutMs = 60000;
constexpr int StageTimeoutMs = 20000;
constexpr int SettleMs = 300;

// Runs xdotool, which sends keys and clicks through the X server's test extension, so they take the path
// real ones take: through the window manager's focus to the window that has it. Its output, or nothing
// when it failed.
std::optional<QString> Xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

void TypeOnTheServer(const QString &keysym)
{
    QVERIFY(Xdotool({QStringLiteral("key"), keysym}));
}

// A click at the middle of a part of the window, made where the pointer would be on the screen.
void ClickOnTheServer(const QWidget &part)
{
    const QPoint at = part.mapToGlobal(part.rect().center());
    QVERIFY(Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
}

// The window the window manager calls active; 0 when there is no window manager to ask.
WId ActiveWindowOfTheWindowManager()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return 0;
    return xdotool.readAllStandardOutput().trimmed().toULongLong();
}

// Counts the key releases the application takes, from its construction on.
class KeyReleases : public QObject
{
    int m_seen = 0;

  public:
    KeyReleases() { qApp->installEventFilter(this); }
    ~KeyReleases() override { qApp->removeEventFilter(this); }
    int Seen() const { return m_seen; }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            ++m_seen;
        return false;
    }
};

} // namespace

class MainWindowX11Test : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> form;
    QString settingsFile;
    QString workingFile;

    QString Status() const { return form->StatusBar1->PanelText(1); }

    void OpenWindow()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(ActiveWindowOfTheWindowManager(), form->winId());
    }

    // A page in the working file, as a scan leaves it; the view here only records what it is asked.
    void Scanned()
    {
        QImage page(40, 30, QImage::Format_RGB888);
        page.fill(Qt::darkCyan);
        QVERIFY(page.save(workingFile, "BMP"));
        ScanFileName = workingFile;
    }

  private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing: scripts/deps.sh test installs it");
        QVERIFY2(!SharedServer().isEmpty(), "run by scripts/test.sh, which starts the private print server");
        UseServer(SharedServer());
        QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
        settingsFile = toolkit::ProgramFolder() + QStringLiteral("/parvela.ini");
        workingFile = toolkit::ProgramFolder() + QStringLiteral("/0.bmp");
    }

    void init()
    {
        QFile::remove(settingsFile);
        QFile::remove(workingFile);
        ScanFileName.clear();
    }
    void cleanup()
    {
        form.reset();
        QFile::remove(settingsFile);
        QFile::remove(workingFile);
        ScanFileName.clear();
        printing::Printer().SetPrinterIndex(-1);
    }

    void keyTypedOnTheServerClicksTheFocusedButton_data()
    {
        QTest::addColumn<QString>("keysym");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("Return on flip") << "Return"
                                        << "Button3"
                                        << "call 311";
        QTest::newRow("keypad Enter on rotate") << "KP_Enter"
                                                << "Button4"
                                                << "call 321 ERROR:80020004";
        QTest::newRow("Space on flip") << "space"
                                       << "Button3"
                                       << "call 311";
    }
    void keyTypedOnTheServerClicksTheFocusedButton()
    {
        QFETCH(QString, keysym);
        QFETCH(QString, button);
        QFETCH(QString, call);
        OpenWindow();
        auto *target = form->findChild<QPushButton *>(button);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        automation::Control &view = *form->ImgEdit1->HostedControl();
        const qsizetype before = RecordedCalls(view).size();
        KeyReleases releases;
        TypeOnTheServer(keysym);
        QTRY_COMPARE(RecordedCalls(view).mid(before), QStringList{call});
        // The release that follows must not click a second time: once the window has taken it, the
        // calls are what they will stay.
        QTRY_VERIFY(releases.Seen() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(RecordedCalls(view).mid(before), QStringList{call});
    }

    // The start of a name typed into the box completes it and chooses that printer: the status bar, the
    // box and the settings file agree, and F5 prints there.
    void typingTheStartOfANameChoosesThatPrinter()
    {
        OpenWindow();
        Scanned();
        ClickOnTheServer(*form->ComboBox1->lineEdit());
        QTRY_VERIFY(form->ComboBox1->hasFocus() || form->ComboBox1->lineEdit()->hasFocus());
        TypeOnTheServer(QStringLiteral("ctrl+a"));
        QVERIFY(Xdotool({QStringLiteral("type"), QStringLiteral("FileL")}));
        QTRY_COMPARE(form->ComboBox1->currentText(), LetterQueue);
        QTRY_COMPARE(Status(), PrinterText + LetterQueue);
        QCOMPARE(ReadAll(settingsFile), QByteArray("[printer]\ndevice=FileLetter\n"));

        const QString output = SharedOutputFile(LetterQueue);
        QFile::remove(output);
        TypeOnTheServer(QStringLiteral("F5"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output).size() > 0 && ActiveJobs(LetterQueue) == 0, JobTimeoutMs);
    }

    // Passing through the box changes nothing, whether the remembered printer is listed or not.
    void passingThroughTheBoxKeepsTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("clicks");
        QTest::addColumn<QString>("current");
        for (const auto &[name, settings, current] :
             {std::tuple{"listed", QByteArray("[printer]\ndevice=FileLetter\n"), LetterQueue},
              std::tuple{"not listed", QByteArray("[printer]\ndevice=OfficeLaser\n"), A4Queue}}) {
            QTest::addRow("clicked in and out, remembered printer %s", name) << settings << true << current;
            QTest::addRow("Tab in and out, remembered printer %s", name) << settings << false << current;
        }
    }
    void passingThroughTheBoxKeepsTheSettingsFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, clicks);
        QFETCH(QString, current);
        {
            QFile f(settingsFile);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size());
        }
        OpenWindow();
        QCOMPARE(Status(), PrinterText + current);
        if (clicks) {
            ClickOnTheServer(*form->ComboBox1->lineEdit());
            QTRY_VERIFY(form->ComboBox1->hasFocus() || form->ComboBox1->lineEdit()->hasFocus());
            ClickOnTheServer(*form->ImgEdit1->ControlWindow());
        } else {
            form->Button9->setFocus();
            QTRY_VERIFY(form->Button9->hasFocus());
            TypeOnTheServer(QStringLiteral("Tab"));
            QTRY_VERIFY(form->ComboBox1->hasFocus() || form->ComboBox1->lineEdit()->hasFocus());
            TypeOnTheServer(QStringLiteral("Tab"));
        }
        QTRY_VERIFY(!form->ComboBox1->hasFocus() && !form->ComboBox1->lineEdit()->hasFocus());
        QTest::qWait(100);
        QCOMPARE(ReadAll(settingsFile), settings);
        QCOMPARE(Status(), PrinterText + current);
        QCOMPARE(form->ComboBox1->currentText(), current);
    }

    // The window that names a slow job comes without taking the keyboard: the window manager keeps the
    // main window active, and F5 typed on the server meanwhile reaches it and is refused.
    void theSpoolingWindowLeavesTheKeyboardWithTheMainWindow()
    {
        OpenWindow();
        Scanned();
        auto holding = std::make_shared<HoldingSpooler>();
        printing::Printer().SetQueueSpooler(holding);
        const auto restore = qScopeGuard([] { printing::Printer().SetQueueSpooler(nullptr); });
        ModalWatcher boxes;
        enum class Stage { Waiting, Shown, Typed, Done } stage = Stage::Waiting;
        bool managerKept = false;
        bool applicationKept = false;
        QElapsedTimer inStage;
        inStage.start();
        const auto next = [&](Stage to) {
            stage = to;
            inStage.restart();
        };
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (inStage.elapsed() > StageTimeoutMs && stage != Stage::Done) {
                next(Stage::Done);
                holding->Release();
            }
            switch (stage) {
            case Stage::Waiting:
                if (holding->Held() && VisibleSpoolingWindow())
                    next(Stage::Shown);
                return;
            case Stage::Shown:
                // Time for a window manager to hand the keyboard over, if it were going to.
                if (inStage.elapsed() < SettleMs)
                    return;
                managerKept = ActiveWindowOfTheWindowManager() == form->winId();
                applicationKept = QApplication::activeWindow() == form.get();
                next(Stage::Typed);
                Xdotool({QStringLiteral("key"), QStringLiteral("F5")});
                return;
            case Stage::Typed:
                if (boxes.Seen().isEmpty())
                    return;
                next(Stage::Done);
                holding->Release();
                return;
            case Stage::Done:
                return;
            }
        });
        poll.start(20);
        TypeOnTheServer(QStringLiteral("F5"));
        QTRY_VERIFY_WITH_TIMEOUT(stage == Stage::Done && !printing::Printer().Printing(), 4 * StageTimeoutMs);
        QVERIFY(managerKept);
        QVERIFY(applicationKept);
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0].text, QStringLiteral("Printing in progress."));
        QVERIFY(!VisibleSpoolingWindow());
    }

    // The title bars the window manager draws carry the captions the program gives, nothing appended.
    void titleBarsShowTheCaptionsAlone()
    {
        OpenWindow();
        QCOMPARE(Xdotool({QStringLiteral("getwindowname"), QString::number(form->winId())}),
                 std::optional(QStringLiteral("Parvela")));
        Scanned();
        QString dialogTitle;
        const DialogWatch watch =
            WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                      [&dialogTitle](QWidget *dialog) {
                          dialogTitle =
                              Xdotool({QStringLiteral("getwindowname"), QString::number(dialog->winId())})
                                  .value_or(QString());
                          PressEscape(dialog);
                      });
        TypeOnTheServer(QStringLiteral("F6"));
        QTRY_VERIFY(watch.Acted());
        QCOMPARE(dialogTitle, QStringLiteral("另存已掃描檔為"));
    }
};

QTEST_MAIN(MainWindowX11Test)
#include "tst_mainwindow_x11.moc"
