/*
 * Decodes run-length data into 32-bit rows, holding one row at a time. Row clears the held row,
 * then calls DecodeCode until the cursor has passed the row asked for or the data ends. DecodeCode
 * draws its bytes from NextByte, which refills a buffer from the source, and passes pixels to Put.
 * The cursor m_x, m_y carries over between calls and m_y never goes back, so rows must be asked
 * for in ascending order.
 */
#include "RleRows.h"

#include "Errors.h"
#include "FourBitPixels.h"

#include <algorithm>
#include <cstring>

namespace raster
{

namespace
{

constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
constexpr int kEscape = 0;
constexpr int kEndOfLine = 0;
constexpr int kEndOfBitmap = 1;
constexpr int kDelta = 2;
constexpr std::size_t kPixelBytes = 4;

} // namespace

RleRows::RleRows(ByteSource &source, std::uint64_t offset, std::uint64_t bytes, int width, int height,
                 int bitsPerPixel, const ColorTable &colors)
    : m_source(source), m_next(offset), m_end(offset + bytes), m_width(width), m_height(height),
      m_rle4(bitsPerPixel == 4), m_row(static_cast<std::size_t>(width) * kPixelBytes)
{
    std::copy_n(colors.begin(), std::min(colors.size(), m_palette.size()), m_palette.begin());
    if (m_width == 0 || m_height == 0)
        m_finished = true;
}

int RleRows::NextByte()
{
    // -1 marks the end of the data, as no byte has that value. The last refill is cut to what is
    // left: with 100 bytes before m_end, 100 are read.
    if (m_bufferPos == m_bufferLength) {
        if (m_next >= m_end)
            return -1;
        if (!m_buffer)
            m_buffer.reset(new std::uint8_t[kBufferBytes]);
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, m_end - m_next));
        if (m_source.ReadAt(m_next, m_buffer.get(), size) != size)
            throw ReadError(); // the file shrank while it was being read
        m_next += size;
        m_bufferPos = 0;
        m_bufferLength = size;
    }
    return m_buffer[m_bufferPos++];
}

void RleRows::Put(int target, std::uint8_t index)
{
    if (m_y == target && m_x < m_width) {
        const auto x = static_cast<std::size_t>(m_x);
        std::uint8_t *pixel = m_row.Data() + x * kPixelBytes;
        const RgbQuad &color = m_palette[index];
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
        pixel[3] = 0;
        // The span also takes in gaps: pixels 2 and 9 give 2 to 10, end excluded.
        if (m_dirtyBegin == m_dirtyEnd) {
            m_dirtyBegin = x;
            m_dirtyEnd = x + 1;
        } else {
            m_dirtyBegin = std::min(m_dirtyBegin, x);
            m_dirtyEnd = std::max(m_dirtyEnd, x + 1);
        }
    }
    // The cursor may run past the row's end, but never far: every step costs a byte of data.
    ++m_x;
}

void RleRows::DecodeCode(int target)
{
    const int first = NextByte();
    const int second = first < 0 ? -1 : NextByte();
    if (second < 0)
        return Finish();
    if (first != kEscape) {
        // A run: first pixels of one index, or for 4 bits of two indexes taken in turn.
        const auto value = static_cast<std::uint8_t>(second);
        // A run cannot change m_y, so one test settles it; off the target row only the cursor
        // moves.
        if (m_y != target) {
            m_x += first;
            return;
        }
        for (int i = 0; i < first; ++i)
            Put(target, m_rle4 ? FourBitIndex(value, static_cast<std::uint32_t>(i)) : value);
        return;
    }
    switch (second) {
    case kEndOfLine:
        m_x = 0;
        ++m_y;
        break;
    case kEndOfBitmap:
        return Finish();
    case kDelta: {
        // Both steps are unsigned bytes, so a delta never moves the cursor back.
        const int right = NextByte();
        const int up = right < 0 ? -1 : NextByte();
        if (up < 0)
            return Finish();
        m_x += right;
        m_y += up;
        break;
    }
    default: {
        // Absolute mode: second indexes follow as they are, padded to a whole 16-bit word.
        const int count = second;
        // Five 4-bit indexes take 3 bytes and so one byte of padding; eight take 4 and none.
        const int bytes = m_rle4 ? (count + 1) / 2 : count;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!m_rle4 || i % 2 == 0) {
                value = NextByte();
                if (value < 0)
                    return Finish();
            }
            const auto index =
                m_rle4 ? FourBitIndex(static_cast<std::uint8_t>(value), static_cast<std::uint32_t>(i))
                       : static_cast<std::uint8_t>(value);
            if (m_y == target)
                Put(target, index);
            else
                ++m_x;
        }
        if (bytes % 2 && NextByte() < 0)
            return Finish();
        break;
    }
    }
    if (m_y >= m_height)
        Finish();
}

SourceRow RleRows::Row(int storageRow)
{
    // The cursor is already past this row, so it could not be decoded again.
    if (storageRow == m_heldRow)
        return {m_row.Data(), m_heldState};
    if (m_dirtyEnd > m_dirtyBegin)
        std::memset(m_row.Data() + m_dirtyBegin * kPixelBytes, 0, (m_dirtyEnd - m_dirtyBegin) * kPixelBytes);
    m_dirtyBegin = m_dirtyEnd = 0;
    m_heldRow = storageRow;
    // A delta of 4 rows from row 3 leaves m_y at 7, so rows 4 to 6 then decode nothing and come
    // back as Zero.
    while (!m_finished && m_y <= storageRow)
        DecodeCode(storageRow);
    // Pixels count first: the row in which the data ends is still Data, and the next one reports
    // ZeroToEnd.
    if (m_dirtyEnd > m_dirtyBegin)
        m_heldState = RowState::Data;
    else
        m_heldState = m_finished ? RowState::ZeroToEnd : RowState::Zero;
    return {m_row.Data(), m_heldState};
}

} // namespace raster
