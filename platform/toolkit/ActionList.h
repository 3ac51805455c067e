#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace toolkit
{

// A shortcut as a window description stores it: the virtual-key code, plus 0x2000 for Shift, 0x4000
// for Ctrl and 0x8000 for Alt.
using ShortCut = quint16;
constexpr ShortCut kShiftFlag = 0x2000;
constexpr ShortCut kCtrlFlag = 0x4000;
constexpr ShortCut kAltFlag = 0x8000;
constexpr quint16 VK_F1 = 112;
constexpr quint16 VK_F24 = 135;

// The shortcut of function key F<number>, as a window description stores it.
constexpr ShortCut FunctionKey(int number)
{
    return static_cast<ShortCut>(VK_F1 + number - 1);
}

QKeySequence KeySequenceOf(ShortCut shortCut);

// An action of an action list: a caption that is never shown, a shortcut, and a handler that runs
// with the action as sender when the shortcut is pressed in the list's window.
class Action : public QAction
{
    Q_OBJECT
  public:
    Action(const QString &name, const QString &caption, ShortCut shortCut, QObject *parent);

    void SetOnExecute(std::function<void(QObject *sender)> handler);

  private:
    std::function<void(QObject *)> m_onExecute;
};

// The action list of a window. A key that matches an action's shortcut runs it and never reaches the
// focused control, unless a hosted component takes the key first (AcceleratorRouter).
class ActionList : public QObject
{
    Q_OBJECT
  public:
    ActionList(const QString &name, QWidget *window);

    Action *Add(const QString &name, const QString &caption, ShortCut shortCut);
    const QList<Action *> &Actions() const { return m_actions; }

  private:
    QWidget *m_window;
    QList<Action *> m_actions;
};

} // namespace toolkit
