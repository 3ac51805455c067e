// The save command of the main window (F6): the page the view shows, fitted into an A4 page, saved as a
// BMP file under a name the user picks.

#include "Unit1.h"

#include "PageFitting.h"

#include <QFileInfo>

void TForm1::Button7Click(QObject *)
{
    if (!QFileInfo(ScanFileName).isFile())
        return;
    if (!SavePictureDialog1->Execute())
        return;
    if (SavePictureDialog1->FileName().isEmpty())
        return;
    // Flips and turns made in the view reach the page only through the working file.
    ImgEdit1->WriteDisplayedImage(ScanFileName);
    // The page image lives only until the holder shares its raster, also when that fails.
    {
        const std::unique_ptr<raster::Bitmap> page =
            FitImageToPage(ScanFileName, page::kPageWidth, page::kPageHeight);
        Image1->Picture().Bitmap().Assign(*page);
    }
    Image1->Picture().SaveToFile(SavePictureDialog1->FileName());
}
