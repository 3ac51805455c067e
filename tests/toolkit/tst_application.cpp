// The application object's start-up paths, run as the program runs them: an error while the main
// window is built is fatal, an error of the creation handler is shown before the window is.

#include "Application.h"
#include "Error.h"

#include "ModalWatcher.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace
{

int passes = 0;
int failures = 0;

void Check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    ++(ok ? passes : failures);
}

struct BrokenForm : QWidget {
    BrokenForm() { throw toolkit::Error("Class not registered"); }
};

struct FormWithFailingCreate : QWidget {
    bool createFinished = false;
    FormWithFailingCreate()
    {
        toolkit::RunHandler([this] {
            throw toolkit::Error("There is no default printer currently selected");
            createFinished = true;
        });
    }
};

} // namespace

int main(int argc, char **argv)
{
    toolkit::Application Application(argc, argv);
    Application.SetTitle(QStringLiteral("Parvela"));

    {
        FormWithFailingCreate *form = nullptr;
        ModalWatcher watcher;
        Application.CreateForm(form);
        Check(form != nullptr, "a failing creation handler still gives the window");
        Check(form && !form->createFinished, "the handler ends at the error");
        QTimer::singleShot(0, [form] {
            Check(form->isVisible() && form->isMaximized(), "the window is shown maximised afterwards");
            form->close();
        });
        Check(Application.Run(form) == 0, "closing the window ends the program normally");
        // Read once the program has run, so that a box put off until the window is up is seen too.
        Check(watcher.Seen().size() == 1 && !watcher.Seen()[0].visibleWindows.contains(form),
              "its error box appears before the window is shown");
        Check(watcher.Seen().value(0).text == "There is no default printer currently selected." &&
                  watcher.Seen().value(0).caption == "Parvela",
              "the box shows the message with a full stop under the application title");
        delete form;
    }
    {
        BrokenForm *form = nullptr;
        ModalWatcher watcher;
        Application.CreateForm(form);
        const QString text = watcher.Seen().value(0).text;
        Check(form == nullptr, "a window that cannot be built is not made");
        Check(watcher.Seen().value(0).caption == "Application Error",
              "the fatal box is captioned Application Error");
        Check(text.startsWith("Exception toolkit::Error in module tst_application at ") &&
                  text.endsWith(".\nClass not registered."),
              "the fatal box names the kind, the module and the message");
        Check(Application.Run(form) == 1, "the program then ends with exit code 1");
    }
    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}
