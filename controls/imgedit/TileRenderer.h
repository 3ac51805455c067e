#pragma once

#include "ShownFile.h"
#include "TileCache.h"

#include "ReducedRead.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace imgedit
{

// A page on view at one size of device pixels: its file and which of the file's pixels fall on each.
struct TiledPage {
    TiledPage(std::shared_ptr<ShownFile> shownFile, int deviceWidth, int deviceHeight);
    // Through tables already worked out for a page of the file's size at this size of device pixels.
    TiledPage(std::shared_ptr<ShownFile> shownFile, std::shared_ptr<const raster::ReducedGrid> reducedGrid);

    std::shared_ptr<ShownFile> file;
    std::shared_ptr<const raster::ReducedGrid> grid;
    std::uint64_t generation = 0;
};

struct TileJob {
    TileCache::Key key;
    QRect upright; // device pixels of the upright page
};

struct DrawnTile {
    std::shared_ptr<const TiledPage> page;
    TileCache::Key key;
    QImage upright;
    // Why part of the tile could not be read from the file, in the user's words; empty when all was.
    QString failure;
};

// Draws tiles of the page on view from its file on threads of its own, a few tiles at once, so that
// reading a large scan never holds up the window; the newest request replaces every tile still waiting.
class TileRenderer
{
  public:
    // Called on a drawing thread with each tile drawn.
    using Delivery = std::function<void(DrawnTile)>;

    explicit TileRenderer(Delivery deliver);
    ~TileRenderer();
    TileRenderer(const TileRenderer &) = delete;
    TileRenderer &operator=(const TileRenderer &) = delete;

    // Draws these tiles of the page in order, after the one being drawn, instead of any still waiting.
    // A tile being drawn, or drawn and not yet taken, is not drawn again.
    void Request(std::shared_ptr<const TiledPage> page, std::deque<TileJob> jobs);
    // The view has the tile it was delivered: asked for again, it is drawn again.
    void Taken(const TiledPage *page, const TileCache::Key &key);
    // How many tiles are drawn at once.
    int Threads() const { return static_cast<int>(m_threads.size()); }

    // One tile, drawn here and now: what the thread does with each job.
    static DrawnTile Draw(const std::shared_ptr<const TiledPage> &page, const TileJob &job,
                          raster::RowSlices *slices);

  private:
    void Run(std::stop_token stop);

    Delivery m_deliver;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::shared_ptr<const TiledPage> m_page;
    std::deque<TileJob> m_jobs;
    // The tiles being drawn now, and those delivered that the view has not taken yet, each of its page.
    std::vector<std::pair<const TiledPage *, TileCache::Key>> m_drawing;
    std::vector<std::pair<const TiledPage *, TileCache::Key>> m_delivered;
    std::vector<std::jthread> m_threads;
};

} // namespace imgedit
