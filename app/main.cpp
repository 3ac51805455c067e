#include "Unit1.h"

#include "Application.h"

int main(int argc, char *argv[])
{
    toolkit::Application Application(argc, argv);
    Application.SetTitle(QStringLiteral("Parvela"));
    Application.SetDesktopEntry(QStringLiteral(PARVELA_APP_ID));
    Application.CreateForm(Form1);
    const int exitCode = Application.Run(Form1);
    delete Form1;
    Form1 = nullptr;
    return exitCode;
}
