/*
 * Encodes the Qt file name for the file system and delegates to the page layer.
 */
#include "Unit1.h"

#include "PageFitting.h"

#include <QFile>

std::unique_ptr<raster::Bitmap> TForm1::FitImageToPage(const QString &FileName, int PageWidth, int PageHeight)
{
    return page::FitImageToPage(QFile::encodeName(FileName).toStdString(), PageWidth, PageHeight);
}
