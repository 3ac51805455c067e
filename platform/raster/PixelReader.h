#pragma once

#include "Dib.h"

#include <array>
#include <cstdint>

namespace raster
{

// The colour of a pixel of a stored row, as 0x00RRGGBB, for every pixel format a raster may have.
// Indexes past the colour table are black. A 16- or 32-bit channel of fewer than 8 bits is scaled to
// 0..255; one of more than 8 bits keeps its top 8.
class PixelReader
{
  public:
    explicit PixelReader(const DibFormat &format);

    std::uint32_t ColorAt(const std::uint8_t *row, std::uint32_t x) const;
    // The colour of an index, for up to 8 bits per pixel.
    std::uint32_t IndexColor(std::uint32_t index) const { return m_palette[index & 0xFF]; }
    // The colour of a pixel whose bytes are all zero.
    std::uint32_t ZeroColor() const;

  private:
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        int width = 0;                         // bits from the lowest to the highest bit of the mask
        std::array<std::uint8_t, 128> scale{}; // for widths under 8
    };
    static Channel MakeChannel(std::uint32_t mask);
    static std::uint32_t Extract(const Channel &channel, std::uint32_t pixel);
    std::uint32_t MaskedColor(std::uint32_t pixel) const;

    int m_bitsPerPixel;
    std::array<std::uint32_t, 256> m_palette{};
    std::array<Channel, 3> m_channels;
};

} // namespace raster
