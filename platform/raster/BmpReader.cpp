/*
 * Turns a BMP layout into pixels, either as a row source read on demand or as a complete raster.
 * ReadBitmap takes uncompressed data in a single read straight into the raster, and sends
 * run-length data through OpenPixelRows to be decoded row by row. Both ways keep the file's
 * storage order, so no row is flipped.
 */
#include "BmpReader.h"

#include "BmpPixelRows.h"
#include "Errors.h"
#include "RleRows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace raster
{

std::unique_ptr<RowSource> OpenPixelRows(ByteSource &source, const BmpLayout &layout)
{
    const DibFormat &format = layout.format;
    switch (layout.compression) {
    case BmpCompression::Rle8:
    case BmpCompression::Rle4:
        // The format already describes the decoded 32-bit raster, so the index width, 8 or 4, has
        // to come from the compression.
        return std::make_unique<RleRows>(source, layout.pixelOffset, layout.pixelBytes, format.width,
                                         format.height, layout.compression == BmpCompression::Rle8 ? 8 : 4,
                                         layout.fileColors);
    case BmpCompression::Rgb:
    case BmpCompression::BitFields:
        break;
    }
    return std::make_unique<BmpPixelRows>(source, layout.pixelOffset, layout.pixelBytes, format.Stride(),
                                          format.height);
}

Bitmap ReadBitmap(ByteSource &source)
{
    const BmpLayout layout = ReadBmpLayout(source);
    if (layout.empty)
        return Bitmap();
    std::shared_ptr<Dib> dib;
    try {
        dib = std::make_shared<Dib>(layout.format);
    } catch (const std::bad_alloc &) {
        throw SystemError(ENOMEM);
    }
    if (dib->SizeInBytes() == 0)
        return Bitmap(std::move(dib));
    if (layout.compression == BmpCompression::Rgb || layout.compression == BmpCompression::BitFields) {
        // The data may run past the raster or stop short of it; the smaller size keeps the read
        // inside both.
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(layout.pixelBytes, dib->SizeInBytes()));
        if (source.ReadAt(layout.pixelOffset, dib->Bits(), size) != size)
            throw ReadError();
        return Bitmap(std::move(dib));
    }
    const std::unique_ptr<RowSource> rows = OpenPixelRows(source, layout);
    for (int r = 0; r < dib->Height(); ++r) {
        const SourceRow row = rows->Row(r);
        // No later row holds data either, so the rest stays as the new raster was created.
        if (row.state == RowState::ZeroToEnd)
            break;
        if (row.state == RowState::Data)
            std::memcpy(dib->StorageRow(r), row.bytes, dib->Stride());
    }
    return Bitmap(std::move(dib));
}

Bitmap LoadBitmapFromFile(const std::string &fileName)
{
    FileByteSource source(fileName);
    return ReadBitmap(source);
}

} // namespace raster
