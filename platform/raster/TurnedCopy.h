#pragma once

#include "Dib.h"
#include "RowSource.h"

#include <cstddef>
#include <string>

namespace raster
{

// The raster a turned copy of source makes: sides swapped by an odd number of quarter turns, one bit a
// pixel kept, four and eight bits as eight with the same colour table, anything else as 24-bit colour;
// rows bottom-up, the resolution turned with the sides.
DibFormat TurnedFormat(const DibFormat &source, int quarterTurns);

// Writes the raster that rows and source describe, turned quarterTurns quarter turns clockwise, over
// fileName as a BMP file of TurnedFormat. The source is read once, a band of rows at a time in storage
// order, and each band goes to its place in the new file, so a page of any size costs a few megabytes
// of memory, never a copy of itself. The file replaces fileName only once it is whole and on the disk;
// a symbolic link of that name is replaced, never written through. Throws FileCreateError and
// WriteError for the new file, and whatever rows throws; the old file then stays as it was.
// bandBytes bounds the memory a band of source rows takes.
constexpr std::size_t kTurnBandBytes = std::size_t{8} << 20;
void WriteTurnedBitmap(RowSource &rows, const DibFormat &source, int quarterTurns,
                       const std::string &fileName, std::size_t bandBytes = kTurnBandBytes);

} // namespace raster
