#include "BmpPixelRows.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>

namespace raster
{

namespace
{

// Sequential reads go in blocks of this size; a scan shrunk onto a page skips most rows, and those
// are read one at a time so that the rows in between are never copied at all.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;
// Asking for rows at most this far apart counts as reading on.
constexpr int kSequentialStep = 2;

} // namespace

BmpPixelRows::BmpPixelRows(ByteSource &source, std::uint64_t offset, std::uint64_t bytes, std::size_t stride,
                           int rows)
    : m_source(source), m_offset(offset), m_stride(stride)
{
    m_bytes =
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(rows));
    m_fullRows = stride ? static_cast<int>(m_bytes / stride) : 0;
    m_tail = stride ? static_cast<std::size_t>(m_bytes % stride) : 0;
    m_blockRows = stride ? std::max<std::size_t>(1, kBlockBytes / stride) : 0;
}

SourceRow BmpPixelRows::Row(int storageRow)
{
    const int last = m_lastAsked;
    m_lastAsked = storageRow;
    if (storageRow < m_fullRows) {
        if (storageRow >= m_blockFirst && storageRow < m_blockFirst + m_blockCount)
            return {m_block.get() + static_cast<std::size_t>(storageRow - m_blockFirst) * m_stride,
                    RowState::Data};
        const bool sequential = storageRow - last <= kSequentialStep;
        const int count = sequential ? static_cast<int>(std::min<std::size_t>(
                                           m_blockRows, static_cast<std::size_t>(m_fullRows - storageRow)))
                                     : 1;
        if (!m_block)
            m_block.reset(new std::uint8_t[m_blockRows * m_stride]);
        const std::size_t size = static_cast<std::size_t>(count) * m_stride;
        const std::uint64_t at = m_offset + static_cast<std::uint64_t>(storageRow) * m_stride;
        if (m_source.ReadAt(at, m_block.get(), size) != size)
            throw ReadError(); // the file shrank while it was being read
        m_blockFirst = storageRow;
        m_blockCount = count;
        return {m_block.get(), RowState::Data};
    }
    if (storageRow == m_fullRows && m_tail) {
        if (!m_partialRow.Data()) {
            m_partialRow = PixelBuffer(m_stride);
            const std::uint64_t at = m_offset + static_cast<std::uint64_t>(storageRow) * m_stride;
            if (m_source.ReadAt(at, m_partialRow.Data(), m_tail) != m_tail)
                throw ReadError();
        }
        return {m_partialRow.Data(), RowState::Data};
    }
    return {ZeroRow(), RowState::ZeroToEnd};
}

RowSlices *BmpPixelRows::Slices()
{
    if (!m_mapped && m_fullRows > 0)
        m_mapped = files::MappedFile::Map(m_source.Descriptor(), m_offset,
                                          static_cast<std::size_t>(m_fullRows) * m_stride);
    return m_mapped ? this : nullptr;
}

void BmpPixelRows::CopySlices(int first, int count, std::size_t offset, std::size_t size, std::uint8_t *out)
{
    const int whole = std::clamp(m_fullRows - first, 0, count);
    m_mapped->CopyStrided(static_cast<std::size_t>(first) * m_stride + offset, m_stride, whole, size, out);
    // The row the data ends in, and the zero rows after it.
    for (int row = first + whole; row < first + count; ++row)
        std::memcpy(out + static_cast<std::size_t>(row - first) * size, Row(row).bytes + offset, size);
}

const std::uint8_t *BmpPixelRows::ZeroRow()
{
    if (!m_zeroRow.Data() && m_stride)
        m_zeroRow = PixelBuffer(m_stride);
    return m_zeroRow.Data();
}

} // namespace raster
