#include "ScanTestSupport.h"

#include "FrameAssembler.h"
#include "PageWriter.h"
#include "ScanError.h"

#include "FrameAssembler.h"
#include "PageWriter.h"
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

// Keeps the rows of a scan as one image.
class ImageSink final : public scan::RowSink
{
  public:
    void begin(const scan::RowFormat &format) override { m_format = format; }
    void addRow(const std::uint8_t *row) override { m_rows.insert(m_rows.end(), row, row + m_format.stride); }

    QImage image() const
    {
        const auto stride = static_cast<std::size_t>(m_format.stride);
        const int height = static_cast<int>(m_rows.size() / stride);
        QImage image(m_format.width, height, m_format.format);
        for (int y = 0; y < height; ++y)
            std::copy_n(m_rows.data() + std::size_t(y) * stride,
                        std::min(stride, static_cast<std::size_t>(image.bytesPerLine())), image.scanLine(y));
        if (m_format.format == QImage::Format_Mono)
            image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        if (m_format.dotsPerMetreX > 0) {
            image.setDotsPerMeterX(m_format.dotsPerMetreX);
            image.setDotsPerMeterY(m_format.dotsPerMetreY);
        }
        return image;
    }

  private:
    scan::RowFormat m_format;
    std::vector<std::uint8_t> m_rows;
};

} // namespace

void writePage(const QImage &page, const QString &path, const std::function<bool()> &stillWanted)
{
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

    scan::RowFormat rows;
    rows.format = format;
    rows.width = stored.width();
    rows.height = stored.height();
    rows.stride = stored.bytesPerLine();
    rows.dotsPerMetreX = stored.dotsPerMeterX();
    rows.dotsPerMetreY = stored.dotsPerMeterY();
    scan::PageFile file(path);
    file.begin(rows);
    for (int y = 0; y < stored.height(); ++y)
        file.addRow(stored.constScanLine(y));
    file.commit(stillWanted);
}

QImage scanImage(scan::ScanSession &session, int dotsPerInch, const scan::ScanSession::Progress &progress)
{
    ImageSink sink;
    session.scan(dotsPerInch, sink, progress);
    return sink.image();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void whenModalShown(const char *className, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, className, action = std::move(action)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->inherits(className))
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

} // namespace scantest
