/*
 * Filters events in two steps that share one remembered key. A ShortcutOverride is offered to the
 * nearest target at or above its receiver, and a claimed key is stored with that receiver. The
 * KeyPress that matches both is then dropped, which clears the memory so that later presses pass.
 */
#include "AcceleratorRouter.h"

#include "AcceleratorTarget.h"

#include <QKeyEvent>
#include <QWidget>

namespace toolkit
{
namespace
{

AcceleratorTarget *HostedComponentAbove(QObject *object)
{
    // An object that is not a widget casts to null and yields no target.
    for (QWidget *w = qobject_cast<QWidget *>(object); w; w = w->parentWidget()) {
        if (auto *target = dynamic_cast<AcceleratorTarget *>(w))
            return target;
        // Tested after the cast, so a window can itself be a target, but its owner window is not
        // searched.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

bool AcceleratorRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        AcceleratorTarget *target = HostedComponentAbove(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (target && target->TranslateAccelerator(*key)) {
            event->accept();
            m_swallowReceiver = watched;
            m_swallowKey = key->key();
            return true;
        }
        break;
    }
    case QEvent::KeyPress:
        if (m_swallowReceiver && watched == m_swallowReceiver &&
            static_cast<QKeyEvent *>(event)->key() == m_swallowKey) {
            m_swallowReceiver = nullptr;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace toolkit
