#include "PdfFilePrinter.h"

#include "Texts.h"

#include "Error.h"

#include "ByteSink.h"
#include "Errors.h"
#include "ReplacingFile.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMarginsF>
#include <QPageSize>
#include <QStandardPaths>

namespace printing
{

QPageLayout PdfFilePrinter::Layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

QString PdfFilePrinter::AskFileName()
{
    QFileDialog dialog(QApplication::activeWindow(), texts::PdfDialogTitle(),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       texts::PdfFileFilter());
    dialog.setObjectName(QStringLiteral("PdfFileDialog"));
    dialog.setAccessibleName(texts::PdfDialogTitle());
    // The same dialog on every desktop, and one that tests can drive.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void PdfFilePrinter::Spool(const QString &, const QByteArray &document)
{
    try {
        raster::ReplacingFile file(QFile::encodeName(m_fileName).toStdString());
        raster::FileSink sink(file.Descriptor());
        sink.Write(document.constData(), static_cast<std::size_t>(document.size()));
        sink.Flush();
        file.Commit();
    } catch (const raster::Error &error) {
        throw toolkit::Error(error.what());
    }
}

} // namespace printing
