#pragma once

#include "SystemLibrary.h"

#include <sane/sane.h>

namespace scan::sane
{

// The libsane entry points the scan engine calls. libsane brings USB, XML and udev libraries with it,
// and the scan control is loaded while the main window is built, before anyone asks to scan; so the
// engine does not link it: it is loaded by its system name when SANE is first started (SaneLibrary).
// Every entry point, named once: the table's members and their lookups are both made from this list.
#define PARVELA_SANE_FUNCTIONS(X)                                                                            \
    X(sane_cancel)                                                                                           \
    X(sane_close)                                                                                            \
    X(sane_control_option)                                                                                   \
    X(sane_exit)                                                                                             \
    X(sane_get_devices)                                                                                      \
    X(sane_get_option_descriptor)                                                                            \
    X(sane_get_parameters)                                                                                   \
    X(sane_init)                                                                                             \
    X(sane_open)                                                                                             \
    X(sane_read)                                                                                             \
    X(sane_start)

struct Library {
    PARVELA_SANE_FUNCTIONS(PARVELA_LIBRARY_MEMBER)
};

// libsane, loaded once for the process and never unloaded: backends keep threads and state in it
// after sane_exit. Throws ScanError, saying why, when the library or one of its functions cannot be
// found; the next call tries again.
const Library &Api();

} // namespace scan::sane
