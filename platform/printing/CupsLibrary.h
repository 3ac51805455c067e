#pragma once

#include <cups/cups.h>

namespace printing::cups
{

// The libcups entry points the printing service calls. libcups and the libraries it pulls in (TLS,
// Kerberos, Avahi…) take the dynamic loader longer than the rest of the program's start, so the program
// does not link it: it is loaded by its system name on first use, or earlier by CupsPreload.
// Members are named as libcups names the functions, so a call reads as the library documents it.
struct Library {
    decltype(&::cupsCancelDestJob) cupsCancelDestJob;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo;
    decltype(&::cupsCreateDestJob) cupsCreateDestJob;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsFindDestDefault) cupsFindDestDefault;
    decltype(&::cupsFinishDestDocument) cupsFinishDestDocument;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsGetDefault2) cupsGetDefault2;
    decltype(&::cupsGetDests2) cupsGetDests2;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::cupsLastErrorString) cupsLastErrorString;
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsStartDestDocument) cupsStartDestDocument;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData;
    decltype(&::httpClose) httpClose;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::ippErrorString) ippErrorString;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippGetCollection) ippGetCollection;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetResolution) ippGetResolution;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippPort) ippPort;
    decltype(&::pwgMediaForPWG) pwgMediaForPWG;
};

// libcups, loaded once for the process and never unloaded. Throws toolkit::Error, saying why, when the
// library or one of its functions cannot be found; the next call tries again.
const Library &Api();

} // namespace printing::cups
