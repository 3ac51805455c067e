/*
 * Keeps one picture, already scaled, and an orientation, and combines them at paint time without
 * altering the pixels. SetPicture and SetOrientation store their values first, then refresh the
 * scroll ranges and the accessible description and queue a repaint. Painting reads the scroll bars
 * back to place the picture, so their ranges must match the turned size.
 */
#include "ImageView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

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

void ImageView::SetPicture(const QImage &picture, QSize sourceSize, double zoom)
{
    m_picture = picture;
    m_sourceSize = sourceSize;
    m_zoom = zoom;
    // A new picture starts upright. This must precede UpdateScrollBars, which measures the picture
    // as turned.
    m_orientation.Reset();
    UpdateScrollBars();
    UpdateDescription();
    viewport()->update();
}

void ImageView::SetOrientation(const Orientation &orientation)
{
    m_orientation = orientation;
    UpdateScrollBars();
    UpdateDescription();
    viewport()->update();
}

QSize ImageView::TurnedSize() const
{
    return m_orientation.SwapsSides() ? m_picture.size().transposed() : m_picture.size();
}

// A range ends where the last pixels reach the view's edge: content 1241 wide in a view of 798
// scrolls from 0 to 443. Content that fits gets an empty range.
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
    if (m_picture.isNull()) {
        setAccessibleDescription(QStringLiteral("沒有影像"));
        return;
    }
    setAccessibleDescription(QStringLiteral("影像 %1 × %2 像素，縮放 %3%，旋轉 %4 度")
                                 .arg(m_sourceSize.width())
                                 .arg(m_sourceSize.height())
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
    if (m_picture.isNull())
        return;
    QPainter painter(viewport());
    const QSize content = TurnedSize();
    const QSize view = viewport()->size();
    // A picture smaller than the view sits in its middle; a larger one scrolls.
    const double left = content.width() < view.width() ? (view.width() - content.width()) / 2.0
                                                       : -horizontalScrollBar()->value();
    const double top = content.height() < view.height() ? (view.height() - content.height()) / 2.0
                                                        : -verticalScrollBar()->value();
    // Moves the origin to the middle of the turned picture. The true below adds the turn to this
    // shift instead of replacing it, so the picture turns about its own centre.
    painter.translate(left + content.width() / 2.0, top + content.height() / 2.0);
    painter.setTransform(m_orientation.Transform(), true);
    // The offset uses the unturned size, because the painter's transform does the turning.
    painter.drawImage(QPointF(-m_picture.width() / 2.0, -m_picture.height() / 2.0), m_picture);
}

} // namespace imgedit
