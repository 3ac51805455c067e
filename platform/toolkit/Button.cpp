#include "Button.h"

#include <QKeyEvent>

namespace toolkit
{

Button::Button(const QString &name, const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setObjectName(name);
    // Enter goes to the button that has the focus, never to a default button standing in for it.
    setAutoDefault(false);
}

void Button::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // A held key clicks once, as a held Space does.
    if (!event->isAutoRepeat())
        click();
    event->accept();
}

} // namespace toolkit
