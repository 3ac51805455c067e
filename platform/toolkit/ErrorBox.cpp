/*
 * Formats error messages and shows them in a critical box; the two text functions only build
 * strings, which callers pass on themselves.
 */
#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace toolkit
{

QString ErrorBoxText(const QString &message)
{
    // Compares code units: "Disk full" gains a stop, while "Done!" stays as it is because "!" is
    // U+0021, below U+002E. The empty test must come first, since back() needs a character.
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

QString FatalErrorText(const QString &kind, const QString &module, const void *address,
                       const QString &message)
{
    // Zero-padded to two digits per pointer byte, so with 64-bit pointers 0x4012ab reads
    // 00000000004012AB after toUpper().
    const QString addressText = QStringLiteral("%1").arg(reinterpret_cast<quintptr>(address),
                                                         QT_POINTER_SIZE * 2, 16, QLatin1Char('0'));
    QString text = QStringLiteral("Exception %1 in module %2 at %3.\n%4")
                       .arg(kind, module, addressText.toUpper(), message);
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

void ShowErrorBox(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.setAccessibleName(caption);
    box.setAccessibleDescription(text);
    box.setWindowModality(Qt::ApplicationModal);
    // Guarded, because the window may be destroyed while exec() runs its event loop.
    const QPointer<QWidget> active = QApplication::activeWindow();
    box.exec();
    // The window that was active before gets the focus back, with or without a window manager.
    if (active && active->isVisible())
        active->activateWindow();
}

} // namespace toolkit
