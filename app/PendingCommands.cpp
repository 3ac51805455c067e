// Handlers whose work arrives with the printer selection, printing and saving.

#include "Unit1.h"

void TForm1::FormCreate(QObject *) {}

void TForm1::ComboBox1Change(QObject *) {}

void TForm1::Button9Click(QObject *) {}

void TForm1::Button7Click(QObject *) {}
