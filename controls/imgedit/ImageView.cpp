#include "ImageView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace imgedit
{

ImageView::ImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("影像檢視"));
    UpdateDescription();
}

void ImageView::SetImage(const QImage &image)
{
    m_image = image;
    m_orientation.Reset();
    Rescale();
}

void ImageView::SetZoom(double percent)
{
    m_zoom = percent;
    Rescale();
}

void ImageView::SetOrientation(const Orientation &orientation)
{
    m_orientation = orientation;
    UpdateScrollBars();
    UpdateDescription();
    viewport()->update();
}

void ImageView::Rescale()
{
    if (m_image.isNull()) {
        m_scaled = QPixmap();
    } else {
        const QSize size(std::max(1, static_cast<int>(std::lround(m_image.width() * m_zoom / 100.0))),
                         std::max(1, static_cast<int>(std::lround(m_image.height() * m_zoom / 100.0))));
        m_scaled = QPixmap::fromImage(m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    UpdateScrollBars();
    UpdateDescription();
    viewport()->update();
}

QSize ImageView::TurnedSize() const
{
    return m_orientation.SwapsSides() ? m_scaled.size().transposed() : m_scaled.size();
}

void ImageView::UpdateScrollBars()
{
    const QSize content = TurnedSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void ImageView::UpdateDescription()
{
    if (m_image.isNull()) {
        setAccessibleDescription(QStringLiteral("沒有影像"));
        return;
    }
    setAccessibleDescription(QStringLiteral("影像 %1 × %2 像素，縮放 %3%，旋轉 %4 度")
                                 .arg(m_image.width())
                                 .arg(m_image.height())
                                 .arg(m_zoom)
                                 .arg(90 * m_orientation.QuarterTurns()));
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (m_scaled.isNull())
        return;
    QPainter painter(viewport());
    const QSize content = TurnedSize();
    const QSize view = viewport()->size();
    // A picture smaller than the view sits in its middle; a larger one scrolls.
    const double left = content.width() < view.width() ? (view.width() - content.width()) / 2.0
                                                       : -horizontalScrollBar()->value();
    const double top = content.height() < view.height() ? (view.height() - content.height()) / 2.0
                                                        : -verticalScrollBar()->value();
    painter.translate(left + content.width() / 2.0, top + content.height() / 2.0);
    painter.setTransform(m_orientation.Transform(), true);
    painter.drawPixmap(QPointF(-m_scaled.width() / 2.0, -m_scaled.height() / 2.0), m_scaled);
}

} // namespace imgedit
