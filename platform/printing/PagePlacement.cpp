#include "PagePlacement.h"

#include <QMarginsF>

namespace printing
{

namespace
{

// Qt converts margins to points only rounded to whole points, which puts a page up to half a point
// (two dots at 300 dpi) into a margin that a printer clips; the conversion is done here instead.
double PointsPerUnit(QPageLayout::Unit unit)
{
    switch (unit) {
    case QPageLayout::Millimeter:
        return 72.0 / 25.4;
    case QPageLayout::Point:
        return 1.0;
    case QPageLayout::Inch:
        return 72.0;
    case QPageLayout::Pica:
        return 12.0;
    // Qt's own sizes of these two.
    case QPageLayout::Didot:
        return 1.065826771;
    case QPageLayout::Cicero:
        return 12.789921252;
    }
    return 1.0;
}

} // namespace

PagePlacement::PagePlacement(const QPageLayout &layout, QSize printablePixels)
    : m_page(layout.fullRectPoints().size())
{
    const QMarginsF margins = layout.margins() * PointsPerUnit(layout.units());
    m_printable = QRectF(QPointF(), m_page).marginsRemoved(margins);
    m_pointsPerPixelX = m_printable.width() / printablePixels.width();
    m_pointsPerPixelY = m_printable.height() / printablePixels.height();
}

QRectF PagePlacement::ToPdf(const QRectF &devicePixels) const
{
    const double left = m_printable.left() + devicePixels.left() * m_pointsPerPixelX;
    const double top = m_printable.top() + devicePixels.top() * m_pointsPerPixelY;
    const double width = devicePixels.width() * m_pointsPerPixelX;
    const double height = devicePixels.height() * m_pointsPerPixelY;
    return QRectF(left, m_page.height() - top - height, width, height);
}

} // namespace printing
