/*
 * Holds tile images by key with a running byte count. Insert stores a tile upright, Find turns it
 * in place when another orientation is asked for, and both stamp it from one rising counter. Trim
 * goes by those stamps to drop the least recently used tiles first.
 */
#include "TileCache.h"

#include <QTransform>

#include <algorithm>
#include <vector>

namespace imgedit
{

const QImage *TileCache::Find(const Key &key, int quarterTurns)
{
    const auto it = m_tiles.find(key);
    if (it == m_tiles.end())
        return nullptr;
    Tile &tile = it->second;
    if (tile.quarterTurns != quarterTurns) {
        // A turn by whole quarters moves pixels and never resamples them.
        const int turn = ((quarterTurns - tile.quarterTurns) % 4 + 4) % 4;
        // Only the difference is applied: from 3 quarter turns to 0, turn is 1, so 90 degrees.
        tile.image = tile.image.transformed(QTransform().rotate(90.0 * turn));
        tile.quarterTurns = quarterTurns;
    }
    tile.lastUse = ++m_uses;
    return &tile.image;
}

void TileCache::Insert(const Key &key, QImage upright)
{
    Tile &tile = m_tiles[key];
    // A replaced tile's bytes come off first; a new entry's null image counts zero.
    m_bytes -= static_cast<std::size_t>(tile.image.sizeInBytes());
    m_bytes += static_cast<std::size_t>(upright.sizeInBytes());
    tile.image = std::move(upright);
    tile.quarterTurns = 0;
    tile.lastUse = ++m_uses;
}

// Tiles in keep are never dropped, so the total can stay above bytes.
void TileCache::Trim(std::size_t bytes, const std::set<Key> &keep)
{
    if (m_bytes <= bytes)
        return;
    std::vector<std::pair<std::uint64_t, Key>> byAge;
    for (const auto &[key, tile] : m_tiles)
        if (!keep.contains(key))
            byAge.emplace_back(tile.lastUse, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto &[lastUse, key] : byAge) {
        if (m_bytes <= bytes)
            break;
        const auto it = m_tiles.find(key);
        m_bytes -= static_cast<std::size_t>(it->second.image.sizeInBytes());
        m_tiles.erase(it);
    }
}

void TileCache::Clear()
{
    m_tiles.clear();
    m_bytes = 0;
}

} // namespace imgedit
