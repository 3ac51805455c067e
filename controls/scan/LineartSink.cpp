/*
 * Begin() decides from the bit depth whether rows pass straight through or are packed into m_row,
 * eight grey pixels to a byte, so it must run before AddRow().
 */
#include "LineartSink.h"

#include <algorithm>

namespace scan
{

void LineartSink::Begin(const raster::DibFormat &format)
{
    m_converting = format.bitsPerPixel == 8;
    if (!m_converting) {
        m_target.Begin(format);
        return;
    }
    raster::DibFormat lineart = format;
    lineart.bitsPerPixel = 1;
    lineart.colors = LineartColors();
    m_width = format.width;
    m_row.assign(lineart.Stride(), 0);
    m_target.Begin(lineart);
}

void LineartSink::AddRow(const std::uint8_t *row)
{
    if (!m_converting) {
        m_target.AddRow(row);
        return;
    }
    std::fill(m_row.begin(), m_row.end(), std::uint8_t{0});
    // As SANE delivers lineart: a set bit is black.
    for (int x = 0; x < m_width; ++x) {
        // Pixel 10 at grey 127 sets 0x20 in byte 1, while at 128 it stays white.
        if (row[x] < kThreshold)
            m_row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    m_target.AddRow(m_row.data());
}

} // namespace scan
