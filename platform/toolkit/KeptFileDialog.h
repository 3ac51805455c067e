#pragma once

#include <QFileDialog>

namespace toolkit
{

// A file dialog that lives as long as its owner and serves every opening: each new dialog would leave
// some of its memory and icons in Qt's caches for good.
class KeptFileDialog : public QFileDialog
{
  public:
    using QFileDialog::QFileDialog;

    // Runs the dialog modally; afterwards the window and the control that had the focus before it have
    // it again, with or without a window manager to hand it over.
    int ExecuteModal();
};

} // namespace toolkit
