#include "ProgramFolder.h"

#include "Error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace toolkit
{

QString FolderOf(const QString &fullPath)
{
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return fullPath.left(slash == 0 ? 1 : slash);
}

QString ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path)
        throw Error(std::string("Cannot find the program's own path: ") + std::strerror(errno));
    return FolderOf(QFile::decodeName(QByteArray(path, static_cast<qsizetype>(length))));
}

} // namespace toolkit
