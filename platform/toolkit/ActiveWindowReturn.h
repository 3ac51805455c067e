#pragma once

#include <QPointer>
#include <QWidget>

namespace toolkit
{

// Gives the keyboard back after a modal window: when it goes out of scope, the window that was active
// when it was made is active again and the control that had the focus has it again, with or without a
// window manager to hand them over. Nothing is asked of the window system when they already are.
class ActiveWindowReturn
{
  public:
    // `otherwise` is the window to give the keyboard to when none is active as this is made: one
    // whose activation the window system has not yet reported, after another modal window.
    explicit ActiveWindowReturn(QWidget *otherwise = nullptr);
    ~ActiveWindowReturn();
    ActiveWindowReturn(const ActiveWindowReturn &) = delete;
    ActiveWindowReturn &operator=(const ActiveWindowReturn &) = delete;

  private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

} // namespace toolkit
