#include "Unit1.h"

#include "Application.h"
#include "ControlPreload.h"
#include "MemoryReuse.h"

int main(int argc, char *argv[])
{
    KeepFreedBuffersForReuse();
    toolkit::Application Application(argc, argv);
    Application.SetTitle(QStringLiteral("Parvela"));
    Application.SetDesktopEntry(QStringLiteral(PARVELA_APP_ID));
    const automation::ControlPreload preload;
    Application.CreateForm(Form1);
    const int exitCode = Application.Run(Form1);
    delete Form1;
    Form1 = nullptr;
    return exitCode;
}
