#pragma once

#include "Errors.h"

#include <functional>
#include <string>

namespace bmptest
{

// The message of the platform error that `action` throws, or "(no error)", so that a table of cases
// compares the exact text.
inline std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const raster::Error &error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace bmptest
