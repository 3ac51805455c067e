#include "StretchDIBits.h"

#include "Device.h"

#include "BmpInfoHeader.h"
#include "LittleEndian.h"
#include "RasterLimits.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <optional>

namespace printing
{

namespace
{

constexpr int kRgbQuadSize = 4;

struct InfoHeader {
    std::uint32_t size = 0;
    int width = 0;
    int height = 0; // as stored: negative for top-down rows
    int bitsPerPixel = 0;
    int colorsUsed = 0;
};

std::optional<InfoHeader> ReadInfoHeader(const std::uint8_t *info)
{
    InfoHeader header;
    header.size = raster::ReadU32(info);
    if (header.size < raster::kBmpInfoHeaderSize)
        return std::nullopt;
    const raster::BmpInfoHeader stored = raster::ParseBmpInfoHeader(info);
    const std::int64_t width = stored.width;
    const std::int64_t height = stored.height;
    const std::uint16_t bitsPerPixel = stored.bitsPerPixel;
    const std::uint32_t colorsUsed = stored.colorsUsed;
    if (stored.planes != 1 || stored.compression != static_cast<std::uint32_t>(raster::BmpCompression::Rgb) ||
        width <= 0 || height == 0 || height == INT32_MIN)
        return std::nullopt;
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    const std::int64_t rows = height < 0 ? -height : height;
    if (!raster::FitsRasterLimits(width, rows, bitsPerPixel))
        return std::nullopt;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.bitsPerPixel = bitsPerPixel;
    const std::uint32_t tableMax = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0u;
    header.colorsUsed = static_cast<int>(colorsUsed == 0 || colorsUsed > tableMax ? tableMax : colorsUsed);
    return header;
}

QList<QRgb> ColorTable(const std::uint8_t *table, int count, int tableSize)
{
    // Indexes past the table's end show black.
    QList<QRgb> colors(tableSize, qRgb(0, 0, 0));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t *quad = table + i * kRgbQuadSize;
        colors[i] = qRgb(quad[2], quad[1], quad[0]);
    }
    return colors;
}

QImage::Format ImageFormat(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return QImage::Format_Mono;
    case 24:
        return QImage::Format_BGR888;
    case 32:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_Indexed8;
    }
}

// The raster as an image, top row first, pixels unchanged (4-bit indexes widened to bytes).
QImage ToImage(const InfoHeader &header, const std::uint8_t *info, const std::uint8_t *bits)
{
    const int rows = header.height < 0 ? -header.height : header.height;
    const bool bottomUp = header.height > 0;
    QImage image(header.width, rows, ImageFormat(header.bitsPerPixel));
    if (image.isNull())
        return image;
    if (header.bitsPerPixel <= 8) {
        const int tableSize = header.bitsPerPixel == 1 ? 2 : 256;
        image.setColorTable(ColorTable(info + header.size, header.colorsUsed, tableSize));
    }
    const std::size_t stride = static_cast<std::size_t>(raster::RowStride(
        static_cast<std::uint64_t>(header.width), static_cast<unsigned>(header.bitsPerPixel)));
    const std::size_t rowBytes = static_cast<std::size_t>(raster::RowBytes(
        static_cast<std::uint64_t>(header.width), static_cast<unsigned>(header.bitsPerPixel)));
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t *source = bits + static_cast<std::size_t>(bottomUp ? rows - 1 - y : y) * stride;
        std::uint8_t *target = image.scanLine(y);
        if (header.bitsPerPixel == 4) {
            for (int x = 0; x < header.width; ++x) {
                const std::uint8_t pair = source[x / 2];
                target[x] = static_cast<std::uint8_t>(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
            }
        } else {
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
    const auto *infoBytes = static_cast<const std::uint8_t *>(info);
    const std::optional<InfoHeader> header = ReadInfoHeader(infoBytes);
    if (!header)
        return 0;
    const QImage image = ToImage(*header, infoBytes, static_cast<const std::uint8_t *>(bits));
    if (image.isNull())
        return 0;
    // A bottom-up raster's source origin is its lower left corner.
    const int top = header->height > 0 ? image.height() - srcY - srcHeight : srcY;
    const QRect wanted(srcX, top, srcWidth, srcHeight);
    const QRect source = wanted.intersected(image.rect());
    if (source.isEmpty())
        return 0;
    // Whatever of the source lies outside the raster is left out, and so is its share of the target.
    const double scaleX = static_cast<double>(destWidth) / srcWidth;
    const double scaleY = static_cast<double>(destHeight) / srcHeight;
    const QRectF target(destX + (source.x() - wanted.x()) * scaleX,
                        destY + (source.y() - wanted.y()) * scaleY, source.width() * scaleX,
                        source.height() * scaleY);
    page->DrawImage(target, source == image.rect() ? image : image.copy(source));
    return source.height();
}

} // namespace printing
