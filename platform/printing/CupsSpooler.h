#pragma once

#include "Spooler.h"

namespace printing
{

// Hands a document to the CUPS queue of that name as a job with an empty name and no options of its
// own, so the queue prints it with its own defaults.
class CupsSpooler final : public Spooler
{
  public:
    void Spool(const QString &printerName, const QByteArray &document) override;
};

} // namespace printing
