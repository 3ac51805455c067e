#include "ScannerDevice.h"

#include "BusyRetry.h"
#include "DeviceList.h"
#include "SaneApi.h"
#include "ScanError.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

namespace scan
{

namespace
{

// Offered when the device takes any resolution in a range.
constexpr std::array kCommonResolutions = {50, 75, 100, 150, 200, 300, 400, 600, 1200};
// The page ends up fitted to A4 at 96 dpi; beyond this an A4 colour page no longer fits in memory
// comfortably (1200 dpi is already about 400 MB), so higher listed values are not offered.
constexpr int kMaxOfferedResolution = 1200;
constexpr int kLineartDepth = 1;
constexpr int kPreferredDepth = 8;

// How a colour mode is asked of a device: a value of its "mode" option, sometimes a depth, and for
// lineart on a device without a 1-bit mode, grey rows made lineart here. SANE names the usual modes
// "Color", "Gray" and "Lineart", but backends spell them their own ways ("24bit Color[Fast]", "True
// Gray", "Black & White", "Binary", "Monochrome", "1-bit Black & White"), some (the test backend
// among them) offer lineart only as grey at depth 1, and eSCL scanners offer no lineart at all.
struct ModeSetting {
    QString mode;
    std::optional<int> depth;
    bool lineartFromGray = false;
};

// Dithered modes are 1 bit deep but grey to the eye: neither plain grey nor lineart.
constexpr std::array kDithered = {"halftone", "dither", "error diffusion"};

std::optional<QString> FindMode(const QStringList &offered, const char *standard,
                                std::initializer_list<const char *> words,
                                std::initializer_list<const char *> unwanted)
{
    if (offered.contains(QLatin1String(standard)))
        return QString::fromLatin1(standard);
    for (const QString &mode : offered) {
        const auto has = [&mode](const char *word) {
            return mode.contains(QLatin1String(word), Qt::CaseInsensitive);
        };
        if (std::any_of(words.begin(), words.end(), has) &&
            std::none_of(unwanted.begin(), unwanted.end(), has) &&
            std::none_of(kDithered.begin(), kDithered.end(), has))
            return mode;
    }
    return std::nullopt;
}

std::optional<QString> ColorModeIn(const QStringList &offered)
{
    return FindMode(offered, SANE_VALUE_SCAN_MODE_COLOR, {"color", "colour"}, {"lineart"});
}

std::optional<QString> GrayModeIn(const QStringList &offered)
{
    return FindMode(offered, SANE_VALUE_SCAN_MODE_GRAY, {"gray", "grey"}, {"color", "colour"});
}

std::optional<QString> LineartModeIn(const QStringList &offered)
{
    return FindMode(
        offered, SANE_VALUE_SCAN_MODE_LINEART,
        {"lineart", "line art", "binary", "black & white", "black and white", "monochrome", "b&w"},
        {"color", "colour", "gray", "grey"});
}

// `depth` is the depth wanted where the device lets it be chosen; `depths` what it offers before the
// mode is set.
std::optional<ModeSetting> ModeSettingFor(ColorMode mode, const QStringList &offered,
                                          const QList<double> &depths)
{
    switch (mode) {
    case ColorMode::Color:
        if (auto name = ColorModeIn(offered))
            return ModeSetting{*name, kPreferredDepth};
        return std::nullopt;
    case ColorMode::Gray:
        if (auto name = GrayModeIn(offered))
            return ModeSetting{*name, kPreferredDepth};
        return std::nullopt;
    case ColorMode::Lineart:
        if (auto name = LineartModeIn(offered))
            return ModeSetting{*name, std::nullopt};
        if (auto gray = GrayModeIn(offered)) {
            if (depths.contains(kLineartDepth))
                return ModeSetting{*gray, kLineartDepth};
            return ModeSetting{*gray, kPreferredDepth, true};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QList<double> DepthChoices(const DeviceOptions &options)
{
    const auto choices = options.NumberChoicesOf(SANE_NAME_BIT_DEPTH);
    return choices ? choices->values : QList<double>{};
}

QList<int> ResolutionChoices(const NumberChoices &choices)
{
    QList<int> dpi;
    if (!choices.values.isEmpty()) {
        for (double value : choices.values)
            dpi.append(static_cast<int>(std::lround(value)));
    } else {
        for (int value : kCommonResolutions) {
            if (value >= choices.minimum && value <= choices.maximum)
                dpi.append(value);
        }
        if (dpi.isEmpty())
            dpi.append(static_cast<int>(std::lround(choices.minimum)));
    }
    std::sort(dpi.begin(), dpi.end());
    dpi.erase(std::unique(dpi.begin(), dpi.end()), dpi.end());
    const auto tooHigh = [](int value) { return value > kMaxOfferedResolution; };
    if (!std::all_of(dpi.cbegin(), dpi.cend(), tooHigh))
        dpi.removeIf(tooHigh);
    return dpi;
}

// The resolution option a backend calls by its own name (lexmark_nscan).
constexpr auto kOwnResolutionOption = "scan-resolution";
constexpr std::array kResolutionOptions = {SANE_NAME_SCAN_RESOLUTION, kOwnResolutionOption};

QList<int> OfferedResolutions(const DeviceOptions &options)
{
    // Where the two directions are set apart, the resolutions both take; the plain option of such
    // a device may offer only what its feeder does (epkowa).
    if (options.IsSettable(SANE_NAME_SCAN_X_RESOLUTION) && options.IsSettable(SANE_NAME_SCAN_Y_RESOLUTION)) {
        const auto x = options.NumberChoicesOf(SANE_NAME_SCAN_X_RESOLUTION);
        const auto y = options.NumberChoicesOf(SANE_NAME_SCAN_Y_RESOLUTION);
        if (x && y) {
            QList<int> both = ResolutionChoices(*x);
            const QList<int> vertical = ResolutionChoices(*y);
            both.removeIf([&vertical](int dpi) { return !vertical.contains(dpi); });
            if (!both.isEmpty())
                return both;
        }
    }
    for (const char *name : kResolutionOptions) {
        if (const auto choices = options.NumberChoicesOf(name))
            return ResolutionChoices(*choices);
    }
    if (const auto y = options.NumberChoicesOf(SANE_NAME_SCAN_Y_RESOLUTION))
        return ResolutionChoices(*y);
    return {};
}

double BedLength(const DeviceOptions &options, const char *start, const char *end)
{
    const auto from = options.NumberChoicesOf(start);
    const auto to = options.NumberChoicesOf(end);
    if (!from || !to || from->unit != SANE_UNIT_MM || to->unit != SANE_UNIT_MM)
        return 0;
    return std::max(0.0, to->maximum - from->minimum);
}

// Devices without tl-x..br-y take the area as a paper size (lexmark_nscan).
constexpr auto kPaperSizeOption = "original-size";
// A feeder's sheet: where the device has them, the area's options only cut within it (fujitsu).
constexpr auto kPageWidthOption = "page-width";
constexpr auto kPageHeightOption = "page-height";

double PageLimit(const DeviceOptions &opts, const char *name)
{
    const auto choices = opts.NumberChoicesOf(name);
    return choices && choices->unit == SANE_UNIT_MM ? choices->maximum : 0;
}

void ApplyArea(DeviceOptions &opts, ScanArea area)
{
    const double bedWidth = BedLength(opts, SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X);
    const double bedHeight = BedLength(opts, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y);
    if (bedWidth <= 0 || bedHeight <= 0) {
        if (const QString paper = PaperName(area); !paper.isEmpty())
            opts.Set(kPaperSizeOption, paper);
        return;
    }
    const auto sheet = SheetOf(area);
    for (const auto &[name, side] : {std::pair{kPageWidthOption, sheet ? sheet->widthMm : 0.0},
                                     std::pair{kPageHeightOption, sheet ? sheet->heightMm : 0.0}}) {
        if (const auto choices = opts.NumberChoicesOf(name); choices && choices->unit == SANE_UNIT_MM)
            opts.Set(name, sheet ? side : choices->maximum);
    }
    // The page size may have changed what the area's options allow.
    const SheetSize size = AreaOnBed(area, BedLength(opts, SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X),
                                     BedLength(opts, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y));
    // At the bed's origin, where originals are laid.
    for (const auto &[start, end, length] :
         {std::tuple{SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X, size.widthMm},
          std::tuple{SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y, size.heightMm}}) {
        const auto origin = opts.NumberChoicesOf(start);
        if (!origin)
            continue;
        opts.Set(start, origin->minimum);
        opts.Set(end, origin->minimum + length);
    }
}

QList<ScanArea> OfferedAreas(const DeviceOptions &opts, double bedWidth, double bedHeight)
{
    if (bedWidth > 0 && bedHeight > 0)
        return {ScanArea::A4, ScanArea::Letter, ScanArea::Legal, ScanArea::WholeBed};
    QList<ScanArea> areas;
    const QStringList papers = opts.StringChoices(kPaperSizeOption);
    for (ScanArea area : {ScanArea::A4, ScanArea::Letter, ScanArea::Legal}) {
        if (papers.contains(PaperName(area)))
            areas.append(area);
    }
    // Without either, the device scans what it scans: its own whole area.
    if (areas.isEmpty())
        areas.append(ScanArea::WholeBed);
    return areas;
}

} // namespace

ScannerDevice::ScannerDevice(const QString &name) : m_name(name)
{
    if (m_name.isEmpty()) {
        const DeviceList devices = ListDevices();
        if (devices.empty())
            throw ScanError(SANE_STATUS_INVAL, QStringLiteral("找不到掃描器。請確認掃描器已連接並開啟。"));
        m_name = devices.front().name;
    }
    const QByteArray deviceName = m_name.toUtf8();
    // The backend list stays unlocked between tries, so listing devices does not wait on them.
    const SANE_Status status = RetryWhileBusy([&] {
        const auto lock = m_library.LockBackends();
        return sane::Api().sane_open(deviceName.constData(), &m_handle);
    });
    if (status == SANE_STATUS_INVAL)
        throw ScanError(status, QStringLiteral("找不到掃描器「%1」。請確認掃描器已連接並開啟。").arg(m_name));
    CheckStatus(status, QStringLiteral("無法開啟掃描器「%1」").arg(m_name));
}

ScannerDevice::~ScannerDevice()
{
    if (!m_handle)
        return;
    const auto lock = m_library.LockBackends();
    sane::Api().sane_close(m_handle);
}

DeviceCapabilities ScannerDevice::Capabilities() const
{
    const DeviceOptions opts = Options();
    DeviceCapabilities caps;
    caps.sources = opts.StringChoices(SANE_NAME_SCAN_SOURCE);

    const QStringList modes = opts.StringChoices(SANE_NAME_SCAN_MODE);
    const QList<double> depths = DepthChoices(opts);
    for (ColorMode mode : {ColorMode::Color, ColorMode::Gray, ColorMode::Lineart}) {
        if (const auto setting = ModeSettingFor(mode, modes, depths)) {
            caps.modes.append(mode);
            caps.lineartFromGray = caps.lineartFromGray || setting->lineartFromGray;
        }
    }
    caps.resolutions = OfferedResolutions(opts);
    caps.bedWidthMm = BedLength(opts, SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X);
    caps.bedHeightMm = BedLength(opts, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y);
    // A feeder's area reaches as far as the longest sheet it takes, not the sheet it was set to.
    if (caps.bedWidthMm > 0 && caps.bedHeightMm > 0) {
        caps.bedWidthMm = std::max(caps.bedWidthMm, PageLimit(opts, kPageWidthOption));
        caps.bedHeightMm = std::max(caps.bedHeightMm, PageLimit(opts, kPageHeightOption));
    }
    caps.areas = OfferedAreas(opts, caps.bedWidthMm, caps.bedHeightMm);
    return caps;
}

AppliedSettings ScannerDevice::ApplySettings(const ScanSettings &settings)
{
    DeviceOptions opts = Options();
    AppliedSettings applied;
    // Source first: a feeder often has another bed size and other resolutions than the flatbed,
    // and mode before resolution for the same reason.
    if (!settings.source.isEmpty())
        opts.Set(SANE_NAME_SCAN_SOURCE, settings.source);

    if (const auto mode =
            ModeSettingFor(settings.mode, opts.StringChoices(SANE_NAME_SCAN_MODE), DepthChoices(opts))) {
        opts.Set(SANE_NAME_SCAN_MODE, mode->mode);
        applied.lineartFromGray = mode->lineartFromGray;
        // Asked after the mode, which can make the depth option come alive or go; 8 bits where the
        // device would otherwise send 16 that the page does not keep.
        if (mode->depth && DepthChoices(opts).contains(*mode->depth))
            opts.Set(SANE_NAME_BIT_DEPTH, *mode->depth);
    }

    for (const char *name : kResolutionOptions)
        opts.Set(name, settings.resolution);
    opts.Set(SANE_NAME_SCAN_X_RESOLUTION, settings.resolution);
    opts.Set(SANE_NAME_SCAN_Y_RESOLUTION, settings.resolution);

    ApplyArea(opts, settings.area);

    applied.dotsPerInch = settings.resolution;
    for (const char *name : {SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_RESOLUTION, kOwnResolutionOption}) {
        if (const auto dpi = opts.Value(name)) {
            const int value = static_cast<int>(std::lround(dpi->toDouble()));
            if (value > 0) {
                applied.dotsPerInch = value;
                break;
            }
        }
    }
    return applied;
}

} // namespace scan
