#include "SaneApi.h"

#include "ScanError.h"

namespace scan::sane
{

namespace
{

// The ABI's name, found only where the system keeps its libraries, as the linker would have found it.
constexpr char kLibraryName[] = "libsane.so.1";

} // namespace

const Library &Api()
{
    return loader::SystemLibrary<Library>(
        kLibraryName, [](Library &library, auto resolve) { PARVELA_SANE_FUNCTIONS(PARVELA_LIBRARY_RESOLVE) },
        [](const char *reason) {
            throw ScanError(SANE_STATUS_UNSUPPORTED,
                            QStringLiteral("無法載入掃描器程式庫 %1：%2")
                                .arg(QLatin1String(kLibraryName),
                                     *reason ? QString::fromLocal8Bit(reason) : QStringLiteral("原因不明")));
        });
}

} // namespace scan::sane
