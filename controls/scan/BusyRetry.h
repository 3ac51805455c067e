#pragma once

#include <sane/sane.h>

#include <chrono>
#include <functional>

namespace scan
{

// A device still busy after the previous scan's cancel, or warming up, answers DEVICE_BUSY for a
// while and then works. The call is tried again, quietly, until this long has passed.
inline constexpr std::chrono::milliseconds kBusyRetryLimit{5000};
inline constexpr std::chrono::milliseconds kBusyRetryPause{200};

// Calls `attempt` until it answers anything but SANE_STATUS_DEVICE_BUSY or `limit` has passed, and
// returns the last answer. `stop`, when given, is asked before each new try; true ends the tries
// with the busy answer.
SANE_Status RetryWhileBusy(const std::function<SANE_Status()> &attempt,
                           const std::function<bool()> &stop = {},
                           std::chrono::milliseconds limit = kBusyRetryLimit);

} // namespace scan
