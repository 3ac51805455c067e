/*
 * Runs the poppler-utils programs on a printed PDF and turns their text and PNG output into values
 * the tests can compare. The readers share one helper that runs a tool to its end and reports
 * plain success or failure: a failed tool becomes an error text in ReadPdfFacts and an empty
 * result in the image readers. Pictures pass through a temporary folder that goes when the reader
 * returns, so they are loaded before that. PageAsImage needs no tool; it looks up each palette
 * index to get a picture of the same 32-bit format as FirstImage.
 */
#include "Poppler.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

constexpr double kPointsPerInch = 72.0;
// Anti-aliased edges of the drawn page are lighter than this; the paper itself is 255.
constexpr int kInkThreshold = 250;

// A program that cannot be started, takes longer than two minutes, crashes or ends with a code
// other than 0 counts as failed, and output is then left untouched.
bool Run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

} // namespace

// The facts are filled in as they are read, so after an error from the image list the page count
// and size are already set.
QString ReadPdfFacts(const QString &pdf, PdfFacts &facts)
{
    QByteArray info;
    if (!Run(QStringLiteral("pdfinfo"), {pdf}, &info))
        return QStringLiteral("pdfinfo failed on ") + pdf;
    const QString text = QString::fromUtf8(info);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
    if (!pages.hasMatch() || !size.hasMatch())
        return QStringLiteral("pdfinfo said: ") + text;
    facts.pages = pages.captured(1).toInt();
    facts.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());

    QByteArray list;
    if (!Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &list))
        return QStringLiteral("pdfimages -list failed on ") + pdf;
    // Two heading lines, then one line per image: page, number, type, width, height, colour...
    const QStringList lines = QString::fromUtf8(list).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The empty part after the last line break is skipped, so three lines mean 3 - 2 = 1 image,
    // described by lines[2].
    facts.images = static_cast<int>(lines.size()) - 2;
    if (facts.images > 0)
        facts.firstImageColour = lines[2].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(5);
    return {};
}

QImage FirstImage(const QString &pdf)
{
    QTemporaryDir folder;
    const QString prefix = folder.path() + QStringLiteral("/image");
    if (!Run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                           QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix}))
        return {};
    // The tool numbers its files from 000. If the page holds no image there is no such file, and
    // the result is a null image.
    return QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
}

QRectF InkBox(const QString &pdf, int dpi)
{
    QTemporaryDir folder;
    const QString prefix = folder.path() + QStringLiteral("/page");
    if (!Run(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
              QStringLiteral("-singlefile"), pdf, prefix}))
        return {};
    const QImage page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    // The limits start inside out, so the first dark pixel sets all four; right stays at -1 on a
    // blank page.
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar *row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            if (row[x] >= kInkThreshold)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    const double scale = kPointsPerInch / dpi;
    // The last pixel counts in full, hence the + 1. At 144 dpi, columns 36 to 1153 give a left
    // edge of 18 points and a width of 1118 / 2 = 559.
    return QRectF(left * scale, top * scale, (right + 1 - left) * scale, (bottom + 1 - top) * scale);
}

QImage PageAsImage(const raster::Bitmap &page)
{
    QImage image(page.Width(), page.Height(), QImage::Format_RGB32);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const raster::RgbQuad c = page.Colors()[page.ScanLine(y)[x]];
            image.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    return image;
}
