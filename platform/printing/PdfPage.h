#pragma once

#include "PagePlacement.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <vector>

namespace printing
{

// One page of a PDF document holding pictures placed on it, each stored once in its own pixels and
// scaled by whoever renders the page. A picture with a colour table is stored as an indexed image, one
// byte a pixel and the table once, as the page was made; Qt's PDF engine would expand it to three bytes
// a pixel first. The document has no title and no other metadata.
class PdfPage
{
  public:
    explicit PdfPage(const PagePlacement &placement);

    // Places the picture over target, counted in device pixels from the top left corner of the
    // printable area.
    void DrawImage(const QRectF &target, const QImage &image);

    // The finished document.
    QByteArray Finish() const;

  private:
    struct Placed {
        QRectF points; // from the lower left corner of the page, as PDF counts
        QImage image;
    };

    PagePlacement m_placement;
    std::vector<Placed> m_images;
};

} // namespace printing
