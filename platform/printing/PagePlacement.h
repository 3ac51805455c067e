#pragma once

#include <QPageLayout>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace printing
{

// Where a printer's device pixels lie on its sheet, in the points a PDF page counts in. The device's
// pixels span exactly its printable area: the sheet less the printer's margins, taken as the printer
// gives them, never rounded to whole points or whole pixels. The sheet itself is the paper's size in
// whole points, as PostScript printers and their PPDs state it (595 x 842 for A4), so that a page lands
// on the area those printers print.
class PagePlacement
{
  public:
    // printablePixels: the printable area as the device counts it in its pixels; not empty.
    PagePlacement(const QPageLayout &layout, QSize printablePixels);

    QSizeF PagePoints() const { return m_page; }
    // Counted from the sheet's top left corner.
    QRectF PrintablePoints() const { return m_printable; }
    // A rectangle in device pixels, counted from the top left corner of the printable area, as the
    // page's points from its lower left corner, as PDF counts them.
    QRectF ToPdf(const QRectF &devicePixels) const;

  private:
    QSizeF m_page;
    QRectF m_printable;
    double m_pointsPerPixelX;
    double m_pointsPerPixelY;
};

} // namespace printing
