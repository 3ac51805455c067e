#pragma once

#include <QRect>
#include <QSize>

#include <utility>

namespace imgedit
{

// How the upright page at device pixels is cut into tiles: columns of one width and rows of one height,
// laid so that the part of the page shown first is cut into whole tiles, a few for each drawing thread.
// A screen's first paint then draws no pixel it does not show, and every thread has as much to draw.
class TileLayout
{
  public:
    // A tile's column and row; the column or row the layout's offset cuts short at the page's left or top
    // edge is number 0.
    using Key = std::pair<int, int>;

    TileLayout() = default;
    // Tiles of at most kMostSide a side on a page of the given size, that cut `first` into a whole number
    // of tiles for each of `threads` when they can.
    TileLayout(QSize page, QRect first, int threads);

    // The part of the page that tile key covers; empty past the page.
    QRect Tile(const Key &key) const;
    // The first and last column and row of the tiles that rect of the page falls on.
    Key First(const QRect &rect) const;
    Key Last(const QRect &rect) const;

    QSize TileSize() const { return m_tile; }

    static constexpr int kMostSide = 256;

  private:
    QSize m_page;
    QSize m_tile{kMostSide, kMostSide};
    // Where column 0 and row 0 would begin if the page reached that far: at or left of and above the page.
    QPoint m_origin;
};

} // namespace imgedit
