// libFuzzer target over the BMP reader, page fitting, the page writer and the view's reduced read. Besides
// crashes and sanitizer reports it checks that every page has the page's shape and that drawing straight from
// the file gives the very page a whole read gives.

#include "BmpReader.h"
#include "BmpWriter.h"
#include "ColorMatcher.h"
#include "Errors.h"
#include "HalftonePalette.h"
#include "PageFitting.h"
#include "ReducedRead.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    }

    files::MemorySink sink;
    raster::WriteBitmap(*page, sink);
    if (sink.Bytes().size() != raster::BmpFileSize(*page->Raster()))
        Fail();
    return 0;
}
