#pragma once

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace imgedit
{

// The parts of the page on view already drawn at device pixels, kept so that scrolling back or turning
// the view is a copy, never a read of the file. Each tile is a rectangle of the upright page, held in the
// orientation it was last shown in; the cache counts the bytes it holds and drops the tiles shown
// longest ago when it holds more than it may.
class TileCache
{
  public:
    // A tile's column and row on the upright page.
    using Key = std::pair<int, int>;

    // The tile, turned into the given orientation if it was held in another; null when not held.
    const QImage *Find(const Key &key, int quarterTurns);
    bool Contains(const Key &key) const { return m_tiles.contains(key); }
    void Insert(const Key &key, QImage upright);
    // Drops tiles, those shown longest ago first, until at most `bytes` are held; the tiles in `keep`
    // stay whatever they cost.
    void Trim(std::size_t bytes, const std::set<Key> &keep);
    void Clear();

    std::size_t Bytes() const { return m_bytes; }
    std::size_t Count() const { return m_tiles.size(); }

  private:
    struct Tile {
        QImage image;
        int quarterTurns = 0;
        std::uint64_t lastUse = 0;
    };

    std::map<Key, Tile> m_tiles;
    std::size_t m_bytes = 0;
    std::uint64_t m_uses = 0;
};

} // namespace imgedit
