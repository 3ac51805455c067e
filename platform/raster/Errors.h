#pragma once

#include "FileErrors.h"

namespace raster
{

// The raster layer fails as the files under it do, and in a few ways of its own; one base class
// (Error) lets a caller catch them all.
using files::Error;
using files::FileCreateError;
using files::FileOpenError;
using files::ReadError;
using files::SystemError;
using files::WriteError;

// "Bitmap image is not valid": the bytes are not a bitmap this reader understands.
class InvalidGraphic : public Error
{
  public:
    InvalidGraphic();
};

// "Floating point division by zero".
class ZeroDivide : public Error
{
  public:
    ZeroDivide();
};

// The drawing resources ran out while a raster was being built.
class OutOfResources : public Error
{
  public:
    OutOfResources();
};

} // namespace raster
