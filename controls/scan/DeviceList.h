#pragma once

#include <QString>

#include <vector>

namespace scan
{

struct DeviceInfo {
    QString name; // what sane_open takes, e.g. "test:0" or "genesys:libusb:001:004"
    QString vendor;
    QString model;
    QString type;
};

using DeviceList = std::vector<DeviceInfo>;

// Asks SANE for every scanner it can reach, network scanners included. This can take seconds, so
// call it off the user-interface thread; it is safe on any thread. Throws ScanError.
DeviceList ListDevices();

} // namespace scan
