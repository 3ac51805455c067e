#pragma once

#include "Errors.h"

#include <QString>

namespace imgedit
{

// Why a file on view could not be read, in the user's words.
QString ReadFailureReason(const raster::Error &error);

} // namespace imgedit
