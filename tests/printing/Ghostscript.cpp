/*
 * Turns a PostScript page back into pixels and measures them, so a test can judge what a printer
 * would put on paper. RenderPostScript runs gs as a child process and loads the picture it writes;
 * the two checks then work on that picture. They must be given the dpi it was rendered at, since
 * they use it to convert between pixels and points, with y counted up from the lowest row.
 */
#include "Ghostscript.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr double kPointsPerInch = 72.0;
// Anti-aliased edges are lighter than this; the paper itself is 255.
constexpr int kInkThreshold = 250;

} // namespace

QImage RenderPostScript(const QString &postScript, int dpi)
{
    // Declared before the process, so it is destroyed after it: gs has ended by the time its
    // folder is removed.
    QTemporaryDir folder;
    const QString output = folder.path() + QStringLiteral("/page.ppm");
    QProcess gs;
    // No anti-aliasing: each device pixel is either the picture's or the paper's, as on a printer.
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"),
              QStringLiteral("-sDEVICE=ppmraw"), QStringLiteral("-r%1").arg(dpi), QStringLiteral("-o"),
              output, postScript});
    // A gs that cannot be started, or that runs past two minutes, also ends here, because
    // waitForFinished then returns false.
    if (!gs.waitForFinished(120000) || gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0)
        return {};
    // The file is read into memory before the folder goes. InkedPoints depends on this format, as
    // it reads rows as 32-bit QRgb values.
    return QImage(output).convertToFormat(QImage::Format_RGB32);
}

QRectF InkedPoints(const QImage &rendered, int dpi)
{
    // Inverted bounds: the first inked pixel replaces all four, and right stays -1 if there is
    // none, as with a null image.
    int left = rendered.width(), top = rendered.height(), right = -1, bottom = -1;
    for (int y = 0; y < rendered.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rendered.constScanLine(y));
        for (int x = 0; x < rendered.width(); ++x) {
            if (qGray(row[x]) >= kInkThreshold)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // The device's origin is the lower left corner of its last row: a sheet that is not a whole number
    // of pixels high loses the fraction at the top.
    const double scale = kPointsPerInch / dpi;
    // The far edges take in the whole last pixel: at 300 dpi a lone inked pixel in the lower left
    // corner gives 0 to 0.24 points both ways. As y grows upwards here, the QRectF's top() is the
    // lower edge on paper.
    return QRectF(QPointF(left * scale, (rendered.height() - 1 - bottom) * scale),
                  QPointF((right + 1) * scale, (rendered.height() - top) * scale));
}

QString MisplacedPixels(const QImage &rendered, int dpi, const SheetArea &area, const QImage &page,
                        int tolerance)
{
    const double pixelWidth = (area.right - area.left) / page.width();
    const double pixelHeight = (area.top - area.bottom) / page.height();
    const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    int wrong = 0;
    QString first;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const double pointX = area.left + (x + 0.5) * pixelWidth;
            const double pointY = area.top - (y + 0.5) * pixelHeight;
            // The cast picks the device pixel that contains the point. With area.left 36,
            // pixelWidth 0.72 and 300 dpi, page pixel 0 has its centre at 36.36 points, which is
            // 151.5 and so column 151.
            const int column = static_cast<int>(pointX * dpi / kPointsPerInch);
            const int row = rendered.height() - 1 - static_cast<int>(pointY * dpi / kPointsPerInch);
            const QRgb shown = rendered.pixel(column, row);
            const QRgb wanted = page.pixel(x, y);
            if (near(qRed(shown), qRed(wanted)) && near(qGreen(shown), qGreen(wanted)) &&
                near(qBlue(shown), qBlue(wanted)))
                continue;
            if (wrong++ == 0)
                first = QStringLiteral("page pixel (%1, %2) is #%3 at (%4, %5), not #%6")
                            .arg(x)
                            .arg(y)
                            .arg(shown & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                            .arg(column)
                            .arg(row)
                            .arg(wanted & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        }
    }
    return wrong == 0 ? QString() : QStringLiteral("%1 pixels wrong; %2").arg(wrong).arg(first);
}
