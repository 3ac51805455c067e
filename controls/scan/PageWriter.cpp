#include "PageWriter.h"

#include "ScanError.h"

#include "BmpFormat.h"
#include "BmpWriter.h"
#include "ByteSink.h"
#include "Dib.h"
#include "Errors.h"
#include "RasterLimits.h"
#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace scan
{

namespace
{

// The headers and the largest colour table the file can have (8-bit grey).
constexpr qint64 kBmpHeaderBytes = raster::kBmpFileHeaderSize + raster::kBmpInfoHeaderSize + 256 * 4;
constexpr int kGreys = 256;

// Qt's BMP writer, which wrote the pages before, counts every table entry as important; the field is
// kept so, so that a page stays the file it was apart from its row order.
constexpr raster::BmpHeaderStyle kPageStyle{raster::RowOrder::TopDown, true};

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

// The kind of failure the messages were chosen for, as a QSaveFile reported it: an existing name
// that cannot be written (a write-protected file, a folder) counted as a write error, a name that
// could not be created as an open error, running out of descriptors or disk as resources.
QFileDevice::FileError openErrorFor(const QString &path, int error)
{
    const QFileInfo target(path);
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return QFileDevice::WriteError;
    if (error == EMFILE || error == ENFILE)
        return QFileDevice::ResourceError;
    return QFileDevice::OpenError;
}

QFileDevice::FileError writeErrorFor(int error)
{
    return error == ENOSPC ? QFileDevice::ResourceError : QFileDevice::WriteError;
}

raster::ColorTable tableFor(QImage::Format format)
{
    if (format == QImage::Format_Mono) // a set bit is black, as the scanner sends lineart
        return {raster::RgbQuad{0xff, 0xff, 0xff, 0}, raster::RgbQuad{0, 0, 0, 0}};
    raster::ColorTable greys(kGreys);
    for (int i = 0; i < kGreys; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        greys[static_cast<std::size_t>(i)] = raster::RgbQuad{level, level, level, 0};
    }
    return greys;
}

} // namespace

PageFile::PageFile(const QString &path)
    : m_path(path), m_failure(QStringLiteral("無法寫入影像檔「%1」").arg(QDir::toNativeSeparators(path)))
{
}

PageFile::~PageFile() = default;

void PageFile::begin(const RowFormat &rows)
{
    auto format = std::make_unique<raster::DibFormat>();
    switch (rows.format) {
    case QImage::Format_Mono:
        format->bitsPerPixel = 1;
        break;
    case QImage::Format_Grayscale8:
        format->bitsPerPixel = 8;
        break;
    case QImage::Format_RGB888:
        format->bitsPerPixel = 24;
        break;
    default:
        throw ScanError(SANE_STATUS_INVAL, m_failure + QStringLiteral("：沒有影像"));
    }
    if (format->bitsPerPixel <= 8)
        format->colors = tableFor(rows.format);
    format->width = rows.width;
    // Until the last row the header holds what is known; a height still unknown is put in at commit.
    format->height = std::max(rows.height, 0);
    format->order = raster::RowOrder::TopDown;
    format->pixelsPerMeterX = rows.dotsPerMetreX;
    format->pixelsPerMeterY = rows.dotsPerMetreY;
    m_heightKnown = rows.height > 0;
    m_swapRedBlue = rows.format == QImage::Format_RGB888;
    m_row.assign(format->Stride(), 0);
    m_format = std::move(format);

    try {
        m_file = std::make_unique<raster::ReplacingFile>(QFile::encodeName(m_path).toStdString(),
                                                         raster::ReplacingFile::Link::Follow);
    } catch (const raster::Error &) {
        const int error = errno;
        throw ScanError(SANE_STATUS_ACCESS_DENIED,
                        m_failure + QStringLiteral("：") + reasonFor(openErrorFor(m_path, error), m_path, 0));
    }
    m_sink = std::make_unique<raster::FileSink>(m_file->Descriptor());
    try {
        raster::WriteBitmapHeaders(*m_format, kPageStyle, *m_sink);
    } catch (const raster::Error &) {
        failWriting(errno);
    }
}

void PageFile::addRow(const std::uint8_t *row)
{
    if (!m_sink)
        return;
    // Only the pixels are taken: what lies past them in the caller's row is not the page's, and the
    // file's padding stays zero.
    const auto pixelBytes =
        static_cast<std::size_t>((std::int64_t{m_format->width} * m_format->bitsPerPixel + 7) / 8);
    if (m_swapRedBlue) {
        for (std::size_t i = 0; i < pixelBytes; i += 3) {
            m_row[i] = row[i + 2];
            m_row[i + 1] = row[i + 1];
            m_row[i + 2] = row[i];
        }
    } else {
        std::memcpy(m_row.data(), row, pixelBytes);
    }
    try {
        m_sink->Write(m_row.data(), m_row.size());
    } catch (const raster::Error &) {
        failWriting(errno);
    }
    ++m_rows;
}

void PageFile::commit(const std::function<bool()> &stillWanted)
{
    if (!m_sink || m_rows == 0)
        throw ScanError(SANE_STATUS_INVAL, m_failure + QStringLiteral("：沒有影像"));
    try {
        m_sink->Flush();
        if (!m_heightKnown || m_rows != m_format->height) {
            m_format->height = m_rows;
            raster::WriteBitmapHeadersAt(*m_format, kPageStyle, m_file->Descriptor());
        }
    } catch (const raster::Error &) {
        failWriting(errno);
    }
    if (stillWanted && !stillWanted()) {
        discard();
        throw ScanError(SANE_STATUS_CANCELLED);
    }
    try {
        m_file->Commit();
    } catch (const raster::FileCreateError &) {
        const QString reason = reasonFor(QFileDevice::RenameError, m_path, bytesNeeded());
        discard();
        throw ScanError(SANE_STATUS_IO_ERROR, m_failure + QStringLiteral("：") + reason);
    } catch (const raster::Error &) {
        failWriting(errno);
    }
    m_sink.reset();
    m_file.reset();
}

void PageFile::failWriting(int error)
{
    // The free space is judged while the temporary file still holds what it took.
    const QString reason = reasonFor(writeErrorFor(error), m_path, bytesNeeded());
    discard();
    throw ScanError(SANE_STATUS_IO_ERROR, m_failure + QStringLiteral("：") + reason);
}

void PageFile::discard()
{
    // Once a page is lost its temporary file goes at once, and what is left cannot be committed.
    m_sink.reset();
    m_file.reset();
}

qint64 PageFile::bytesNeeded() const
{
    // At least the row that did not fit, when the height is not known.
    const auto rows = static_cast<qint64>(std::max(m_format->height, m_rows + 1));
    return kBmpHeaderBytes + static_cast<qint64>(m_format->Stride()) * rows;
}

} // namespace scan
