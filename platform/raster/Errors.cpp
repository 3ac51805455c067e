#include "Errors.h"

#include <system_error>

namespace raster
{

FileOpenError::FileOpenError(const std::string &fileName) : Error("Cannot open file " + fileName) {}

FileCreateError::FileCreateError(const std::string &fileName) : Error("Cannot create file " + fileName) {}

InvalidGraphic::InvalidGraphic() : Error("Bitmap image is not valid") {}

ReadError::ReadError() : Error("Stream read error") {}

WriteError::WriteError() : Error("Stream write error") {}

SystemError::SystemError(int code)
    : Error("System Error.  Code: " + std::to_string(code) + ".\n" + std::system_category().message(code)),
      m_code(code)
{
}

ZeroDivide::ZeroDivide() : Error("Floating point division by zero") {}

OutOfResources::OutOfResources() : Error("Out of system resources") {}

} // namespace raster
