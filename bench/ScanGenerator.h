#pragma once

#include "Dib.h"

#include <string>
#include <vector>

namespace bench
{

enum class ScanKind { OneBit, Grey, Colour };

struct ScanRecipe {
    ScanKind kind;
    int dpi;

    std::string Name() const; // e.g. "a4-300dpi-grey"
};

// The nine pages the performance target names: 1-bit, 8-bit grey and 24-bit colour at 150, 300 and
// 600 pixels per inch.
std::vector<ScanRecipe> StandardScans();

// An A4 page as a scanner gives it: paper with the scanner's noise, lines of small print, a heading and
// a photograph (dithered on a one-bit page). The noise makes nearly every colour pixel differ from its
// neighbours, the hard case for colour matching. The same recipe always gives the same pixels.
raster::Dib MakeScan(const ScanRecipe &recipe);

} // namespace bench
