// The program started where its imaging controls are not installed: the main window cannot be built,
// the fatal box says why, and the program ends with exit code 1 without showing a window.

#include "Unit1.h"

#include "Application.h"

#include "ModalWatcher.h"

#include <cstdio>

int main(int argc, char **argv)
{
    toolkit::Application Application(argc, argv);
    Application.SetTitle(QStringLiteral("Parvela"));
    ModalWatcher watcher;
    Application.CreateForm(Form1);
    const int exitCode = Application.Run(Form1);

    const QString text = watcher.Seen().value(0).text;
    const bool ok = Form1 == nullptr && exitCode == 1 && watcher.Seen().size() == 1 &&
                    watcher.Seen()[0].caption == "Application Error" &&
                    text.startsWith("Exception automation::OleSysError in module tst_fatal_start at ") &&
                    text.endsWith(".\nClass not registered.");
    std::printf("%s: fatal start without controls (exit code %d, box \"%s\")\n", ok ? "PASS" : "FAIL",
                exitCode, qPrintable(text));
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
