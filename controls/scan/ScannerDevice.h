#pragma once

#include "DeviceOptions.h"
#include "SaneLibrary.h"
#include "ScanSettings.h"

#include <sane/sane.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace scan
{

// What one device offers for the settings that matter for one page.
struct DeviceCapabilities {
    QStringList sources;    // the device's own names, in its order; empty: no choice
    QList<ColorMode> modes; // in the order colour, grey, lineart; empty: no choice
    // Lineart is offered although the device has no 1-bit mode: it scans grey, made lineart here.
    bool lineartFromGray = false;
    QList<int> resolutions; // dpi, ascending; empty: the device has no resolution option
    double bedWidthMm = 0;  // the whole bed; 0 when the device does not say it in mm
    double bedHeightMm = 0;
    QList<ScanArea> areas; // the areas the device can be set to, in the order of ScanArea
};

// What a scan made with the applied settings gives.
struct AppliedSettings {
    int dotsPerInch = 0;
    // The device scans grey for a lineart page: the rows are to be made lineart (LineartSink).
    bool lineartFromGray = false;
};

// One open SANE device. Opening and closing serialise with the other SANE calls that touch the
// backend list (see SaneLibrary), so a device can be opened on a worker thread. Not copyable: the
// handle is closed exactly once, when the object goes.
class ScannerDevice
{
  public:
    // Opens the named device, or the first one SANE lists when `name` is empty. Throws ScanError
    // (for example when the device is gone or busy, or when there is no scanner at all).
    explicit ScannerDevice(const QString &name = {});
    ~ScannerDevice();
    ScannerDevice(const ScannerDevice &) = delete;
    ScannerDevice &operator=(const ScannerDevice &) = delete;

    const QString &Name() const { return m_name; }
    SANE_Handle Handle() const { return m_handle; }
    DeviceOptions Options() const { return DeviceOptions(m_handle); }

    DeviceCapabilities Capabilities() const;

    // Sets source, mode, resolution and the scan area, skipping what the device does not offer.
    // Returns the resolution the device will scan at, in dpi across the page (the requested one
    // when the device cannot tell), and whether grey rows are to be made lineart. Throws ScanError
    // when the device refuses a value it offered.
    AppliedSettings ApplySettings(const ScanSettings &settings);

  private:
    SaneLibrary m_library; // first member: SANE stays up until the handle is closed
    QString m_name;
    SANE_Handle m_handle = nullptr;
};

} // namespace scan
