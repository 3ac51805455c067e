#include "PageWriter.h"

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

constexpr int kGreys = 256;

// Qt's BMP writer, which wrote the pages before, counts every table entry as important; the field is
// kept so, so that a page stays the file it was apart from its row order.
constexpr raster::BmpHeaderStyle kPageStyle{raster::RowOrder::TopDown, true};

QString reasonFor(const raster::Error &error)
{
    return QString::fromStdString(raster::WriteFailureReason(error.Code()));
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
    } catch (const raster::Error &error) {
        throw ScanError(SANE_STATUS_ACCESS_DENIED, m_failure + QStringLiteral("：") + reasonFor(error));
    }
    m_sink = std::make_unique<raster::FileSink>(m_file->Descriptor());
    try {
        raster::WriteBitmapHeaders(*m_format, kPageStyle, *m_sink);
    } catch (const raster::Error &error) {
        failWriting(error);
    }
}

void PageFile::addRow(const std::uint8_t *row)
{
    if (!m_sink)
        return;
    // Only the pixels are taken: what lies past them in the caller's row is not the page's, and the
    // file's padding stays zero.
    const auto pixelBytes = static_cast<std::size_t>(raster::RowBytes(
        static_cast<std::uint64_t>(m_format->width), static_cast<unsigned>(m_format->bitsPerPixel)));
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
    } catch (const raster::Error &error) {
        failWriting(error);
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
    } catch (const raster::Error &error) {
        failWriting(error);
    }
    if (stillWanted && !stillWanted()) {
        discard();
        throw ScanError(SANE_STATUS_CANCELLED);
    }
    try {
        m_file->Commit();
    } catch (const raster::Error &error) {
        failWriting(error);
    }
    m_sink.reset();
    m_file.reset();
}

void PageFile::failWriting(const raster::Error &error)
{
    discard();
    throw ScanError(SANE_STATUS_IO_ERROR, m_failure + QStringLiteral("：") + reasonFor(error));
}

void PageFile::discard()
{
    // Once a page is lost its temporary file goes at once, and what is left cannot be committed.
    m_sink.reset();
    m_file.reset();
}

} // namespace scan
