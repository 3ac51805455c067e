#pragma once

#include "Bitmap.h"
#include "Dib.h"
#include "HalftonePalette.h"

#include <cstdint>
#include <memory>

namespace bmptest
{

// The page the program prints and saves, as the raster tests build it: 8 bits with the halftone
// palette at the fixed page size. Each pixel is x + 3y (mod 256), so rows or columns that trade
// places or shift show in the bytes.
inline constexpr int kPageWidth = 794;
inline constexpr int kPageHeight = 1123;

inline std::shared_ptr<raster::Dib> MakePage()
{
    raster::DibFormat format;
    format.width = kPageWidth;
    format.height = kPageHeight;
    format.bitsPerPixel = 8;
    format.colors = raster::CreateHalftonePalette();
    auto page = std::make_shared<raster::Dib>(format);
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            page->ScanLine(y)[x] = static_cast<std::uint8_t>(x + 3 * y);
    return page;
}

} // namespace bmptest
