#include "ProgramFolder.h"

#include "Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace toolkit
{

namespace
{

constexpr QLatin1String UserFolderName("parvela");
constexpr mode_t UserFolderMode = 0700;

// The home folder: $HOME, or the account's entry when HOME is unset, as a login shell would set it.
QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QFile::decodeName(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return {};
}

QString DataHome()
{
    // Qt answers by the XDG rules, except that it takes a relative XDG_DATA_HOME as it is, where the
    // rules say to ignore it, and builds on a missing or relative HOME.
    const QString configured = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (QDir::isAbsolutePath(configured) ||
        (configured.isEmpty() && QDir::isAbsolutePath(QFile::decodeName(qgetenv("HOME")))))
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = HomeFolder();
    // A relative home would put the user's files wherever the program happens to be started.
    if (!QDir::isAbsolutePath(home))
        throw Error("找不到使用者的家目錄，無法決定存放 0.bmp 與 parvela.ini 的資料夾");
    return home + QStringLiteral("/.local/share");
}

// mkdir -p with the mode the XDG rules ask for; folders that exist keep the mode their owner gave them.
void CreateFolder(const QString &folder)
{
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray encoded = QFile::encodeName(path);
        if (mkdir(encoded.constData(), UserFolderMode) != 0 && errno != EEXIST)
            return;
    }
}

} // namespace

QString ExecutableFolder()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        throw Error("找不到程式本身的路徑，無法決定程式資料夾");
    return folder;
}

QString InstalledMarker()
{
    return QStringLiteral(PARVELA_INSTALLED_MARKER);
}

bool IsInstalledBuild(const QString &executableFolder)
{
    return QFileInfo(QDir(executableFolder).filePath(InstalledMarker())).isFile();
}

QString UserDataFolder()
{
    const QString folder = QDir::cleanPath(DataHome() + QLatin1Char('/') + UserFolderName);
    if (!QFileInfo(folder).isDir())
        CreateFolder(folder);
    return folder;
}

QString ProgramFolder()
{
    const QString executableFolder = ExecutableFolder();
    return IsInstalledBuild(executableFolder) ? UserDataFolder() : executableFolder;
}

} // namespace toolkit
