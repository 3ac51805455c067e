#pragma once

#include "Error.h"

#include <QString>

#include <functional>

// The message of the toolkit error that `action` throws, as the error box would show it; empty when it
// throws none.
inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const toolkit::Error &error) {
        return QString::fromStdString(error.what());
    }
    return {};
}
