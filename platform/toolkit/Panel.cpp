/*
 * Sets up a bevelled frame entirely in its constructor and leaves the painting to QFrame.
 */
#include "Panel.h"

#include "ContainerAccessible.h"

namespace toolkit
{

Panel::Panel(const QString &name, Bevel bevel, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Panel | (bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken));
    setLineWidth(1);
    // Without this the background role set next would not be painted.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    ContainerAccessible::Register();
}

} // namespace toolkit
