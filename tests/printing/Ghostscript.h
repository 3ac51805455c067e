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
