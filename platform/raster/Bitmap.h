#pragma once

#include "Dib.h"

#include <cstdint>
#include <memory>

namespace raster
{

// An image object: a handle on a device-independent raster that other bitmaps may share. The raster is
// reference-counted and never changes once it is shared, so handing it on copies no pixels.
class Bitmap
{
  public:
    Bitmap() = default; // empty: 0 x 0, no raster
    explicit Bitmap(std::shared_ptr<const Dib> raster) : m_raster(std::move(raster)) {}

    // Makes this bitmap hold the very raster that other holds.
    void Assign(const Bitmap &other) { m_raster = other.m_raster; }

    bool Empty() const { return !m_raster || m_raster->Width() == 0 || m_raster->Height() == 0; }
    int Width() const { return m_raster ? m_raster->Width() : 0; }
    int Height() const { return m_raster ? m_raster->Height() : 0; }
    int BitsPerPixel() const { return m_raster ? m_raster->BitsPerPixel() : 0; }
    const ColorTable &Colors() const;
    // Line y of the picture, 0 at the top; Height() must be more than y.
    const std::uint8_t *ScanLine(int y) const { return m_raster->ScanLine(y); }

    const std::shared_ptr<const Dib> &Raster() const { return m_raster; }

  private:
    std::shared_ptr<const Dib> m_raster;
};

} // namespace raster
