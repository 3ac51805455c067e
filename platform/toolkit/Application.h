#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace toolkit
{

// The application object: the title shown in the taskbar and on every error box, the creation of the
// main window with its fatal-error path, and the message loop.
class Application
{
  public:
    Application(int &argc, char **argv);
    ~Application();

    void SetTitle(const QString &title);
    // The desktop entry that launches the program (its id without ".desktop"), by which Wayland
    // desktops give its windows the entry's name and icon.
    void SetDesktopEntry(const QString &desktopId);
    QString Title() const;

    // Builds the main window. An error while it is built is fatal: the box captioned
    // "Application Error" is shown, the window never is, and Run() ends the program with exit code 1.
    template <class Form> void CreateForm(Form *&form)
    {
        try {
            form = new Form;
        } catch (const std::exception &e) {
            form = nullptr;
            ShowFatalError(e);
        }
    }

    // Shows the main window maximised and processes messages until it is closed.
    int Run(QWidget *mainWindow);

  private:
    void ShowFatalError(const std::exception &error);

    QApplication m_app;
    bool m_failed = false;
};

// The edge between the message loop and a handler: an error raised in the handler ends it there and
// is shown in the error box; what the handler did before stays done and the loop goes on.
void RunHandler(const std::function<void()> &handler);

// The error box of the message loop for an error that reached it.
void ShowException(const std::exception &error);

} // namespace toolkit
