#include "CupsLibrary.h"

#include "Error.h"

#include <string>

namespace printing::cups
{

namespace
{

// The ABI's name, found only where the system keeps its libraries: the program carries no run path.
constexpr char kLibraryName[] = "libcups.so.2";

} // namespace

const Library &Api()
{
    return loader::SystemLibrary<Library>(
        kLibraryName, [](Library &library, auto resolve) { PARVELA_CUPS_FUNCTIONS(PARVELA_LIBRARY_RESOLVE) },
        [](const char *reason) {
            throw toolkit::Error(std::string("無法載入列印服務程式庫 ") + kLibraryName + "：" +
                                 (*reason ? reason : "原因不明"));
        });
}

} // namespace printing::cups
