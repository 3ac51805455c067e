#pragma once

#include "BmpFormat.h"
#include "Dib.h"
#include "LittleEndian.h"

#include <cstdint>

namespace raster
{

// The bitmap header as it is stored: the 12-byte core header or an information header of 40 bytes or
// more. The BMP writer and the device-independent copy write it here, the BMP reader and the stretch
// blit read it here.
struct BmpInfoHeader {
    std::uint32_t size = kBmpInfoHeaderSize;
    std::int64_t width = 0;
    // Negative for rows stored top row first.
    std::int64_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = static_cast<std::uint32_t>(BmpCompression::Rgb);
    std::uint32_t imageSize = 0;
    std::int32_t pixelsPerMeterX = 0;
    std::int32_t pixelsPerMeterY = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t importantColors = 0;
    // Read from a header of 52 bytes or more; written after a 40-byte header for bit fields.
    bool hasMasks = false;
    ColorMasks masks;
};

// Whether a 16- or 32-bit raster's colour masks differ from the default ones and so must be written.
bool HasOwnMasks(const DibFormat &format);
// The colour-table entries written for a raster: its own table, or a black one as long as the depth
// can index when it has none; none above 8 bits per pixel.
std::uint32_t TableEntries(const DibFormat &format);

// The header of the fourth version onwards carries the colour masks in bytes 40 to 51: the most of a
// header that is ever parsed.
inline constexpr std::uint32_t kBmpParsedHeaderBytes = kBmpInfoHeaderSize + kBmpMasksSize;

// The 40-byte information header of a raster of this format, bottom row first, with its own
// table's entries as the colours used, without resolution or important colours: the caller sets
// what it writes otherwise.
BmpInfoHeader InfoHeaderOf(const DibFormat &format);

// Writes the 40-byte information header and, for bit fields, the three masks after it.
void WriteBmpInfoHeader(const BmpInfoHeader &header, LittleEndianWriter &out);

// Writes the first `entries` colours of the format's table (blue, green, red, 0), black past its end.
void WriteBmpColorTable(const DibFormat &format, std::uint32_t entries, LittleEndianWriter &out);

// Parses a header whose size field is 12 (core) or at least 40; bytes holds the first
// min(size, kBmpParsedHeaderBytes) bytes of it. Checks nothing: the reader decides what it accepts.
BmpInfoHeader ParseBmpInfoHeader(const std::uint8_t *bytes);

} // namespace raster
