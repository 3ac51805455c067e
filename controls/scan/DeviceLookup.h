#pragma once

#include "DeviceList.h"
#include "ScannerDevice.h"

#include <QString>

namespace scan
{

// What the source window learns about the scanners. Each call can take seconds (a network scanner
// answers slowly), so it belongs on a worker thread; it is safe on any thread and never throws: a
// failure comes back as `error`, a message for the user, empty when all went well.

struct DeviceListing {
    DeviceList devices;
    QString error;
};

// Every scanner SANE can reach.
DeviceListing LookUpDevices();

struct DeviceProbe {
    QString device; // the device asked about, also when it could not be opened
    DeviceCapabilities capabilities;
    QString error;
};

// Opens `device` just long enough to read what it offers.
DeviceProbe ProbeDevice(const QString &device);

} // namespace scan
