#include "PageWriter.h"

#include "ScanError.h"

#include "BmpWriter.h"
#include "RasterLimits.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStorageInfo>

namespace scan
{

namespace
{

// The headers and the largest colour table the file can have (8-bit grey).
constexpr qint64 kBmpHeaderBytes = raster::kBmpFileHeaderSize + raster::kBmpInfoHeaderSize + 256 * 4;

QString reasonFor(QFileDevice::FileError error, const QString &path, qint64 bytesNeeded)
{
    // Qt's own error strings are English; the user gets the cause in the program's language.
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() < bytesNeeded)
        return QStringLiteral("磁碟空間不足");
    switch (error) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("沒有寫入權限");
    case QFileDevice::OpenError:
        return QFileInfo(path).absoluteDir().exists() ? QStringLiteral("無法建立檔案")
                                                      : QStringLiteral("資料夾不存在");
    case QFileDevice::ResourceError:
        return QStringLiteral("系統資源不足");
    case QFileDevice::RenameError:
        return QStringLiteral("無法取代原有的檔案");
    default:
        return QStringLiteral("寫入檔案時發生錯誤");
    }
}

} // namespace

QImage::Format PageWriter::storedFormat(const QImage &page)
{
    switch (page.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888:
        return page.format();
    case QImage::Format_MonoLSB:
        return QImage::Format_Mono;
    default:
        return page.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    }
}

void PageWriter::write(const QImage &page, const QString &path, const std::function<bool()> &stillWanted)
{
    const QString failure = QStringLiteral("無法寫入影像檔「%1」").arg(QDir::toNativeSeparators(path));
    if (page.isNull())
        throw ScanError(SANE_STATUS_INVAL, failure + QStringLiteral("：沒有影像"));

    const QImage::Format format = storedFormat(page);
    const QImage stored = page.format() == format ? page : page.convertToFormat(format);
    const std::uint64_t rowBytes =
        raster::RowStride(static_cast<std::uint64_t>(stored.width()), static_cast<unsigned>(stored.depth()));
    const qint64 bytesNeeded =
        kBmpHeaderBytes + static_cast<qint64>(rowBytes * static_cast<std::uint64_t>(stored.height()));

    // QSaveFile writes to a temporary file in the same folder and renames it over `path` only on
    // commit(); when anything fails before, its destructor removes the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ScanError(SANE_STATUS_ACCESS_DENIED,
                        failure + QStringLiteral("：") + reasonFor(file.error(), path, 0));
    QImageWriter writer(&file, "bmp");
    const bool written = writer.write(stored);
    if (written && stillWanted && !stillWanted())
        throw ScanError(SANE_STATUS_CANCELLED);
    if (!written || !file.commit()) {
        throw ScanError(SANE_STATUS_IO_ERROR,
                        failure + QStringLiteral("：") + reasonFor(file.error(), path, bytesNeeded));
    }
}

} // namespace scan
