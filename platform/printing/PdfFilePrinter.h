#pragma once

#include "Spooler.h"

#include <QPageLayout>
#include <QString>

namespace printing
{

// The built-in printer: it prints to a PDF file that the user names for each job. Its paper is A4
// without unprintable margins, so its whole page is printable.
class PdfFilePrinter final : public Spooler
{
  public:
    static constexpr int kResolution = 600;
    static QPageLayout Layout();

    explicit PdfFilePrinter(QString fileName) : m_fileName(std::move(fileName)) {}

    // Replaces the file only once the whole document is on disk. Throws toolkit::Error with the file
    // layer's message ("Cannot create file %s", "Stream write error").
    void Spool(const QString &printerName, const QByteArray &document) override;

  private:
    QString m_fileName;
};

} // namespace printing
