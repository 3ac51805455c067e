#include "ReferenceTurn.h"

#include "BmpWriter.h"
#include "ByteSink.h"
#include "Dib.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace reference
{
namespace
{

// Output rows made per pass over the source: a quarter turn reads a short run of every source row
// for each band, so wider bands mean fewer passes; 64 rows of a 600-dpi colour page fit in 1 MB.
constexpr int BandRows = 64;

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

// The image in a format whose rows this writer reads directly: one-bit with the first pixel in the high
// bit, eight-bit, or 32-bit colour. Those are the formats a BMP reads into, so this converts nothing in
// practice.
QImage Readable(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image;
    case QImage::Format_MonoLSB:
        return image.convertToFormat(QImage::Format_Mono);
    default:
        return image.convertToFormat(QImage::Format_RGB32);
    }
}

int DepthOf(const QImage &image)
{
    return image.depth() == 1 ? 1 : image.depth() == 8 ? 8 : 24;
}

// The source pixel that output pixel (x, y) shows, for a turn of Quarters quarter turns clockwise of
// a source of w x h pixels.
template <int Quarters> inline void SourceOf(int x, int y, int w, int h, int &sx, int &sy)
{
    if constexpr (Quarters == 1)
        sx = y, sy = h - 1 - x;
    else if constexpr (Quarters == 2)
        sx = w - 1 - x, sy = h - 1 - y;
    else if constexpr (Quarters == 3)
        sx = w - 1 - y, sy = x;
    else
        sx = x, sy = y;
}

// Fills output rows [first, first + count). For a quarter turn the loop runs down the output column,
// so that consecutive fetches come from one source row; otherwise along the output row.
template <int Quarters, class Copy>
void FillBand(const QImage &source, int outWidth, int first, int count, std::uint8_t *band,
              std::size_t stride, Copy copy)
{
    const int w = source.width(), h = source.height();
    std::fill(band, band + stride * std::size_t(count), std::uint8_t{0});
    int sx = 0, sy = 0;
    if constexpr (Quarters % 2 == 1) {
        for (int x = 0; x < outWidth; ++x) {
            SourceOf<Quarters>(x, first, w, h, sx, sy);
            const std::uint8_t *row = source.constScanLine(sy);
            for (int i = 0; i < count; ++i) {
                SourceOf<Quarters>(x, first + i, w, h, sx, sy);
                copy(row, sx, band + stride * std::size_t(i), x);
            }
        }
    } else {
        for (int i = 0; i < count; ++i) {
            SourceOf<Quarters>(0, first + i, w, h, sx, sy);
            const std::uint8_t *row = source.constScanLine(sy);
            std::uint8_t *out = band + stride * std::size_t(i);
            for (int x = 0; x < outWidth; ++x) {
                SourceOf<Quarters>(x, first + i, w, h, sx, sy);
                copy(row, sx, out, x);
            }
        }
    }
}

template <class Copy>
void FillBand(int quarterTurns, const QImage &source, int outWidth, int first, int count, std::uint8_t *band,
              std::size_t stride, Copy copy)
{
    switch (quarterTurns) {
    case 1:
        return FillBand<1>(source, outWidth, first, count, band, stride, copy);
    case 2:
        return FillBand<2>(source, outWidth, first, count, band, stride, copy);
    case 3:
        return FillBand<3>(source, outWidth, first, count, band, stride, copy);
    default:
        return FillBand<0>(source, outWidth, first, count, band, stride, copy);
    }
}

void CopyBit(const std::uint8_t *row, int sx, std::uint8_t *out, int x)
{
    if ((row[sx >> 3] >> (7 - (sx & 7))) & 1)
        out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
}

void CopyByte(const std::uint8_t *row, int sx, std::uint8_t *out, int x)
{
    out[x] = row[sx];
}

void CopyColour(const std::uint8_t *row, int sx, std::uint8_t *out, int x)
{
    const QRgb pixel = reinterpret_cast<const QRgb *>(row)[sx];
    std::uint8_t *bgr = out + std::size_t(x) * 3;
    bgr[0] = std::uint8_t(qBlue(pixel));
    bgr[1] = std::uint8_t(qGreen(pixel));
    bgr[2] = std::uint8_t(qRed(pixel));
}

} // namespace

void WriteTurnedBmp(const QImage &image, const imgedit::Orientation &orientation, const std::string &fileName)
{
    const QImage source = Readable(image);
    const int turns = orientation.QuarterTurns();
    raster::DibFormat format;
    format.width = orientation.SwapsSides() ? source.height() : source.width();
    format.height = orientation.SwapsSides() ? source.width() : source.height();
    format.bitsPerPixel = DepthOf(source);
    format.colors = TableOf(source);
    format.pixelsPerMeterX = orientation.SwapsSides() ? source.dotsPerMeterY() : source.dotsPerMeterX();
    format.pixelsPerMeterY = orientation.SwapsSides() ? source.dotsPerMeterX() : source.dotsPerMeterY();
    const std::size_t stride = format.Stride();

    raster::ReplacingFile file(fileName, raster::ReplacingFile::Link::Replace);
    raster::FileSink sink(file.Descriptor());
    raster::WriteBitmapHeaders(format, sink);
    std::vector<std::uint8_t> band(stride * BandRows);
    // The file holds the bottom row first: bands are made from the bottom up, each written bottom row
    // first.
    for (int end = format.height; end > 0; end -= BandRows) {
        const int first = std::max(0, end - BandRows);
        const int count = end - first;
        if (turns == 0 && format.bitsPerPixel <= 8) {
            // Upright rows of one and eight bits are stored as the file stores them.
            const std::size_t bytes = std::min(stride, std::size_t(source.bytesPerLine()));
            for (int i = 0; i < count; ++i)
                std::copy_n(source.constScanLine(first + i), bytes, band.data() + stride * std::size_t(i));
        } else if (format.bitsPerPixel == 1) {
            FillBand(turns, source, format.width, first, count, band.data(), stride, CopyBit);
        } else if (format.bitsPerPixel == 8) {
            FillBand(turns, source, format.width, first, count, band.data(), stride, CopyByte);
        } else {
            FillBand(turns, source, format.width, first, count, band.data(), stride, CopyColour);
        }
        for (int i = count - 1; i >= 0; --i)
            sink.Write(band.data() + stride * std::size_t(i), stride);
    }
    sink.Flush();
    file.Commit();
}

} // namespace reference
