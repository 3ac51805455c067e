#pragma once

#include "ByteSource.h"
#include "MappedFile.h"
#include "PixelBuffer.h"
#include "RowSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace raster
{

// The rows of an uncompressed BMP, read from the file as they are asked for. Bytes that the file
// does not hold read as zero. Where the bytes are a file's, its rows are also handed out a part at a
// time, from the file mapped into memory.
class BmpPixelRows final : public RowSource, private RowSlices
{
  public:
    BmpPixelRows(ByteSource &source, std::uint64_t offset, std::uint64_t bytes, std::size_t stride, int rows);

    SourceRow Row(int storageRow) override;
    RowSlices *Slices() override;

  private:
    void CopySlices(int first, int count, std::size_t offset, std::size_t size, std::uint8_t *out) override;
    const std::uint8_t *ZeroRow();

    ByteSource &m_source;
    std::uint64_t m_offset;
    std::uint64_t m_bytes;
    std::size_t m_stride;
    int m_fullRows;     // rows the data holds whole
    std::size_t m_tail; // bytes of the row after them

    std::unique_ptr<std::uint8_t[]> m_block;
    std::size_t m_blockRows = 0; // capacity, in rows
    int m_blockFirst = 0;
    int m_blockCount = 0;
    int m_lastAsked = -1;
    PixelBuffer m_partialRow;
    PixelBuffer m_zeroRow;
    std::unique_ptr<files::MappedFile> m_mapped; // the whole rows, once slices are asked for
};

} // namespace raster
