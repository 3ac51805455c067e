// parvela_icons XPM FOLDER NAME SIZE...: the program's own icon for the desktop's icon theme, as
// FOLDER/SIZExSIZE/apps/NAME.png for each size and FOLDER/scalable/apps/NAME.svg. The window's icon
// stays the one source; the theme's files are drawn from it at build time.

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <cstdio>

namespace
{

bool Fail(const QString &message)
{
    std::fprintf(stderr, "parvela_icons: %s\n", qPrintable(message));
    return false;
}

// The icon is drawn pixel by pixel, so whole multiples keep its edges sharp; other sizes are
// resampled, which at these sizes reads better than uneven pixel widths.
QImage Scaled(const QImage &icon, int size)
{
    const Qt::TransformationMode mode =
        size % icon.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return icon.scaled(size, size, Qt::IgnoreAspectRatio, mode);
}

// One rectangle per run of equal pixels in a row; crisp edges keep the pixel look at every size.
QByteArray Svg(const QImage &icon)
{
    QByteArray svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << icon.width() << "\" height=\""
        << icon.height() << "\" viewBox=\"0 0 " << icon.width() << ' ' << icon.height()
        << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width();) {
            const QRgb pixel = icon.pixel(x, y);
            int end = x + 1;
            while (end < icon.width() && icon.pixel(end, y) == pixel)
                ++end;
            if (qAlpha(pixel) != 0) {
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
                    << "\" height=\"1\" fill=\"" << QColor(pixel).name() << '"';
                if (qAlpha(pixel) != 255)
                    out << " fill-opacity=\"" << qAlpha(pixel) / 255.0 << '"';
                out << "/>\n";
            }
            x = end;
        }
    }
    out << "</svg>\n";
    out.flush();
    return svg;
}

bool Write(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!QDir().mkpath(QFileInfo(fileName).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size())
        return Fail(QStringLiteral("cannot write %1").arg(fileName));
    return true;
}

bool Export(const QStringList &arguments)
{
    if (arguments.size() < 4)
        return Fail(QStringLiteral("usage: parvela_icons XPM FOLDER NAME SIZE..."));
    const QImage icon = QImage(arguments[0]).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull() || icon.width() != icon.height())
        return Fail(QStringLiteral("%1 is not a square image").arg(arguments[0]));
    const QString folder = arguments[1];
    const QString name = arguments[2];
    for (const QString &sizeText : arguments.mid(3)) {
        bool number = false;
        const int size = sizeText.toInt(&number);
        if (!number || size <= 0)
            return Fail(QStringLiteral("%1 is not a size").arg(sizeText));
        const QString fileName = QStringLiteral("%1/%2x%2/apps/%3.png").arg(folder).arg(size).arg(name);
        if (!QDir().mkpath(QFileInfo(fileName).path()) || !Scaled(icon, size).save(fileName, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(fileName));
    }
    return Write(QStringLiteral("%1/scalable/apps/%2.svg").arg(folder, name), Svg(icon));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return Export(QCoreApplication::arguments().mid(1)) ? 0 : 1;
}
