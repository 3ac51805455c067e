#include "ImageView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace imgedit
{

namespace
{

// The tables of which file pixels fall on each device pixel grow with the page's size at its zoom; past
// this many device pixels a side they would outgrow the view's whole memory allowance.
constexpr double kLargestSide = 1 << 18;

constexpr std::size_t kBytesPerDevicePixel = 4;

int Scaled(int pixels, double factor)
{
    return std::max(1, static_cast<int>(std::lround(pixels * factor)));
}

// Where a page larger than the view starts, in device pixels, for a scroll bar measured in logical ones.
// The bar's end shows the page's last pixels, whichever way the two sizes round.
int ScrolledBy(const QScrollBar *bar, int content, int view, double ratio)
{
    if (content <= view)
        return (view - content) / 2;
    const int most = content - view;
    if (bar->value() >= bar->maximum())
        return -most;
    return -std::min(most, static_cast<int>(std::lround(bar->value() * ratio)));
}

} // namespace

ImageView::ImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Dark);
    // Every exposed pixel is painted once, by the page or by the background around it, never a
    // background first and the page over it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("影像檢視"));
    UpdateDescription();
    m_renderer = std::make_unique<TileRenderer>([this](DrawnTile tile) {
        QMetaObject::invokeMethod(
            this, [this, tile = std::move(tile)]() mutable { TileArrived(std::move(tile)); },
            Qt::QueuedConnection);
    });
}

ImageView::~ImageView()
{
    // No tile may arrive while the view is taken apart.
    m_renderer.reset();
}

std::shared_ptr<const TiledPage> ImageView::MakePage(std::shared_ptr<ShownFile> file, double zoom,
                                                     double ratio)
{
    const raster::DibFormat &format = file->Format();
    const double factor = zoom / 100.0 * ratio;
    if (format.width * factor > kLargestSide || format.height * factor > kLargestSide)
        throw std::bad_alloc();
    const int width = Scaled(format.width, factor), height = Scaled(format.height, factor);
    // Each scan made with the same settings is a page of the same size: its tables are worked out once.
    std::shared_ptr<const raster::ReducedGrid> grid;
    if (m_page && m_page->grid->SourceWidth() == format.width &&
        m_page->grid->SourceHeight() == format.height && m_page->grid->TargetWidth() == width &&
        m_page->grid->TargetHeight() == height)
        grid = m_page->grid;
    else
        grid = std::make_shared<const raster::ReducedGrid>(format.width, format.height, width, height);
    auto page = std::make_shared<TiledPage>(std::move(file), std::move(grid));
    page->generation = ++m_generation;
    return page;
}

void ImageView::CutIntoTiles()
{
    // Cut for what the view shows now, which is what it draws first.
    m_layout = TileLayout(DeviceSize(), ShownPart(), m_renderer->Threads());
}

std::shared_ptr<ShownFile> ImageView::SetPage(std::shared_ptr<ShownFile> file, const QString &fileName,
                                              double zoom)
{
    const double ratio = viewport()->devicePixelRatioF();
    // Held until the caller lets go of it, so that nothing below drops the last reference here.
    std::shared_ptr<ShownFile> previous = m_file;
    m_page = MakePage(file, zoom, ratio);
    m_file = std::move(file);
    m_fileName = fileName;
    m_zoom = zoom;
    m_ratio = ratio;
    m_tiles.Clear();
    m_visible.clear();
    m_drawn = false;
    m_orientation.Reset();
    if (m_failure)
        m_failure->hide();
    UpdateScrollBars();
    CutIntoTiles();
    UpdateDescription();
    RequestVisible();
    // No tile of the last page is drawn any more, nor its file kept open for one: the request for the new
    // page's tiles replaces every one of the last page's, and a view not shown yet asks for none.
    if (!isVisible())
        m_renderer->Request(m_page, {});
    viewport()->update();
    return previous;
}

