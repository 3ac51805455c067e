#pragma once

#include <mutex>

namespace scan
{

// Keeps libsane initialised while at least one SaneLibrary exists: the first one calls sane_init,
// the last one sane_exit. Every object that holds SANE data (a device handle, a device list being
// read) owns one, so SANE is never shut down under it.
//
// SANE's calls that touch the backend list (sane_get_devices, sane_open, sane_close) are not safe
// to run on two threads at once; LockBackends() serialises them process-wide. Calls on one open
// handle need no lock, and sane_cancel may come from any thread.
class SaneLibrary
{
  public:
    SaneLibrary();
    ~SaneLibrary();
    SaneLibrary(const SaneLibrary &) = delete;
    SaneLibrary &operator=(const SaneLibrary &) = delete;

    [[nodiscard]] std::unique_lock<std::mutex> LockBackends() const;
};

} // namespace scan
