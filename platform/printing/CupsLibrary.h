#pragma once

#include "SystemLibrary.h"

#include <cups/cups.h>

namespace printing::cups
{

// The libcups entry points the printing service calls. libcups and the libraries it pulls in (TLS,
// Kerberos, Avahi…) take the dynamic loader longer than the rest of the program's start, so the program
// does not link it: it is loaded by its system name on first use, which the main window makes on a
// worker while it is built (TPrinter::ListQueuesAhead).
// Every entry point, named once: the table's members and their lookups are both made from this list.
#define PARVELA_CUPS_FUNCTIONS(X)                                                                            \
    X(cupsCancelDestJob)                                                                                     \
    X(cupsCopyDestInfo)                                                                                      \
    X(cupsCreateDestJob)                                                                                     \
    X(cupsEncryption)                                                                                        \
    X(cupsEnumDests)                                                                                         \
    X(cupsFindDestDefault)                                                                                   \
    X(cupsFinishDestDocument)                                                                                \
    X(cupsFreeDestInfo)                                                                                      \
    X(cupsFreeDests)                                                                                         \
    X(cupsGetDefault2)                                                                                       \
    X(cupsGetNamedDest)                                                                                      \
    X(cupsLastError)                                                                                         \
    X(cupsLastErrorString)                                                                                   \
    X(cupsServer)                                                                                            \
    X(cupsStartDestDocument)                                                                                 \
    X(cupsWriteRequestData)                                                                                  \
    X(httpClose)                                                                                             \
    X(httpConnect2)                                                                                          \
    X(ippErrorString)                                                                                        \
    X(ippFindAttribute)                                                                                      \
    X(ippGetCollection)                                                                                      \
    X(ippGetInteger)                                                                                         \
    X(ippGetResolution)                                                                                      \
    X(ippGetString)                                                                                          \
    X(ippPort)                                                                                               \
    X(pwgMediaForPWG)

struct Library {
    PARVELA_CUPS_FUNCTIONS(PARVELA_LIBRARY_MEMBER)
};

// libcups, loaded once for the process and never unloaded. Throws toolkit::Error, saying why, when the
// library or one of its functions cannot be found; the next call tries again.
const Library &Api();

} // namespace printing::cups
