#pragma once

#include <QByteArray>
#include <QString>

namespace printing
{

// Takes a finished one-page PDF document to where the printer puts it. The printer object calls it on
// a worker thread, so that the window keeps taking messages while the job travels.
class Spooler
{
  public:
    virtual ~Spooler() = default;
    // Throws toolkit::Error with the service's own message when the job is refused or lost.
    virtual void Spool(const QString &printerName, const QByteArray &document) = 0;
};

} // namespace printing
