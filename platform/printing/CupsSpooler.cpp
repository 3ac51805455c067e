#include "CupsSpooler.h"

#include "CupsHandles.h"
#include "CupsQueues.h"

#include "Error.h"

#include <algorithm>

namespace printing
{

namespace
{

constexpr qsizetype kChunkBytes = 64 * 1024;

[[noreturn]] void ThrowServiceMessage()
{
    throw toolkit::Error(cups::ServiceMessage().toStdString());
}

bool Failed(ipp_status_t status)
{
    return status > IPP_STATUS_OK_CONFLICTING;
}

// Cancels the job unless it was handed over completely, so a refused document leaves no empty job behind.
class JobGuard
{
  public:
    JobGuard(cups_dest_t *dest, int job) : m_dest(dest), m_job(job) {}
    ~JobGuard()
    {
        if (m_job > 0)
            cups::Api().cupsCancelDestJob(CUPS_HTTP_DEFAULT, m_dest, m_job);
    }
    JobGuard(const JobGuard &) = delete;
    JobGuard &operator=(const JobGuard &) = delete;
    void Release() { m_job = 0; }

  private:
    cups_dest_t *m_dest;
    int m_job;
};

} // namespace

void CupsSpooler::Spool(const QString &printerName, const QByteArray &document)
{
    // The queue is looked up again by name: if it vanished since its device was made, the job fails
    // here with the service's message instead of reaching another printer.
    const cups::DestPtr dest = cups::FindQueue(printerName, QString());
    const cups::DestInfoPtr info = cups::QueueInfo(dest.get());

    int job = 0;
    if (Failed(
            cups::Api().cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &job, "", 0, nullptr)))
        ThrowServiceMessage();
    JobGuard guard(dest.get(), job);
    if (cups::Api().cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), job, nullptr,
                                          CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
        ThrowServiceMessage();
    for (qsizetype offset = 0; offset < document.size(); offset += kChunkBytes) {
        const qsizetype length = std::min(kChunkBytes, document.size() - offset);
        if (cups::Api().cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.constData() + offset,
                                             static_cast<size_t>(length)) != HTTP_STATUS_CONTINUE) {
            cups::Api().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
            ThrowServiceMessage();
        }
    }
    if (Failed(cups::Api().cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get())))
        ThrowServiceMessage();
    guard.Release();
}

} // namespace printing
