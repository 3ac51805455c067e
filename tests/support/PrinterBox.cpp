/*
 * Drives an editable combo box with simulated mouse and keyboard input. Keys go to whichever
 * widget holds the focus, not to a named one, so the box must be clicked into before typing.
 * Picking from the list waits for it to open and again for it to close.
 */
#include "PrinterBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace
{

QWidget *Focus()
{
    // With no focused widget, the active window receives the keys.
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}

} // namespace

void ClickInto(QComboBox &box)
{
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
}

void TypeIntoBox(QComboBox &box, const QString &text)
{
    ClickInto(box);
    PressOnFocus(Qt::Key_A, Qt::ControlModifier);
    TypeToFocus(text);
}

bool PickFromList(QComboBox &box, const QString &entry)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    // The style is asked where it draws the arrow, so the click lands there under any theme.
    const QRect arrow =
        box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &box);
    QTest::mouseClick(&box, Qt::LeftButton, {}, arrow.center());
    QAbstractItemView *list = box.view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }))
        return false;
    // MatchFixedString alone ignores case, so the second flag is needed to tell "Office" from
    // "office".
    const int row = box.findText(entry, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    const QRect item = list->visualRect(box.model()->index(row, box.modelColumn()));
    // The list ignores a release that comes within a double-click's time of the click that opened it.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // Also false if the list stays open after the click.
    return QTest::qWaitFor([list] { return !list->isVisible(); });
}

void TypeToFocus(const QString &text)
{
    QTest::keyClicks(Focus(), text);
}

void PressOnFocus(int key, int modifiers)
{
    QTest::keyClick(Focus(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}
