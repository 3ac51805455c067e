#pragma once

#include "Dib.h"
#include "RowSource.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace raster
{

// The raster a turned copy of source makes: sides swapped by an odd number of quarter turns, one bit a
// pixel kept, four and eight bits as eight with the same colour table, anything else as 24-bit colour;
// rows top-down, the resolution turned with the sides.
DibFormat TurnedFormat(const DibFormat &source, int quarterTurns);

// Opens the source's rows afresh, from the first: a quarter turn reads them more than once.
using RowOpener = std::function<std::unique_ptr<RowSource>()>;

// Writes the raster that openRows' rows and source describe, turned quarterTurns quarter turns
// clockwise, over fileName as a BMP file of TurnedFormat laid out as kWorkingFileStyle says, from the
// top row to the bottom in pieces of about bandBytes. Upright or turned end for end, the source is read once,
// a band of rows at a time; turned a quarter, each piece of the new file is a stripe of its rows made from
// one more pass over the source. So a page of any size costs a few megabytes of memory, never a copy of
// itself. The file replaces fileName only once it is whole and on the disk; a symbolic link of that name is
// replaced, never written through. Throws FileCreateError and WriteError for the new file, and whatever the
// rows throw; the old file then stays as it was.
// A stripe of a few megabytes stays in the processor's cache between the transpose that fills it and
// the write that copies it out: at 8 MB a quarter turn of a 1200-dpi colour page took a tenth longer,
// and at 1 MB the extra passes over the source cost as much again.
constexpr std::size_t kTurnBandBytes = std::size_t{4} << 20;
void WriteTurnedBitmap(const RowOpener &openRows, const DibFormat &source, int quarterTurns,
                       const std::string &fileName, std::size_t bandBytes = kTurnBandBytes);

} // namespace raster
