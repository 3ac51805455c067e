#pragma once

#include "ByteSource.h"
#include "Dib.h"

#include <string>

namespace raster
{

// Whether WriteTurnedBitmap, given the rows of file (a BMP file of the raster format, as read from
// it), quarterTurns and fileName, would leave fileName holding exactly the bytes it holds already, so
// that the write can be left out: nothing is turned; fileName names the very file the rows come from,
// not a link to it nor a copy; and that file is laid out as the write-back lays out its own, its
// headers the ones it writes for the format, nothing after the last row, and the padding it clears
// clear. Anything it cannot tell, such as a file it cannot read, counts as a change.
bool WriteBackChangesNothing(ByteSource &file, const DibFormat &format, int quarterTurns,
                             const std::string &fileName);

} // namespace raster
