#pragma once

#include "Bitmap.h"

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

// Reads printed PDF files back with poppler-utils. A job from a Generic PDF queue comes wrapped in
// PJL, which poppler reads as it is.

struct PdfFacts {
    int pages = -1;
    QSizeF pageSize; // points
    int images = -1;
    // How the first image stores its colours, as pdfimages names it ("index", "rgb", "gray"...).
    QString firstImageColour;
};

// Empty error when the tools ran; otherwise what went wrong.
QString ReadPdfFacts(const QString &pdf, PdfFacts &facts);
// The document's first embedded image as stored (pdfimages -png), in 32-bit RGB.
QImage FirstImage(const QString &pdf);
// An indexed page as the printed document's picture shows it, to compare with FirstImage.
QImage PageAsImage(const raster::Bitmap &page);
// Renders the first page at dpi and returns the rectangle, in points, that holds every non-white pixel.
QRectF InkBox(const QString &pdf, int dpi);
