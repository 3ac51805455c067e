#include "CupsLibrary.h"

#include "Error.h"

#include <dlfcn.h>

#include <string>

namespace printing::cups
{

namespace
{

// The ABI's name, found only where the system keeps its libraries: the program carries no run path.
constexpr char kLibraryName[] = "libcups.so.2";

[[noreturn]] void ThrowLoadFailure()
{
    const char *reason = dlerror();
    throw toolkit::Error(std::string("無法載入列印服務程式庫 ") + kLibraryName + "：" +
                         (reason ? reason : "原因不明"));
}

template <typename Function> void Resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        ThrowLoadFailure();
}

Library Load()
{
    // Never closed: the library's own state (connections, thread data) lives as long as the process.
    void *handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        ThrowLoadFailure();
    Library library{};
#define PARVELA_RESOLVE(name) Resolve(handle, #name, library.name);
    PARVELA_CUPS_FUNCTIONS(PARVELA_RESOLVE)
#undef PARVELA_RESOLVE
    return library;
}

} // namespace

const Library &Api()
{
    // A throwing initialiser leaves the static unset, so a later call tries again.
    static const Library library = Load();
    return library;
}

} // namespace printing::cups
