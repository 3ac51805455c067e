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

// Modal box with a stop icon and an OK button; the application's windows take no input meanwhile.
void ShowErrorBox(QWidget *parent, const QString &caption, const QString &text);

} // namespace toolkit
