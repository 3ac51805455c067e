#include "BusyCommand.h"

#include "WorkerWait.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace toolkit
{

namespace
{

constexpr int kMinimumWidth = 320;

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

// The progress window cannot be closed or escaped from: it goes when the work is done.
class ProgressDialog : public QDialog
{
  public:
    explicit ProgressDialog(QWidget *parent) : QDialog(parent) {}
    void reject() override {}

  protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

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
    m_text = nullptr;
    m_progress.reset();
    QCoreApplication::instance()->removeEventFilter(this);
}

void BusyCommand::Step(const QString &text)
{
    m_step = text;
    if (m_text) {
        m_text->setText(text);
        m_text->setAccessibleName(text);
    }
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
    auto dialog = std::make_unique<ProgressDialog>(m_window);
    dialog->setWindowTitle(QStringLiteral("請稍候"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setMinimumWidth(kMinimumWidth);
    m_text = new QLabel(dialog.get());
    m_text->setObjectName(QStringLiteral("step"));
    m_text->setWordWrap(true);
    auto *bar = new QProgressBar(dialog.get());
    bar->setObjectName(QStringLiteral("progress"));
    bar->setAccessibleName(QStringLiteral("處理進度"));
    bar->setRange(0, 0);
    auto *layout = new QVBoxLayout(dialog.get());
    layout->addWidget(m_text);
    layout->addWidget(bar);
    m_progress = std::move(dialog);
    Step(m_step);
    m_progress->show();
}

} // namespace toolkit
