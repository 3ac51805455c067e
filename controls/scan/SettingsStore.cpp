/*
 * Saves the chosen settings through ScanSettings::Save and turns a ScanError into a modal warning,
 * so a failed write loses the choice at exit but lets the caller carry on.
 */
#include "SettingsStore.h"

#include "ScanError.h"

#include <QMessageBox>
#include <QPushButton>

namespace scan
{

void StoreChoice(QWidget *parent, const ScanSettings &chosen, const QString &path)
{
    try {
        chosen.Save(path);
    } catch (const ScanError &e) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Parvela"),
                        e.Message() + QStringLiteral("。\n這次的選擇在程式結束前仍然有效。"), QMessageBox::Ok,
                        parent);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("確定"));
        box.exec();
    }
}

} // namespace scan
