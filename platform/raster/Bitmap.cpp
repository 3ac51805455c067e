/*
 * Lends out the colour table, an empty one without a raster.
 */
#include "Bitmap.h"

namespace raster
{

const ColorTable &Bitmap::Colors() const
{
    static const ColorTable none;
    return m_raster ? m_raster->Colors() : none;
}

} // namespace raster
