/*
 * Turns a bitmap header and its pixel rows into a QImage and draws the wanted part of it on the
 * page of the device's job. The header is read and checked first, and the format it yields decides
 * the image format, the colour table and how rows are converted. The source rectangle is then
 * clipped to the raster and the destination shrunk in proportion. Nothing is kept between calls.
 */
#include "StretchDIBits.h"

#include "Device.h"

#include "BmpLayout.h"
#include "Errors.h"
#include "FourBitPixels.h"
#include "PixelReader.h"
#include "RasterLimits.h"

#include <QImage>

#include <cstdint>
#include <cstring>

namespace printing
{

namespace
{

QList<QRgb> ColorTable(const raster::ColorTable &table, int tableSize)
{
    // Indexes past the table's end show black.
    QList<QRgb> colors(tableSize, qRgb(0, 0, 0));
    // A 4-bit raster with 16 colours fills 16 of its 256 slots and leaves the other 240 black.
    for (std::size_t i = 0; i < table.size() && i < static_cast<std::size_t>(tableSize); ++i)
        colors[static_cast<int>(i)] = qRgb(table[i].red, table[i].green, table[i].blue);
    return colors;
}

QImage::Format ImageFormat(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return QImage::Format_Mono;
    // BGR888 has the stored order of blue, green, red, so these rows can be copied as they are.
    case 24:
        return QImage::Format_BGR888;
    case 16:
    case 32:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Indexed8;
    }
}

// The raster as an image, top row first: indexes and 24-bit pixels unchanged (4-bit indexes widened
// to bytes), masked pixels as their colours.
QImage ToImage(const raster::DibFormat &format, const std::uint8_t *bits)
{
    QImage image(format.width, format.height, ImageFormat(format.bitsPerPixel));
    if (image.isNull())
        return image;
    if (format.bitsPerPixel <= 8)
        image.setColorTable(ColorTable(format.colors, format.bitsPerPixel == 1 ? 2 : 256));
    const std::size_t stride = format.Stride();
    const auto width = static_cast<std::uint32_t>(format.width);
    // The pixel bytes of a row without its padding: at 24 bits a width of 5 gives 15, while the
    // stride is 16.
    const auto rowBytes =
        static_cast<std::size_t>(raster::RowBytes(width, static_cast<unsigned>(format.bitsPerPixel)));
    const raster::PixelReader reader(format);
    for (int y = 0; y < format.height; ++y) {
        const std::uint8_t *source = bits + static_cast<std::size_t>(format.StorageRow(y)) * stride;
        std::uint8_t *target = image.scanLine(y);
        switch (format.bitsPerPixel) {
        case 4:
            for (std::uint32_t x = 0; x < width; ++x)
                target[x] = raster::FourBitIndexAt(source, x);
            break;
        case 16:
        case 32: {
            auto *pixels = reinterpret_cast<QRgb *>(target);
            // Format_RGB32 wants 0xFF in the top byte of each pixel.
            for (std::uint32_t x = 0; x < width; ++x)
                pixels[x] = 0xFF000000u | reader.ColorAt(source, x);
            break;
        }
        default:
            std::memcpy(target, source, rowBytes);
        }
    }
    return image;
}

} // namespace

int StretchDIBits(Device *device, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                  int srcWidth, int srcHeight, const void *bits, const void *info)
{
    PdfPage *page = device ? device->Page() : nullptr;
    if (!page || !bits || !info || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return 0;
    raster::DibFormat format;
    try {
        format = raster::ReadPackedDibFormat(static_cast<const std::uint8_t *>(info));
    } catch (const raster::Error &) {
        return 0;
    }
    const QImage image = ToImage(format, static_cast<const std::uint8_t *>(bits));
    // A raster of zero width or height gives a null image too, as does one that cannot be
    // allocated.
    if (image.isNull())
        return 0;
    // A bottom-up raster's source origin is its lower left corner.
    const int top = format.order == raster::RowOrder::BottomUp ? image.height() - srcY - srcHeight : srcY;
    // For a bottom-up raster 100 rows high, srcY 10 and srcHeight 20 put top at 70, so image rows
    // 70 to 89 are wanted.
    const QRect wanted(srcX, top, srcWidth, srcHeight);
    const QRect source = wanted.intersected(image.rect());
    if (source.isEmpty())
        return 0;
    // Whatever of the source lies outside the raster is left out, and so is its share of the target.
    const double scaleX = static_cast<double>(destWidth) / srcWidth;
    const double scaleY = static_cast<double>(destHeight) / srcHeight;
    // With srcX -10, srcWidth 100 and destWidth 200 the scale is 2. On a raster at least 90 wide
    // the source becomes 0 to 89, so the target starts 20 further right and is 180 wide.
    const QRectF target(destX + (source.x() - wanted.x()) * scaleX,
                        destY + (source.y() - wanted.y()) * scaleY, source.width() * scaleX,
                        source.height() * scaleY);
    page->DrawImage(target, source == image.rect() ? image : image.copy(source));
    // Counts the rows left after clipping, which may be fewer than srcHeight.
    return source.height();
}

} // namespace printing
