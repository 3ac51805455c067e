// The page commands of the main window: print (F5) and save (F6). Their work arrives with printing
// and saving.

#include "app/Unit1.h"

void TForm1::Button9Click(QObject *) {}

void TForm1::Button7Click(QObject *) {}
