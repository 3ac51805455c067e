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

void CheckFileHeader(ByteSource &source)
{
    std::array<std::uint8_t, kBmpFileHeaderSize> fileHeader{};
    ReadExactly(source, 0, fileHeader.data(), fileHeader.size());
    if (ReadU16(fileHeader.data()) != kBmpSignature)
        throw InvalidGraphic();
}

// How the header says the pixels are stored, once it is known to be a bitmap this platform reads.
struct PixelStorage {
    BmpCompression compression = BmpCompression::Rgb;
    int bitsPerPixel = 0;
    bool topDown = false;
    bool runLength = false;
    std::int64_t height = 0; // in rows, whatever the order
};

PixelStorage CheckedStorage(const BmpInfoHeader &header)
{
    if (header.planes != 1 || !IsSupportedDepth(header.bitsPerPixel))
        throw InvalidGraphic();
    if (header.compression > static_cast<std::uint32_t>(BmpCompression::BitFields))
        throw InvalidGraphic();
    PixelStorage storage;
    storage.compression = static_cast<BmpCompression>(header.compression);
    storage.bitsPerPixel = header.bitsPerPixel;
    if (!FitsCompression(storage.compression, storage.bitsPerPixel))
        throw InvalidGraphic();
    // A negative height means rows stored top-down; run-length data is always stored bottom-up.
    storage.topDown = header.height < 0;
    storage.runLength =
        storage.compression == BmpCompression::Rle8 || storage.compression == BmpCompression::Rle4;
    if (header.width < 0 || header.height == std::numeric_limits<std::int32_t>::min() ||
        (storage.topDown && storage.runLength))
        throw InvalidGraphic();
    storage.height = storage.topDown ? -header.height : header.height;
    return storage;
}

// The masks of a bit-field file: after a 40-byte header, or inside a longer one. `at` moves past what
// is read.
ColorMasks ReadMasks(ByteSource &source, const BmpInfoHeader &header, const PixelStorage &storage,
                     std::uint64_t &at)
{
    if (storage.compression != BmpCompression::BitFields)
        return DefaultMasks(storage.bitsPerPixel);
    if (header.size == kBmpInfoHeaderSize) {
        std::array<std::uint8_t, kBmpMasksSize> m{};
        ReadExactly(source, at, m.data(), m.size());
        at += kBmpMasksSize;
        return {ReadU32(m.data()), ReadU32(m.data() + 4), ReadU32(m.data() + 8)};
    }
    if (header.hasMasks)
        return header.masks;
    throw InvalidGraphic(); // a header too short to hold the masks it announces
}

// The colour table the header announces, which must lie whole in the file. `at` moves past it.
ColorTable ReadFileColors(ByteSource &source, const BmpInfoHeader &header, int bitsPerPixel,
                          std::uint64_t &at)
{
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t entrySize = header.size == kBmpCoreHeaderSize ? kBmpCoreEntrySize : kBmpEntrySize;
    const bool indexed = bitsPerPixel <= 8;
    std::uint64_t colorCount = header.colorsUsed;
    if (colorCount == 0 && indexed)
        colorCount = std::uint64_t{1} << bitsPerPixel;
    if (colorCount * entrySize > fileSize - std::min(at, fileSize))
        throw ReadError();
    // A pixel of more than 8 bits carries its colour itself; a colour table there only takes up room.
    const std::uint64_t indexable = indexed ? std::uint64_t{1} << bitsPerPixel : 0;
    ColorTable colors = ReadColorTable(source, at, colorCount, entrySize, indexable);
    at += colorCount * entrySize;
    return colors;
}

// The raster the file makes in memory; run-length files decode into 32-bit colour.
DibFormat MemoryFormat(const BmpInfoHeader &header, const PixelStorage &storage, const ColorTable &fileColors,
                       const ColorMasks &masks)
{
    const int memoryBitsPerPixel = storage.runLength ? 32 : storage.bitsPerPixel;
    if (!FitsRasterLimits(header.width, storage.height, static_cast<unsigned>(memoryBitsPerPixel)))
        throw SystemError(ENOMEM);
    DibFormat format;
    format.width = static_cast<int>(header.width);
    format.height = static_cast<int>(storage.height);
    format.bitsPerPixel = memoryBitsPerPixel;
    format.order = storage.topDown ? RowOrder::TopDown : RowOrder::BottomUp;
    if (storage.runLength) {
        format.masks = DefaultMasks(32);
    } else {
        format.colors = fileColors;
        format.masks = masks;
    }
    return format;
}

// What the bitmap header at `at` and the masks and colour table after it say.
BmpLayout ReadInfoBlock(ByteSource &source, std::uint64_t at)
{
    BmpLayout layout;
    const std::uint64_t fileSize = source.Size();
    const BmpInfoHeader header = ReadBitmapHeader(source, at);
    at += header.size;
    const PixelStorage storage = CheckedStorage(header);
    const ColorMasks masks = ReadMasks(source, header, storage, at);
    layout.fileColors = ReadFileColors(source, header, storage.bitsPerPixel, at);
    layout.format = MemoryFormat(header, storage, layout.fileColors, masks);
    layout.compression = storage.compression;

    const std::uint64_t declared = header.imageSize ? header.imageSize
                                                    : RowStride(static_cast<std::uint64_t>(header.width),
                                                                static_cast<unsigned>(storage.bitsPerPixel)) *
                                                          static_cast<std::uint64_t>(storage.height);
    layout.pixelsPerMeterX = header.pixelsPerMeterX;
    layout.pixelsPerMeterY = header.pixelsPerMeterY;
    layout.pixelOffset = at;
    layout.pixelBytes = std::min(declared, fileSize - std::min(at, fileSize));
    return layout;
}

// The bytes an information block with a header of 40 bytes or more announces: its header, a bit-field
// raster's masks after a 40-byte header, and its colour table.
std::uint64_t AnnouncedInfoBytes(const std::uint8_t *info)
{
    const BmpInfoHeader header = ParseBmpInfoHeader(info);
    std::uint64_t colors = header.colorsUsed;
    if (colors == 0 && header.bitsPerPixel <= 8)
        colors = std::uint64_t{1} << header.bitsPerPixel;
    const bool masksFollow = header.size == kBmpInfoHeaderSize &&
                             header.compression == static_cast<std::uint32_t>(BmpCompression::BitFields);
    return header.size + (masksFollow ? kBmpMasksSize : 0) + colors * kBmpEntrySize;
}

} // namespace

BmpLayout ReadBmpLayout(ByteSource &source)
{
    if (source.Size() == 0) {
        BmpLayout layout;
        layout.empty = true;
        layout.format.width = 0;
        layout.format.height = 0;
        return layout;
    }
    CheckFileHeader(source);
    return ReadInfoBlock(source, kBmpFileHeaderSize);
}

DibFormat ReadPackedDibFormat(const std::uint8_t *info)
{
    if (ReadU32(info) < kBmpInfoHeaderSize)
        throw InvalidGraphic();
    // Only the kept colour-table entries are ever read; the announced length bounds the reads.
    MemoryByteSource source({info, static_cast<std::size_t>(AnnouncedInfoBytes(info))});
    const BmpLayout layout = ReadInfoBlock(source, 0);
    if (layout.compression == BmpCompression::Rle8 || layout.compression == BmpCompression::Rle4)
        throw InvalidGraphic();
    return layout.format;
}

} // namespace raster
