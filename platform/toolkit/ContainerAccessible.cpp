#include "ContainerAccessible.h"

#include "Panel.h"
#include "StatusBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

#include <optional>

namespace toolkit
{
namespace
{

// A class of the program's own made straight from QWidget; Qt describes its own classes itself.
bool OwnPlainWidget(const QWidget *widget)
{
    const QMetaObject *type = widget->metaObject();
    return type->superClass() == &QWidget::staticMetaObject && type->className()[0] != 'Q';
}

std::optional<QAccessible::Role> RoleOf(const QWidget *widget)
{
    if (qobject_cast<const Panel *>(widget))
        return QAccessible::Pane;
    if (qobject_cast<const StatusBar *>(widget))
        return QAccessible::StatusBar;
    // A bare QFrame groups a dialog's parts, as the file dialogs' file list.
    if (widget->metaObject() == &QFrame::staticMetaObject)
        return QAccessible::Pane;
    if (widget->isWindow() && OwnPlainWidget(widget))
        return QAccessible::Window;
    return std::nullopt;
}

// The role is asked each time: a widget's interface is made at its first accessibility event, often
// before the widget has its parent, and a part made then would otherwise be read as a window for
// good. Without a role of its own the widget is read as Qt reads a plain widget.
class Container : public QAccessibleWidget
{
  public:
    explicit Container(QWidget *widget) : QAccessibleWidget(widget) {}
    QAccessible::Role role() const override { return RoleOf(widget()).value_or(QAccessible::Client); }
};

QAccessibleInterface *Describe(const QString &className, QObject *object)
{
    // Qt asks with the object's own class first, then with each base class; answering only the first
    // keeps Qt's interface for every widget of Qt's own classes but a bare QFrame.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    return OwnPlainWidget(widget) || RoleOf(widget) ? new Container(widget) : nullptr;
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
