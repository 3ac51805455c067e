#pragma once

#include "PixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raster
{

// One colour-table entry, in the byte order of a BMP file.
struct RgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;

    friend bool operator==(const RgbQuad &, const RgbQuad &) = default;
};

using ColorTable = std::vector<RgbQuad>;

// Where the red, green and blue bits of a 16- or 32-bit pixel lie.
struct ColorMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;

    friend bool operator==(const ColorMasks &, const ColorMasks &) = default;
};

// 5-5-5 for 16 bits and 8-8-8 for 32 bits: the layout of a pixel that names no masks.
ColorMasks DefaultMasks(int bitsPerPixel);

enum class RowOrder { BottomUp, TopDown };

// Everything about a device-independent raster except its pixels.
struct DibFormat {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    RowOrder order = RowOrder::BottomUp;
    // For up to 8 bits per pixel: at most 2^bitsPerPixel entries. Indexes past its end are black.
    ColorTable colors;
    // For 16 and 32 bits per pixel.
    ColorMasks masks;
    // Written to a file's header; 0 when unknown.
    int pixelsPerMeterX = 0;
    int pixelsPerMeterY = 0;

    std::size_t Stride() const;
    // The row as stored (0 is the first row in memory and in a file) that shows line y, 0 at the top.
    int StorageRow(int y) const { return order == RowOrder::BottomUp ? height - 1 - y : y; }
};

// A device-independent raster: a format and its pixel rows, each padded to whole 32-bit words.
// Padding bytes are kept as they come, so that a raster read from a file writes back unchanged.
class Dib
{
  public:
    // All pixels zero. Throws std::bad_alloc when the memory cannot be had.
    explicit Dib(DibFormat format);

    const DibFormat &Format() const { return m_format; }
    int Width() const { return m_format.width; }
    int Height() const { return m_format.height; }
    int BitsPerPixel() const { return m_format.bitsPerPixel; }
    const ColorTable &Colors() const { return m_format.colors; }
    std::size_t Stride() const { return m_stride; }

    std::uint8_t *Bits() { return m_pixels.Data(); }
    const std::uint8_t *Bits() const { return m_pixels.Data(); }
    std::size_t SizeInBytes() const { return m_stride * static_cast<std::size_t>(m_format.height); }

    std::uint8_t *StorageRow(int row) { return Bits() + static_cast<std::size_t>(row) * m_stride; }
    const std::uint8_t *StorageRow(int row) const
    {
        return Bits() + static_cast<std::size_t>(row) * m_stride;
    }
    // Line y of the picture, 0 at the top, whatever the storage order.
    std::uint8_t *ScanLine(int y) { return StorageRow(m_format.StorageRow(y)); }
    const std::uint8_t *ScanLine(int y) const { return StorageRow(m_format.StorageRow(y)); }

  private:
    DibFormat m_format;
    std::size_t m_stride;
    PixelBuffer m_pixels;
};

} // namespace raster
