// A process killed in the middle of a write must leave each file under its real name either as it was
// or as the write meant to leave it, never anything between. The victim is this very program, started
// again as a person at the real main window who repeats one command with keys; the test kills it with
// SIGKILL at moments aimed into the command's writes, many times over, and compares every file with the
// two versions it may hold, both made beforehand by a run that nobody killed. A kill gives the program
// no chance to remove anything, so a write never gives a name to a file that is not yet whole. Only in
// the moment between a whole file's link and its rename can a kill leave it under a hidden name, and
// the next command's writes in that folder must remove it.

#include "DialogDriver.h"
#include "ModalWatcher.h"
#include "PrintEnv.h"

#include "Printer.h"
#include "ProgramFolder.h"
#include "ScanSettings.h"
#include "TestFiles.h"
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace
{

// In the victim's environment: the command it repeats, and the name it types into the save dialog.
constexpr char CommandVariable[] = "PARVELA_VICTIM_COMMAND";
constexpr char PageVariable[] = "PARVELA_VICTIM_PAGE";
// Should nobody kill it, the victim stops by itself.
constexpr int MaxCommands = 500;
constexpr int StartTimeoutMs = 60000;
const QByteArray SettingsSeed("[printer]\ndevice=FileA4\n");
// An older file of the name the victim saves under; not a page, so a page is never taken for it.
const QByteArray PageSeed(894986, 'o');

enum class Command { TurnThenSave, FlipThenPrint, FlipThenSave, ChoosePrinter };

// A quarter turn comes back to the start after four commands; a flip, and the choice between two
// printers, after two.
int Period(Command command)
{
    return command == Command::TurnThenSave ? 4 : 2;
}

// A person at the main window. The same steps make the files' versions in the test process and run in
// the victim until it is killed. mark("go", n) comes just before the key that sets command n's writes
// going, so that a kill can be aimed at them.
class Person
{
  public:
    using Mark = std::function<void(const char *, int)>;

    Person(TForm1 &form, Command command, const QString &page, Mark mark)
        : m_form(form), m_command(command), m_page(page), m_mark(std::move(mark))
    {
    }

    // A page to work on, or the focus in the printer box with its first entry chosen.
    bool Prepare()
    {
        if (m_command == Command::ChoosePrinter) {
            QTest::mouseClick(m_form.ComboBox1->lineEdit(), Qt::LeftButton);
            return Press(Qt::Key_Down) && m_form.ComboBox1->currentIndex() == 0;
        }
        return Press(Qt::Key_F2) && QFileInfo(ScanFileName).isFile();
    }

    bool Act(int n)
    {
        switch (m_command) {
        case Command::TurnThenSave:
            return Press(Qt::Key_F4) && SaveAs(n);
        case Command::FlipThenPrint:
            if (!Press(Qt::Key_F3))
                return false;
            m_mark("go", n);
            return Press(Qt::Key_F5);
        case Command::FlipThenSave:
            return Press(Qt::Key_F3) && SaveAs(n);
        case Command::ChoosePrinter:
            m_mark("go", n);
            return Press(n % 2 ? Qt::Key_Down : Qt::Key_Up);
        }
        return false;
    }

  private:
    bool Press(Qt::Key key)
    {
        if (!QTest::qWaitForWindowActive(&m_form) || !QApplication::focusWidget())
            return false;
        QTest::keyClick(QApplication::focusWidget(), key);
        return true;
    }

    bool SaveAs(int n)
    {
        const DialogWatch watch = WhenShown([this] { return m_form.SavePictureDialog1->OpenDialog(); },
                                            [this, n](QWidget *dialog) {
                                                TypeName(dialog, m_page);
                                                m_mark("go", n);
                                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                                            });
        return Press(Qt::Key_F6) && watch.Acted();
    }

    TForm1 &m_form;
    Command m_command;
    QString m_page;
    Mark m_mark;
};

void Say(const char *word, int n)
{
    std::printf("%s %d\n", word, n);
    std::fflush(stdout);
}

// The victim's whole life: it tells the test on its standard output where it is, and reports every
// error box, which must never show.
int RunVictim(Command command, const QString &page)
{
    QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
    ModalWatcher boxes;
    qsizetype reported = 0;
    const auto reportBoxes = [&] {
        for (; reported < boxes.Seen().size(); ++reported) {
            std::printf("box %s\n", qPrintable(boxes.Seen()[reported].text.simplified()));
            std::fflush(stdout);
        }
    };
    TForm1 form;
    form.show();
    form.activateWindow();
    Person person(form, command, page, Say);
    const bool prepared = QTest::qWaitForWindowActive(&form) && person.Prepare();
    reportBoxes();
    if (!prepared) {
        Say("stuck", 0);
        return 2;
    }
    Say("ready", 0);
    for (int n = 1; n <= MaxCommands; ++n) {
        Say("command", n);
        const bool done = person.Act(n);
        reportBoxes();
        if (!done) {
            Say("stuck", n);
            return 2;
        }
        Say("done", n);
    }
    return 0;
}

std::optional<QByteArray> Contents(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

QString Describe(const std::optional<QByteArray> &contents)
{
    return contents ? QStringLiteral("%1 bytes").arg(contents->size()) : QStringLiteral("missing");
}

// What the victim said before it died.
struct Transcript {
    int started = 0;
    int done = 0;
    QStringList boxes;
    bool stuck = false;

    void Read(const QByteArray &line)
    {
        const QByteArray word = line.left(line.indexOf(' '));
        const QByteArray rest = line.mid(word.size() + 1).trimmed();
        if (word == "command")
            started = rest.toInt();
        else if (word == "done")
            done = rest.toInt();
        else if (word == "box")
            boxes.append(QString::fromUtf8(rest));
        else if (word == "stuck")
            stuck = true;
    }
};

// Reads the victim's lines until one equals `wanted`; false when it ends or stalls first.
bool WaitForLine(QProcess &victim, const QByteArray &wanted, Transcript &transcript)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        while (victim.canReadLine()) {
            const QByteArray line = victim.readLine().trimmed();
            transcript.Read(line);
            if (line == wanted)
                return true;
        }
        if (transcript.stuck || victim.state() == QProcess::NotRunning || waited.elapsed() > StartTimeoutMs)
            return false;
        victim.waitForReadyRead(100);
    }
}

} // namespace

