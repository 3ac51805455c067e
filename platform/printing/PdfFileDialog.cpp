#include "PdfFileDialog.h"

#include "Texts.h"

#include "KeptFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>

#include <memory>

namespace printing
{

namespace
{

toolkit::KeptFileDialog *NewDialog(QWidget *parent)
{
    auto *dialog = new toolkit::KeptFileDialog(parent, texts::kPdfDialogTitle);
    dialog->setObjectName(QStringLiteral("PdfFileDialog"));
    dialog->setAccessibleName(texts::kPdfDialogTitle);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(texts::kPdfFileFilter);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    return dialog;
}

} // namespace

QString PdfFileDialog::AskFileName()
{
    // Kept with the window it belongs to, which destroys it in time; a dialog without one lives only
    // for this question, since nothing would destroy it before the application goes.
    std::unique_ptr<toolkit::KeptFileDialog> once;
    toolkit::KeptFileDialog *dialog = m_dialog;
    if (!dialog) {
        if (QWidget *window = QApplication::activeWindow()) {
            m_dialog = dialog = NewDialog(window);
        } else {
            once.reset(NewDialog(nullptr));
            dialog = once.get();
        }
    }
    // Whatever was typed into a cancelled opening is gone at the next one.
    if (m_accepted.isEmpty()) {
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(QString());
    } else {
        dialog->selectFile(m_accepted);
    }
    if (dialog->ExecuteModal() != QDialog::Accepted)
        return {};
    const QString chosen = dialog->selectedFiles().value(0);
    if (!chosen.isEmpty())
        m_accepted = chosen;
    return chosen;
}

} // namespace printing
