#pragma once

#include <dlfcn.h>

#include <type_traits>

// A table of a system library's functions, loaded by the library's ABI name when first needed rather
// than linked. A table is declared from the library's own list of entry points (an X-macro), so that its
// members and their lookups are made from one list:
//
//   #define MY_FUNCTIONS(X) X(first_function) X(second_function)
//   struct Library { MY_FUNCTIONS(PARVELA_LIBRARY_MEMBER) };
//   const Library &Api() {
//       return loader::SystemLibrary<Library>("libmine.so.1", [](Library &library, auto resolve) {
//           MY_FUNCTIONS(PARVELA_LIBRARY_RESOLVE) }, fail);
//   }
//
// Members are named as the library names its functions, so a call reads as the library documents it.
#define PARVELA_LIBRARY_MEMBER(name) decltype(&::name) name;
#define PARVELA_LIBRARY_RESOLVE(name) resolve(#name, library.name);

namespace loader
{

// Opens the library, found only where the system keeps its libraries, and never closes it: its own
// state (connections, threads) lives as long as the process. bind(table, resolve) looks each function
// up. When the library or a function is missing, fail(reason) is called with the loader's reason (never
// null) and must throw.
template <class Table, class Bind, class Fail> Table LoadSystemLibrary(const char *name, Bind bind, Fail fail)
{
    const auto failWithReason = [&fail] {
        const char *reason = dlerror();
        fail(reason ? reason : "");
    };
    void *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        failWithReason();
    Table table{};
    bind(table, [&](const char *symbol, auto &function) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, symbol));
        if (!function)
            failWithReason();
    });
    return table;
}

// The table, loaded by the first call and kept for the process; one table for each place that calls
// this, which is the library's own Api(). A failed load throws and leaves nothing kept, so the next
// call tries again.
template <class Table, class Bind, class Fail>
const Table &SystemLibrary(const char *name, Bind bind, Fail fail)
{
    static const Table table = LoadSystemLibrary<Table>(name, bind, fail);
    return table;
}

} // namespace loader
