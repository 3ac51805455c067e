// The printer choice of the main window: the printer list in the combo box, the current printer, and
// the settings file that remembers it between runs.

#include "Unit1.h"

#include "Printer.h"
#include "ProfileFile.h"
#include "ProgramFolder.h"

using toolkit::ProgramFolder;

namespace
{

constexpr QLatin1String kSettingsFileName("/parvela.ini");
constexpr QLatin1String kPrinterSection("printer");
constexpr QLatin1String kDeviceKey("device");
constexpr QLatin1String kDefaultDevice("Quorvex Generator on LPT1:");
const QString kPrinterText = QStringLiteral("預設印表機: ");
constexpr int kPrinterPanel = 1;

} // namespace

void TForm1::FormCreate(QObject *)
{
    const QString remembered = toolkit::ProfileFile(ProgramFolder() + kSettingsFileName)
                                   .ReadString(kPrinterSection, kDeviceKey, kDefaultDevice);
    ComboBox1->clear();
    ComboBox1->addItems(printing::Printer().Printers());
    // Filling the list selects its first entry; the box shows nothing until a printer is current.
    ComboBox1->setCurrentIndex(-1);
    printing::Printer().SetPrinterIndex(ComboBox1->findText(remembered, Qt::MatchFixedString));
    StatusBar1->SetPanelText(kPrinterPanel,
                             kPrinterText + ComboBox1->itemText(printing::Printer().PrinterIndex()));
    ComboBox1->setEditText(ComboBox1->itemText(printing::Printer().PrinterIndex()));
}

void TForm1::ComboBox1Change(QObject *)
{
    printing::Printer().SetPrinterIndex(ComboBox1->currentIndex());
    toolkit::ProfileFile settings(ProgramFolder() + kSettingsFileName);
    settings.WriteString(kPrinterSection, kDeviceKey,
                         ComboBox1->itemText(printing::Printer().PrinterIndex()));
    StatusBar1->SetPanelText(kPrinterPanel,
                             kPrinterText + ComboBox1->itemText(printing::Printer().PrinterIndex()));
}
