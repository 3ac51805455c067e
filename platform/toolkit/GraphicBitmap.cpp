/*
 * Shares the source's raster first and notifies second, so the callback already sees the new size.
 */
#include "GraphicBitmap.h"

namespace toolkit
{

void GraphicBitmap::Assign(const raster::Bitmap &source)
{
    m_image.Assign(source);
    if (m_onChange)
        m_onChange();
}

} // namespace toolkit
