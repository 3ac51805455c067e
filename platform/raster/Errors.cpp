/*
 * Gives each of the raster layer's own exceptions its fixed message through Error.
 */
#include "Errors.h"

namespace raster
{

InvalidGraphic::InvalidGraphic() : Error("Bitmap image is not valid") {}

ZeroDivide::ZeroDivide() : Error("Floating point division by zero") {}

OutOfResources::OutOfResources() : Error("Out of system resources") {}

} // namespace raster
