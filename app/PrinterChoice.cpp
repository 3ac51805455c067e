// The printer choice of the main window: the printer list in the combo box, the current printer, and
// the settings file that remembers it between runs.

#include "Unit1.h"

#include "Printer.h"
#include "ProfileFile.h"
#include "ProgramFolder.h"

using toolkit::ProgramFolder;

namespace
{

constexpr QLatin1String SettingsFileName("/parvela.ini");
constexpr QLatin1String PrinterSection("printer");
constexpr QLatin1String DeviceKey("device");
constexpr QLatin1String DefaultDevice("Quorvex Generator on LPT1:");
const QString PrinterText = QStringLiteral("預設印表機: ");
constexpr int PrinterPanel = 1;

} // namespace

void TForm1::FormCreate(QObject *)
{
    const QString remembered = toolkit::ProfileFile(ProgramFolder() + SettingsFileName)
                                   .ReadString(PrinterSection, DeviceKey, DefaultDevice);
    ComboBox1->clear();
    ComboBox1->addItems(printing::Printer().Printers());
    // Filling the list selects its first entry; the box shows nothing until a printer is current.
    ComboBox1->setCurrentIndex(-1);
    printing::Printer().SetPrinterIndex(ComboBox1->findText(remembered, Qt::MatchFixedString));
    StatusBar1->SetPanelText(PrinterPanel,
                             PrinterText + ComboBox1->itemText(printing::Printer().PrinterIndex()));
    ComboBox1->setEditText(ComboBox1->itemText(printing::Printer().PrinterIndex()));
}

void TForm1::ComboBox1Change(QObject *)
{
    printing::Printer().SetPrinterIndex(ComboBox1->currentIndex());
    toolkit::ProfileFile settings(ProgramFolder() + SettingsFileName);
    settings.WriteString(PrinterSection, DeviceKey, ComboBox1->itemText(printing::Printer().PrinterIndex()));
    StatusBar1->SetPanelText(PrinterPanel,
                             PrinterText + ComboBox1->itemText(printing::Printer().PrinterIndex()));
}
