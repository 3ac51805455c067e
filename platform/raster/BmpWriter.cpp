#include "BmpWriter.h"

#include "Errors.h"
#include "LittleEndian.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <array>
#include <limits>

namespace raster
{

bool HasOwnMasks(const DibFormat &format)
{
    const int depth = format.bitsPerPixel;
    return (depth == 16 || depth == 32) && format.masks != DefaultMasks(depth);
}

std::uint32_t TableEntries(const DibFormat &format)
{
    if (format.bitsPerPixel > 8)
        return 0;
    const std::size_t indexable = std::size_t{1} << format.bitsPerPixel;
    const std::size_t own = std::min(format.colors.size(), indexable);
    return static_cast<std::uint32_t>(own ? own : indexable);
}

namespace
{

std::uint32_t PixelOffset(const DibFormat &format)
{
    return kBmpFileHeaderSize + kBmpInfoHeaderSize + (HasOwnMasks(format) ? kBmpMasksSize : 0) +
           TableEntries(format) * kBmpEntrySize;
}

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

void WriteBitmapHeaders(const DibFormat &format, ByteSink &sink)
{
    WriteBitmapHeaders(format, BmpHeaderStyle{}, sink);
}

void WriteBitmapHeaders(const DibFormat &format, const BmpHeaderStyle &style, ByteSink &sink)
{
    const std::uint64_t fileSize = FileSize(format);
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        throw InvalidGraphic();
    const bool ownMasks = HasOwnMasks(format);
    const std::uint32_t entries = TableEntries(format);
    const std::uint64_t imageSize =
        static_cast<std::uint64_t>(format.Stride()) * static_cast<std::uint64_t>(format.height);

    std::array<std::uint8_t, kBmpFileHeaderSize + kBmpInfoHeaderSize + kBmpMasksSize> header{};
    LittleEndianWriter out(header.data());
    out.U16(kBmpSignature);                                                     // file type
    out.U32(static_cast<std::uint32_t>(fileSize));                              // file size
    out.U16(0);                                                                 // reserved
    out.U16(0);                                                                 // reserved
    out.U32(PixelOffset(format));                                               // offset of the pixel rows
    out.U32(kBmpInfoHeaderSize);                                                // info header size
    out.I32(format.width);                                                      // width
    out.I32(style.order == RowOrder::TopDown ? -format.height : format.height); // height
    out.U16(1);                                                                 // planes
    out.U16(static_cast<std::uint16_t>(format.bitsPerPixel));                   // bits per pixel
    out.U32(static_cast<std::uint32_t>(ownMasks ? BmpCompression::BitFields
                                                : BmpCompression::Rgb)); // compression
    out.U32(static_cast<std::uint32_t>(imageSize));                      // image size
    out.I32(format.pixelsPerMeterX);                                     // horizontal resolution
    out.I32(format.pixelsPerMeterY);                                     // vertical resolution
    out.U32(entries);                                                    // colours used
    out.U32(style.countImportantColours ? entries : 0);                  // important colours
    if (ownMasks) {
        out.U32(format.masks.red);
        out.U32(format.masks.green);
        out.U32(format.masks.blue);
    }
    sink.Write(header.data(), out.Size());

    std::array<std::uint8_t, 256 * kBmpEntrySize> table{};
    for (std::size_t i = 0; i < entries && i < format.colors.size(); ++i) {
        const RgbQuad &color = format.colors[i];
        table[i * kBmpEntrySize] = color.blue;
        table[i * kBmpEntrySize + 1] = color.green;
        table[i * kBmpEntrySize + 2] = color.red;
    }
    sink.Write(table.data(), entries * kBmpEntrySize);
}

std::uint64_t WriteBitmapHeadersAt(const DibFormat &format, const BmpHeaderStyle &style, int fd)
{
    MemorySink headers;
    WriteBitmapHeaders(format, style, headers);
    WriteAllAt(fd, headers.Bytes().data(), headers.Bytes().size(), 0);
    return headers.Bytes().size();
}

void WriteBitmap(const Dib &dib, ByteSink &sink)
{
    if (dib.Width() == 0 || dib.Height() == 0)
        return;
    WriteBitmapHeaders(dib.Format(), sink);
    if (dib.Format().order == RowOrder::BottomUp) {
        sink.Write(dib.Bits(), dib.SizeInBytes());
        return;
    }
    for (int row = dib.Height() - 1; row >= 0; --row)
        sink.Write(dib.StorageRow(row), dib.Stride());
}

void WriteBitmap(const Bitmap &bitmap, ByteSink &sink)
{
    if (bitmap.Raster())
        WriteBitmap(*bitmap.Raster(), sink);
}

void SaveBitmapToFile(const Bitmap &bitmap, const std::string &fileName)
{
    ReplacingFile file(fileName);
    FileSink sink(file.Descriptor());
    WriteBitmap(bitmap, sink);
    sink.Flush();
    file.Commit();
}

} // namespace raster