void ImageView::SetOrientation(const Orientation &orientation)
{
    m_orientation = orientation;
    UpdateScrollBars();
    UpdateDescription();
    m_drawn = false;
    RequestVisible();
    viewport()->update();
}

void ImageView::UsePixelRatio(double ratio)
{
    // The view moved to a screen of another density: the page is drawn anew at its pixels.
    m_page = MakePage(m_file, m_zoom, ratio);
    m_ratio = ratio;
    m_tiles.Clear();
    CutIntoTiles();
}

QSize ImageView::DeviceSize() const
{
    return m_page ? QSize(m_page->grid->TargetWidth(), m_page->grid->TargetHeight()) : QSize();
}

QSize ImageView::PageSize() const
{
    if (!m_file)
        return {};
    const double factor = m_zoom / 100.0;
    return m_orientation.TurnedSize(
        {Scaled(m_file->Format().width, factor), Scaled(m_file->Format().height, factor)});
}

QRect ImageView::PageRect() const
{
    if (!m_page)
        return {};
    const QSize content = m_orientation.TurnedSize(DeviceSize());
    const QSize view(qRound(viewport()->width() * m_ratio), qRound(viewport()->height() * m_ratio));
    return {ScrolledBy(horizontalScrollBar(), content.width(), view.width(), m_ratio),
            ScrolledBy(verticalScrollBar(), content.height(), view.height(), m_ratio), content.width(),
            content.height()};
}

std::size_t ImageView::ScreenBytes() const
{
    const QScreen *screen = viewport()->screen();
    const QSize size = screen ? screen->geometry().size() : viewport()->size();
    const double ratio = std::max(1.0, m_ratio);
    return static_cast<std::size_t>(size.width() * ratio) * static_cast<std::size_t>(size.height() * ratio) *
           kBytesPerDevicePixel;
}

std::size_t ImageView::HeldBytes() const
{
    return m_tiles.Bytes() + (m_page ? m_page->grid->Bytes() : 0);
}

QString ImageView::ReadFailure() const
{
    return m_failure && !m_failure->isHidden() ? m_failure->text() : QString();
}

