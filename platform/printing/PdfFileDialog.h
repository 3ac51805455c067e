#pragma once

#include <QPointer>
#include <QString>

namespace toolkit
{
class KeptFileDialog;
}

namespace printing
{

// The built-in PDF printer's question for a file name. One dialog serves every job while the window
// it opened over lives: each new dialog would leave some of its memory and icons in Qt's caches for
// good. Every opening starts with the same settings and the last name the user accepted.
class PdfFileDialog
{
  public:
    // Asks modally over the active window. Empty when the user cancels.
    QString AskFileName();

  private:
    QPointer<toolkit::KeptFileDialog> m_dialog;
    QString m_accepted;
};

} // namespace printing
