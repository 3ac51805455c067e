#include "PdfFileDialog.h"

#include "Texts.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>

#include <memory>

namespace printing
{

namespace
{

QFileDialog *NewDialog(QWidget *parent)
{
    auto *dialog = new QFileDialog(parent, texts::PdfDialogTitle());
    dialog->setObjectName(QStringLiteral("PdfFileDialog"));
    dialog->setAccessibleName(texts::PdfDialogTitle());
    // The same dialog on every desktop, and one that tests can drive.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(texts::PdfFileFilter());
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

} // namespace

QString PdfFileDialog::AskFileName()
{
    // Kept with the window it belongs to, which destroys it in time; a dialog without one lives only
    // for this question, since nothing would destroy it before the application goes.
    QWidget *window = QApplication::activeWindow();
    std::unique_ptr<QFileDialog> once;
    QFileDialog *dialog = m_dialog;
    if (!window) {
        once.reset(NewDialog(nullptr));
        dialog = once.get();
    } else if (!dialog) {
        m_dialog = dialog = NewDialog(window);
    }
    // Whatever was typed into a cancelled opening is gone at the next one.
    if (m_accepted.isEmpty()) {
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(QString());
    } else {
        dialog->selectFile(m_accepted);
    }
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog->selectedFiles().value(0);
    if (!chosen.isEmpty())
        m_accepted = chosen;
    return chosen;
}

} // namespace printing
