#pragma once

#include "ScanSettings.h"

#include <QString>

class QWidget;

namespace scan
{

// Keeps the user's choice of scanner and settings in `path` for the next scans and the next runs.
// A choice that cannot be kept still holds until the program ends: the user is told so in a
// warning box owned by `parent`, and nothing is thrown.
void StoreChoice(QWidget *parent, const ScanSettings &chosen, const QString &path);

} // namespace scan
