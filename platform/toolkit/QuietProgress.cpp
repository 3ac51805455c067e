#include "QuietProgress.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace toolkit
{

QuietProgress::QuietProgress(QWidget *window, const QString &step) : m_window(window), m_step(step)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &QuietProgress::Show);
    m_delay.start(kProgressDelayMs);
}

QuietProgress::~QuietProgress() = default;

void QuietProgress::Show()
{
    m_progress = std::make_unique<ProgressWindow>(m_window);
    // A tool window stays over the window it belongs to without being modal; one that is shown without
    // being activated and that refuses focus leaves the keyboard where it was.
    m_progress->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowDoesNotAcceptFocus);
    m_progress->setAttribute(Qt::WA_ShowWithoutActivating);
    m_progress->setFocusPolicy(Qt::NoFocus);
    m_progress->SetStep(m_step);
    m_keyboardWindow = QApplication::activeWindow();
    m_progress->installEventFilter(this);
    m_progress->show();
}

bool QuietProgress::eventFilter(QObject *watched, QEvent *event)
{
    // A window system that activates every window it shows, as Qt's offscreen one does, has the
    // keyboard handed straight back.
    if (watched == m_progress.get() && event->type() == QEvent::WindowActivate && m_keyboardWindow)
        m_keyboardWindow->activateWindow();
    return QObject::eventFilter(watched, event);
}

} // namespace toolkit
