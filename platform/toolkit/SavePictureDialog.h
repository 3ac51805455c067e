#pragma once

#include <QFileDialog>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace toolkit
{

class KeptFileDialog;
class PicturePreview;

// The picture save dialog: a modal save-file dialog with a preview pane beside the file list. It keeps
// its settings between openings; after an accepted opening FileName() holds the full path chosen and
// the next opening starts with it. The same dialog window serves every opening.
class SavePictureDialog : public QObject
{
    Q_OBJECT
  public:
    enum class Option {
        HideReadOnly = 0x1,
        OverwritePrompt = 0x2,
        EnableSizing = 0x4,
        PathMustExist = 0x8,
        FileMustExist = 0x10,
    };
    Q_DECLARE_FLAGS(Options, Option)

    SavePictureDialog(const QString &name, QWidget *owner);

    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const { return m_title; }
    // Pairs of a shown text and its patterns, all separated by '|': "Bitmaps (*.bmp)|*.bmp".
    void SetFilter(const QString &filter) { m_filter = filter; }
    QString Filter() const { return m_filter; }
    // 1 for the first filter.
    void SetFilterIndex(int index) { m_filterIndex = index; }
    int FilterIndex() const { return m_filterIndex; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    QString FileName() const { return m_fileName; }
    // The extension a typed name without one gets, with or without a leading "*." or ".".
    void SetDefaultExt(const QString &extension) { m_defaultExt = extension; }
    QString DefaultExt() const { return m_defaultExt; }
    void SetOptions(Options options) { m_options = options; }
    Options GetOptions() const { return m_options; }

    // Runs the dialog modally over its owner. True when the user accepted a name.
    bool Execute();

    // The dialog while it is open, for tests that drive it; null otherwise.
    QFileDialog *OpenDialog() const { return m_open; }

    // The name filters the dialog shows for a filter text, one "text (patterns)" each.
    static QStringList NameFilters(const QString &filter);

  private:
    void Configure(QFileDialog &dialog) const;
    KeptFileDialog &Dialog();

    QWidget *m_owner;
    QString m_title;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_fileName;
    QString m_defaultExt;
    Options m_options;
    QPointer<QFileDialog> m_open;
    QPointer<KeptFileDialog> m_dialog;
    PicturePreview *m_preview = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SavePictureDialog::Options)

} // namespace toolkit
