#pragma once

#include "Bitmap.h"
#include "BmpFormat.h"
#include "BmpInfoHeader.h"
#include "ByteSink.h"
#include "Dib.h"

#include <cstdint>
#include <string>

namespace raster
{

// The size of the BMP file that WriteBitmap makes of a raster.
std::uint64_t BmpFileSize(const Dib &dib);

// Writes a raster as a BMP file: the 14-byte file header, the 40-byte information header, the colour
// masks when a 16- or 32-bit raster has its own, the colour table (entries of blue, green, red, 0; the
// colours-used field counts the entries written) and the pixel rows, bottom row first, each padded to a
// multiple of 4 bytes, without compression. An 8-bit 794 x 1123 page with 256 colours makes 894986
// bytes, its rows starting at byte 1078. An empty bitmap writes nothing.
void WriteBitmap(const Dib &dib, files::ByteSink &sink);
// The headers, masks and colour table that WriteBitmap writes for a raster of this format, for a
// writer that makes the rows itself: format.height rows of format.Stride() bytes must follow, bottom
// row first. Throws InvalidGraphic for a file too large for the format.
void WriteBitmapHeaders(const DibFormat &format, files::ByteSink &sink);

// What a writer that makes the rows itself may ask of the headers beyond WriteBitmapHeaders.
struct BmpHeaderStyle {
    // TopDown: the height is stored negative and the rows follow top row first, so a writer can put
    // each row in the file as soon as it has it.
    RowOrder order = RowOrder::BottomUp;
    // The important-colours field names every entry of the table instead of holding 0; the two
    // mean the same to readers, but a file can be kept identical to one that other writers made.
    bool countImportantColours = false;
};
// The working page file's layout, which the scan writes and the write-back keeps: rows top first, as
// a scanner delivers them, and every table entry counted. A page written back upright is then the very
// file the scan left, so that a copy of an untouched scan need not write it again.
constexpr BmpHeaderStyle kWorkingFileStyle{RowOrder::TopDown, true};
void WriteBitmapHeaders(const DibFormat &format, const BmpHeaderStyle &style, files::ByteSink &sink);
// Writes the headers over the start of the open file fd and returns where the rows begin: for a writer
// that puts rows at their places in the file, or that learns the height only after the last row and
// writes the headers again (a files::FileSink that wrote the file must have been flushed first; the table and
// the offset of the rows do not depend on the height, so only the height and the sizes change). Throws
// WriteError, InvalidGraphic for a file too large.
std::uint64_t WriteBitmapHeadersAt(const DibFormat &format, const BmpHeaderStyle &style, int fd);
void WriteBitmap(const Bitmap &bitmap, files::ByteSink &sink);

// Writes the bitmap to fileName, replacing a file of that name without asking. The bytes go to a new
// file in the same folder, which takes the name only once every byte has reached the disk: a failed
// write leaves an existing file as it was and no partial file behind. Throws FileCreateError when the
// file cannot be created (missing folder, write-protected file or folder) and WriteError when fewer
// bytes could be written than asked (a full disk).
void SaveBitmapToFile(const Bitmap &bitmap, const std::string &fileName);

} // namespace raster
