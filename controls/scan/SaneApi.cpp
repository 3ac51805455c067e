#include "SaneApi.h"

#include "ScanError.h"

#include <dlfcn.h>

namespace scan::sane
{

namespace
{

// The ABI's name, found only where the system keeps its libraries, as the linker would have found it.
constexpr char kLibraryName[] = "libsane.so.1";

[[noreturn]] void ThrowLoadFailure()
{
    const char *reason = dlerror();
    throw ScanError(SANE_STATUS_UNSUPPORTED,
                    QStringLiteral("無法載入掃描器程式庫 %1：%2")
                        .arg(QLatin1String(kLibraryName),
                             reason ? QString::fromLocal8Bit(reason) : QStringLiteral("原因不明")));
}

template <typename Function> void Resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function)
        ThrowLoadFailure();
}

Library Load()
{
    void *handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        ThrowLoadFailure();
    Library library{};
#define PARVELA_RESOLVE(name) Resolve(handle, #name, library.name);
    PARVELA_SANE_FUNCTIONS(PARVELA_RESOLVE)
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

} // namespace scan::sane
