#include "ScanArea.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>

#include <langinfo.h>
#include <locale.h>

namespace scan
{

namespace
{

constexpr SheetSize kA4{210.0, 297.0};
constexpr SheetSize kLetter{215.9, 279.4};
constexpr SheetSize kLegal{215.9, 355.6};
// glibc gives the paper's sides in whole millimetres: Letter is 216 x 279.
constexpr int kLetterHeightMm = 279;

double Clipped(double side, double bedSide)
{
    return bedSide > 0 ? std::min(side, bedSide) : side;
}

} // namespace

std::optional<SheetSize> SheetOf(ScanArea area)
{
    switch (area) {
    case ScanArea::A4:
        return kA4;
    case ScanArea::Letter:
        return kLetter;
    case ScanArea::Legal:
        return kLegal;
    case ScanArea::WholeBed:
        break;
    }
    return std::nullopt;
}

SheetSize AreaOnBed(ScanArea area, double bedWidthMm, double bedHeightMm)
{
    const auto sheet = SheetOf(area);
    if (!sheet)
        return {bedWidthMm, bedHeightMm};
    return {Clipped(sheet->widthMm, bedWidthMm), Clipped(sheet->heightMm, bedHeightMm)};
}

ScanArea DefaultScanArea()
{
    // A locale object of its own, so the process's locale (which Qt has set) stays as it is.
    const locale_t paper = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (!paper)
        return ScanArea::A4;
    // glibc returns the number itself in the pointer for these two items.
    const auto height =
        static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
    freelocale(paper);
    return height == kLetterHeightMm ? ScanArea::Letter : ScanArea::A4;
}

QString PaperName(ScanArea area)
{
    switch (area) {
    case ScanArea::A4:
        return QStringLiteral("A4");
    case ScanArea::Letter:
        return QStringLiteral("Letter");
    case ScanArea::Legal:
        return QStringLiteral("Legal");
    case ScanArea::WholeBed:
        break;
    }
    return {};
}

} // namespace scan
