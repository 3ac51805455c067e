/*
 * Copies a bitmap into two caller-supplied blocks, header with colours and pixel rows. GetDIBSizes
 * must be called first, because GetDIB has no sizes to check the blocks against.
 */
#include "DibCopy.h"

#include "BmpInfoHeader.h"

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
    // Own masks and a colour table are alternatives, so only one of them adds to the header size.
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
    BmpInfoHeader header = InfoHeaderOf(dib.Format());
    // The copy knows no resolution, and names every colour of its table important.
    header.importantColors = header.colorsUsed;
    LittleEndianWriter out(static_cast<std::uint8_t *>(info));
    WriteBmpInfoHeader(header, out);
    WriteBmpColorTable(dib.Format(), header.colorsUsed, out);
    auto *rows = static_cast<std::uint8_t *>(bits);
    for (int row = 0; row < dib.Height(); ++row)
        std::memcpy(rows + static_cast<std::size_t>(row) * dib.Stride(), dib.ScanLine(dib.Height() - 1 - row),
                    dib.Stride());
    return true;
}

} // namespace raster
