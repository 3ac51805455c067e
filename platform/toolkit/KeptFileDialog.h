#pragma once

#include <QFileDialog>

namespace toolkit
{

// A file dialog that lives as long as its owner and serves every opening: each new dialog would leave
// some of its memory and icons in Qt's caches for good. Every kept dialog reads the same: its parts
// carry one set of names for a screen reader, its list's types and dates are in Traditional Chinese,
// and it opens wide enough to show each column of the detailed list whole.
class KeptFileDialog : public QFileDialog
{
  public:
    // Always Qt's own dialog, the same on every desktop, and one that tests can drive.
    explicit KeptFileDialog(QWidget *parent = nullptr, const QString &caption = QString());

    // Runs the dialog modally; afterwards the window and the control that had the focus before it have
    // it again, with or without a window manager to hand it over.
    int ExecuteModal();

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void NameEveryPart();
    void WidenColumns();
    void ShowEveryColumn();
    void HideCompletionLists();
};

} // namespace toolkit
