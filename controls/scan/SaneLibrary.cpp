#include "SaneLibrary.h"

#include "ScanError.h"

#include <sane/sane.h>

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

LibraryState &libraryState()
{
    static LibraryState state;
    return state;
}

} // namespace

SaneLibrary::SaneLibrary()
{
    LibraryState &state = libraryState();
    const std::lock_guard lock(state.mutex);
    if (state.users == 0) {
        SANE_Int version = 0;
        checkStatus(sane_init(&version, nullptr), QStringLiteral("無法啟動掃描器程式庫"));
    }
    ++state.users;
}

SaneLibrary::~SaneLibrary()
{
    LibraryState &state = libraryState();
    const std::lock_guard lock(state.mutex);
    if (--state.users == 0)
        sane_exit();
}

std::unique_lock<std::mutex> SaneLibrary::lockBackends() const
{
    return std::unique_lock(libraryState().mutex);
}

} // namespace scan
