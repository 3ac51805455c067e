#pragma once

#include "BmpLayout.h"
#include "ByteSource.h"
#include "RowSource.h"

#include <memory>
#include <string>

namespace imgedit
{

// The BMP file the view shows, kept open from the moment it is shown. Its pixels are read from the
// file whenever they are needed, so the control never holds a decoded copy of a page. Keeping it open
// keeps its bytes too: a file replaced or deleted under the view still reads as it was shown. A file
// cut short under the view reads as an error, never as a page with a blank end.
class ShownFile final : public raster::ByteSource
{
  public:
    // Throws the raster layer's FileOpenError, InvalidGraphic, ReadError and SystemError(ENOMEM).
    explicit ShownFile(const std::string &fileName);

    // The raster of the file, with the resolution its header gives.
    const raster::DibFormat &Format() const { return m_format; }
    // The rows as stored, read on demand; one reader at a time.
    std::unique_ptr<raster::RowSource> Rows();

    std::uint64_t Size() const override { return m_file.Size(); }
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override;
    int Descriptor() const override { return m_file.Descriptor(); }

  private:
    raster::FileByteSource m_file;
    raster::BmpLayout m_layout;
    raster::DibFormat m_format;
};

} // namespace imgedit
