#pragma once

#include "Dib.h"
#include "RowSource.h"

namespace raster
{

// How a stretch combines the source pixels that fall on one target pixel when it shrinks. Enlarging
// repeats source pixels in every mode.
enum class StretchMode {
    AndScans,    // the colours of all of them, combined by a bitwise AND: black wins over white
    DeleteScans, // one of them; the rows and columns in between are dropped
    Halftone,    // their average
};

// Right and bottom are exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const Rect &, const Rect &) = default;
};

// Draws the whole source, stretched, into rect of target (clipped to target), as a plain copy. Target
// must be an 8-bit raster with a colour table; each colour drawn is stored as the index of the nearest
// entry of that table. In the delete and AND stretches, target pixel t along a side of S source pixels
// stretched to D takes source pixel floor((2t + 1) * S / (2D)); when shrinking, the AND and halftone
// stretches combine the source pixels s with floor(s * D / S) = t. Rows are taken from the source in
// storage order, each at most once, so a source read straight from a file is read front to back.
void StretchDraw(Dib &target, const Rect &rect, const DibFormat &source, RowSource &rows, StretchMode mode);
void StretchDraw(Dib &target, const Rect &rect, const Dib &source, StretchMode mode);

} // namespace raster
