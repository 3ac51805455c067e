// The view commands of the main window: flip (F3) and rotate (F4) the image the view shows.

#include "Unit1.h"

void TForm1::Button3Click(QObject *)
{
    ImgEdit1->FlipDisplayedImage();
}

void TForm1::Button4Click(QObject *)
{
    ImgEdit1->RotateDisplayedImage();
}
