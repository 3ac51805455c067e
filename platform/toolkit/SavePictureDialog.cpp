#include "SavePictureDialog.h"

#include "KeptFileDialog.h"
#include "PicturePreview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QSplitter>

#include <algorithm>

namespace toolkit
{
namespace
{

QString DefaultSuffix(QString extension)
{
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    return extension;
}

// Beside the file list, inside the splitter that holds it, so that the user can widen either.
void AddPreview(QFileDialog &dialog, PicturePreview *preview)
{
    if (auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter"))) {
        splitter->addWidget(preview);
        splitter->setCollapsible(splitter->indexOf(preview), false);
        return;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
}

// The name field starts out holding a pattern. A pattern names no file: accepting it keeps the dialog
// open, as the list already shows only what it matches, rather than saving a file called "*.bmp".
class FileDialog : public KeptFileDialog
{
  public:
    using KeptFileDialog::KeptFileDialog;

    void accept() override
    {
        const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name && (name->text().contains(u'*') || name->text().contains(u'?')))
            return;
        QFileDialog::accept();
    }
};

} // namespace

SavePictureDialog::SavePictureDialog(const QString &name, QWidget *owner) : QObject(owner), m_owner(owner)
{
    setObjectName(name);
}

QStringList SavePictureDialog::NameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // The dialog takes its patterns from the last parentheses of the shown text.
        if (!text.endsWith(QStringLiteral("(%1)").arg(patterns)))
            text += QStringLiteral(" (%1)").arg(patterns);
        filters << text;
    }
    return filters;
}

void SavePictureDialog::Configure(QFileDialog &dialog) const
{
    dialog.setObjectName(objectName());
    dialog.setWindowTitle(m_title);
    dialog.setAccessibleName(m_title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(m_options.testFlag(Option::FileMustExist) ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !m_options.testFlag(Option::OverwritePrompt));
    dialog.setSizeGripEnabled(m_options.testFlag(Option::EnableSizing));
    dialog.setDefaultSuffix(DefaultSuffix(m_defaultExt));

    const QStringList filters = NameFilters(m_filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(m_filterIndex - 1, filters.first()));
    }
    dialog.selectFile(m_fileName);
}

KeptFileDialog &SavePictureDialog::Dialog()
{
    // One dialog for the life of its owner: each new one would leave some of its memory and icons in
    // Qt's caches for good.
    if (!m_dialog) {
        auto *dialog = new FileDialog(m_owner);
        m_preview = new PicturePreview;
        AddPreview(*dialog, m_preview);
        connect(dialog, &QFileDialog::currentChanged, m_preview, &PicturePreview::ShowFile);
        m_dialog = dialog;
    }
    return *m_dialog;
}

bool SavePictureDialog::Execute()
{
    KeptFileDialog &dialog = Dialog();
    // Every opening starts from the settings and the remembered name, whatever the last one left.
    Configure(dialog);
    if (QFileInfo(m_fileName).isFile())
        m_preview->ShowFile(QFileInfo(m_fileName).absoluteFilePath());
    else
        m_preview->ShowFile(QString());
    if (!m_options.testFlag(Option::EnableSizing))
        dialog.setFixedSize(dialog.sizeHint());

    m_open = &dialog;
    const bool accepted = dialog.ExecuteModal() == QDialog::Accepted;
    m_open = nullptr;

    const QStringList chosen = dialog.selectedFiles();
    if (!accepted || chosen.isEmpty())
        return false;
    m_fileName = chosen.first();
    m_filterIndex = std::max(1, int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1);
    return true;
}

} // namespace toolkit
