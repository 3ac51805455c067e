/*
 * Saves the chosen settings and turns a ScanError into warning text; other exceptions pass
 * through.
 */
#include "SettingsStore.h"

#include "ScanError.h"

namespace scan
{

QString StoreChoice(const ScanSettings &chosen, const QString &path)
{
    try {
        chosen.Save(path);
        return {};
    } catch (const ScanError &e) {
        return e.Message() + QStringLiteral("。\n這次的選擇在程式結束前仍然有效。");
    }
}

} // namespace scan
