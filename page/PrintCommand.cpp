// The print command of the main window (F5). Its work arrives with printing.

#include "app/Unit1.h"

void TForm1::Button9Click(QObject *) {}
