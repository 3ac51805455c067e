#include "KeptFileDialog.h"

#include "SteadyHeaderModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QPointer>

namespace toolkit
{

KeptFileDialog::KeptFileDialog(QWidget *parent, const QString &caption) : QFileDialog(parent, caption)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new SteadyHeaderModel(this));
}

int KeptFileDialog::ExecuteModal()
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focused = QApplication::focusWidget();
    setWindowModality(Qt::ApplicationModal);
    const int result = exec();
    // A name accepted while its completion list was showing leaves that list open, as a popup of a
    // hidden window; while it is open the application takes no window's activation, so the window
    // below would never get the keys again. A dialog built for one opening took it along when it went.
    for (QCompleter *completer : findChildren<QCompleter *>()) {
        if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
            list->hide();
    }
    if (active && active->isVisible())
        active->activateWindow();
    if (focused && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
    return result;
}

} // namespace toolkit
