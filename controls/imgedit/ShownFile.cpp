#include "ShownFile.h"

#include "BmpReader.h"
#include "Errors.h"

#include <algorithm>

namespace imgedit
{

ShownFile::ShownFile(const std::string &fileName) : m_file(fileName)
{
    m_layout = raster::ReadBmpLayout(*this);
    // A file of no bytes is an empty bitmap to the platform, but there is nothing in it to show.
    if (m_layout.empty || m_layout.format.width == 0 || m_layout.format.height == 0)
        throw raster::InvalidGraphic();
    m_format = m_layout.format;
    m_format.pixelsPerMeterX = m_layout.pixelsPerMeterX;
    m_format.pixelsPerMeterY = m_layout.pixelsPerMeterY;
}

std::unique_ptr<raster::RowSource> ShownFile::Rows()
{
    return raster::OpenPixelRows(*this, m_layout);
}

std::size_t ShownFile::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    const std::size_t read = m_file.ReadAt(offset, buffer, size);
    if (offset < Size() && read < std::min<std::uint64_t>(size, Size() - offset))
        throw raster::ReadError();
    return read;
}

} // namespace imgedit