class KilledWritesTest : public QObject
{
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<PrivateCupsd> server;
    std::unique_ptr<QTemporaryDir> data;
    QString folder;      // the program folder
    QString savedFolder; // where F6 saves
    QString tempFolder;  // the victim's TMPDIR, where anything else it leaves shows
    QString page;
    QStringList files; // the working file, the saved page and the settings file
    // versions[f][k]: file f after k commands of the run that nobody killed, k up to one period.
    QList<QList<std::optional<QByteArray>>> versions;
    int period = 1;
    // The mean time from the go mark to the end of a command in that run.
    double commandMs = 0;

    void Seed()
    {
        QVERIFY(WriteAll(page, PageSeed));
        QVERIFY(WriteAll(files[2], SettingsSeed));
    }

    const std::optional<QByteArray> &Version(qsizetype file, int commands) const
    {
        return versions[file][commands == 0 ? 0 : (commands - 1) % period + 1];
    }

    QSet<QString> Entries() const
    {
        QSet<QString> entries;
        for (const QString &f : {folder, savedFolder, tempFolder}) {
            for (const QString &name :
                 QDir(f).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                entries.insert(f + QLatin1Char('/') + name);
        }
        for (const QString &file : files)
            entries.remove(file);
        return entries;
    }

    // The same commands without a kill, in this process: every version each file goes through.
    void MakeVersions(Command command)
    {
        period = Period(command);
        versions = QList<QList<std::optional<QByteArray>>>(files.size());
        const auto capture = [this] {
            for (qsizetype f = 0; f < files.size(); ++f)
                versions[f].append(Contents(files[f]));
        };
        Seed();
        ModalWatcher boxes;
        QElapsedTimer sinceGo;
        double totalMs = 0;
        {
            TForm1 form;
            form.show();
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            Person person(form, command, page, [&sinceGo](const char *, int) { sinceGo.start(); });
            QVERIFY(person.Prepare());
            capture();
            for (int n = 1; n <= period + 1; ++n) {
                QVERIFY(person.Act(n));
                totalMs += double(sinceGo.nsecsElapsed()) / 1e6;
                capture();
            }
        }
        QVERIFY(boxes.Seen().isEmpty());
        commandMs = totalMs / (period + 1);
        // The victim runs longer than one period; its files must come round as these do. A file that
        // a command writes changes with every command, so no mix of two versions passes for either.
        for (qsizetype f = 0; f < files.size(); ++f) {
            QVERIFY2(versions[f][period + 1] == versions[f][1], qPrintable(files[f]));
            if (versions[f][1] == versions[f][0])
                continue;
            for (int n = 1; n <= period; ++n)
                QVERIFY2(versions[f][n] != versions[f][n - 1], qPrintable(files[f]));
        }
    }

    // The victim's environment: the command it repeats, the name it saves under, and folders of the
    // test's own for what else it writes.
    QProcessEnvironment VictimEnvironment(Command command)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(CommandVariable), QString::number(int(command)));
        environment.insert(QString::fromLatin1(PageVariable), page);
        environment.insert(QStringLiteral("TMPDIR"), tempFolder);
        // Qt makes its runtime folder under TMPDIR unless told where it is; it is no write of the program.
        const QString runtime = data->filePath(QStringLiteral("runtime"));
        [&] {
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return environment;
    }

