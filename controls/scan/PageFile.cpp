#include "PageFile.h"

#include "ScanError.h"

#include "BmpFormat.h"
#include "BmpWriter.h"
#include "ByteSink.h"
#include "Dib.h"
#include "Errors.h"
#include "RasterLimits.h"
#include "ReplacingFile.h"
#include "WriteFailureReason.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace scan
{

namespace
{

QString ReasonFor(const raster::Error &error)
{
    return QString::fromStdString(files::WriteFailureReason(error.Code()));
}

} // namespace

PageFile::PageFile(const QString &path)
    : m_path(path), m_failure(QStringLiteral("無法寫入影像檔「%1」").arg(QDir::toNativeSeparators(path)))
{
}

PageFile::~PageFile() = default;

void PageFile::Begin(const raster::DibFormat &rows)
{
    if (rows.bitsPerPixel != 1 && rows.bitsPerPixel != 8 && rows.bitsPerPixel != 24)
        throw ScanError(SANE_STATUS_INVAL, m_failure + QStringLiteral("：沒有影像"));
    auto format = std::make_unique<raster::DibFormat>(rows);
    // Until the last row the header holds what is known; a height still unknown is put in at commit.
    format->height = std::max(rows.height, 0);
    format->order = raster::RowOrder::TopDown;
    m_heightKnown = rows.height > 0;
    m_row.assign(format->Stride(), 0);
    m_format = std::move(format);

    try {
        m_file = std::make_unique<files::ReplacingFile>(QFile::encodeName(m_path).toStdString(),
                                                        files::ReplacingFile::Link::Follow);
    } catch (const raster::Error &error) {
        throw ScanError(SANE_STATUS_ACCESS_DENIED, m_failure + QStringLiteral("：") + ReasonFor(error));
    }
    m_sink = std::make_unique<files::FileSink>(m_file->Descriptor());
    try {
        raster::WriteBitmapHeaders(*m_format, raster::kWorkingFileStyle, *m_sink);
    } catch (const raster::Error &error) {
        FailWriting(error);
    }
}

void PageFile::AddRow(const std::uint8_t *row)
{
    if (!m_sink)
        return;
    // Only the pixels are taken: what lies past them in the caller's row is not the page's, and the
    // file's padding stays zero.
    const auto pixelBytes = static_cast<std::size_t>(raster::RowBytes(
        static_cast<std::uint64_t>(m_format->width), static_cast<unsigned>(m_format->bitsPerPixel)));
    std::memcpy(m_row.data(), row, pixelBytes);
    try {
        m_sink->Write(m_row.data(), m_row.size());
    } catch (const raster::Error &error) {
        FailWriting(error);
    }
    ++m_rows;
}

void PageFile::Commit(const std::function<bool()> &stillWanted)
{
    if (!m_sink || m_rows == 0)
        throw ScanError(SANE_STATUS_INVAL, m_failure + QStringLiteral("：沒有影像"));
    try {
        m_sink->Flush();
        if (!m_heightKnown || m_rows != m_format->height) {
            m_format->height = m_rows;
            raster::WriteBitmapHeadersAt(*m_format, raster::kWorkingFileStyle, m_file->Descriptor());
        }
    } catch (const raster::Error &error) {
        FailWriting(error);
    }
    if (stillWanted && !stillWanted()) {
        Discard();
        throw ScanError(SANE_STATUS_CANCELLED);
    }
    try {
        m_file->Commit();
    } catch (const raster::Error &error) {
        FailWriting(error);
    }
    m_sink.reset();
    m_file.reset();
}

void PageFile::FailWriting(const raster::Error &error)
{
    Discard();
    throw ScanError(SANE_STATUS_IO_ERROR, m_failure + QStringLiteral("：") + ReasonFor(error));
}

void PageFile::Discard()
{
    // Once a page is lost its temporary file goes at once, and what is left cannot be committed.
    m_sink.reset();
    m_file.reset();
}

} // namespace scan
