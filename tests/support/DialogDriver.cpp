/*
 * Lets a test act on a dialog whose exec() blocks the test's own code. A 10 ms timer, started
 * before the dialog opens, keeps firing in the dialog's event loop until the dialog is ready, then
 * runs the action once. The returned watch owns the timer, so it must be kept until the dialog has
 * closed. The typing helpers are meant to be called from such an action.
 */
#include "DialogDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

DialogWatch::~DialogWatch() = default;

DialogWatch WhenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    DialogWatch watch(timer);
    timer->setInterval(10);
    // The flag is shared rather than captured from the watch by address, so it still reports
    // correctly after the watch is moved.
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, acted = watch.m_acted, find = std::move(find), act = std::move(act)] {
                         QWidget *dialog = find();
                         // Keys sent before the dialog is modal and active could miss their
                         // target, so an early tick just waits for the next.
                         if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog ||
                             !dialog->isActiveWindow())
                             return;
                         // Stopped before acting, because the action may run an event loop of its
                         // own, where another tick would start it again.
                         timer->stop();
                         *acted = true;
                         act(dialog);
                     });
    timer->start();
    return watch;
}

DialogWatch WhenModalShown(const char *className, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    DialogWatch watch(timer);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, acted = watch.m_acted, className, act = std::move(act)] {
                         QWidget *modal = QApplication::activeModalWidget();
                         if (!modal || !modal->isVisible() || !modal->inherits(className))
                             return;
                         timer->stop();
                         *acted = true;
                         act(modal);
                     });
    timer->start();
    return watch;
}

static QLineEdit *NameField(QWidget *fileDialog)
{
    return fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void TypeName(QWidget *fileDialog, const QString &name)
{
    QLineEdit *field = NameField(fileDialog);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, name);
}

void TypeNameAndPressEnter(QWidget *fileDialog, const QString &name)
{
    TypeName(fileDialog, name);
    QTest::keyClick(NameField(fileDialog), Qt::Key_Return);
}

void PressEscape(QWidget *dialog)
{
    // Key events go to the focused child, as from a keyboard; the dialog itself takes the key when
    // no child has focus.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
}

QString NameFieldText(QWidget *fileDialog)
{
    QLineEdit *field = NameField(fileDialog);
    return field ? field->text() : QString();
}
