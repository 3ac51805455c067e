#include "LineartSink.h"

#include <algorithm>

namespace scan
{

void LineartSink::begin(const raster::DibFormat &format)
{
    m_converting = format.bitsPerPixel == 8;
    if (!m_converting) {
        m_target.begin(format);
        return;
    }
    raster::DibFormat lineart = format;
    lineart.bitsPerPixel = 1;
    lineart.colors = lineartColors();
    m_width = format.width;
    m_row.assign(lineart.Stride(), 0);
    m_target.begin(lineart);
}

void LineartSink::addRow(const std::uint8_t *row)
{
    if (!m_converting) {
        m_target.addRow(row);
        return;
    }
    std::fill(m_row.begin(), m_row.end(), std::uint8_t{0});
    // As SANE delivers lineart: a set bit is black.
    for (int x = 0; x < m_width; ++x) {
        if (row[x] < kThreshold)
            m_row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    m_target.addRow(m_row.data());
}

} // namespace scan
