#pragma once

// Builds BMP files byte by byte for tests, the fuzzer's seeds and the benchmark: every header field
// can be set, wrong values included, so that each reading rule can be met with a file of a few bytes.

#include "RasterLimits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace bmptest
{

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct BmpRecipe {
    std::uint32_t headerSize = 40; // 12 for the core header; 40, 52, 56, 108, 124 ... for the others
    std::int32_t width = 1;
    std::int32_t height = 1; // negative: rows stored top-down
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 8;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    // Written after a 40-byte header, or into bytes 40 to 51 of a longer one.
    std::optional<std::array<std::uint32_t, 3>> masks;
    std::vector<Rgb> palette; // 3 bytes an entry after a core header, 4 otherwise
    std::vector<std::uint8_t> pixels;
};

inline void PutU16(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(std::vector<std::uint8_t> &out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline std::vector<std::uint8_t> BuildBmp(const BmpRecipe &recipe)
{
    const bool core = recipe.headerSize == 12;
    const std::size_t entry = core ? 3 : 4;
    const bool masksAfter = recipe.masks && recipe.headerSize == 40;
    const std::size_t offset = 14 + recipe.headerSize + (masksAfter ? 12 : 0) + recipe.palette.size() * entry;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, static_cast<std::uint32_t>(offset + recipe.pixels.size()));
    PutU32(out, 0);
    PutU32(out, static_cast<std::uint32_t>(offset));
    const std::size_t headerStart = out.size();
    PutU32(out, recipe.headerSize);
    if (core) {
        PutU16(out, static_cast<std::uint32_t>(recipe.width));
        PutU16(out, static_cast<std::uint32_t>(recipe.height));
        PutU16(out, recipe.planes);
        PutU16(out, recipe.bitsPerPixel);
    } else {
        PutU32(out, static_cast<std::uint32_t>(recipe.width));
        PutU32(out, static_cast<std::uint32_t>(recipe.height));
        PutU16(out, recipe.planes);
        PutU16(out, recipe.bitsPerPixel);
        PutU32(out, recipe.compression);
        PutU32(out, recipe.imageSize);
        PutU32(out, 2835); // 72 pixels per inch, which the reader ignores
        PutU32(out, 2835);
        PutU32(out, recipe.colorsUsed);
        PutU32(out, 0);
        if (recipe.masks && recipe.headerSize >= 52)
            for (const std::uint32_t mask : *recipe.masks)
                PutU32(out, mask);
        out.resize(headerStart + recipe.headerSize, 0);
        if (masksAfter)
            for (const std::uint32_t mask : *recipe.masks)
                PutU32(out, mask);
    }
    for (const Rgb &color : recipe.palette) {
        out.push_back(color.blue);
        out.push_back(color.green);
        out.push_back(color.red);
        if (!core)
            out.push_back(0);
    }
    out.insert(out.end(), recipe.pixels.begin(), recipe.pixels.end());
    return out;
}

inline std::size_t Stride(int width, int bitsPerPixel)
{
    return static_cast<std::size_t>(
        raster::RowStride(static_cast<std::uint64_t>(width), static_cast<unsigned>(bitsPerPixel)));
}

// Packs rows, given in the order they are stored, each padded to a multiple of 4 bytes. A value is a
// colour index for up to 8 bits, the pixel's bits for 16 and 32, and 0xRRGGBB for 24.
inline std::vector<std::uint8_t> PackRows(int width, int bitsPerPixel,
                                          const std::vector<std::vector<std::uint32_t>> &rows)
{
    const std::size_t stride = Stride(width, bitsPerPixel);
    std::vector<std::uint8_t> out(stride * rows.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint8_t *row = out.data() + r * stride;
        for (std::size_t x = 0; x < rows[r].size(); ++x) {
            const std::uint32_t v = rows[r][x];
            switch (bitsPerPixel) {
            case 1:
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (v & 1) << (7 - x % 8));
                break;
            case 4:
                row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (v & 0x0F) << (x % 2 ? 0 : 4));
                break;
            case 8:
                row[x] = static_cast<std::uint8_t>(v);
                break;
            case 16:
                row[2 * x] = static_cast<std::uint8_t>(v);
                row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            case 24:
                row[3 * x] = static_cast<std::uint8_t>(v);
                row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
                break;
            default:
                for (int b = 0; b < 4; ++b)
                    row[4 * x + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
                break;
            }
        }
    }
    return out;
}

inline std::vector<Rgb> GreyPalette(int count)
{
    std::vector<Rgb> palette;
    for (int i = 0; i < count; ++i) {
        const auto level = static_cast<std::uint8_t>(count == 1 ? 0 : i * 255 / (count - 1));
        palette.push_back({level, level, level});
    }
    return palette;
}

} // namespace bmptest
