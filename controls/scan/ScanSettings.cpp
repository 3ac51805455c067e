/*
 * Keeps the scan choices in one group of an INI file, forgiving when it reads and strict when it
 * writes. Load starts from the defaults and replaces what it can make sense of, while Save throws
 * a ScanError when the folder or file cannot be written. Modes and areas are stored as words,
 * through tables that NameOf and ValueNamed search in opposite directions.
 */
#include "ScanSettings.h"

#include "ScanError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace scan
{

namespace
{

// These keys and the names in the tables below are the file format: after a rename, values saved
// earlier are no longer found and load as defaults.
constexpr auto kGroup = "scanner";
constexpr auto kDeviceKey = "device";
constexpr auto kSourceKey = "source";
constexpr auto kModeKey = "mode";
constexpr auto kResolutionKey = "resolution";
constexpr auto kAreaKey = "area";

// Beyond this no desktop scanner goes; a larger number in the file is garbage, not a choice.
constexpr int kMaxResolution = 19200;

// A new enumerator needs an entry here: without one NameOf gives an empty string, which the next
// Load turns into the default.
constexpr std::array kModeNames = {
    std::pair{ColorMode::Color, "color"},
    std::pair{ColorMode::Gray, "gray"},
    std::pair{ColorMode::Lineart, "lineart"},
};

constexpr std::array kAreaNames = {
    std::pair{ScanArea::A4, "a4"},
    std::pair{ScanArea::Letter, "letter"},
    std::pair{ScanArea::Legal, "legal"},
    std::pair{ScanArea::WholeBed, "bed"},
};

template <typename Value, std::size_t N>
QString NameOf(const std::array<std::pair<Value, const char *>, N> &names, Value value)
{
    for (const auto &[known, name] : names) {
        if (known == value)
            return QString::fromLatin1(name);
    }
    return {};
}

// The match is exact and case-sensitive: "gray" is found, while "Gray" or the empty text of a
// missing key gives the fallback.
template <typename Value, std::size_t N>
Value ValueNamed(const std::array<std::pair<Value, const char *>, N> &names, const QString &text,
                 Value fallback)
{
    for (const auto &[value, name] : names) {
        if (text == QLatin1String(name))
            return value;
    }
    return fallback;
}

} // namespace

QString ScanSettings::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/parvela/scanner.ini");
}

ScanSettings ScanSettings::Load(const QString &path)
{
    ScanSettings settings;
    if (!QFileInfo(path).isFile())
        return settings;

    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QLatin1String(kGroup));
    settings.deviceName = file.value(QLatin1String(kDeviceKey)).toString();
    settings.source = file.value(QLatin1String(kSourceKey)).toString();
    settings.mode = ValueNamed(kModeNames, file.value(QLatin1String(kModeKey)).toString(), settings.mode);
    settings.area = ValueNamed(kAreaNames, file.value(QLatin1String(kAreaKey)).toString(), settings.area);
    bool isNumber = false;
    const int resolution = file.value(QLatin1String(kResolutionKey)).toInt(&isNumber);
    // 300 is taken; "abc" fails the conversion, and 0 and 19201 fall outside the range, so each
    // leaves the default of 150.
    if (isNumber && resolution > 0 && resolution <= kMaxResolution)
        settings.resolution = resolution;
    return settings;
}

void ScanSettings::Save(const QString &path) const
{
    const QString failure = QStringLiteral("無法儲存掃描器設定「%1」").arg(QDir::toNativeSeparators(path));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw ScanError(SANE_STATUS_ACCESS_DENIED, failure + QStringLiteral("：無法建立資料夾"));

    // Each call makes its own QSettings, so a second try does not inherit the first one's error
    // status.
    const auto write = [&] {
        QSettings file(path, QSettings::IniFormat);
        file.clear();
        file.beginGroup(QLatin1String(kGroup));
        file.setValue(QLatin1String(kDeviceKey), deviceName);
        file.setValue(QLatin1String(kSourceKey), source);
        file.setValue(QLatin1String(kModeKey), NameOf(kModeNames, mode));
        file.setValue(QLatin1String(kAreaKey), NameOf(kAreaNames, area));
        file.setValue(QLatin1String(kResolutionKey), resolution);
        file.endGroup();
        // Writes now, so that status() can report a failure; left to the destructor, it would go
        // unseen.
        file.sync();
        return file.status();
    };
    QSettings::Status status = write();
    // QSettings re-reads the file before writing and refuses to write over one it cannot parse,
    // so a garbled file would block every later choice. It holds nothing worth keeping.
    if (status == QSettings::FormatError && QFile::remove(path))
        status = write();
    // Also reached when the garbled file could not be removed, with the first try's FormatError
    // still in place.
    if (status != QSettings::NoError)
        throw ScanError(SANE_STATUS_ACCESS_DENIED, failure + QStringLiteral("：無法寫入檔案"));
}

} // namespace scan
