/*
 * Writes a finished document to the file named at construction, whatever printer name is passed.
 */
#include "PdfFilePrinter.h"

#include "Texts.h"

#include "Error.h"

#include "ByteSink.h"
#include "FileErrors.h"
#include "ReplacingFile.h"

#include <QFile>
#include <QMarginsF>
#include <QPageSize>

namespace printing
{

QPageLayout PdfFilePrinter::Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

void PdfFilePrinter::Spool(const QString &, const QByteArray &document)
{
    try {
        // encodeName gives the path in the bytes the local file system expects.
        files::ReplaceFile(QFile::encodeName(m_fileName).toStdString(), [&document](files::ByteSink &sink) {
            sink.Write(document.constData(), static_cast<std::size_t>(document.size()));
        });
    } catch (const files::Error &error) {
        // Only files::Error is translated; any other exception passes through unchanged.
        throw toolkit::Error(error.what());
    }
}

} // namespace printing
