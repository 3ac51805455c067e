#pragma once

#include "CupsLibrary.h"

#include <QString>

#include <memory>

// Owners for what libcups hands out, shared by the queue queries and the spooler. Every call goes
// through the calling thread's own connection (CUPS_HTTP_DEFAULT), so a worker thread never shares a
// connection with the window's thread.
namespace printing::cups
{

struct DestFree {
    void operator()(cups_dest_t *dest) const { Api().cupsFreeDests(1, dest); }
};
struct DestInfoFree {
    void operator()(cups_dinfo_t *info) const { Api().cupsFreeDestInfo(info); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

// The queue of exactly that name (CUPS compares names ignoring letter case), never the default.
// Throws toolkit::Error: notFoundMessage when CUPS has no such queue (the service's own message when
// that is empty), the service's message when CUPS cannot be asked.
DestPtr FindQueue(const QString &name, const QString &notFoundMessage);
// Throws toolkit::Error with the service's message.
DestInfoPtr QueueInfo(cups_dest_t *dest);

} // namespace printing::cups
