#pragma once

#include "Bitmap.h"
#include "ByteSource.h"
#include "Dib.h"
#include "Stretch.h"

#include <memory>
#include <optional>
#include <string>

namespace page
{

// The page both callers fit the working file into: A4 at 96 pixels per inch.
inline constexpr int kPageWidth = 794;
inline constexpr int kPageHeight = 1123;
inline constexpr int kPageBitsPerPixel = 8;

// Where a source of W x H pixels lies on the page: the scale s, the size w x h it is drawn at, and
// the target rectangle, centred, an odd margin's extra pixel going right or down.
struct PageFit {
    double scale = 0;
    int width = 0;
    int height = 0;
    raster::Rect target;
};

// The smaller of page width / W and page height / H, formed in extended precision and rounded to
// double; w and h are W * s and H * s in extended precision, rounded to the nearest integer, a half to
// the even one; Left and Top are half the margins, rounded down. Throws raster::ZeroDivide when W or
// H is 0. W and H are not negative.
PageFit ComputePageFit(int sourceWidth, int sourceHeight, int pageWidth, int pageHeight);

// The stretch for a source of the given depth in memory on a screen of screenDepth bits per pixel
// (none: no screen, which counts as deeper than 8): halftone only on a screen of 8 bits or fewer that is
// shallower than the source; otherwise the delete stretch, or the AND stretch for a one-bit source.
raster::StretchMode ChooseStretchMode(std::optional<int> screenDepth, int sourceBitsPerPixel);

// Fits the BMP file fileName into a new page image: an 8-bit raster of pageWidth x pageHeight pixels
// with a copy of the halftone palette as its colour table, white but for the source, scaled as large
// as fits with its aspect ratio kept and centred. The caller owns the result. Throws the raster layer's
// errors: FileOpenError, InvalidGraphic, ReadError, SystemError (a source raster too large to make),
// ZeroDivide (a source of zero width or height, such as an empty file) and OutOfResources (a page that
// cannot be made). Page sizes must be positive.
std::unique_ptr<raster::Bitmap> FitImageToPage(const std::string &fileName, int pageWidth, int pageHeight);
std::unique_ptr<raster::Bitmap> FitImageToPage(const std::string &fileName, int pageWidth, int pageHeight,
                                               std::optional<int> screenDepth);
// The same, from bytes that need not be a file.
std::unique_ptr<raster::Bitmap> FitImageToPage(raster::ByteSource &file, int pageWidth, int pageHeight,
                                               std::optional<int> screenDepth);

} // namespace page
