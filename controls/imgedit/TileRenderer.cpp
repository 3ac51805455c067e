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
constexpr int kBandRows = 32;

// What cannot be read shows as grey: neither paper nor ink.
constexpr QRgb kUnread = 0xFF808080;

// Rows that can only be read whole and in order, handed out as slices of each row.
class RowsAsSlices final : public raster::RowSlices
{
  public:
    explicit RowsAsSlices(std::unique_ptr<raster::RowSource> rows) : m_rows(std::move(rows)) {}

    void CopySlices(int first, int count, std::size_t offset, std::size_t size, std::uint8_t *out) override
    {
        for (int row = first; row < first + count; ++row, out += size)
            std::memcpy(out, m_rows->Row(row).bytes + offset, size);
    }

  private:
    std::unique_ptr<raster::RowSource> m_rows;
};

} // namespace

TiledPage::TiledPage(std::shared_ptr<ShownFile> shownFile, int deviceWidth, int deviceHeight)
    : file(std::move(shownFile)),
      grid(file->Format().width, file->Format().height, deviceWidth, deviceHeight),
      grey(raster::HasOnlyGreys(file->Format()))
{
}

TileRenderer::TileRenderer(Delivery deliver)
    : m_deliver(std::move(deliver)), m_thread([this](std::stop_token stop) { Run(stop); })
{
}

TileRenderer::~TileRenderer()
{
    m_thread.request_stop();
    m_wake.notify_all();
}

void TileRenderer::Request(std::shared_ptr<const TiledPage> page, std::deque<TileJob> jobs)
{
    {
        const std::lock_guard lock(m_mutex);
        // The tile being drawn now arrives anyway.
        if (m_drawing && m_page == page)
            std::erase_if(jobs, [this](const TileJob &job) { return job.key == *m_drawing; });
        m_page = std::move(page);
        m_jobs = std::move(jobs);
    }
    m_wake.notify_one();
}

DrawnTile TileRenderer::Draw(const std::shared_ptr<const TiledPage> &page, const TileJob &job,
                             raster::RowSlices *slices)
{
    DrawnTile tile{page, job.key, {}, {}};
    const QRect &area = job.upright;
    QImage image(area.size(), page->grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull()) {
        tile.failure = QStringLiteral("記憶體不足");
        return tile;
    }
    const raster::DibFormat &format = page->file->Format();
    const auto layout = page->grey ? raster::ReducedPixels::Grey8 : raster::ReducedPixels::Bgrx32;
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    int done = 0;
    try {
        for (; done < area.height(); done += kBandRows) {
            const int rows = std::min(kBandRows, area.height() - done);
            std::unique_ptr<RowsAsSlices> ordered;
            if (!slices)
                ordered = std::make_unique<RowsAsSlices>(page->file->Rows());
            raster::ReadReducedRegion(slices ? *slices : *ordered, format, page->grid,
                                      {area.x(), area.y() + done, area.width(), rows},
                                      {image.scanLine(done), stride, area.width(), rows, layout});
        }
    } catch (const raster::Error &error) {
        tile.failure = ReadFailureReason(error);
    } catch (const std::bad_alloc &) {
        tile.failure = QStringLiteral("記憶體不足");
    }
    for (int y = done; y < area.height(); ++y) {
        if (page->grey)
            std::memset(image.scanLine(y), qGray(kUnread), static_cast<std::size_t>(area.width()));
        else
            std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), area.width(), kUnread);
    }
    tile.upright = std::move(image);
    return tile;
}

void TileRenderer::Run(std::stop_token stop)
{
    // The file's rows, kept while tiles of one file are drawn: mapping it once serves them all.
    std::shared_ptr<ShownFile> readFile;
    std::unique_ptr<raster::RowSource> rows;
    raster::RowSlices *slices = nullptr;
    std::unique_lock lock(m_mutex);
    while (m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); })) {
        const std::shared_ptr<const TiledPage> page = m_page;
        const TileJob job = m_jobs.front();
        m_jobs.pop_front();
        m_drawing = job.key;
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
        m_deliver(Draw(page, job, slices));
        lock.lock();
        m_drawing.reset();
    }
}

} // namespace imgedit
