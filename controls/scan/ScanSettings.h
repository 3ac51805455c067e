#pragma once

#include "ScanArea.h"

#include <QString>

namespace scan
{

enum class ColorMode { Color, Gray, Lineart };

// What the user chose for the next scans: the device and the settings that matter for one page.
struct ScanSettings {
    static constexpr int kDefaultResolution = 150;

    QString deviceName; // empty: the first device found
    QString source;     // empty: the device's own default
    ColorMode mode = ColorMode::Color;
    int resolution = kDefaultResolution; // dots per inch
    ScanArea area = DefaultScanArea();

    bool operator==(const ScanSettings &) const = default;

    // The scan control's own file: <user configuration folder>/parvela/scanner.ini, for example
    // ~/.config/parvela/scanner.ini. It is never the program's parvela.ini.
    static QString DefaultPath();

    // A missing, unreadable or garbled file, or a value out of range, gives the default for that
    // value: loading never fails. A file from before the area was a choice gives the system's paper.
    static ScanSettings Load(const QString &path);
    // Replaces the file as a whole (temporary file and rename). Throws ScanError.
    void Save(const QString &path) const;
};

} // namespace scan
