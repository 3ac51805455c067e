/*
 * Draws a synthetic A4 scan pixel by pixel with no random source, so each value follows from
 * position and recipe. MakeScan sizes the page, sets up the bitmap format, then asks Page::At for
 * the region under each pixel and turns it into a bit, a grey byte or three colour bytes. The
 * layout is reckoned in millimetres, so it keeps its place at each resolution, while the noise is
 * per pixel.
 */
#include "ScanGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bench
{

namespace
{

constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;
constexpr double kMmPerInch = 25.4;

// Unsigned arithmetic wraps, so overflow is harmless here. At passes c as 0 to place spaces and 1
// to choose glyphs, giving one cell two separate answers.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c = 0)
{
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Where a pixel lies on the page, in the page's regions.
enum class Region { Paper, Ink, Heading, Photo };

struct Page {
    int width;
    int height;
    double pixelsPerMm;

    // Rounds to the nearest pixel: at 300 dpi, 210 mm is 2480.3 and gives 2480. pixelsPerMm must
    // be set first.
    int Px(double mm) const { return static_cast<int>(std::lround(mm * pixelsPerMm)); }

    Region At(int x, int y) const
    {
        const double mx = x / pixelsPerMm;
        const double my = y / pixelsPerMm;
        // The heading has to be tested before the margins, which make everything above 40 mm
        // paper, and the photo before the gap kept around it.
        if (my >= 18 && my < 28 && mx >= 20 && mx < 130)
            return Region::Heading;
        if (mx >= 112 && mx < 190 && my >= 40 && my < 120)
            return Region::Photo;
        // Lines of print 4.2 mm apart; dot-matrix glyphs of 5 x 7 dots, 2.1 mm a cell.
        if (my < 40 || my >= 270 || mx < 20 || mx >= 190)
            return Region::Paper;
        const int line = static_cast<int>((my - 40) / 4.2);
        const double inLine = my - 40 - line * 4.2;
        if (inLine >= 2.8 || (mx >= 108 && my < 124))
            return Region::Paper;
        const int cell = static_cast<int>((mx - 20) / 2.1);
        const double inCell = mx - 20 - cell * 2.1;
        if (inCell >= 1.75 ||
            Hash(static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(cell)) % 7 == 0)
            return Region::Paper; // between letters, or a space
        const auto dotX = static_cast<std::uint32_t>(inCell / 0.35);
        const auto dotY = static_cast<std::uint32_t>(inLine / 0.4);
        const std::uint32_t glyph =
            Hash(static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(cell), 1);
        // The dots depend on the glyph number, 0 to 39, and not on the cell, so a glyph looks the
        // same wherever it recurs. About a third of its dots are ink.
        return Hash(glyph % 40, dotX, dotY) % 3 == 0 ? Region::Ink : Region::Paper;
    }

    // A smooth picture: 0..255 per channel.
    std::uint32_t Photo(int x, int y, int channel) const
    {
        const double u = x / pixelsPerMm;
        const double v = y / pixelsPerMm;
        const double wave = std::sin(u * 0.11 + channel) * std::cos(v * 0.07 - channel * 0.5);
        return static_cast<std::uint32_t>(std::clamp(128.0 + 110.0 * wave, 0.0, 255.0));
    }
};

std::uint8_t Noisy(int value, std::uint32_t noise)
{
    // The remainder less 3 shifts the value by -3 to 3, so grey paper at 246 becomes 243 to 249.
    return static_cast<std::uint8_t>(std::clamp(value + static_cast<int>(noise % 7) - 3, 0, 255));
}

} // namespace

std::string ScanRecipe::Name() const
{
    const char *kind_ = kind == ScanKind::OneBit ? "1bit" : kind == ScanKind::Grey ? "grey" : "colour";
    return "a4-" + std::to_string(dpi) + "dpi-" + kind_;
}

std::vector<ScanRecipe> StandardScans()
{
    std::vector<ScanRecipe> scans;
    for (const ScanKind kind : {ScanKind::OneBit, ScanKind::Grey, ScanKind::Colour})
        for (const int dpi : {150, 300, 600})
            scans.push_back({kind, dpi});
    return scans;
}

raster::Dib MakeScan(const ScanRecipe &recipe)
{
    Page page;
    page.pixelsPerMm = recipe.dpi / kMmPerInch;
    page.width = page.Px(kA4WidthMm);
    page.height = page.Px(kA4HeightMm);

    raster::DibFormat format;
    format.width = page.width;
    format.height = page.height;
    format.order = raster::RowOrder::BottomUp;
    switch (recipe.kind) {
    case ScanKind::OneBit:
        format.bitsPerPixel = 1;
        format.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        break;
    case ScanKind::Grey:
        format.bitsPerPixel = 8;
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            format.colors.push_back({v, v, v, 0});
        }
        break;
    case ScanKind::Colour:
        format.bitsPerPixel = 24;
        break;
    }
    raster::Dib dib(format);
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < page.height; ++y) {
        std::uint8_t *row = dib.ScanLine(y);
        for (int x = 0; x < page.width; ++x) {
            const Region region = page.At(x, y);
            const std::uint32_t noise = Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 7);
            switch (recipe.kind) {
            case ScanKind::OneBit: {
                bool white = region == Region::Paper;
                // Ordered dithering: the thresholds run from 8 to 248 in steps of 16. A photo
                // value of 128 beats the eight from 8 to 120, so half the pixels of a 4 x 4 tile
                // turn white.
                if (region == Region::Photo)
                    white = page.Photo(x, y, 1) > static_cast<std::uint32_t>(kBayer[y % 4][x % 4] * 16 + 8);
                // A set bit selects the white palette entry, leftmost pixel in the highest bit: x
                // = 10 sets 0x20 in byte 1. Black pixels are never written, so they need the row
                // to start as zeros.
                if (white)
                    row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | 0x80 >> (x % 8));
                break;
            }
            case ScanKind::Grey: {
                const int value = region == Region::Paper     ? 246
                                  : region == Region::Ink     ? 24
                                  : region == Region::Heading ? 90
                                                              : static_cast<int>(page.Photo(x, y, 1));
                row[x] = Noisy(value, noise);
                break;
            }
            case ScanKind::Colour: {
                static constexpr int kPaper[3] = {243, 246, 250}; // blue, green, red
                static constexpr int kInk[3] = {38, 30, 28};
                static constexpr int kHeading[3] = {160, 70, 20};
                for (int c = 0; c < 3; ++c) {
                    const int value = region == Region::Paper     ? kPaper[c]
                                      : region == Region::Ink     ? kInk[c]
                                      : region == Region::Heading ? kHeading[c]
                                                                  : static_cast<int>(page.Photo(x, y, c));
                    // Each channel takes its noise from a different part of the same hash, so the
                    // three do not simply shift together.
                    row[3 * x + c] = Noisy(value, noise >> (8 * c));
                }
                break;
            }
            }
        }
    }
    return dib;
}

} // namespace bench
