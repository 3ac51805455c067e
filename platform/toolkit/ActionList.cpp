/*
 * Turns stored shortcut codes into Qt key sequences and ties actions to a window. A trigger runs
 * the handler SetOnExecute stored last, or nothing if none is set. Through Qt parenting the window
 * owns the list and the list owns its actions.
 */
#include "ActionList.h"

#include "AcceleratorRouter.h"
#include "Application.h"

#include <QCoreApplication>
#include <QWidget>

namespace toolkit
{

QKeySequence KeySequenceOf(ShortCut shortCut)
{
    const int virtualKey = shortCut & 0xFF;
    int key = 0;
    // Digits and capital letters have the same codes in Qt, while function keys need an offset:
    // 0x4074 has low byte 116, so F1 + 4, giving Ctrl+F5. Other keys give an empty sequence, hence
    // no shortcut.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        key = Qt::Key_F1 + (virtualKey - VK_F1);
    else if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        key = virtualKey;
    else
        return {};
    int modifiers = 0;
    if (shortCut & kShiftFlag)
        modifiers |= Qt::SHIFT;
    if (shortCut & kCtrlFlag)
        modifiers |= Qt::CTRL;
    if (shortCut & kAltFlag)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

Action::Action(const QString &name, const QString &caption, ShortCut shortCut, QObject *parent)
    : QAction(caption, parent)
{
    setObjectName(name);
    setShortcut(KeySequenceOf(shortCut));
    setShortcutContext(Qt::WindowShortcut);
    setAutoRepeat(true);
    connect(this, &QAction::triggered, this, [this] {
        if (m_onExecute)
            RunHandler([this] { m_onExecute(this); });
    });
}

void Action::SetOnExecute(std::function<void(QObject *)> handler)
{
    m_onExecute = std::move(handler);
}

ActionList::ActionList(const QString &name, QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(name);
    // Hosted components see each key before the actions do; the router gives them that turn.
    QCoreApplication::instance()->installEventFilter(new AcceleratorRouter(this));
}

Action *ActionList::Add(const QString &name, const QString &caption, ShortCut shortCut)
{
    auto *action = new Action(name, caption, shortCut, this);
    // Parenting alone leaves the shortcut dead: Qt matches it through the widgets an action was
    // added to.
    m_window->addAction(action);
    m_actions.append(action);
    return action;
}

} // namespace toolkit