void ImageView::UpdateScrollBars()
{
    const QSize content = PageSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void ImageView::UpdateDescription()
{
    if (!m_file) {
        setAccessibleDescription(QStringLiteral("沒有影像"));
        return;
    }
    setAccessibleDescription(QStringLiteral("影像 %1 × %2 像素，縮放 %3%，旋轉 %4 度")
                                 .arg(m_file->Format().width)
                                 .arg(m_file->Format().height)
                                 .arg(m_zoom)
                                 .arg(90 * m_orientation.QuarterTurns()));
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (m_failure)
        m_failure->setFixedWidth(viewport()->width());
}

void ImageView::keyPressEvent(QKeyEvent *event)
{
    // The page's top and bottom, as PgUp and PgDn go a screen up and down.
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    }
    if (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

QRect ImageView::ShownPart() const
{
    const QRect page = PageRect();
    const QRect view(0, 0, qRound(viewport()->width() * m_ratio), qRound(viewport()->height() * m_ratio));
    return m_orientation.Upright(view.intersected(page).translated(-page.topLeft()), DeviceSize());
}

std::vector<ImageView::VisibleTile> ImageView::VisibleTiles() const
{
    const QRect wanted = ShownPart();
    std::vector<VisibleTile> tiles;
    if (wanted.isEmpty())
        return tiles;
    const QPoint at = PageRect().topLeft();
    const QSize upright = DeviceSize();
    const TileLayout::Key first = m_layout.First(wanted), last = m_layout.Last(wanted);
    for (int row = first.second; row <= last.second; ++row)
        for (int column = first.first; column <= last.first; ++column) {
            const QRect tile = m_layout.Tile({column, row});
            tiles.push_back({{column, row}, tile, m_orientation.Turned(tile, upright).translated(at)});
        }
    return tiles;
}

void ImageView::RequestMissing(const std::vector<VisibleTile> &tiles)
{
    std::set<TileCache::Key> visible;
    std::deque<TileJob> missing;
    for (const VisibleTile &tile : tiles) {
        visible.insert(tile.key);
        if (!m_tiles.Contains(tile.key))
            missing.push_back({tile.key, tile.upright});
    }
    m_visible = std::move(visible);
    m_drawn = m_drawn && missing.empty();
    m_renderer->Request(m_page, std::move(missing));
    m_tiles.Trim(2 * ScreenBytes(), m_visible);
}

void ImageView::RequestVisible()
{
    // Asked for at once rather than at the next paint, which comes a frame later.
    if (m_page && isVisible())
        RequestMissing(VisibleTiles());
}

void ImageView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    m_drawn = false;
    RequestVisible();
}

void ImageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    bool shown = m_page != nullptr;
    if (shown && viewport()->devicePixelRatioF() != m_ratio) {
        try {
            UsePixelRatio(viewport()->devicePixelRatioF());
        } catch (const std::bad_alloc &) {
            shown = false;
        }
    }
    if (!shown) {
        painter.fillRect(event->rect(), background);
        return;
    }
    // Tiles are placed by device pixel: with the painter's own scale undone they are copied, not scaled.
    painter.setWorldTransform(QTransform::fromScale(1.0 / m_ratio, 1.0 / m_ratio));
    const std::vector<VisibleTile> tiles = VisibleTiles();
    // One exposed rectangle at a time: clipped to a rectangle a tile is copied row by row, while clipped
    // to a region of several it would be blended span by span, many times slower.
    for (const QRect &rect : event->region()) {
        const QRect exposed =
            QRectF(QPointF(rect.topLeft()) * m_ratio, QSizeF(rect.size()) * m_ratio).toAlignedRect();
        painter.setClipRect(exposed);
        QRegion unpainted(exposed);
        for (const VisibleTile &tile : tiles) {
            if (!tile.at.intersects(exposed))
                continue;
            if (const QImage *image = m_tiles.Find(tile.key, m_orientation.QuarterTurns())) {
                painter.drawImage(tile.at.topLeft(), *image);
                unpainted -= tile.at;
            }
        }
        // Around the page, and where its tiles are still being drawn.
        for (const QRect &part : unpainted)
            painter.fillRect(part, background);
    }
    const bool drawn =
        std::ranges::all_of(tiles, [this](const VisibleTile &tile) { return m_tiles.Contains(tile.key); });
    m_drawn = drawn;
    RequestMissing(tiles);
}

void ImageView::TileArrived(DrawnTile tile)
{
    m_renderer->Taken(tile.page.get(), tile.key);
    if (tile.page != m_page)
        return;
    const QSize upright = DeviceSize();
    const QRect area = m_layout.Tile(tile.key);
    m_tiles.Insert(tile.key, std::move(tile.upright));
    m_tiles.Trim(2 * ScreenBytes(), m_visible);
    if (!tile.failure.isEmpty())
        ShowFailure(tile.failure);
    const QRect at = m_orientation.Turned(area, upright).translated(PageRect().topLeft());
    viewport()->update(QRectF(QPointF(at.topLeft()) / m_ratio, QSizeF(at.size()) / m_ratio)
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1));
}

void ImageView::ShowFailure(const QString &reason)
{
    // Told once: the rest of the page is drawn as far as the file still holds it.
    if (m_failure && !m_failure->isHidden())
        return;
    if (!m_failure) {
        m_failure = new QLabel(viewport());
        m_failure->setWordWrap(true);
        m_failure->setAutoFillBackground(true);
        m_failure->setBackgroundRole(QPalette::ToolTipBase);
        m_failure->setForegroundRole(QPalette::ToolTipText);
        m_failure->setMargin(6);
    }
    m_failure->setText(QStringLiteral("無法讀取顯示中的影像檔 %1：%2").arg(m_fileName, reason));
    m_failure->setFixedWidth(viewport()->width());
    m_failure->adjustSize();
    m_failure->move(0, 0);
    m_failure->show();
}

} // namespace imgedit
