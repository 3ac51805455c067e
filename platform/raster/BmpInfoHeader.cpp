/*
 * Converts between a raster's format, the header struct and the little-endian bytes of a bitmap
 * header. For writing, InfoHeaderOf fills the struct, which the caller may adjust; the header
 * bytes then go out before the colour table, since the table lies behind the masks. For reading,
 * both kinds of header end up in the same struct. The functions share no state beyond their
 * arguments.
 */
#include "BmpInfoHeader.h"

#include <algorithm>

namespace raster
{

bool HasOwnMasks(const DibFormat &format)
{
    const int depth = format.bitsPerPixel;
    // Masks at other depths are ignored, so a 24-bit raster is never announced as bit fields.
    return (depth == 16 || depth == 32) && format.masks != DefaultMasks(depth);
}

std::uint32_t TableEntries(const DibFormat &format)
{
    if (format.bitsPerPixel > 8)
        return 0;
    const std::size_t indexable = std::size_t{1} << format.bitsPerPixel;
    // At 4 bits a pixel can index 16 entries: a table of 10 gives 10, one of 20 gives 16, and an
    // empty one gives 16 as well.
    const std::size_t own = std::min(format.colors.size(), indexable);
    return static_cast<std::uint32_t>(own ? own : indexable);
}

BmpInfoHeader InfoHeaderOf(const DibFormat &format)
{
    BmpInfoHeader header;
    header.width = format.width;
    header.height = format.height;
    header.bitsPerPixel = static_cast<std::uint16_t>(format.bitsPerPixel);
    header.hasMasks = HasOwnMasks(format);
    header.compression =
        static_cast<std::uint32_t>(header.hasMasks ? BmpCompression::BitFields : BmpCompression::Rgb);
    header.imageSize = static_cast<std::uint32_t>(static_cast<std::uint64_t>(format.Stride()) *
                                                  static_cast<std::uint64_t>(format.height));
    // Copied even when they are the defaults; the writer goes by compression and then leaves them
    // out.
    header.masks = format.masks;
    header.colorsUsed = TableEntries(format);
    return header;
}

void WriteBmpInfoHeader(const BmpInfoHeader &header, LittleEndianWriter &out)
{
    out.U32(kBmpInfoHeaderSize);                       // header size
    out.I32(static_cast<std::int32_t>(header.width));  // width
    out.I32(static_cast<std::int32_t>(header.height)); // height, negative: top row first
    out.U16(header.planes);                            // planes
    out.U16(header.bitsPerPixel);                      // bits per pixel
    out.U32(header.compression);                       // compression
    out.U32(header.imageSize);                         // image size
    out.I32(header.pixelsPerMeterX);                   // horizontal resolution
    out.I32(header.pixelsPerMeterY);                   // vertical resolution
    out.U32(header.colorsUsed);                        // colours used
    out.U32(header.importantColors);                   // important colours
    // The masks come on top of the 40 bytes that the size field states, so 52 bytes are written in
    // all.
    if (header.compression == static_cast<std::uint32_t>(BmpCompression::BitFields)) {
        out.U32(header.masks.red);
        out.U32(header.masks.green);
        out.U32(header.masks.blue);
    }
}

void WriteBmpColorTable(const DibFormat &format, std::uint32_t entries, LittleEndianWriter &out)
{
    for (std::uint32_t i = 0; i < entries; ++i) {
        const RgbQuad color = i < format.colors.size() ? format.colors[i] : RgbQuad{};
        out.U8(color.blue);
        out.U8(color.green);
        out.U8(color.red);
        out.U8(0);
    }
}

BmpInfoHeader ParseBmpInfoHeader(const std::uint8_t *h)
{
    BmpInfoHeader header;
    header.size = ReadU32(h);
    // A core header ends after 12 bytes, so nothing beyond them may be read. Its sizes are
    // unsigned, so the height cannot be negative, and compression and colorsUsed keep their
    // defaults of Rgb and 0.
    if (header.size == kBmpCoreHeaderSize) {
        header.width = ReadU16(h + 4);
        header.height = ReadU16(h + 6);
        header.planes = ReadU16(h + 8);
        header.bitsPerPixel = ReadU16(h + 10);
        return header;
    }
    header.width = ReadI32(h + 4);
    // Read as signed, so that a negative height, meaning top row first, survives.
    header.height = ReadI32(h + 8);
    header.planes = ReadU16(h + 12);
    header.bitsPerPixel = ReadU16(h + 14);
    header.compression = ReadU32(h + 16);
    header.imageSize = ReadU32(h + 20);
    header.pixelsPerMeterX = ReadI32(h + 24);
    header.pixelsPerMeterY = ReadI32(h + 28);
    header.colorsUsed = ReadU32(h + 32);
    header.importantColors = ReadU32(h + 36);
    // The third mask ends at byte 52. After a 40-byte header hasMasks stays false even for bit
    // fields, whose masks follow the header and are left to the caller.
    if (header.size >= kBmpParsedHeaderBytes) {
        header.hasMasks = true;
        header.masks = {ReadU32(h + 40), ReadU32(h + 44), ReadU32(h + 48)};
    }
    return header;
}

} // namespace raster
