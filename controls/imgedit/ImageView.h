#pragma once

#include "Orientation.h"
#include "ShownFile.h"
#include "TileCache.h"
#include "TileLayout.h"
#include "TileRenderer.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

class QLabel;

namespace imgedit
{

// Shows a page straight from its file at device pixels, turned by an orientation, with scroll bars.
// Only what the view exposes is drawn, from the file, on threads of its own, into a bounded cache of
// tiles; turning only changes how the held tiles are painted and which ones are needed.
class ImageView : public QAbstractScrollArea
{
    Q_OBJECT
  public:
    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    // Shows file at zoom percent, upright. Throws std::bad_alloc when a page that large cannot be shown.
    // Returns the file shown until now, for the caller to let go of where it chooses.
    [[nodiscard]] std::shared_ptr<ShownFile> SetPage(std::shared_ptr<ShownFile> file, const QString &fileName,
                                                     double zoom);
    void SetOrientation(const Orientation &orientation);

    // The turned page at its zoom in logical pixels, as the scroll bars measure it; empty with no page.
    QSize PageSize() const;
    // Where the turned page lies in the view, in device pixels of the view.
    QRect PageRect() const;
    // True when the last paint drew every part of the view from the file, none of it still waiting.
    bool Drawn() const { return m_drawn; }
    // The memory the view holds for the page, by its own count, and the most it lets itself hold.
    std::size_t HeldBytes() const;
    std::size_t HeldBytesBound() const;
    // What the view told the user when the file could not be read; empty while it could.
    QString ReadFailure() const;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // A tile of the upright page that the view shows, and where it lies in the view's device pixels.
    struct VisibleTile {
        TileCache::Key key;
        QRect upright;
        QRect at;
    };

    std::vector<VisibleTile> VisibleTiles() const;
    // The part of the upright page that the view shows, in its device pixels.
    QRect ShownPart() const;
    void RequestMissing(const std::vector<VisibleTile> &tiles);
    void RequestVisible();
    void UpdateScrollBars();
    void UpdateDescription();
    std::shared_ptr<const TiledPage> MakePage(std::shared_ptr<ShownFile> file, double zoom, double ratio);
    void CutIntoTiles();
    void UsePixelRatio(double ratio);
    void TileArrived(DrawnTile tile);
    void ShowFailure(const QString &reason);
    QSize DeviceSize() const;
    std::size_t ScreenBytes() const;

    std::shared_ptr<ShownFile> m_file;
    QString m_fileName;
    double m_zoom = 100.0;
    Orientation m_orientation;
    double m_ratio = 0.0;
    std::uint64_t m_generation = 0;
    std::shared_ptr<const TiledPage> m_page;
    TileLayout m_layout;
    TileCache m_tiles;
    std::set<TileCache::Key> m_visible;
    bool m_drawn = false;
    QPointer<QLabel> m_failure;
    std::unique_ptr<TileRenderer> m_renderer;
};

} // namespace imgedit
