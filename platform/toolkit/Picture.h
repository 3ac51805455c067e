#pragma once

#include "GraphicBitmap.h"

#include <QString>

#include <functional>
#include <memory>

namespace toolkit
{

// What a picture control shows: at most one graphic, here always a bitmap once one was asked for.
class Picture
{
  public:
    explicit Picture(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}

    // Makes the picture hold a bitmap, a new empty one when it holds none, and returns it. The same
    // bitmap object stays for the life of the picture.
    GraphicBitmap &Bitmap();
    bool HasGraphic() const { return m_bitmap != nullptr; }
    int Width() const { return m_bitmap ? m_bitmap->Width() : 0; }
    int Height() const { return m_bitmap ? m_bitmap->Height() : 0; }

    // Has the graphic write itself to fileName in its own format, a BMP file for a bitmap, whatever the
    // name's extension. A picture without a graphic writes nothing. Throws the raster layer's
    // FileCreateError or WriteError; an existing file survives a failed write whole.
    void SaveToFile(const QString &fileName) const;

  private:
    std::unique_ptr<GraphicBitmap> m_bitmap;
    std::function<void()> m_onChange;
};

} // namespace toolkit
