#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

// Renders printed PostScript back with ghostscript, as a printer's own interpreter would.

// The first page at dpi in RGB, the whole sheet; null when ghostscript failed.
QImage RenderPostScript(const QString &postScript, int dpi);

// The rectangle, in points from the sheet's lower left corner as PostScript counts, that the pixels
// darker than the bare paper cover in a page rendered at dpi; empty when there are none.
QRectF InkedPoints(const QImage &rendered, int dpi);

// An area of the sheet in points, as PostScript counts them from its lower left corner.
struct SheetArea {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
};

// Where a page stretched over area shows each of its pixels in a sheet rendered at dpi: each pixel,
// sampled at its centre, must show its own colour within tolerance on every channel. Empty when all
// do; otherwise how many do not, and the first of them.
QString MisplacedPixels(const QImage &rendered, int dpi, const SheetArea &area, const QImage &page,
                        int tolerance);
