#pragma once

#include <QFileDialog>
#include <QString>

#include <functional>

#include <memory>

#include <QTimer>

// Acts on a modal dialog the way a person would, once it is on the screen and active. The action runs
// from the event loop of the dialog's own exec(), at most once, and only while the returned watch lives.
class DialogWatch
{
  public:
    explicit DialogWatch(QTimer *timer) : m_timer(timer) {}
    ~DialogWatch();
    DialogWatch(DialogWatch &&) = default;

    bool Acted() const { return m_acted && *m_acted; }

  private:
    std::unique_ptr<QTimer> m_timer;
    std::shared_ptr<bool> m_acted = std::make_shared<bool>(false);
    friend DialogWatch WhenShown(std::function<QWidget *()>, std::function<void(QWidget *)>);
    friend DialogWatch WhenModalShown(const char *, std::function<void(QWidget *)>);
};

[[nodiscard]] DialogWatch WhenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act);
// The same for the application's modal window once it is one that inherits `className`, for a dialog
// that the code under test makes and runs itself. It need not be the active window: a box opened from
// inside another dialog's action is not made active on every platform.
[[nodiscard]] DialogWatch WhenModalShown(const char *className, std::function<void(QWidget *)> act);

// A save-file dialog: types a name into its name field, then presses Enter, or presses Escape.
void TypeName(QWidget *fileDialog, const QString &name);
void TypeNameAndPressEnter(QWidget *fileDialog, const QString &name);
void PressEscape(QWidget *dialog);
QString NameFieldText(QWidget *fileDialog);
