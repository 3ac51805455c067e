/*
 * Creates the bitmap on first request and saves it if there is one.
 */
#include "Picture.h"

#include "BmpWriter.h"

#include <QFile>

namespace toolkit
{

GraphicBitmap &Picture::Bitmap()
{
    // The bitmap gets its own copy of the callback, so its Assign reports directly, without
    // passing through the picture.
    if (!m_bitmap)
        m_bitmap = std::make_unique<GraphicBitmap>(m_onChange);
    return *m_bitmap;
}

void Picture::SaveToFile(const QString &fileName) const
{
    if (m_bitmap)
        raster::SaveBitmapToFile(m_bitmap->Image(), QFile::encodeName(fileName).toStdString());
}

} // namespace toolkit
