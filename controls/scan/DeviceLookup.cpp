/*
 * Turns the throwing SANE calls into plain results by running them inside OutcomeOf. The answer is
 * assigned only when the call returns normally, so a failure leaves the list or capabilities at
 * their defaults beside the error.
 */
#include "DeviceLookup.h"

#include "ScanResult.h"

namespace scan
{

namespace
{

QString UnexpectedError()
{
    return QStringLiteral("發生未預期的錯誤");
}

} // namespace

DeviceListing LookUpDevices()
{
    DeviceListing listing;
    const ScanResult outcome = OutcomeOf([&listing] { listing.devices = ListDevices(); }, UnexpectedError());
    if (!outcome.Succeeded())
        listing.error = outcome.message;
    return listing;
}

DeviceProbe ProbeDevice(const QString &device)
{
    DeviceProbe probe;
    probe.device = device;
    const ScanResult outcome = OutcomeOf(
        [&probe] { probe.capabilities = ScannerDevice(probe.device).Capabilities(); }, UnexpectedError());
    if (!outcome.Succeeded())
        probe.error = outcome.message;
    return probe;
}

} // namespace scan
