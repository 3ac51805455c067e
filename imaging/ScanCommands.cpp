// The scanner commands of the main window: choose the source (F1) and scan a page into the working
// file (F2).

#include "Unit1.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

using toolkit::ProgramFolder;

namespace
{

constexpr QLatin1String kWorkingFileName("/0.bmp");
// The scan control appends ".bmp" to the image path it is given.
constexpr QLatin1String kScanImagePath("/0");
constexpr float kScanZoom = 50.0f;

} // namespace

void TForm1::Button1Click(QObject *)
{
    ImgScan1->ChooseSource();
}

void TForm1::Button2Click(QObject *)
{
    if (QFileInfo(ProgramFolder() + kWorkingFileName).isFile())
        QFile::remove(ProgramFolder() + kWorkingFileName);
    ImgScan1->set_Image(ProgramFolder() + kScanImagePath);
    ScanFileName = ProgramFolder() + kWorkingFileName;
    ImgEdit1->set_Zoom(kScanZoom);
    ImgScan1->set_Zoom(kScanZoom);
    if (!ImgScan1->ScannerReady())
        ImgScan1->PrepareScanner();
    ImgScan1->RunScan();
    ImgScan1->ReleaseScanner();
}
