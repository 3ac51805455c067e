/*
 * Repeats a SANE call that answers busy, pausing between tries, until another answer, the time
 * limit or stop ends it.
 */
#include "BusyRetry.h"

#include <thread>

namespace scan
{

SANE_Status RetryWhileBusy(const std::function<SANE_Status()> &attempt, const std::function<bool()> &stop,
                           std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const SANE_Status status = attempt();
        // A pause that would overrun the deadline is never begun.
        if (status != SANE_STATUS_DEVICE_BUSY ||
            std::chrono::steady_clock::now() + kBusyRetryPause > deadline || (stop && stop()))
            return status;
        std::this_thread::sleep_for(kBusyRetryPause);
    }
}

} // namespace scan
