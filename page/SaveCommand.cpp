// The save command of the main window (F6): the page the view shows, fitted into an A4 page, saved as a
// BMP file under a name the user picks.

#include "Unit1.h"

#include "WriteBackFitAndAssign.h"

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
    page::WriteBackFitAndAssign(*this);
    Image1->Picture().SaveToFile(SavePictureDialog1->FileName());
}
