// Where the working file and the settings file live: beside a program run from its build tree, in the
// user's data folder for an installed build, which the install rules mark by a file beside the program.

#include "Error.h"
#include "ProfileFile.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Sets or unsets one environment variable for the life of the object.
class ScopedVariable
{
  public:
    ScopedVariable(const char *name, const std::optional<QByteArray> &value)
        : m_name(name), m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        Set(value);
    }
    ~ScopedVariable() { Set(m_saved); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

  private:
    void Set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QByteArray> m_saved;
};

// The marker the install rules put beside an installed program, here beside this test program.
class InstalledMark
{
  public:
    InstalledMark()
    {
        QFile marker(MarkerPath());
        m_made = marker.open(QIODevice::WriteOnly);
    }
    ~InstalledMark() { QFile::remove(MarkerPath()); }
    InstalledMark(const InstalledMark &) = delete;
    InstalledMark &operator=(const InstalledMark &) = delete;
    bool Made() const { return m_made; }
    static QString MarkerPath()
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + toolkit::InstalledMarker();
    }

  private:
    bool m_made = false;
};

int ModeOf(const QString &path)
{
    struct stat status {
    };
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

} // namespace

class ProgramFolderTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_temp;

    QString Temp(const QString &name) const { return m_temp.path() + QLatin1Char('/') + name; }

  private slots:
    void init() { QFile::remove(InstalledMark::MarkerPath()); }

    void aBuildTreeKeepsItsFilesBesideTheProgram()
    {
        const ScopedVariable data("XDG_DATA_HOME", Temp(QStringLiteral("data")).toUtf8());
        QCOMPARE(toolkit::ProgramFolder(), QCoreApplication::applicationDirPath());
        QCOMPARE(toolkit::ExecutableFolder(), QCoreApplication::applicationDirPath());
        QVERIFY(!toolkit::IsInstalledBuild(QCoreApplication::applicationDirPath()));
        QVERIFY2(!QFileInfo::exists(Temp(QStringLiteral("data"))), "a build tree made a per-user folder");
    }

    // The XDG rules: an unset, empty or relative XDG_DATA_HOME means ~/.local/share.
    void anInstalledBuildKeepsItsFilesInTheUsersDataFolder_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("dataHome");
        QTest::addColumn<QString>("expected");
        const QString home = m_temp.path() + QStringLiteral("/home");
        const QString data = m_temp.path() + QStringLiteral("/data");
        QTest::newRow("XDG_DATA_HOME set") << std::optional(data.toUtf8()) << data + "/parvela";
        QTest::newRow("XDG_DATA_HOME with a trailing slash")
            << std::optional((data + "/").toUtf8()) << data + "/parvela";
        QTest::newRow("XDG_DATA_HOME unset") << std::optional<QByteArray>() << home + "/.local/share/parvela";
        QTest::newRow("XDG_DATA_HOME empty") << std::optional(QByteArray()) << home + "/.local/share/parvela";
        QTest::newRow("XDG_DATA_HOME relative, which the rules say to ignore")
            << std::optional(QByteArray("data")) << home + "/.local/share/parvela";
        QTest::newRow("a Chinese folder name")
            << std::optional((m_temp.path() + QStringLiteral("/資料")).toUtf8())
            << m_temp.path() + QStringLiteral("/資料/parvela");
    }
    void anInstalledBuildKeepsItsFilesInTheUsersDataFolder()
    {
        QFETCH(std::optional<QByteArray>, dataHome);
        QFETCH(QString, expected);
        const ScopedVariable home("HOME", Temp(QStringLiteral("home")).toUtf8());
        const ScopedVariable data("XDG_DATA_HOME", dataHome);
        const InstalledMark installed;
        QVERIFY(installed.Made());

        QCOMPARE(toolkit::ProgramFolder(), expected);
        QVERIFY(toolkit::IsInstalledBuild(QCoreApplication::applicationDirPath()));
        // The controls are the program's and stay beside it.
        QCOMPARE(toolkit::ExecutableFolder(), QCoreApplication::applicationDirPath());
        // Created on first use, for the user alone, with every missing folder above it.
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(ModeOf(expected), 0700);
        QCOMPARE(ModeOf(QFileInfo(expected).path()), 0700);
        QVERIFY(QDir(m_temp.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_temp.path()));
    }

    void theFolderIsReadAnewOnEveryCall()
    {
        const InstalledMark installed;
        const ScopedVariable first("XDG_DATA_HOME", Temp(QStringLiteral("first")).toUtf8());
        QCOMPARE(toolkit::ProgramFolder(), Temp(QStringLiteral("first/parvela")));
        {
            const ScopedVariable second("XDG_DATA_HOME", Temp(QStringLiteral("second")).toUtf8());
            QCOMPARE(toolkit::ProgramFolder(), Temp(QStringLiteral("second/parvela")));
        }
        QFile::remove(InstalledMark::MarkerPath());
        QCOMPARE(toolkit::ProgramFolder(), QCoreApplication::applicationDirPath());
    }

    void anExistingFolderKeepsTheModeItsOwnerGaveIt()
    {
        const InstalledMark installed;
        const QString folder = Temp(QStringLiteral("kept/parvela"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup));
        const ScopedVariable data("XDG_DATA_HOME", Temp(QStringLiteral("kept")).toUtf8());
        QCOMPARE(toolkit::ProgramFolder(), folder);
        QCOMPARE(ModeOf(folder), 0750);
    }

    // No home at all in the environment: the account's own home folder, as a login would set HOME.
    void withoutHomeTheAccountsHomeIsUsed()
    {
        const InstalledMark installed;
        const ScopedVariable home("HOME", std::nullopt);
        const ScopedVariable data("XDG_DATA_HOME", std::nullopt);
        const QString folder = toolkit::UserDataFolder();
        QVERIFY2(QDir::isAbsolutePath(folder), qPrintable(folder));
        QVERIFY2(folder.endsWith(QStringLiteral("/.local/share/parvela")), qPrintable(folder));
    }

    // A folder that cannot be made is not an error of its own: the first file written there reports
    // the full name, in the per-user folder, as the settings file's message does.
    // Without /proc the program still knows its own folder, as the application object learnt it, and
    // its controls and files are found there.
    void aProgramWithoutProcStillFindsItsFolder()
    {
        if (geteuid() != 0)
            QSKIP("hiding /proc from a process needs the superuser");
        int pipeEnds[2];
        QCOMPARE(pipe(pipeEnds), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(pipeEnds[0]);
            std::string message = "(no error)";
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
                message = "(cannot hide /proc)";
            } else {
                try {
                    message = QFile::encodeName(toolkit::ExecutableFolder()).toStdString();
                } catch (const toolkit::Error &error) {
                    message = error.what();
                }
            }
            const ssize_t written = write(pipeEnds[1], message.data(), message.size());
            _exit(written == ssize_t(message.size()) ? 0 : 1);
        }
        close(pipeEnds[1]);
        QByteArray said;
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        QCOMPARE(QFile::decodeName(said), QCoreApplication::applicationDirPath());
    }

    void aFolderThatCannotBeMadeIsReportedByTheFileWrittenThere()
    {
        const InstalledMark installed;
        const QString blocker = Temp(QStringLiteral("a-file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const ScopedVariable data("XDG_DATA_HOME", blocker.toUtf8());
        const QString folder = toolkit::ProgramFolder();
        QCOMPARE(folder, blocker + QStringLiteral("/parvela"));
        const QString settings = folder + QStringLiteral("/parvela.ini");
        try {
            toolkit::ProfileFile(settings).WriteString(QStringLiteral("printer"), QStringLiteral("device"),
                                                       QStringLiteral("FileA4"));
            QFAIL("the settings file was written under a plain file");
        } catch (const toolkit::Error &error) {
            QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("Unable to write to ") + settings);
        }
    }
};

QTEST_GUILESS_MAIN(ProgramFolderTest)
#include "tst_programfolder.moc"
