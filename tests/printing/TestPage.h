#pragma once

#include "BmpBuilder.h"
#include "HalftonePalette.h"

#include <QImage>

#include <cstdint>
#include <vector>

// The page the print command hands to the printer: 794 x 1123 pixels, 8 bits, the halftone palette,
// bottom row first, as an info block (header and colour table) and a pixel block.
struct DibBlocks {
    std::vector<std::uint8_t> info;
    std::vector<std::uint8_t> bits;
    QImage expected; // what the raster shows, top row first
};

// Splits a BMP file made by the builder into the two blocks that follow its 14-byte file header.
inline DibBlocks BlocksOf(const bmptest::BmpRecipe &recipe, QImage expected)
{
    const std::vector<std::uint8_t> file = bmptest::BuildBmp(recipe);
    constexpr std::size_t kFileHeader = 14;
    const std::size_t infoSize = file.size() - kFileHeader - recipe.pixels.size();
    DibBlocks blocks;
    blocks.info.assign(file.begin() + kFileHeader, file.begin() + static_cast<long>(kFileHeader + infoSize));
    blocks.bits = recipe.pixels;
    blocks.expected = std::move(expected);
    return blocks;
}

inline constexpr int kPageWidth = 794;
inline constexpr int kPageHeight = 1123;

// A black frame round bands that run through every palette entry, so that a lost, moved or changed
// pixel shows, and so does a page edge that does not reach the printable area's edge.
inline DibBlocks MakePage()
{
    bmptest::BmpRecipe recipe;
    recipe.width = kPageWidth;
    recipe.height = kPageHeight;
    recipe.bitsPerPixel = 8;
    for (const raster::RgbQuad &quad : raster::kHalftonePalette)
        recipe.palette.push_back({quad.red, quad.green, quad.blue});
    std::uint8_t black = 0;
    for (std::size_t i = 0; i < raster::kHalftonePalette.size(); ++i) {
        const raster::RgbQuad &quad = raster::kHalftonePalette[i];
        if (quad.red == 0 && quad.green == 0 && quad.blue == 0)
            black = static_cast<std::uint8_t>(i);
    }
    const std::size_t stride = raster::RowStride(kPageWidth, 8);
    recipe.pixels.assign(stride * kPageHeight, 0xEE); // padding bytes are not part of the picture
    QImage expected(kPageWidth, kPageHeight, QImage::Format_RGB32);
    for (int y = 0; y < kPageHeight; ++y) {
        std::uint8_t *row = recipe.pixels.data() + static_cast<std::size_t>(kPageHeight - 1 - y) * stride;
        for (int x = 0; x < kPageWidth; ++x) {
            const bool frame = x == 0 || y == 0 || x == kPageWidth - 1 || y == kPageHeight - 1;
            const auto index = frame ? black : static_cast<std::uint8_t>((x / 3 + y * 7) % 256);
            row[x] = index;
            const raster::RgbQuad &quad = raster::kHalftonePalette[index];
            expected.setPixel(x, y, qRgb(quad.red, quad.green, quad.blue));
        }
    }
    return BlocksOf(recipe, expected);
}
