/*
 * Copies the compile-time palette into a table its owner may change.
 */
#include "HalftonePalette.h"

namespace raster
{

ColorTable CreateHalftonePalette()
{
    return ColorTable(kHalftonePalette.begin(), kHalftonePalette.end());
}

} // namespace raster
