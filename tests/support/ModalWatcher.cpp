/*
 * Records and closes the message boxes that open while a ModalWatcher lives. An application-wide
 * event filter notes the other visible windows at the moment a box is shown; a 10 ms timer then
 * finds the active box, stores its details and closes it. The timer fires in the box's own nested
 * event loop, which is how a blocking exec() comes to return.
 */
#include "ModalWatcher.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

namespace
{

QList<const QWidget *> VisibleWindowsBesides(const QWidget *box)
{
    QList<const QWidget *> windows;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w != box && w->isVisible())
            windows.append(w);
    }
    return windows;
}

} // namespace

class ModalWatcher::ShowSpy : public QObject
{
  public:
    explicit ShowSpy(ModalWatcher &watcher) : m_watcher(watcher) {}

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                m_watcher.m_windowsAtShow.insert(box, VisibleWindowsBesides(box));
        }
        return false;
    }

  private:
    ModalWatcher &m_watcher;
};

ModalWatcher::ModalWatcher() : m_spy(std::make_unique<ShowSpy>(*this)), m_timer(new QTimer)
{
    QApplication::instance()->installEventFilter(m_spy.get());
    m_timer->setInterval(10);
    QObject::connect(m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer->start();
}

ModalWatcher::~ModalWatcher()
{
    delete m_timer;
}

void ModalWatcher::Poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // take() drops the entry along with the box, as a later box may get the same address. The
    // fallback serves a box shown before the filter was installed.
    const QList<const QWidget *> windows =
        m_windowsAtShow.contains(box) ? m_windowsAtShow.take(box) : VisibleWindowsBesides(box);
    const auto *icon = box->findChild<const QWidget *>(QStringLiteral("qt_msgboxex_icon_label"));
    m_seen.append({box->windowTitle(), box->text(), windows, int(box->icon()),
                   icon ? icon->accessibleName() : QString(), box->width()});
    box->done(QMessageBox::Ok);
}
