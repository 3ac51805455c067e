#pragma once

#include <string>

namespace files
{

// Why a file could not be written, for the user, in UTF-8 Traditional Chinese, from the system's error
// code that a FileCreateError or WriteError carries: no permission, a folder in the way, a full disk,
// a read-only medium and so on. Codes that the user cannot act on are given as numbers.
std::string WriteFailureReason(int code);

} // namespace files
