/*
 * Draws a BMP image, scaled and centred, onto a new white page with the halftone palette. The file
 * overloads funnel into the ByteSource one, which reads the layout, computes the target rectangle,
 * makes the page and then streams the source rows into it through a stretch mode chosen from the
 * two depths. The order matters: bad page sizes and empty sources are refused before a page is
 * allocated, and pixel rows are opened only when there is something to draw.
 */
#include "PageFitting.h"

#include "BmpLayout.h"
#include "BmpReader.h"
#include "ColorMatcher.h"
#include "Errors.h"
#include "HalftonePalette.h"
#include "RasterLimits.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace page
{

namespace
{

constexpr int kScreenDepthForHalftone = 8;

// Independent of the floating-point environment's rounding mode.
long double RoundHalfEven(long double x)
{
    const long double lower = std::floor(x);
    const long double fraction = x - lower; // exact
    if (fraction > 0.5L)
        return lower + 1;
    if (fraction < 0.5L)
        return lower;
    // Only an exact half gets here, and the even neighbour wins: 2.5 gives 2 and 3.5 gives 4.
    return std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
}

int HalfRoundedDown(int value)
{
    // Integer division truncates toward zero, so negative values need their own branch to round
    // down: 7 gives 3, and -3 gives -((1 + 3) / 2) = -2.
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

std::shared_ptr<raster::Dib> MakeWhitePage(int width, int height)
{
    if (!raster::FitsRasterLimits(width, height, kPageBitsPerPixel))
        throw raster::OutOfResources();
    raster::DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = kPageBitsPerPixel;
    format.order = raster::RowOrder::BottomUp;
    format.colors = raster::CreateHalftonePalette();
    std::shared_ptr<raster::Dib> page;
    try {
        page = std::make_shared<raster::Dib>(std::move(format));
    } catch (const std::bad_alloc &) {
        // Running out of memory is reported with the same error as exceeding the raster limits, so
        // callers handle one case.
        throw raster::OutOfResources();
    }
    // Pixels are palette indexes, so white is looked up in the page's own colour table; at 8 bits
    // a pixel is one byte, which lets memset fill a row.
    const std::uint8_t white = raster::ColorMatcher(page->Colors()).Nearest(0xFF, 0xFF, 0xFF);
    // Row padding stays zero, so a saved page is the same byte for byte every time.
    for (int row = 0; row < height; ++row)
        std::memset(page->StorageRow(row), white, static_cast<std::size_t>(width));
    return page;
}

} // namespace

PageFit ComputePageFit(int sourceWidth, int sourceHeight, int pageWidth, int pageHeight)
{
    if (sourceWidth == 0 || sourceHeight == 0)
        throw raster::ZeroDivide();
    const long double across = static_cast<long double>(pageWidth) / sourceWidth;
    const long double down = static_cast<long double>(pageHeight) / sourceHeight;
    PageFit fit;
    // The smaller ratio keeps both sides on the page. A 1000 x 500 source on 794 x 1123 has ratios
    // 0.794 and 2.246, so it is drawn at 794 x 397 with left 0 and top (1123 - 397) / 2 = 363.
    fit.scale = static_cast<double>(down < across ? down : across);
    fit.width = static_cast<int>(RoundHalfEven(static_cast<long double>(sourceWidth) * fit.scale));
    fit.height = static_cast<int>(RoundHalfEven(static_cast<long double>(sourceHeight) * fit.scale));
    fit.target.left = HalfRoundedDown(pageWidth - fit.width);
    fit.target.top = HalfRoundedDown(pageHeight - fit.height);
    fit.target.right = fit.target.left + fit.width;
    fit.target.bottom = fit.target.top + fit.height;
    return fit;
}

raster::StretchMode ChooseStretchMode(std::optional<int> screenDepth, int sourceBitsPerPixel)
{
    // A 24-bit source on an 8-bit screen gets halftone; an 8-bit source there does not, as the
    // screen is no shallower than the source.
    if (screenDepth && *screenDepth <= kScreenDepthForHalftone && *screenDepth < sourceBitsPerPixel)
        return raster::StretchMode::Halftone;
    if (sourceBitsPerPixel != 1)
        return raster::StretchMode::DeleteScans;
    return raster::StretchMode::AndScans;
}

std::unique_ptr<raster::Bitmap> FitImageToPage(raster::ByteSource &file, int pageWidth, int pageHeight,
                                               std::optional<int> screenDepth)
{
    if (pageWidth <= 0 || pageHeight <= 0)
        throw std::invalid_argument("the page size must be positive");
    const raster::BmpLayout layout = raster::ReadBmpLayout(file);
    const raster::DibFormat &source = layout.format;
    const PageFit fit = ComputePageFit(source.width, source.height, pageWidth, pageHeight);
    std::shared_ptr<raster::Dib> page = MakeWhitePage(pageWidth, pageHeight);
    // The source is drawn straight from the file: only the rows the stretch takes are ever read.
    if (fit.width > 0 && fit.height > 0) {
        // A very thin source can round to nothing: 1 x 5000 on 794 x 1123 has scale 0.2246 and
        // width 0, so drawing is skipped and the page stays white.
        const std::unique_ptr<raster::RowSource> rows = raster::OpenPixelRows(file, layout);
        raster::StretchDraw(*page, fit.target, source, *rows,
                            ChooseStretchMode(screenDepth, source.bitsPerPixel));
    }
    return std::make_unique<raster::Bitmap>(std::move(page));
}

std::unique_ptr<raster::Bitmap> FitImageToPage(const std::string &fileName, int pageWidth, int pageHeight,
                                               std::optional<int> screenDepth)
{
    // Must stay alive for the whole call, since rows are read from it while the stretch runs.
    raster::FileByteSource file(fileName);
    return FitImageToPage(file, pageWidth, pageHeight, screenDepth);
}

std::unique_ptr<raster::Bitmap> FitImageToPage(const std::string &fileName, int pageWidth, int pageHeight)
{
    return FitImageToPage(fileName, pageWidth, pageHeight, std::nullopt);
}

} // namespace page
