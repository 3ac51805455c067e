// The scanner commands of the main window: choose the source (F1) and scan a page into the working
// file (F2).

#include "Unit1.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

using toolkit::ProgramFolder;

namespace
{

constexpr QLatin1String WorkingFileName("/0.bmp");
// The scan control appends ".bmp" to the image path it is given.
constexpr QLatin1String ScanImagePath("/0");
constexpr float ScanZoom = 50.0f;

} // namespace

void TForm1::Button1Click(QObject *)
{
    ImgScan1->ChooseSource();
}

void TForm1::Button2Click(QObject *)
{
    if (QFileInfo(ProgramFolder() + WorkingFileName).isFile())
        QFile::remove(ProgramFolder() + WorkingFileName);
    ImgScan1->set_Image(ProgramFolder() + ScanImagePath);
    ScanFileName = ProgramFolder() + WorkingFileName;
    ImgEdit1->set_Zoom(ScanZoom);
    ImgScan1->set_Zoom(ScanZoom);
    if (!ImgScan1->ScannerReady())
        ImgScan1->PrepareScanner();
    ImgScan1->RunScan();
    ImgScan1->ReleaseScanner();
}
