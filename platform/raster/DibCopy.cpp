#include "DibCopy.h"

#include "BmpWriter.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace raster
{
void GetDIBSizes(const Bitmap &bitmap, std::uint32_t &infoSize, std::uint32_t &imageSize)
{
    if (bitmap.Empty()) {
        infoSize = kBmpInfoHeaderSize;
        imageSize = 0;
        return;
    }
    infoSize = kBmpInfoHeaderSize + (HasOwnMasks(bitmap.Raster()->Format())
                                         ? kBmpMasksSize
                                         : TableEntries(bitmap.Raster()->Format()) * kBmpEntrySize);
    imageSize = static_cast<std::uint32_t>(bitmap.Raster()->SizeInBytes());
}

bool GetDIB(const Bitmap &bitmap, void *info, void *bits)
{
    if (bitmap.Empty())
        return false;
    const Dib &dib = *bitmap.Raster();
    const std::uint32_t entries =
        HasOwnMasks(bitmap.Raster()->Format()) ? 0 : TableEntries(bitmap.Raster()->Format());
    auto *out = static_cast<std::uint8_t *>(info);
    LittleEndianWriter header(out);
    header.U32(kBmpInfoHeaderSize);                             // header size
    header.I32(dib.Width());                                    // width
    header.I32(dib.Height());                                   // height, positive: bottom row first
    header.U16(1);                                              // planes
    header.U16(static_cast<std::uint16_t>(dib.BitsPerPixel())); // bits per pixel
    header.U32(static_cast<std::uint32_t>(HasOwnMasks(bitmap.Raster()->Format())
                                              ? BmpCompression::BitFields
                                              : BmpCompression::Rgb)); // compression
    header.U32(static_cast<std::uint32_t>(dib.SizeInBytes()));         // image size
    header.I32(0);                                                     // horizontal resolution
    header.I32(0);                                                     // vertical resolution
    header.U32(entries);                                               // colours used
    header.U32(entries);                                               // important colours, at most all
    if (HasOwnMasks(bitmap.Raster()->Format())) {
        header.U32(dib.Format().masks.red);
        header.U32(dib.Format().masks.green);
        header.U32(dib.Format().masks.blue);
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        const RgbQuad color = i < dib.Colors().size() ? dib.Colors()[i] : RgbQuad{};
        header.U8(color.blue);
        header.U8(color.green);
        header.U8(color.red);
        header.U8(0);
    }
    auto *rows = static_cast<std::uint8_t *>(bits);
    for (int row = 0; row < dib.Height(); ++row)
        std::memcpy(rows + static_cast<std::size_t>(row) * dib.Stride(), dib.ScanLine(dib.Height() - 1 - row),
                    dib.Stride());
    return true;
}

} // namespace raster
