#include "BmpLayout.h"

#include "BmpInfoHeader.h"
#include "Errors.h"
#include "LittleEndian.h"
#include "RasterLimits.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

namespace raster
{

namespace
{

constexpr std::uint64_t kMaxColorTable = 256; // what an 8-bit index reaches

void ReadExactly(ByteSource &source, std::uint64_t offset, std::uint8_t *buffer, std::size_t size)
{
    if (source.ReadAt(offset, buffer, size) != size)
        throw ReadError();
}

bool FitsCompression(BmpCompression compression, int bitsPerPixel)
{
    switch (compression) {
    case BmpCompression::Rgb:
        return true;
    case BmpCompression::Rle8:
        return bitsPerPixel == 8;
    case BmpCompression::Rle4:
        return bitsPerPixel == 4;
    case BmpCompression::BitFields:
        return bitsPerPixel == 16 || bitsPerPixel == 32;
    }
    return false;
}

BmpInfoHeader ReadBitmapHeader(ByteSource &source, std::uint64_t at)
{
    std::array<std::uint8_t, kBmpParsedHeaderBytes> h{};
    ReadExactly(source, at, h.data(), 4);
    const std::uint32_t size = ReadU32(h.data());
    if (size != kBmpCoreHeaderSize) {
        if (size < kBmpInfoHeaderSize)
            throw InvalidGraphic();
        // The whole header is read, however long it says it is.
        if (size > source.Size() - at)
            throw ReadError();
    }
    ReadExactly(source, at, h.data(), std::min<std::size_t>(size, h.size()));
    return ParseBmpInfoHeader(h.data());
}

// Keeps the first entries that a pixel can index, up to maxKept; the rest are skipped over.
ColorTable ReadColorTable(ByteSource &source, std::uint64_t at, std::uint64_t count, std::uint64_t entrySize,
                          std::uint64_t maxKept)
{
    const std::uint64_t kept = std::min(count, maxKept);
    std::array<std::uint8_t, kMaxColorTable * kBmpEntrySize> bytes{};
    ReadExactly(source, at, bytes.data(), static_cast<std::size_t>(kept * entrySize));
    ColorTable colors(static_cast<std::size_t>(kept));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const std::uint8_t *entry = bytes.data() + i * entrySize;
        colors[i] = {entry[0], entry[1], entry[2], entrySize == kBmpEntrySize ? entry[3] : std::uint8_t{0}};
    }
    return colors;
}

} // namespace

BmpLayout ReadBmpLayout(ByteSource &source)
{
    BmpLayout layout;
    const std::uint64_t fileSize = source.Size();
    if (fileSize == 0) {
        layout.empty = true;
        layout.format.width = 0;
        layout.format.height = 0;
        return layout;
    }

    std::array<std::uint8_t, kBmpFileHeaderSize> fileHeader{};
    ReadExactly(source, 0, fileHeader.data(), fileHeader.size());
    if (ReadU16(fileHeader.data()) != kBmpSignature)
        throw InvalidGraphic();

    std::uint64_t at = kBmpFileHeaderSize;
    const BmpInfoHeader header = ReadBitmapHeader(source, at);
    at += header.size;

    if (header.planes != 1 || !IsSupportedDepth(header.bitsPerPixel))
        throw InvalidGraphic();
    if (header.compression > static_cast<std::uint32_t>(BmpCompression::BitFields))
        throw InvalidGraphic();
    const auto compression = static_cast<BmpCompression>(header.compression);
    const int bitsPerPixel = header.bitsPerPixel;
    if (!FitsCompression(compression, bitsPerPixel))
        throw InvalidGraphic();
    // A negative height means rows stored top-down; run-length data is always stored bottom-up.
    const bool topDown = header.height < 0;
    const bool runLength = compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
    if (header.width < 0 || header.height == std::numeric_limits<std::int32_t>::min() ||
        (topDown && runLength))
        throw InvalidGraphic();
    const std::int64_t height = topDown ? -header.height : header.height;

    ColorMasks masks = DefaultMasks(bitsPerPixel);
    if (compression == BmpCompression::BitFields) {
        if (header.size == kBmpInfoHeaderSize) {
            std::array<std::uint8_t, kBmpMasksSize> m{};
            ReadExactly(source, at, m.data(), m.size());
            masks = {ReadU32(m.data()), ReadU32(m.data() + 4), ReadU32(m.data() + 8)};
            at += kBmpMasksSize;
        } else if (header.hasMasks) {
            masks = header.masks;
        } else {
            throw InvalidGraphic(); // a header too short to hold the masks it announces
        }
    }

    const std::uint64_t entrySize = header.size == kBmpCoreHeaderSize ? kBmpCoreEntrySize : kBmpEntrySize;
    const bool indexed = bitsPerPixel <= 8;
    std::uint64_t colorCount = header.colorsUsed;
    if (colorCount == 0 && indexed)
        colorCount = std::uint64_t{1} << bitsPerPixel;
    if (colorCount * entrySize > fileSize - std::min(at, fileSize))
        throw ReadError();
    // A pixel of more than 8 bits carries its colour itself; a colour table there only takes up room.
    const std::uint64_t indexable = indexed ? std::uint64_t{1} << bitsPerPixel : 0;
    layout.fileColors = ReadColorTable(source, at, colorCount, entrySize, indexable);
    at += colorCount * entrySize;

    const int memoryBitsPerPixel = runLength ? 32 : bitsPerPixel;
    if (!FitsRasterLimits(header.width, height, static_cast<unsigned>(memoryBitsPerPixel)))
        throw SystemError(ENOMEM);

    layout.compression = compression;
    layout.format.width = static_cast<int>(header.width);
    layout.format.height = static_cast<int>(height);
    layout.format.bitsPerPixel = memoryBitsPerPixel;
    layout.format.order = topDown ? RowOrder::TopDown : RowOrder::BottomUp;
    if (runLength) {
        layout.format.masks = DefaultMasks(32);
    } else {
        layout.format.colors = layout.fileColors;
        layout.format.masks = masks;
    }

    const std::uint64_t declared = header.imageSize ? header.imageSize
                                                    : RowStride(static_cast<std::uint64_t>(header.width),
                                                                static_cast<unsigned>(bitsPerPixel)) *
                                                          static_cast<std::uint64_t>(height);
    layout.pixelsPerMeterX = header.pixelsPerMeterX;
    layout.pixelsPerMeterY = header.pixelsPerMeterY;
    layout.pixelOffset = at;
    layout.pixelBytes = std::min(declared, fileSize - std::min(at, fileSize));
    return layout;
}

} // namespace raster
