#pragma once

#include "ProgressWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace toolkit
{

// Work that runs while the window goes on taking commands: once it has lived kProgressDelayMs, a
// window beside `window` names it, until this ends. Unlike BusyCommand's, that window blocks nothing
// and never takes the keyboard, so that the keys the user types still reach the window they were
// typing into.
class QuietProgress : public QObject
{
  public:
    QuietProgress(QWidget *window, const QString &step);
    ~QuietProgress() override;
    QuietProgress(const QuietProgress &) = delete;
    QuietProgress &operator=(const QuietProgress &) = delete;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Show();

    QPointer<QWidget> m_window;
    // The window that had the keyboard when the progress window came.
    QPointer<QWidget> m_keyboardWindow;
    QString m_step;
    QTimer m_delay;
    std::unique_ptr<ProgressWindow> m_progress;
};

} // namespace toolkit
