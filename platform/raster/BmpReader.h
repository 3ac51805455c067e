#pragma once

#include "Bitmap.h"
#include "BmpLayout.h"
#include "ByteSource.h"
#include "RowSource.h"

#include <memory>
#include <string>

namespace raster
{

// The rows of the raster that layout describes, read from source as they are asked for.
std::unique_ptr<RowSource> OpenPixelRows(ByteSource &source, const BmpLayout &layout);

// Reads a whole BMP into a new raster. A file of zero bytes gives an empty bitmap. Besides the errors of
// ReadBmpLayout, throws SystemError(ENOMEM) when the raster's memory cannot be had.
Bitmap ReadBitmap(ByteSource &source);

// As ReadBitmap, from a file; throws FileOpenError when it cannot be opened.
Bitmap LoadBitmapFromFile(const std::string &fileName);

} // namespace raster
