#include "ScannerDevice.h"

#include "DeviceList.h"
#include "ScanError.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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

// How a colour mode is asked of a device: a value of its "mode" option, and sometimes a depth.
// SANE names the usual modes "Color", "Gray" and "Lineart", but backends spell them in their own
// ways, and some (the test backend among them) offer lineart only as grey at depth 1.
struct ModeSetting {
    QString mode;
    std::optional<int> depth;
};

std::optional<QString> findMode(const QStringList &offered, const char *standard,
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
            std::none_of(unwanted.begin(), unwanted.end(), has))
            return mode;
    }
    return std::nullopt;
}

std::optional<ModeSetting> modeSetting(ColorMode mode, const QStringList &offered,
                                       const QList<double> &depths)
{
    const bool hasDepth8 = depths.contains(kPreferredDepth);
    const auto withDepth = [hasDepth8](const QString &name) {
        return ModeSetting{name, hasDepth8 ? std::optional(kPreferredDepth) : std::nullopt};
    };
    switch (mode) {
    case ColorMode::Color:
        if (auto name =
                findMode(offered, SANE_VALUE_SCAN_MODE_COLOR, {"color", "colour"}, {"lineart", "halftone"}))
            return withDepth(*name);
        return std::nullopt;
    case ColorMode::Gray:
        if (auto name = findMode(offered, SANE_VALUE_SCAN_MODE_GRAY, {"gray", "grey"}, {"color", "colour"}))
            return withDepth(*name);
        return std::nullopt;
    case ColorMode::Lineart:
        if (auto name = findMode(offered, SANE_VALUE_SCAN_MODE_LINEART,
                                 {"lineart", "binary", "black & white"}, {"color", "colour"}))
            return ModeSetting{*name, std::nullopt};
        if (depths.contains(kLineartDepth)) {
            if (auto gray =
                    findMode(offered, SANE_VALUE_SCAN_MODE_GRAY, {"gray", "grey"}, {"color", "colour"}))
                return ModeSetting{*gray, kLineartDepth};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QList<double> depthChoices(const DeviceOptions &options)
{
    const auto choices = options.numberChoices(SANE_NAME_BIT_DEPTH);
    return choices ? choices->values : QList<double>{};
}

QList<int> resolutionChoices(const NumberChoices &choices)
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

double bedLength(const DeviceOptions &options, const char *start, const char *end)
{
    const auto from = options.numberChoices(start);
    const auto to = options.numberChoices(end);
    if (!from || !to || from->unit != SANE_UNIT_MM || to->unit != SANE_UNIT_MM)
        return 0;
    return std::max(0.0, to->maximum - from->minimum);
}

// Devices without a plain "resolution" may offer separate horizontal and vertical ones.
constexpr std::array kResolutionOptions = {SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_Y_RESOLUTION};

} // namespace

ScannerDevice::ScannerDevice(const QString &name) : m_name(name)
{
    if (m_name.isEmpty()) {
        const DeviceList devices = listDevices();
        if (devices.empty())
            throw ScanError(SANE_STATUS_INVAL, QStringLiteral("找不到掃描器。請確認掃描器已連接並開啟。"));
        m_name = devices.front().name;
    }
    const auto lock = m_library.lockBackends();
    const SANE_Status status = sane_open(m_name.toUtf8().constData(), &m_handle);
    if (status == SANE_STATUS_INVAL)
        throw ScanError(status, QStringLiteral("找不到掃描器「%1」。請確認掃描器已連接並開啟。").arg(m_name));
    checkStatus(status, QStringLiteral("無法開啟掃描器「%1」").arg(m_name));
}

ScannerDevice::~ScannerDevice()
{
    if (!m_handle)
        return;
    const auto lock = m_library.lockBackends();
    sane_close(m_handle);
}

DeviceCapabilities ScannerDevice::capabilities() const
{
    const DeviceOptions opts = options();
    DeviceCapabilities caps;
    caps.sources = opts.stringChoices(SANE_NAME_SCAN_SOURCE);

    const QStringList modes = opts.stringChoices(SANE_NAME_SCAN_MODE);
    const QList<double> depths = depthChoices(opts);
    for (ColorMode mode : {ColorMode::Color, ColorMode::Gray, ColorMode::Lineart}) {
        if (modeSetting(mode, modes, depths))
            caps.modes.append(mode);
    }

    for (const char *name : kResolutionOptions) {
        if (const auto choices = opts.numberChoices(name)) {
            caps.resolutions = resolutionChoices(*choices);
            break;
        }
    }

    caps.bedWidthMm = bedLength(opts, SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X);
    caps.bedHeightMm = bedLength(opts, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y);
    return caps;
}

int ScannerDevice::applySettings(const ScanSettings &settings)
{
    DeviceOptions opts = options();
    // Source first: a feeder often has another bed size and other resolutions than the flatbed,
    // and mode before resolution for the same reason.
    if (!settings.source.isEmpty())
        opts.set(SANE_NAME_SCAN_SOURCE, settings.source);

    if (const auto mode =
            modeSetting(settings.mode, opts.stringChoices(SANE_NAME_SCAN_MODE), depthChoices(opts))) {
        opts.set(SANE_NAME_SCAN_MODE, mode->mode);
        if (mode->depth)
            opts.set(SANE_NAME_BIT_DEPTH, *mode->depth);
    }

    if (!opts.set(SANE_NAME_SCAN_RESOLUTION, settings.resolution)) {
        opts.set(SANE_NAME_SCAN_X_RESOLUTION, settings.resolution);
        opts.set(SANE_NAME_SCAN_Y_RESOLUTION, settings.resolution);
    }

    // The whole bed: top-left at the smallest, bottom-right at the largest coordinate offered.
    for (const char *name : {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y}) {
        if (const auto choices = opts.numberChoices(name))
            opts.set(name, choices->minimum);
    }
    for (const char *name : {SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y}) {
        if (const auto choices = opts.numberChoices(name))
            opts.set(name, choices->maximum);
    }

    for (const char *name : kResolutionOptions) {
        if (const auto dpi = opts.value(name)) {
            const int value = static_cast<int>(std::lround(dpi->toDouble()));
            if (value > 0)
                return value;
        }
    }
    return settings.resolution;
}

} // namespace scan
