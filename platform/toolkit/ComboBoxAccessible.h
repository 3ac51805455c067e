#pragma once

#include <QAccessibleWidget>

class QComboBox;

namespace toolkit
{

// What a screen reader is told of a ComboBox. Qt's own interface for a combo box reads the box's text
// as its name on Linux, so the printer box was read as its current printer and its own name went
// unheard; this one gives the box's accessible name as its name and the text as its value. Otherwise
// it offers what Qt's does: the list and the text field as children, and opening the list as an
// action.
class ComboBoxAccessible : public QAccessibleWidget
{
  public:
    explicit ComboBoxAccessible(QComboBox *box);

    // Has every ComboBox made from now on described by this interface; the same at every call.
    static void Register();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

  private:
    QComboBox *Box() const;
    QList<QWidget *> Children() const;
};

} // namespace toolkit
