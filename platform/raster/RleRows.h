#pragma once

#include "ByteSource.h"
#include "Dib.h"
#include "PixelBuffer.h"
#include "RowSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace raster
{

// The rows of a run-length BMP (8 or 4 bits per pixel), decoded as they are asked for into 32-bit
// colour, the screen's pixel format. Pixels that the data never reaches (skipped by a delta or an end
// of line, or past the end of the data) are zero. Runs and deltas that reach past the row's end are cut
// there rather than carried on to the next row; a delta past the last row ends the picture.
class RleRows final : public RowSource
{
  public:
    RleRows(ByteSource &source, std::uint64_t offset, std::uint64_t bytes, int width, int height,
            int bitsPerPixel, const ColorTable &colors);

    SourceRow Row(int storageRow) override;

  private:
    int NextByte();
    // Decodes one code. Pixels land in the held row only when the cursor is on target.
    void DecodeCode(int target);
    void Put(int target, std::uint8_t index);
    void Finish() { m_finished = true; }

    ByteSource &m_source;
    std::uint64_t m_next;
    std::uint64_t m_end;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_bufferPos = 0;
    std::size_t m_bufferLength = 0;

    int m_width;
    int m_height;
    bool m_rle4;
    std::array<RgbQuad, 256> m_palette{}; // indexes past the file's table are black

    std::int64_t m_x = 0;
    std::int64_t m_y = 0;
    bool m_finished = false;

    int m_heldRow = -1;
    RowState m_heldState = RowState::Zero;
    PixelBuffer m_row;
    std::size_t m_dirtyBegin = 0; // pixels of the held row written so far, as one span
    std::size_t m_dirtyEnd = 0;
};

} // namespace raster
