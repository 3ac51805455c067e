#include "ProgramFolder.h"

#include "Error.h"
#include "FolderOf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <limits.h>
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
    const QString configured = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (QDir::isAbsolutePath(configured))
        return configured;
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

QString FolderOf(const QString &fullPath)
{
    return QFile::decodeName(
        QByteArray::fromStdString(raster::FolderOf(QFile::encodeName(fullPath).toStdString())));
}

QString ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
        const int code = length < 0 ? errno : ENAMETOOLONG;
        throw Error("找不到程式本身的路徑，無法決定程式資料夾（錯誤碼 " + std::to_string(code) + "）");
    }
    return FolderOf(QFile::decodeName(QByteArray(path, static_cast<qsizetype>(length))));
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
