/*
 * Describes a combo box to assistive tools through a factory that Qt calls with a class name and
 * an object. Register() installs the factory, which builds one interface for a matching box. The
 * child methods work from the list that Children() makes afresh, so count, lookup and index agree.
 * The other overrides read the box's current state and leave what they do not handle to
 * QAccessibleWidget.
 */
#include "ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace toolkit
{
namespace
{

QAccessibleInterface *Describe(const QString &className, QObject *object)
{
    // Qt asks again with each base class name, so a class derived from ComboBox can still match on
    // a later call. A plain QComboBox never matches, and null leaves it to other factories.
    if (className != QLatin1String("toolkit::ComboBox"))
        return nullptr;
    auto *box = qobject_cast<QComboBox *>(object);
    return box ? new ComboBoxAccessible(box) : nullptr;
}

} // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

void ComboBoxAccessible::Register()
{
    // Qt keeps its factories for the process; one is enough.
    static const bool registered = [] {
        QAccessible::installFactory(Describe);
        return true;
    }();
    (void)registered;
}

QComboBox *ComboBoxAccessible::Box() const
{
    return static_cast<QComboBox *>(widget());
}

QList<QWidget *> ComboBoxAccessible::Children() const
{
    // The order fixes the child indexes: the list view is 0 and the text field, present only while
    // the box is editable, is 1.
    QList<QWidget *> children{Box()->view()};
    if (QLineEdit *field = Box()->lineEdit())
        children.append(field);
    return children;
}

int ComboBoxAccessible::childCount() const
{
    return int(Children().size());
}

QAccessibleInterface *ComboBoxAccessible::child(int index) const
{
    const QList<QWidget *> children = Children();
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // indexOf() gives -1 as well for an object that is not one of the children.
    return child ? int(Children().indexOf(child->object())) : -1;
}

QString ComboBoxAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return Box()->accessibleName();
    case QAccessible::Value:
        return Box()->lineEdit() ? Box()->lineEdit()->text() : Box()->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State ComboBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = Box()->isEditable();
    state.expandable = true;
    state.expanded = Box()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
}

QStringList ComboBoxAccessible::actionNames() const
{
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString &actionName)
{
    if (actionName == showMenuAction() || actionName == pressAction()) {
        // Both actions toggle, so the one that opened the list also closes it.
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList ComboBoxAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == showMenuAction() || actionName == pressAction())
        return {QStringLiteral("Alt+Down")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace toolkit
