// libFuzzer target over the BMP reader, page fitting, the page writer and the view's reduced reads, whole
// and a part at a time. Besides crashes and sanitizer reports it checks that every page has the page's
// shape, that drawing straight from the file gives the very page a whole read gives, and that a part of
// the view drawn alone is that part of the whole.

#include "BmpReader.h"
#include "BmpWriter.h"
#include "ColorMatcher.h"
#include "Errors.h"
#include "HalftonePalette.h"
#include "PageFitting.h"
#include "ReducedRead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// Whole reads are compared only for rasters this small, to keep the fuzzer fast.
constexpr std::uint64_t kMaxComparedBytes = std::uint64_t{4} << 20;

[[noreturn]] void Fail()
{
    __builtin_trap();
}

raster::Dib DrawFromWholeRead(raster::ByteSource &source, int pageWidth, int pageHeight,
                              std::optional<int> screenDepth)
{
    const raster::Bitmap whole = raster::ReadBitmap(source);
    raster::DibFormat format;
    format.width = pageWidth;
    format.height = pageHeight;
    format.colors = raster::CreateHalftonePalette();
    raster::Dib page(format);
    const std::uint8_t white = raster::ColorMatcher(format.colors).Nearest(0xFFFFFF);
    for (int y = 0; y < pageHeight; ++y)
        std::memset(page.ScanLine(y), white, static_cast<std::size_t>(pageWidth));
    const page::PageFit fit = page::ComputePageFit(whole.Width(), whole.Height(), pageWidth, pageHeight);
    if (fit.width > 0 && fit.height > 0)
        raster::StretchDraw(page, fit.target, *whole.Raster(),
                            page::ChooseStretchMode(screenDepth, whole.BitsPerPixel()));
    return page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    raster::MemoryByteSource source({data, size});
    // The page size and screen vary with the input's length, so that shrinking, enlarging and both
    // stretch families are all met; one input in 32 gets the real A4 page.
    const bool a4 = size % 32 == 0;
    const int pageWidth = a4 ? page::kPageWidth : 1 + static_cast<int>(size % 97);
    const int pageHeight = a4 ? page::kPageHeight : 1 + static_cast<int>(size * 7 % 131);
    const std::optional<int> screenDepth = size % 3 == 0 ? std::optional<int>(8) : std::nullopt;

    std::unique_ptr<raster::Bitmap> page;
    try {
        page = page::FitImageToPage(source, pageWidth, pageHeight, screenDepth);
    } catch (const raster::Error &) {
        return 0;
    }
    if (page->Width() != pageWidth || page->Height() != pageHeight || page->BitsPerPixel() != 8 ||
        page->Colors().size() != 256)
        Fail();

    const raster::BmpLayout layout = raster::ReadBmpLayout(source);
    const raster::DibFormat &format = layout.format;
    if (static_cast<std::uint64_t>(format.Stride()) * static_cast<std::uint64_t>(format.height) <=
        kMaxComparedBytes) {
        const raster::Dib expected = DrawFromWholeRead(source, pageWidth, pageHeight, screenDepth);
        for (int y = 0; y < pageHeight; ++y)
            if (std::memcmp(expected.ScanLine(y), page->ScanLine(y), expected.Stride()) != 0)
                Fail();

        // The view averages the same file down to any size, in grey or in colour, and never writes
        // past the target it is given.
        const int shownWidth = 1 + static_cast<int>(size % 61);
        const int shownHeight = 1 + static_cast<int>(size * 5 % 67);
        const bool grey = size % 2 == 0;
        const std::size_t stride = static_cast<std::size_t>(shownWidth) * (grey ? 1 : 4);
        std::vector<std::uint8_t> shown(stride * static_cast<std::size_t>(shownHeight) + 1, 0xA5);
        const auto rows = raster::OpenPixelRows(source, layout);
        raster::ReadReduced(*rows, format,
                            {shown.data(), stride, shownWidth, shownHeight,
                             grey ? raster::ReducedPixels::Grey8 : raster::ReducedPixels::Bgrx32});
        if (shown.back() != 0xA5)
            Fail();

        // Drawn a part at a time, as the view draws its tiles, on the fast path and its plain twin, the
        // part is exactly that part of the whole and nothing is written past it.
        const raster::ReducedGrid grid(format.width, format.height, shownWidth, shownHeight);
        const raster::TargetRect rect{static_cast<int>(size % static_cast<std::size_t>(shownWidth)),
                                      static_cast<int>(size / 7 % static_cast<std::size_t>(shownHeight)),
                                      1 + static_cast<int>(size % 23), 1 + static_cast<int>(size % 19)};
        const int partWidth = std::min(rect.width, shownWidth - rect.x);
        const int partHeight = std::min(rect.height, shownHeight - rect.y);
        const std::size_t pixelBytes = grey ? 1 : 4;
        for (const raster::RegionPath path : {raster::RegionPath::Fastest, raster::RegionPath::Plain}) {
            // Rows read only in order are read afresh for each part, as the view reads them.
            const auto regionRows = raster::OpenPixelRows(source, layout);
            raster::RowsAsSlices ordered(raster::OpenPixelRows(source, layout));
            raster::RowSlices &slices = regionRows->Slices() ? *regionRows->Slices() : ordered;
            const std::size_t partStride = static_cast<std::size_t>(partWidth) * pixelBytes;
            std::vector<std::uint8_t> part(partStride * static_cast<std::size_t>(partHeight) + 1, 0xA5);
            raster::ReadReducedRegion(slices, format, grid, rect,
                                      {part.data(), partStride, partWidth, partHeight,
                                       grey ? raster::ReducedPixels::Grey8 : raster::ReducedPixels::Bgrx32},
                                      path);
            if (part.back() != 0xA5)
                Fail();
            for (int y = 0; y < partHeight; ++y)
                if (std::memcmp(part.data() + static_cast<std::size_t>(y) * partStride,
                                shown.data() + static_cast<std::size_t>(rect.y + y) * stride +
                                    static_cast<std::size_t>(rect.x) * pixelBytes,
                                partStride) != 0)
                    Fail();
        }
    }

    files::MemorySink sink;
    raster::WriteBitmap(*page, sink);
    if (sink.Bytes().size() != raster::BmpFileSize(*page->Raster()))
        Fail();
    return 0;
}
