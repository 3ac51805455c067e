#pragma once

#include "Bitmap.h"

#include <functional>

namespace toolkit
{

// The bitmap a picture holds: an image object whose raster is shared with whatever was assigned to it,
// never copied. It tells its picture when its raster changes, so the picture control can size itself.
class GraphicBitmap
{
  public:
    explicit GraphicBitmap(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}
    GraphicBitmap(const GraphicBitmap &) = delete;
    GraphicBitmap &operator=(const GraphicBitmap &) = delete;

    // Takes the source's raster: size, pixel format, colour table and pixels, all shared.
    void Assign(const raster::Bitmap &source);

    const raster::Bitmap &Image() const { return m_image; }
    int Width() const { return m_image.Width(); }
    int Height() const { return m_image.Height(); }

  private:
    raster::Bitmap m_image;
    std::function<void()> m_onChange;
};

} // namespace toolkit
