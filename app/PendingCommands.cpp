// Handlers whose work arrives with the printer selection.

#include "Unit1.h"

void TForm1::FormCreate(QObject *) {}

void TForm1::ComboBox1Change(QObject *) {}