    // What one kill found: how far the victim got, and the words every failure begins with.
    struct Kill {
        Transcript transcript;
        bool reached = false;
        QString said;
    };

    // Starts a victim and kills it `delay` after it marks the start of command `aim`'s writes, or when
    // it ends or stalls before that.
    Kill StartAndKill(const QProcessEnvironment &environment, const QString &errors, int number, int aim,
                      std::chrono::microseconds delay)
    {
        QProcess victim;
        victim.setProcessEnvironment(environment);
        victim.setStandardErrorFile(errors);
        victim.start(QCoreApplication::applicationFilePath(), {});
        Kill result;
        result.reached = WaitForLine(victim, "go " + QByteArray::number(aim), result.transcript);
        if (result.reached)
            std::this_thread::sleep_for(delay);
        if (victim.state() != QProcess::NotRunning)
            ::kill(pid_t(victim.processId()), SIGKILL);
        victim.waitForFinished();
        while (victim.canReadLine())
            result.transcript.Read(victim.readLine().trimmed());
        result.said = QStringLiteral("kill %1 at command %2 (%3 done), after %4 µs")
                          .arg(number)
                          .arg(result.transcript.started)
                          .arg(result.transcript.done)
                          .arg(delay.count());
        return result;
    }

    // Each file as it was before the command the kill cut short, or whole as that command left it.
    void CheckFilesAfter(const Kill &kill)
    {
        const int n = kill.transcript.started;
        for (qsizetype f = 0; f < files.size(); ++f) {
            const std::optional<QByteArray> now = Contents(files[f]);
            QVERIFY2(now == Version(f, n - 1) || now == Version(f, n),
                     qPrintable(QStringLiteral("%1: %2 is %3, neither as it was (%4) nor whole (%5)")
                                    .arg(kill.said, files[f], Describe(now), Describe(Version(f, n - 1)),
                                         Describe(Version(f, n)))));
        }
    }

    // A kill between a new file's link under a hidden name and its rename leaves that name; the next
    // whole command's writes must remove it. Anything else the kill left is a failure. Returns how many
    // hidden names this kill left, now `pending` their removal.
    int CheckLeftNames(const Kill &kill, const QSet<QString> &before, QSet<QString> &pending)
    {
        static const QRegularExpression HiddenName(QStringLiteral(R"(/\.parvela-[0-9a-f]{16}\.tmp$)"));
        int hidden = 0;
        [&] {
            const QSet<QString> now = Entries();
            if (kill.transcript.done >= 1) {
                const QSet<QString> kept = pending & now;
                QVERIFY2(kept.isEmpty(), qPrintable(kill.said + QStringLiteral(": a whole command left ") +
                                                    QStringList(kept.values()).join(u' ')));
                pending.clear();
            }
            for (const QString &path : now - before) {
                QVERIFY2(HiddenName.match(path).hasMatch(),
                         qPrintable(kill.said + QStringLiteral(": left ") + path));
                pending.insert(path);
                ++hidden;
            }
        }();
        return hidden;
    }

