#include "DeviceList.h"

#include "SaneApi.h"
#include "SaneLibrary.h"
#include "ScanError.h"

#include <sane/sane.h>

namespace scan
{

DeviceList ListDevices()
{
    const SaneLibrary library;
    const auto lock = library.LockBackends();
    const SANE_Device **devices = nullptr;
    // Local-only would hide network scanners, which a desktop user expects to see too.
    CheckStatus(sane::Api().sane_get_devices(&devices, SANE_FALSE), QStringLiteral("無法取得掃描器清單"));

    // SANE owns the array only until its next call, so everything is copied out under the lock.
    DeviceList list;
    for (int i = 0; devices && devices[i]; ++i) {
        const SANE_Device &device = *devices[i];
        list.push_back({QString::fromUtf8(device.name), QString::fromUtf8(device.vendor),
                        QString::fromUtf8(device.model), QString::fromUtf8(device.type)});
    }
    return list;
}

} // namespace scan
