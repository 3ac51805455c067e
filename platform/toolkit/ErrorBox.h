#pragma once

#include <QString>

class QWidget;

namespace toolkit
{

// The text the error box shows for an error message: a full stop is appended unless the message is
// empty or already ends in a character at or below the full stop (".", " ", "!", ")", ","...).
QString ErrorBoxText(const QString &message);

// The fatal start-up text: "Exception KIND in module MODULE at ADDRESS." and, on the next line, the
// message with a full stop appended when it lacks one.
QString FatalErrorText(const QString &kind, const QString &module, const void *address,
                       const QString &message);

// What a box tells: a failure takes the stop icon, a warning the warning sign, anything else the
// information icon.
enum class BoxKind { Error, Warning, Information };

// The program's one message box: modal, with the kind's icon, `text` as given and an OK button; the
// application's windows take no input meanwhile, and the window and control that had the keyboard
// have it again afterwards. The box is always wide enough for its whole caption.
void ShowMessageBox(QWidget *parent, const QString &caption, const QString &text, BoxKind kind);

// The message box of an error: the stop icon.
void ShowErrorBox(QWidget *parent, const QString &caption, const QString &text);

} // namespace toolkit
