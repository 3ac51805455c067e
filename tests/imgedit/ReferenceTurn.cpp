#include "ReferenceTurn.h"

#include "Bitmap.h"
#include "BmpWriter.h"
#include "Dib.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace reference
{
namespace
{

raster::ColorTable TableOf(const QImage &image)
{
    raster::ColorTable table;
    if (image.format() == QImage::Format_Grayscale8) {
        for (int i = 0; i < 256; ++i)
            table.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
        return table;
    }
    for (const QRgb color : image.colorTable())
        table.push_back(
            {std::uint8_t(qBlue(color)), std::uint8_t(qGreen(color)), std::uint8_t(qRed(color)), 0});
    return table;
}

int DepthOf(const QImage &image)
{
    return image.depth() == 1 ? 1 : image.depth() == 8 ? 8 : 24;
}

// The source pixel that pixel (x, y) of the copy shows, after `quarters` quarter turns clockwise of a
// source of w x h pixels.
QPoint SourceOf(int quarters, int x, int y, int w, int h)
{
    switch (quarters) {
    case 1:
        return {y, h - 1 - x};
    case 2:
        return {w - 1 - x, h - 1 - y};
    case 3:
        return {w - 1 - y, x};
    default:
        return {x, y};
    }
}

// The working file's layout: headers in its style, then the rows from the top.
void SaveAsWorkingFile(const raster::Dib &dib, const std::string &fileName)
{
    files::ReplaceFile(fileName, [&dib](files::ByteSink &sink) {
        raster::WriteBitmapHeaders(dib.Format(), raster::kWorkingFileStyle, sink);
        for (int y = 0; y < dib.Height(); ++y)
            sink.Write(dib.ScanLine(y), dib.Stride());
    });
}

} // namespace

void WriteTurnedBmp(const QImage &source, const imgedit::Orientation &orientation,
                    const std::string &fileName)
{
    const bool swaps = orientation.SwapsSides();
    raster::DibFormat format;
    format.width = swaps ? source.height() : source.width();
    format.height = swaps ? source.width() : source.height();
    format.bitsPerPixel = DepthOf(source);
    format.colors = TableOf(source);
    format.pixelsPerMeterX = swaps ? source.dotsPerMeterY() : source.dotsPerMeterX();
    format.pixelsPerMeterY = swaps ? source.dotsPerMeterX() : source.dotsPerMeterY();
    auto turned = std::make_shared<raster::Dib>(format);

    // An upright copy of one or eight bits keeps the file's rows as they were stored, padding and all.
    if (orientation.QuarterTurns() == 0 && format.bitsPerPixel <= 8) {
        const std::size_t bytes = std::min(format.Stride(), std::size_t(source.bytesPerLine()));
        for (int y = 0; y < format.height; ++y)
            std::copy_n(source.constScanLine(y), bytes, turned->ScanLine(y));
        SaveAsWorkingFile(*turned, fileName);
        return;
    }
    // Otherwise one pixel at a time, each looked up where it came from: an index for one and eight
    // bits, the colour for anything else.
    for (int y = 0; y < format.height; ++y) {
        std::uint8_t *row = turned->ScanLine(y);
        for (int x = 0; x < format.width; ++x) {
            const QPoint from = SourceOf(orientation.QuarterTurns(), x, y, source.width(), source.height());
            if (format.bitsPerPixel == 1) {
                if (source.pixelIndex(from) == 1)
                    row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
            } else if (source.format() == QImage::Format_Grayscale8) {
                row[x] = source.constScanLine(from.y())[from.x()];
            } else if (format.bitsPerPixel == 8) {
                row[x] = std::uint8_t(source.pixelIndex(from));
            } else {
                const QRgb colour = source.pixel(from);
                row[3 * x] = std::uint8_t(qBlue(colour));
                row[3 * x + 1] = std::uint8_t(qGreen(colour));
                row[3 * x + 2] = std::uint8_t(qRed(colour));
            }
        }
    }
    SaveAsWorkingFile(*turned, fileName);
}

} // namespace reference
