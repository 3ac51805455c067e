/*
 * Remembers the active window and focused control on construction; destruction restores the window
 * first, then the control, skipping either if deleted or hidden.
 */
#include "ActiveWindowReturn.h"

#include <QApplication>

namespace toolkit
{

ActiveWindowReturn::ActiveWindowReturn(QWidget *otherwise)
    : m_window(QApplication::activeWindow() ? QApplication::activeWindow() : otherwise),
      m_focus(QApplication::focusWidget())
{
}

ActiveWindowReturn::~ActiveWindowReturn()
{
    if (m_window && m_window->isVisible() && QApplication::activeWindow() != m_window)
        m_window->activateWindow();
    // A control that now sits outside m_window is left alone.
    if (m_focus && m_focus->isVisible() && m_focus->window() == m_window && !m_focus->hasFocus())
        m_focus->setFocus(Qt::OtherFocusReason);
}

} // namespace toolkit
