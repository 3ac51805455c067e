#include "SaneLibrary.h"

#include "SaneApi.h"
#include "ScanError.h"

#include <sane/sane.h>

#include <csignal>

namespace scan
{

namespace
{

// libsane is one per process, so its reference count is too; this is the only state the scan
// engine keeps outside its objects.
struct LibraryState {
    std::mutex mutex;
    int users = 0;
};

LibraryState &SharedState()
{
    static LibraryState state;
    return state;
}

} // namespace

SaneLibrary::SaneLibrary()
{
    LibraryState &state = SharedState();
    const std::lock_guard lock(state.mutex);
    if (state.users == 0) {
        // Backends hand the image over through a pipe from a reader thread or process; when a scan
        // is cancelled or fails, the reader may still write into the closed pipe. The write must
        // fail quietly rather than end the program with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        SANE_Int version = 0;
        CheckStatus(sane::Api().sane_init(&version, nullptr), QStringLiteral("無法啟動掃描器程式庫"));
    }
    ++state.users;
}

SaneLibrary::~SaneLibrary()
{
    LibraryState &state = SharedState();
    const std::lock_guard lock(state.mutex);
    if (--state.users == 0)
        sane::Api().sane_exit();
}

std::unique_lock<std::mutex> SaneLibrary::LockBackends() const
{
    return std::unique_lock(SharedState().mutex);
}

} // namespace scan
