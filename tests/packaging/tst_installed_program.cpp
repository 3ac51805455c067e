// The installed program as a user runs it: the installed file itself, on Qt's offscreen platform, by
// an account that cannot write the program's folder. As root (CI) the program runs as "nobody"; any
// other account runs it with the write bits taken off the installed tree, which binds every account
// but root. A person at the keyboard is loaded into it (ProgramDriver.cpp).

#include "InstalledTree.h"
#include "PrintEnv.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char *OtherUser = "nobody";
const QString PrinterPanel = QStringLiteral("status: 預設印表機: ");
// Not the server's default, so remembering it is something the program did.
const QString ChosenQueue = QStringLiteral("FileLetter");

QByteArray Digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

bool RunsAsRoot()
{
    return geteuid() == 0;
}

// chmod -R on a tree; links are left alone.
bool ChangeModes(const QString &path, mode_t add, mode_t remove)
{
    struct stat status {
    };
    const QByteArray encoded = QFile::encodeName(path);
    if (lstat(encoded.constData(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
        return true;
    if (chmod(encoded.constData(), (status.st_mode | add) & ~remove) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
        for (const QString &entry :
             QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!ChangeModes(path + QLatin1Char('/') + entry, add, remove))
                return false;
    return true;
}

bool GiveTo(const QString &path, const passwd &user)
{
    if (lchown(QFile::encodeName(path).constData(), user.pw_uid, user.pw_gid) != 0)
        return false;
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        for (const QString &entry :
             QDir(path).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!GiveTo(path + QLatin1Char('/') + entry, user))
                return false;
    return true;
}

} // namespace

class InstalledProgramTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_temp;
    QString m_root;
    std::unique_ptr<InstalledTree> m_tree;
    QStringList m_installedFiles;
    QString m_home;
    QString m_userFolder;
    passwd m_user{};
    std::vector<char> m_userBuffer = std::vector<char>(16384);

    // Runs the installed command as the test's user with the driver's steps; the report's lines.
    QStringList RunInstalled(const QString &steps, int &exitCode)
    {
        static int runs = 0;
        const QString report = m_home + QStringLiteral("/report-%1.txt").arg(++runs);
        const QStringList environment{
            QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
            QStringLiteral("HOME=") + m_home,
            QStringLiteral("USER=") + QString::fromLocal8Bit(m_user.pw_name),
            QStringLiteral("LANG=C.UTF-8"),
            QStringLiteral("XDG_RUNTIME_DIR=") + m_home + QStringLiteral("/runtime"),
            QStringLiteral("QT_QPA_PLATFORM=offscreen"),
            QStringLiteral("SANE_CONFIG_DIR=") + m_root + QStringLiteral("/sane"),
            QStringLiteral("CUPS_SERVER=") + QString::fromLocal8Bit(SharedServer()),
            QStringLiteral("LD_PRELOAD=") + m_root + QStringLiteral("/driver.so"),
            QStringLiteral("PARVELA_DRIVE=") + steps,
            QStringLiteral("PARVELA_DRIVE_REPORT=") + report,
        };
        // A clean environment: nothing of the test's own (its XDG folders, its program folder) leaks in.
        QStringList command{QStringLiteral("env"), QStringLiteral("-i")};
        command += environment;
        command.append(m_tree->Command());
        if (RunsAsRoot())
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QLatin1String(OtherUser),
                                  QStringLiteral("--")} +
                      command;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(command.front(), command.mid(1));
        if (!program.waitForFinished(120000)) {
            program.kill();
            program.waitForFinished();
        }
        exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        QFile file(report);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {QStringLiteral("driver: no report")};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // What the account the program runs as may do with a path: "-w" write, "-r" read.
    bool UserMay(const char *test, const QString &path)
    {
        if (!RunsAsRoot())
            return access(QFile::encodeName(path).constData(), qstrcmp(test, "-w") == 0 ? W_OK : R_OK) == 0;
        QString output;
        return Run(QStringLiteral("runuser"),
                   {QStringLiteral("-u"), QLatin1String(OtherUser), QStringLiteral("--"),
                    QStringLiteral("test"), QLatin1String(test), path},
                   output);
    }

  private slots:
    void initTestCase()
    {
        QVERIFY2(!SharedServer().isEmpty(),
                 "start the tests with scripts/test.sh, which starts the print server");
        QVERIFY(m_temp.isValid());
        m_root = m_temp.path();
        // Every account may enter the test's folder; only the program's user may enter its home.
        QVERIFY(ChangeModes(m_root, 0755, 0));

        m_tree = std::make_unique<InstalledTree>(m_root + QStringLiteral("/stage"));
        QVERIFY2(m_tree->Failure().isEmpty(), qPrintable(m_tree->Failure()));
        m_installedFiles = m_tree->Files();
        QVERIFY(QFile::copy(QStringLiteral(PARVELA_DRIVER), m_root + QStringLiteral("/driver.so")));
        QVERIFY(ChangeModes(m_root + QStringLiteral("/driver.so"), 0644, 0));
        QString output;
        QVERIFY2(Run(QStringLiteral(PARVELA_SOURCE_TREE "/scripts/sane-config.sh"),
                     {QStringLiteral("--only-test"), m_root + QStringLiteral("/sane")}, output),
                 qPrintable(output));
        QVERIFY(ChangeModes(m_root + QStringLiteral("/sane"), 0755, 0));

        passwd *found = nullptr;
        if (RunsAsRoot())
            QVERIFY(getpwnam_r(OtherUser, &m_user, m_userBuffer.data(), m_userBuffer.size(), &found) == 0 &&
                    found);
        else
            QVERIFY(getpwuid_r(geteuid(), &m_user, m_userBuffer.data(), m_userBuffer.size(), &found) == 0 &&
                    found);
        m_home = m_root + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(m_home + QStringLiteral("/runtime")));
        QVERIFY(ChangeModes(m_home, 0700, 0077));
        if (RunsAsRoot())
            QVERIFY(GiveTo(m_home, m_user));
        else
            QVERIFY(ChangeModes(m_tree->DestDir(), 0, 0222));
        // XDG_DATA_HOME is not set, so the folder is the default one.
        m_userFolder = m_home + QStringLiteral("/.local/share/parvela");

        // The premise: the account cannot write the installed program's folder, yet reaches all it
        // needs (a temporary folder that others cannot enter would leave the program waiting for
        // a driver that never loaded).
        QVERIFY(!UserMay("-w", m_tree->ProgramFolder()));
        for (const QString &needed : {m_tree->Command(), m_root + QStringLiteral("/driver.so"),
                                      m_root + QStringLiteral("/sane/test.conf")})
            QVERIFY2(UserMay("-r", needed), qPrintable(needed));
    }

    void cleanupTestCase()
    {
        // The write bits back, so the temporary folder can be removed.
        if (m_tree)
            ChangeModes(m_tree->DestDir(), 0200, 0);
    }

    // F2 with the virtual scanner and a changed printer: both files land in the user's folder,
    // made for the user alone, and the program's folder stays as installed.
    void theFirstRunKeepsTheUsersFilesInTheUsersFolder()
    {
        int exitCode = -1;
        const QStringList report =
            RunInstalled(QStringLiteral("status;press F2;printer %1;status;quit").arg(ChosenQueue), exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(report.size(), 2);
        QVERIFY2(report[0].startsWith(PrinterPanel), qPrintable(report.join('\n')));
        QCOMPARE(report[1], PrinterPanel + ChosenQueue);

        QFile page(m_userFolder + QStringLiteral("/0.bmp"));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        QCOMPARE(page.read(2), QByteArray("BM"));
        QVERIFY(page.size() > 54);
        QFile settingsFile(m_userFolder + QStringLiteral("/parvela.ini"));
        QVERIFY2(settingsFile.open(QIODevice::ReadOnly), qPrintable(settingsFile.fileName()));
        const QString settings = QString::fromLatin1(settingsFile.readAll());
        QVERIFY2(settings.contains(QStringLiteral("[printer]")) &&
                     settings.contains(QStringLiteral("device=") + ChosenQueue),
                 qPrintable(settings));

        struct stat folder {
        };
        QCOMPARE(stat(QFile::encodeName(m_userFolder).constData(), &folder), 0);
        QCOMPARE(int(folder.st_mode & 07777), 0700);
        QCOMPARE(folder.st_uid, m_user.pw_uid);
        QCOMPARE(m_tree->Files(), m_installedFiles);
    }

    // The next start finds both: the remembered printer is current, and the page from the last run
    // is still there; it scans and prints as the same user.
    void theNextRunFindsBothAndScansAndPrints()
    {
        const QString page = m_userFolder + QStringLiteral("/0.bmp");
        const QByteArray lastPage = Digest(page);
        QVERIFY2(!lastPage.isEmpty(), "the first run left no page");

        int exitCode = -1;
        QStringList report = RunInstalled(QStringLiteral("status;quit"), exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(report, QStringList{PrinterPanel + ChosenQueue});
        QCOMPARE(Digest(page), lastPage);

        UseServer(SharedServer());
        const QString printed = SharedOutputFile(ChosenQueue);
        const QDateTime before = QFileInfo(printed).lastModified();
        report = RunInstalled(QStringLiteral("press F2;press F5;quit"), exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(report.isEmpty(), qPrintable(report.join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return ActiveJobs(ChosenQueue) == 0; }, 60000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QFileInfo now(printed);
                return now.exists() && (!before.isValid() || now.lastModified() > before);
            },
            10000));
        QFile job(printed);
        QVERIFY(job.open(QIODevice::ReadOnly));
        QVERIFY(job.readAll().contains("%PDF"));
        QCOMPARE(m_tree->Files(), m_installedFiles);
    }
};

QTEST_GUILESS_MAIN(InstalledProgramTest)
#include "tst_installed_program.moc"
