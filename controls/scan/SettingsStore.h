#pragma once

#include "ScanSettings.h"

#include <QString>

namespace scan
{

// Keeps the user's choice of scanner and settings in `path` for the next scans and the next runs.
// A choice that cannot be kept still holds until the program ends: the returned warning says so
// (empty when the choice was kept), and nothing is thrown.
QString StoreChoice(const ScanSettings &chosen, const QString &path);

} // namespace scan
