#include "ContainerAccessible.h"

#include "Panel.h"
#include "StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <optional>

namespace toolkit
{
namespace
{

std::optional<QAccessible::Role> RoleOf(QWidget *widget)
{
    if (qobject_cast<Panel *>(widget))
        return QAccessible::Pane;
    if (qobject_cast<StatusBar *>(widget))
        return QAccessible::StatusBar;
    // Only a class made straight from QWidget: Qt describes its own windows (dialogs, menus) itself.
    if (widget->isWindow() && widget->metaObject()->superClass() == &QWidget::staticMetaObject)
        return QAccessible::Window;
    return std::nullopt;
}

QAccessibleInterface *Describe(const QString &className, QObject *object)
{
    // Qt asks with the object's own class first, then with each base class; answering only the first
    // keeps Qt's interface for every widget this has no role for.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    const std::optional<QAccessible::Role> role = RoleOf(widget);
    return role ? new QAccessibleWidget(widget, *role) : nullptr;
}

} // namespace

void ContainerAccessible::Register()
{
    // Qt keeps its factories for the process; one is enough.
    static const bool registered = [] {
        QAccessible::installFactory(Describe);
        return true;
    }();
    (void)registered;
}

} // namespace toolkit
