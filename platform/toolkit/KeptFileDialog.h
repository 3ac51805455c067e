#pragma once

#include <QFileDialog>

namespace toolkit
{

// A file dialog that lives as long as its owner and serves every opening: each new dialog would leave
// some of its memory and icons in Qt's caches for good.
class KeptFileDialog : public QFileDialog
{
  public:
    // Always Qt's own dialog, the same on every desktop, and one that tests can drive.
    explicit KeptFileDialog(QWidget *parent = nullptr, const QString &caption = QString());

    // Runs the dialog modally; afterwards the window and the control that had the focus before it have
    // it again, with or without a window manager to hand it over.
    int ExecuteModal();
};

} // namespace toolkit
