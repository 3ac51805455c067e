/*
 * Converts between QImage and the row-by-row form in which pages are scanned and stored. In one
 * direction ImageSink collects the rows of a scan and builds an image from them, which scanImage
 * returns. In the other, writePage brings an image to one of three stored formats, describes it
 * with pageFormatOf and feeds its rows to a PageFile. A sink needs Begin before AddRow, because
 * the format gives the length of each row.
 */
#include "ScanTestSupport.h"

#include "FrameAssembler.h"
#include "PageFile.h"
#include "ScanError.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace scantest
{

namespace
{

constexpr int kPollMs = 10;

// One-bit, 8-bit grey and RGB888 pages keep their format, and MonoLSB changes only its bit order.
// Anything else becomes grey if all its pixels are grey, otherwise RGB888.
QImage::Format storedFormat(const QImage &page)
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

QImage::Format rowImageFormat(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return QImage::Format_Mono;
    case 8:
        return QImage::Format_Grayscale8;
    case 24:
        // 24-bit DIB rows store blue first, so they can be copied into this format unchanged.
        return QImage::Format_BGR888;
    default:
        return QImage::Format_Invalid;
    }
}

} // namespace

// Dropping the old rows lets one sink take several pages in turn.
void ImageSink::Begin(const raster::DibFormat &format)
{
    m_format = format;
    m_rows.clear();
}

void ImageSink::AddRow(const std::uint8_t *row)
{
    // Copies a full stride, so the caller's row must include its padding bytes.
    m_rows.insert(m_rows.end(), row, row + m_format.Stride());
}

QImage ImageSink::image() const
{
    const std::size_t stride = m_format.Stride();
    // The height comes from the rows received, not from the format's own height, so a page that
    // ends early gives a shorter image. The test for zero avoids a division by zero.
    const int height = stride ? static_cast<int>(m_rows.size() / stride) : 0;
    QImage image(m_format.width, height, rowImageFormat(m_format.bitsPerPixel));
    for (int y = 0; y < height; ++y)
        std::copy_n(m_rows.data() + std::size_t(y) * stride,
                    std::min(stride, static_cast<std::size_t>(image.bytesPerLine())), image.scanLine(y));
    if (m_format.bitsPerPixel == 1) {
        QList<QRgb> table;
        for (const raster::RgbQuad &c : m_format.colors)
            table.append(qRgb(c.red, c.green, c.blue));
        image.setColorTable(table);
    }
    // Gives colour pages the same format that storedFormat keeps.
    if (m_format.bitsPerPixel == 24)
        image = image.convertToFormat(QImage::Format_RGB888);
    // Without a resolution in the format, the image keeps QImage's default.
    if (m_format.pixelsPerMeterX > 0) {
        image.setDotsPerMeterX(m_format.pixelsPerMeterX);
        image.setDotsPerMeterY(m_format.pixelsPerMeterY);
    }
    return image;
}

raster::DibFormat pageFormatOf(const QImage &stored, int height)
{
    raster::DibFormat rows;
    rows.width = stored.width();
    rows.height = height;
    rows.order = raster::RowOrder::TopDown;
    rows.pixelsPerMeterX = stored.dotsPerMeterX();
    rows.pixelsPerMeterY = stored.dotsPerMeterY();
    switch (stored.format()) {
    case QImage::Format_Mono:
        rows.bitsPerPixel = 1;
        rows.colors = scan::LineartColors();
        break;
    case QImage::Format_Grayscale8:
        rows.bitsPerPixel = 8;
        rows.colors = scan::GreyColors();
        break;
    default:
        rows.bitsPerPixel = 24;
        break;
    }
    return rows;
}

// Only RGB888 needs its red and blue bytes swapped; other images are returned as they are.
QImage inRowOrder(const QImage &stored)
{
    return stored.format() == QImage::Format_RGB888 ? stored.convertToFormat(QImage::Format_BGR888) : stored;
}

void writePage(const QImage &page, const QString &path, const std::function<bool()> &stillWanted)
{
    // Checked before the PageFile exists, so a null image throws without involving the file.
    if (page.isNull()) {
        throw scan::ScanError(
            SANE_STATUS_INVAL,
            QStringLiteral("無法寫入影像檔「%1」：沒有影像").arg(QDir::toNativeSeparators(path)));
    }
    const QImage::Format format = storedFormat(page);
    QImage stored = page.format() == format ? page : page.convertToFormat(format);
    // The file's lineart table is white, then black; a one-bit page with another table is mapped onto it.
    const QList<QRgb> whiteThenBlack{qRgb(255, 255, 255), qRgb(0, 0, 0)};
    if (format == QImage::Format_Mono && stored.colorTable() != whiteThenBlack)
        stored = stored.convertToFormat(QImage::Format_Mono, whiteThenBlack, Qt::ThresholdDither);

    const QImage rows = inRowOrder(stored);
    scan::PageFile file(path);
    file.Begin(pageFormatOf(stored, stored.height()));
    for (int y = 0; y < rows.height(); ++y)
        file.AddRow(rows.constScanLine(y));
    // Comes after the last row, and is the only step that receives stillWanted.
    file.Commit(stillWanted);
}

QImage scanImage(scan::ScanSession &session, int dotsPerInch, const scan::ScanSession::Progress &progress)
{
    ImageSink sink;
    // An exception from Scan passes straight through, so no image is built from a failed scan.
    session.Scan(dotsPerInch, sink, progress);
    return sink.image();
}

} // namespace scantest
