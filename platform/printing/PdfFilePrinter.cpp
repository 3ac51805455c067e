/*
 * Writes a finished document to the file named at construction and passes the file layer's
 * failures on as toolkit::Error, which the Spooler interface promises its callers. The printer
 * name is ignored, as the file name alone decides the destination.
 */
#include "PdfFilePrinter.h"

#include "Texts.h"

#include "Error.h"

#include "ByteSink.h"
#include "Errors.h"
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
        raster::ReplaceFile(QFile::encodeName(m_fileName).toStdString(), [&document](raster::ByteSink &sink) {
            sink.Write(document.constData(), static_cast<std::size_t>(document.size()));
        });
    } catch (const raster::Error &error) {
        throw toolkit::Error(error.what());
    }
}

} // namespace printing
