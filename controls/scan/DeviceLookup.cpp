#include "DeviceLookup.h"

#include "ScanResult.h"

namespace scan
{

namespace
{

QString unexpectedError()
{
    return QStringLiteral("發生未預期的錯誤");
}

} // namespace

DeviceListing lookUpDevices()
{
    DeviceListing listing;
    const ScanResult outcome = outcomeOf([&listing] { listing.devices = listDevices(); }, unexpectedError());
    if (!outcome.succeeded())
        listing.error = outcome.message;
    return listing;
}

DeviceProbe probeDevice(const QString &device)
{
    DeviceProbe probe;
    probe.device = device;
    const ScanResult outcome = outcomeOf(
        [&probe] { probe.capabilities = ScannerDevice(probe.device).capabilities(); }, unexpectedError());
    if (!outcome.succeeded())
        probe.error = outcome.message;
    return probe;
}

} // namespace scan
