#include "TileRenderer.h"

#include "ReadFailureReason.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace imgedit
{

namespace
{

// A tile is read a band of rows at a time, so that a file cut short under the view still shows every
// band above the cut.
constexpr int kBandRows = 64;

constexpr int kMostThreads = 4;

// What cannot be read shows as grey: neither paper nor ink.
constexpr QRgb kUnread = 0xFF808080;

} // namespace

TiledPage::TiledPage(std::shared_ptr<ShownFile> shownFile, int deviceWidth, int deviceHeight)
    : file(std::move(shownFile)), grid(std::make_shared<const raster::ReducedGrid>(
                                      file->Format().width, file->Format().height, deviceWidth, deviceHeight))
{
}

TiledPage::TiledPage(std::shared_ptr<ShownFile> shownFile,
                     std::shared_ptr<const raster::ReducedGrid> reducedGrid)
    : file(std::move(shownFile)), grid(std::move(reducedGrid))
{
}

TileRenderer::TileRenderer(Delivery deliver) : m_deliver(std::move(deliver))
{
    // A screenful of tiles drawn on a few cores at once appears in a fraction of the time; more threads
    // than that would mostly wait for the same memory.
    const int threads =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, kMostThreads);
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this](std::stop_token stop) { Run(stop); });
}

TileRenderer::~TileRenderer()
{
    for (std::jthread &thread : m_threads)
        thread.request_stop();
    m_wake.notify_all();
    m_threads.clear();
}

void TileRenderer::Request(std::shared_ptr<const TiledPage> page, std::deque<TileJob> jobs)
{
    const bool work = !jobs.empty();
    {
        const std::lock_guard lock(m_mutex);
        // The tiles being drawn now, and those on their way to the view, arrive anyway.
        std::erase_if(jobs, [this, &page](const TileJob &job) {
            const std::pair tile{page.get(), job.key};
            return std::ranges::find(m_drawing, tile) != m_drawing.end() ||
                   std::ranges::find(m_delivered, tile) != m_delivered.end();
        });
        std::erase_if(m_delivered, [&page](const auto &tile) { return tile.first != page.get(); });
        m_page = std::move(page);
        m_jobs = std::move(jobs);
    }
    // One thread is woken here and each wakes the next while jobs remain: waking them all at once costs
    // the window's thread a wake-up of each, which on a virtual machine is as long as drawing a tile.
    if (work)
        m_wake.notify_one();
}

void TileRenderer::Taken(const TiledPage *page, const TileCache::Key &key)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = std::ranges::find(m_delivered, std::pair{page, key}); it != m_delivered.end())
        m_delivered.erase(it);
}

DrawnTile TileRenderer::Draw(const std::shared_ptr<const TiledPage> &page, const TileJob &job,
                             raster::RowSlices *slices)
{
    DrawnTile tile{page, job.key, {}, {}};
    const QRect &area = job.upright;
    // Drawn as the screen's own pixels, so that painting a tile is a copy however often it is painted.
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull()) {
        tile.failure = QStringLiteral("記憶體不足");
        return tile;
    }
    const raster::DibFormat &format = page->file->Format();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    int done = 0;
    try {
        for (; done < area.height(); done += kBandRows) {
            const int rows = std::min(kBandRows, area.height() - done);
            std::unique_ptr<raster::RowsAsSlices> ordered;
            if (!slices)
                ordered = std::make_unique<raster::RowsAsSlices>(page->file->Rows());
            raster::ReadReducedRegion(
                slices ? *slices : *ordered, format, *page->grid,
                {area.x(), area.y() + done, area.width(), rows},
                {image.scanLine(done), stride, area.width(), rows, raster::ReducedPixels::Bgrx32});
        }
    } catch (const raster::Error &error) {
        tile.failure = ReadFailureReason(error);
    } catch (const std::bad_alloc &) {
        tile.failure = QStringLiteral("記憶體不足");
    }
    for (int y = done; y < area.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), area.width(), kUnread);
    tile.upright = std::move(image);
    return tile;
}

void TileRenderer::Run(std::stop_token stop)
{
    // The file's rows, kept while tiles of it are drawn: mapping it once serves them all.
    std::shared_ptr<ShownFile> readFile;
    std::unique_ptr<raster::RowSource> rows;
    raster::RowSlices *slices = nullptr;
    std::unique_lock lock(m_mutex);
    while (m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); })) {
        const std::shared_ptr<const TiledPage> page = m_page;
        const TileJob job = m_jobs.front();
        m_jobs.pop_front();
        if (!m_jobs.empty())
            m_wake.notify_one();
        const std::pair<const TiledPage *, TileCache::Key> drawing{page.get(), job.key};
        m_drawing.push_back(drawing);
        lock.unlock();
        if (page->file != readFile) {
            slices = nullptr;
            rows.reset();
            readFile = page->file;
            try {
                rows = readFile->Rows();
                slices = rows->Slices();
            } catch (const std::exception &) {
                // Drawn row by row instead, where the failure is met again and reported.
            }
        }
        DrawnTile tile = Draw(page, job, slices);
        lock.lock();
        // Marked delivered before it is handed over, so that the view cannot take it first.
        m_drawing.erase(std::ranges::find(m_drawing, drawing));
        m_delivered.push_back(drawing);
        lock.unlock();
        m_deliver(std::move(tile));
        lock.lock();
        if (m_jobs.empty()) {
            // Nothing more to draw: a file the view has moved on from is closed, not kept open here.
            lock.unlock();
            slices = nullptr;
            rows.reset();
            readFile.reset();
            lock.lock();
        }
    }
}

} // namespace imgedit
