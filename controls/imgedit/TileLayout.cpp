#include "TileLayout.h"

#include <algorithm>

namespace imgedit
{

namespace
{

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

// Where tiles of this side begin so that one begins at start: at or before 0, less than a side before.
int Origin(int start, int side)
{
    const int into = start % side;
    return into == 0 ? 0 : into - side;
}

} // namespace

TileLayout::TileLayout(QSize page, QRect first, int threads) : m_page(page)
{
    first = first.intersected(QRect(QPoint(0, 0), page));
    if (first.isEmpty())
        return;
    int columns = CeilDiv(first.width(), kMostSide), rows = CeilDiv(first.height(), kMostSide);
    // More tiles than the side asks for until each thread has as many, each time across the longer side of
    // the tiles so far, as long as a tile stays at least a pixel a side.
    threads = std::max(1, threads);
    while ((columns * rows) % threads != 0) {
        const bool wider = CeilDiv(first.width(), columns) >= CeilDiv(first.height(), rows);
        if (wider && columns < first.width())
            ++columns;
        else if (rows < first.height())
            ++rows;
        else if (columns < first.width())
            ++columns;
        else
            break;
    }
    m_tile = {CeilDiv(first.width(), columns), CeilDiv(first.height(), rows)};
    m_origin = {Origin(first.x(), m_tile.width()), Origin(first.y(), m_tile.height())};
}

QRect TileLayout::Tile(const Key &key) const
{
    return QRect(m_origin.x() + key.first * m_tile.width(), m_origin.y() + key.second * m_tile.height(),
                 m_tile.width(), m_tile.height())
        .intersected(QRect(QPoint(0, 0), m_page));
}

TileLayout::Key TileLayout::First(const QRect &rect) const
{
    return {(rect.left() - m_origin.x()) / m_tile.width(), (rect.top() - m_origin.y()) / m_tile.height()};
}

TileLayout::Key TileLayout::Last(const QRect &rect) const
{
    return {(rect.right() - m_origin.x()) / m_tile.width(), (rect.bottom() - m_origin.y()) / m_tile.height()};
}

} // namespace imgedit
