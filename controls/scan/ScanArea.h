#pragma once

#include <QString>

#include <optional>

namespace scan
{

// Which part of the bed a scan covers. A copier copies at the original's size, so the area is one
// sheet placed at the bed's origin (top left, where originals are laid), or the whole bed.
enum class ScanArea { A4, Letter, Legal, WholeBed };

struct SheetSize {
    double widthMm = 0;
    double heightMm = 0;
};

// The sheet's own size; nullopt for the whole bed.
std::optional<SheetSize> SheetOf(ScanArea area);

// What the area covers on a bed of the given size: the sheet clipped to the bed, or the whole bed.
// A bed side of 0 (the device does not say it) clips nothing.
SheetSize AreaOnBed(ScanArea area, double bedWidthMm, double bedHeightMm);

// The system's paper size, as the desktop's other programs take it from LC_PAPER: Letter where the
// locale's paper is Letter, A4 otherwise (and when the locale cannot be loaded).
ScanArea DefaultScanArea();

// The paper-size names devices without a scan-area geometry use for the sheet ("A4"...); empty for
// the whole bed.
QString PaperName(ScanArea area);

} // namespace scan
