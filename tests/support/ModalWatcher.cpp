#include "ModalWatcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

ModalWatcher::ModalWatcher(const QWidget *window) : m_window(window), m_timer(new QTimer)
{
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
    m_seen.append({box->windowTitle(), box->text(), m_window && m_window->isVisible()});
    box->done(QMessageBox::Ok);
}
