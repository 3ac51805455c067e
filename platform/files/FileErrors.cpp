/*
 * Builds each error's message text and hands the system's error number to the base class for
 * Code().
 */
#include "FileErrors.h"

#include <system_error>

namespace files
{

FileOpenError::FileOpenError(const std::string &fileName, int code)
    : Error("Cannot open file " + fileName, code)
{
}

FileCreateError::FileCreateError(const std::string &fileName, int code)
    : Error("Cannot create file " + fileName, code)
{
}

// Passes no number, so Code() is 0 even after a failed system call.
ReadError::ReadError() : Error("Stream read error") {}

WriteError::WriteError(int code) : Error("Stream write error", code) {}

SystemError::SystemError(int code)
    : Error("System Error.  Code: " + std::to_string(code) + ".\n" + std::system_category().message(code),
            code)
{
}

} // namespace files
