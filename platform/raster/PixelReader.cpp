/*
 * Decodes single pixels of packed rows into one 32-bit colour. The constructor does the costly
 * work once, filling a palette for indexed depths and a shift, width and scaling table for each
 * channel mask, so that ColorAt only picks bytes and looks values up. It does no bounds checks: x
 * must lie within the row.
 */
#include "PixelReader.h"

#include "FourBitPixels.h"

#include <algorithm>
#include <bit>

namespace raster
{

namespace
{

std::uint32_t Rgb(const RgbQuad &quad)
{
    return static_cast<std::uint32_t>(quad.red) << 16 | static_cast<std::uint32_t>(quad.green) << 8 |
           quad.blue;
}

} // namespace

PixelReader::PixelReader(const DibFormat &format) : m_bitsPerPixel(format.bitsPerPixel)
{
    if (format.bitsPerPixel <= 8) {
        // A colour table longer than the depth can index is cut off, at 16 entries for 4 bits,
        // which also keeps the copy inside m_palette.
        const std::size_t count = std::min(format.colors.size(), std::size_t{1} << format.bitsPerPixel);
        for (std::size_t i = 0; i < count; ++i)
            m_palette[i] = Rgb(format.colors[i]);
    }
    m_channels = {MakeChannel(format.masks.red), MakeChannel(format.masks.green),
                  MakeChannel(format.masks.blue)};
}

PixelReader::Channel PixelReader::MakeChannel(std::uint32_t mask)
{
    Channel channel;
    channel.mask = mask;
    // A missing channel keeps width 0 and a zeroed scale, so Extract gives 0; going on would shift
    // by 32, which is undefined.
    if (mask == 0)
        return channel;
    channel.shift = std::countr_zero(mask);
    channel.width = static_cast<int>(std::bit_width(mask >> channel.shift));
    if (channel.width < 8) {
        const std::uint32_t top = (std::uint32_t{1} << channel.width) - 1;
        // Rounds to nearest: with 5 bits top is 31, so 16 becomes (4080 + 15) / 31 = 132 and 31
        // becomes 255.
        for (std::uint32_t v = 0; v <= top; ++v)
            channel.scale[v] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
    return channel;
}

std::uint32_t PixelReader::Extract(const Channel &channel, std::uint32_t pixel)
{
    const std::uint32_t value = (pixel & channel.mask) >> channel.shift;
    if (channel.width >= 8)
        return value >> (channel.width - 8);
    return channel.scale[value];
}

std::uint32_t PixelReader::MaskedColor(std::uint32_t pixel) const
{
    return Extract(m_channels[0], pixel) << 16 | Extract(m_channels[1], pixel) << 8 |
           Extract(m_channels[2], pixel);
}

std::uint32_t PixelReader::ColorAt(const std::uint8_t *row, std::uint32_t x) const
{
    switch (m_bitsPerPixel) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of row[1].
        return m_palette[row[x >> 3] >> (7 - (x & 7)) & 1];
    case 4:
        return m_palette[FourBitIndexAt(row, x)];
    case 8:
        return m_palette[row[x]];
    case 16: {
        const std::uint8_t *p = row + 2 * static_cast<std::size_t>(x);
        return MaskedColor(static_cast<std::uint32_t>(p[0] | p[1] << 8));
    }
    case 24: {
        const std::uint8_t *p = row + 3 * static_cast<std::size_t>(x);
        return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    default: {
        const std::uint8_t *p = row + 4 * static_cast<std::size_t>(x);
        // Widened before shifting, since a high byte of 128 or more would not fit an int.
        return MaskedColor(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
    }
}

std::uint32_t PixelReader::ZeroColor() const
{
    // Index 0 may be any colour, but without a palette zero bits give black whatever the masks.
    return m_bitsPerPixel <= 8 ? m_palette[0] : MaskedColor(0);
}

} // namespace raster
