#include "ErrorBox.h"

#include "ActiveWindowReturn.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace toolkit
{
namespace
{

// Room beside the caption for what a window manager puts in the title bar besides it: the window's
// icon and three or four buttons, each about a line of the title's text high and a little wider.
constexpr int TitleBarExtrasInLines = 8;

QMessageBox::Icon IconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::Critical;
}

// What a screen reader says for the icon, which is otherwise an unnamed picture.
QString IconName(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error:
        return QStringLiteral("錯誤");
    case BoxKind::Warning:
        return QStringLiteral("警告");
    case BoxKind::Information:
        return QStringLiteral("資訊");
    }
    return {};
}

// Qt sizes a message box for its text and leaves the caption only a little room more than its own
// width, which a window manager's title buttons take, cutting the caption to its first letter. Qt
// sizes the box anew when it is shown and at every change of its layout.
class CaptionedBox : public QMessageBox
{
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        WidenForCaption();
    }
    bool event(QEvent *event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest)
            WidenForCaption();
        return handled;
    }

  private:
    void WidenForCaption()
    {
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const QFontMetrics title(titleFont);
        const int needed = title.horizontalAdvance(windowTitle()) + TitleBarExtrasInLines * title.height();
        if (width() < needed)
            setFixedWidth(needed);
    }
};

} // namespace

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

void ShowMessageBox(QWidget *parent, const QString &caption, const QString &text, BoxKind kind)
{
    CaptionedBox box(IconOf(kind), caption, text, QMessageBox::Ok, parent);
    box.setAccessibleName(caption);
    box.setAccessibleDescription(text);
    if (auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(IconName(kind));
    box.setWindowModality(Qt::ApplicationModal);
    const ActiveWindowReturn giveBack;
    box.exec();
}

void ShowErrorBox(QWidget *parent, const QString &caption, const QString &text)
{
    ShowMessageBox(parent, caption, text, BoxKind::Error);
}

} // namespace toolkit
