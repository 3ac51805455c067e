#pragma once

#include <sane/sane.h>

#include "Dib.h"

#include <cstdint>
#include <span>
#include <vector>

namespace scan
{

// The frame format as the backend sent it. Backends may send formats beyond SANE_Frame's
// enumerators (SANE_FRAME_JPEG and the like are only macros), and reading such a value as a
// SANE_Frame is undefined behaviour, so it is read as the int it is.
int FrameFormatOf(const SANE_Parameters &parameters);

// True for the red, green and blue frames of a three-pass scan.
bool IsThreePassFrame(int frameFormat);

// The colour tables of the rows: lineart as SANE delivers it, a set bit black; grey as its level.
raster::ColorTable LineartColors();
raster::ColorTable GreyColors();

// Takes the rows of an image as they are completed, top row first. The rows are those of a BMP file
// of the format Begin() names (1, 8 or 24 bits, blue before green before red), each format.Stride()
// bytes with zeros past the last pixel, so a writer copies them as they are.
class RowSink
{
  public:
    virtual ~RowSink() = default;
    // Once, before the first row. The height is 0 while it is unknown; the order is top row first.
    virtual void Begin(const raster::DibFormat &format) = 0;
    // Throws ScanError when the row cannot be kept.
    virtual void AddRow(const std::uint8_t *row) = 0;
};

// Turns the bytes of SANE frames, in reads of any size, into the rows of one image:
//   grey at depth 1  -> 1 bit, LineartColors() (a set bit is black, as SANE delivers it)
//   grey at 8 or 16  -> 8 bits, GreyColors()
//   RGB, or red, green and blue frames of a three-pass scan -> 24 bits
// 16-bit samples (host byte order, as SANE delivers them) keep their high byte. Padding at the
// end of a line (bytes_per_line beyond pixels_per_line) is dropped, and an unknown height
// (lines = -1) grows with every row. It knows nothing of how the bytes are read.
class FrameAssembler
{
  public:
    // The rows of a grey or RGB frame go to the sink as they are completed and nothing holds the page;
    // the red, green and blue frames of a three-pass scan are put together here, as no row is whole
    // before the last frame, and go to the sink at Finish().
    FrameAssembler(RowSink &sink, int dotsPerInch) : m_sink(sink), m_dotsPerInch(dotsPerInch) {}

    // Starts the next frame. Throws ScanError for what cannot be assembled: an unknown format or
    // depth, sizes beyond the limits, a frame that does not belong to the image already begun.
    void BeginFrame(const SANE_Parameters &parameters);
    // Throws ScanError when the image grows beyond what memory should hold.
    void AddBytes(std::span<const std::uint8_t> bytes);
    // A row left incomplete at the end of a frame is dropped.
    void EndFrame();
    // True after a grey or RGB frame, or after the last of a three-pass scan's frames.
    bool IsComplete() const { return m_complete; }

    // After the last frame: hands over the rows still held, and throws ScanError when no complete row
    // arrived.
    void Finish();

  private:
    enum class Output { None, Mono, Gray8, Rgb888 };

    void AddRow(const std::uint8_t *in);
    std::uint8_t *RowForWriting(int row);
    raster::DibFormat PageFormat(int height) const;

    RowSink &m_sink;
    int m_dotsPerInch = 0;
    // Single-pass rows on their way to the sink, one at a time.
    bool m_streaming = false;
    std::vector<std::uint8_t> m_streamRow;

    Output m_output = Output::None;
    int m_width = 0;
    unsigned m_bitsPerPixel = 0;
    std::int64_t m_stride = 0;
    std::vector<std::uint8_t> m_pixels;
    int m_rows = 0;
    unsigned m_channelsSeen = 0;
    bool m_complete = false;

    // The frame being read.
    int m_frameFormat = SANE_FRAME_GRAY;
    int m_frameDepth = 0;
    bool m_isLastFrame = false;
    bool m_inFrame = false;
    int m_frameRow = 0;
    std::vector<std::uint8_t> m_partialRow;
    std::size_t m_partialSize = 0;
};

} // namespace scan
