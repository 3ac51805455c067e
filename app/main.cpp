/*
 * Prepares the process, creates the main window and runs it until it yields an exit code.
 */
#include "Unit1.h"

#include "Application.h"
#include "ControlPreload.h"
#include "MemoryReuse.h"
#include "WindowDescription.h"

int main(int argc, char *argv[])
{
    KeepFreedBuffersForReuse();
    toolkit::Application Application(argc, argv);
    Application.SetTitle(QString::fromUtf8(window_description::ApplicationTitle));
    Application.SetDesktopEntry(QStringLiteral(PARVELA_APP_ID));
    const automation::ControlPreload preload;
    Application.CreateForm(Form1);
    const int exitCode = Application.Run(Form1);
    // Deleted by hand so that the window goes before preload and Application.
    delete Form1;
    Form1 = nullptr;
    return exitCode;
}
