#include "BusyCommand.h"

#include "ProgressWindow.h"
#include "WorkerWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

namespace toolkit
{

namespace
{

bool IsInput(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyCommand::BusyCommand(QWidget *window) : m_window(window)
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &BusyCommand::ShowProgress);
    m_delay.start(kProgressDelayMs);
}

BusyCommand::~BusyCommand()
{
    if (!QCoreApplication::instance())
        return;
    m_delay.stop();
    // Input that a wait left queued is dropped now, while it is still caught, instead of starting a
    // command once this one has ended.
    QCoreApplication::processEvents();
    m_progress.reset();
    QCoreApplication::instance()->removeEventFilter(this);
}

void BusyCommand::Step(const QString &text)
{
    m_step = text;
    if (m_progress)
        m_progress->SetStep(text);
}

QDialog *BusyCommand::ProgressWindow() const
{
    return m_progress && m_progress->isVisible() ? m_progress.get() : nullptr;
}

bool BusyCommand::eventFilter(QObject *watched, QEvent *event)
{
    if (IsInput(*event))
        return true;
    // Closing the main window would end the program in the middle of the command.
    if (event->type() == QEvent::Close) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (qobject_cast<QWindow *>(watched) || (widget && widget->isWindow())) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void BusyCommand::Wait(const std::function<void()> &work)
{
    // Input is dropped by this object's filter rather than left waiting in the queue.
    WaitForWorker(work, QEventLoop::AllEvents);
}

void BusyCommand::ShowProgress()
{
    m_progress = std::make_unique<toolkit::ProgressWindow>(m_window);
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_progress->SetStep(m_step);
    m_progress->show();
}

} // namespace toolkit
