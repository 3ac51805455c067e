/*
 * Turns a raster into BMP bytes for a sink, a file descriptor or a named file. The headers are put
 * together in one buffer and go out in a single write, with the pixel rows after them. The row
 * order in the headers comes from the style, not from the raster's own order, so the writer of the
 * rows has to match it.
 */
#include "BmpWriter.h"

#include "Errors.h"
#include "LittleEndian.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <array>
#include <limits>

namespace raster
{

namespace
{

std::uint32_t PixelOffset(const DibFormat &format)
{
    return kBmpFileHeaderSize + kBmpInfoHeaderSize + (HasOwnMasks(format) ? kBmpMasksSize : 0) +
           TableEntries(format) * kBmpEntrySize;
}

// Multiplies in 64 bits, so that a size past 32 bits reaches the check in WriteBitmapHeaders
// unwrapped.
std::uint64_t FileSize(const DibFormat &format)
{
    return PixelOffset(format) +
           static_cast<std::uint64_t>(format.Stride()) * static_cast<std::uint64_t>(format.height);
}

} // namespace

std::uint64_t BmpFileSize(const Dib &dib)
{
    return FileSize(dib.Format());
}

void WriteBitmapHeaders(const DibFormat &format, files::ByteSink &sink)
{
    WriteBitmapHeaders(format, BmpHeaderStyle{}, sink);
}

void WriteBitmapHeaders(const DibFormat &format, const BmpHeaderStyle &style, files::ByteSink &sink)
{
    const std::uint64_t fileSize = FileSize(format);
    // The size field holds 32 bits; throwing here comes before any byte reaches the sink.
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        throw InvalidGraphic();
    BmpInfoHeader info = InfoHeaderOf(format);
    // Only the header's height is negated: FileSize multiplies format.height as unsigned, where a
    // negative value would become huge.
    if (style.order == RowOrder::TopDown)
        info.height = -info.height;
    info.pixelsPerMeterX = format.pixelsPerMeterX;
    info.pixelsPerMeterY = format.pixelsPerMeterY;
    info.importantColors = style.countImportantColours ? info.colorsUsed : 0;

    std::array<std::uint8_t, kBmpFileHeaderSize + kBmpParsedHeaderBytes + 256 * kBmpEntrySize> header{};
    LittleEndianWriter out(header.data());
    out.U16(kBmpSignature);                        // file type
    out.U32(static_cast<std::uint32_t>(fileSize)); // file size
    out.U16(0);                                    // reserved
    out.U16(0);                                    // reserved
    out.U32(PixelOffset(format));                  // offset of the pixel rows
    WriteBmpInfoHeader(info, out);
    WriteBmpColorTable(format, info.colorsUsed, out);
    sink.Write(header.data(), out.Size());
}

std::uint64_t WriteBitmapHeadersAt(const DibFormat &format, const BmpHeaderStyle &style, int fd)
{
    files::MemorySink headers;
    WriteBitmapHeaders(format, style, headers);
    // The headers are complete in memory by now, so an InvalidGraphic leaves the file untouched.
    files::WriteAllAt(fd, headers.Bytes().data(), headers.Bytes().size(), 0);
    return headers.Bytes().size();
}

void WriteBitmap(const Dib &dib, files::ByteSink &sink)
{
    if (dib.Width() == 0 || dib.Height() == 0)
        return;
    WriteBitmapHeaders(dib.Format(), sink);
    if (dib.Format().order == RowOrder::BottomUp) {
        sink.Write(dib.Bits(), dib.SizeInBytes());
        return;
    }
    // The default style promises bottom row first, so top-down storage is written from its last
    // row back: with 3 rows, 2, 1, 0.
    for (int row = dib.Height() - 1; row >= 0; --row)
        sink.Write(dib.StorageRow(row), dib.Stride());
}

void WriteBitmap(const Bitmap &bitmap, files::ByteSink &sink)
{
    if (bitmap.Raster())
        WriteBitmap(*bitmap.Raster(), sink);
}

void SaveBitmapToFile(const Bitmap &bitmap, const std::string &fileName)
{
    files::ReplaceFile(fileName, [&bitmap](files::ByteSink &sink) { WriteBitmap(bitmap, sink); });
}

} // namespace raster
