#pragma once

#include "ProgressWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QDialog;
class QWidget;

namespace toolkit
{

// A command at work that takes longer than a handler should hold the window: from its making to its
// end the program's windows go on painting but take no input (keys, clicks, the wheel, closing a
// window), so that no other command starts meanwhile, as while any handler runs. Once it has lived
// kProgressDelayMs, a modal window over `window` names the step under way, with a busy bar and no
// Cancel: the steps cannot be cancelled. Input that arrives meanwhile is dropped, never run later.
class BusyCommand : public QObject
{
  public:
    static constexpr int kProgressDelayMs = toolkit::kProgressDelayMs;

    explicit BusyCommand(QWidget *window);
    ~BusyCommand() override;
    BusyCommand(const BusyCommand &) = delete;
    BusyCommand &operator=(const BusyCommand &) = delete;

    // Names the step under way from now on, in the progress window when it shows.
    void Step(const QString &text);

    // Runs work on a thread of its own, waiting for it while the windows paint, and returns what it
    // returns or throws what it throws. Without an application object it runs on this thread.
    template <typename Work> std::invoke_result_t<Work &> Run(Work work)
    {
        using Result = std::invoke_result_t<Work &>;
        if constexpr (std::is_void_v<Result>) {
            Wait(std::function<void()>(std::move(work)));
        } else {
            std::optional<Result> result;
            Wait([&result, &work] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // The progress window while it shows, for tests; otherwise null.
    QDialog *ProgressWindow() const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Wait(const std::function<void()> &work);
    void ShowProgress();

    QPointer<QWidget> m_window;
    QString m_step;
    QTimer m_delay;
    std::unique_ptr<toolkit::ProgressWindow> m_progress;
};

} // namespace toolkit