  private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("the print server of the test's own needs the superuser");
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
        // The program folder must be one the test controls: the program runs as an installed build.
        QVERIFY(toolkit::IsInstalledBuild(toolkit::ExecutableFolder()));
        server = std::make_unique<PrivateCupsd>();
        QVERIFY2(server->Failure().isEmpty(), qPrintable(server->Failure()));
        UseServer(server->Socket());
    }
    void cleanupTestCase() { server.reset(); }

    void init()
    {
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(data->path()));
        folder = data->filePath(QStringLiteral("parvela"));
        savedFolder = data->filePath(QStringLiteral("saved"));
        tempFolder = data->filePath(QStringLiteral("tmp"));
        for (const QString &f : {folder, savedFolder, tempFolder})
            QVERIFY(QDir().mkpath(f));
        QCOMPARE(toolkit::ProgramFolder(), folder);
        page = savedFolder + QStringLiteral("/page.bmp");
        files = {folder + QStringLiteral("/0.bmp"), page, folder + QStringLiteral("/parvela.ini")};
        ScanFileName.clear();
    }
    void cleanup()
    {
        ScanFileName.clear();
        // The printer object lives for the process, as it does for the program.
        try {
            printing::Printer().SetPrinterIndex(-1);
        } catch (const std::exception &) {
        }
        data.reset();
    }

    void killedCommandLeavesEachFileAsItWasOrWhole_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("kills");
        // Where in the command the kills aim: from and to, as parts of its length in the run nobody killed.
        QTest::addColumn<double>("aimFrom");
        QTest::addColumn<double>("aimTo");
        // 300 dpi over the whole bed makes a working file of 12.5 MB, whose write takes tens of ms.
        QTest::newRow("F4 then F6: the turned view written back over 0.bmp, the page saved")
            << int(Command::TurnThenSave) << 300 << 24 << 0.0 << 1.25;
        QTest::newRow("F3 then F5: the flipped view written back over 0.bmp, the page printed")
            << int(Command::FlipThenPrint) << 300 << 24 << 0.0 << 1.25;
        // A small scan, so that the write-back is short; the page is written last, in the command's
        // second half.
        QTest::newRow("F3 then F6: the page saved over an older file of the typed name")
            << int(Command::FlipThenSave) << 50 << 48 << 0.6 << 1.1;
        QTest::newRow("a printer chosen in the box with the arrow keys, parvela.ini rewritten")
            << int(Command::ChoosePrinter) << 50 << 48 << 0.0 << 1.25;
    }
    void killedCommandLeavesEachFileAsItWasOrWhole()
    {
        QFETCH(int, command);
        QFETCH(int, resolution);
        QFETCH(int, kills);
        // A long run outside CI: PARVELA_KILLS=1000 kills each command that many times.
        if (const int asked = qEnvironmentVariableIntValue("PARVELA_KILLS"); asked > 0)
            kills = asked;
        QFETCH(double, aimFrom);
        QFETCH(double, aimTo);
        QElapsedTimer elapsed;
        elapsed.start();
        scan::ScanSettings settings;
        settings.deviceName = QStringLiteral("test:0");
        settings.mode = scan::ColorMode::Gray;
        settings.resolution = resolution;
        settings.area = scan::ScanArea::WholeBed;
        settings.Save(scan::ScanSettings::DefaultPath());
        MakeVersions(Command(command));
        if (QTest::currentTestFailed())
            return;

        QRandomGenerator random(20261215u + unsigned(command));
        const QProcessEnvironment environment = VictimEnvironment(Command(command));
        if (QTest::currentTestFailed())
            return;
        const QString errors = data->filePath(QStringLiteral("victim.err"));

        int insideCommand = 0;
        // Kills go on until no hidden name a kill left waits for a whole command to remove it.
        QSet<QString> pending;
        int hidden = 0;
        constexpr int MaxExtraKills = 20;
        for (int number = 1; number <= kills || (!pending.isEmpty() && number <= kills + MaxExtraKills);
             ++number) {
            Seed();
            if (QTest::currentTestFailed())
                return;
            const QSet<QString> before = Entries();
            // Aimed at the first or second command's writes: the second finds the caches warm.
            const int aim = 1 + int(random.bounded(2));
            const auto delay = std::chrono::microseconds(
                qint64(commandMs * 1000 * (aimFrom + (aimTo - aimFrom) * random.generateDouble())));
            const Kill kill = StartAndKill(environment, errors, number, aim, delay);
            QVERIFY2(kill.transcript.boxes.isEmpty(),
                     qPrintable(kill.said + QLatin1Char(':') + kill.transcript.boxes.join('\n')));
            QVERIFY2(kill.reached,
                     qPrintable(kill.said + QStringLiteral(": the victim never got there; its errors:\n") +
                                QString::fromLocal8Bit(Contents(errors).value_or(QByteArray()))));
            CheckFilesAfter(kill);
            if (QTest::currentTestFailed())
                return;
            if (kill.transcript.done < kill.transcript.started)
                ++insideCommand;
            hidden += CheckLeftNames(kill, before, pending);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(pending.isEmpty(), qPrintable(QStringList(pending.values()).join(u' ')));
        std::printf("%s\n  %d kills in %.1f s, %d inside a command taking %.1f ms when not killed; %d left a "
                    "hidden name that the next command removed\n",
                    QTest::currentDataTag(), kills, elapsed.elapsed() / 1000.0, insideCommand, commandMs,
                    hidden);
        std::fflush(stdout);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    bool victim = false;
    const int command = qEnvironmentVariableIntValue(CommandVariable, &victim);
    if (victim)
        return RunVictim(Command(command), qEnvironmentVariable(PageVariable));
    KilledWritesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killed_writes.moc"
