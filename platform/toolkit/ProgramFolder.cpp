#include "ProgramFolder.h"

#include "Error.h"
#include "FolderOf.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace toolkit
{

QString FolderOf(const QString &fullPath)
{
    return QFile::decodeName(
        QByteArray::fromStdString(raster::FolderOf(QFile::encodeName(fullPath).toStdString())));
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
