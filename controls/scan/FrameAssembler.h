#pragma once

#include <sane/sane.h>

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace scan
{

// The frame format as the backend sent it. Backends may send formats beyond SANE_Frame's
// enumerators (SANE_FRAME_JPEG and the like are only macros), and reading such a value as a
// SANE_Frame is undefined behaviour, so it is read as the int it is.
int frameFormatOf(const SANE_Parameters &parameters);

// True for the red, green and blue frames of a three-pass scan.
bool isThreePassFrame(int frameFormat);

// The shape of the rows an assembler hands out: each row is `stride` bytes in the layout of a QImage
// of `format` (Mono, Grayscale8 or RGB888), padded to 32 bits with zeros.
struct RowFormat {
    QImage::Format format = QImage::Format_Invalid;
    int width = 0;
    int height = -1; // -1 until the last row is known
    std::int64_t stride = 0;
    int dotsPerMetreX = 0; // 0: unknown
    int dotsPerMetreY = 0;
};

// Takes the rows of an image as they are completed, top row first.
class RowSink
{
  public:
    virtual ~RowSink() = default;
    // Once, before the first row.
    virtual void begin(const RowFormat &format) = 0;
    // Throws ScanError when the row cannot be kept.
    virtual void addRow(const std::uint8_t *row) = 0;
};

// Turns the bytes of SANE frames, in reads of any size, into the rows of one image:
//   grey at depth 1  -> QImage::Format_Mono (a set bit is black, as SANE delivers it)
//   grey at 8 or 16  -> QImage::Format_Grayscale8
//   RGB, or red, green and blue frames of a three-pass scan -> QImage::Format_RGB888
// 16-bit samples (host byte order, as SANE delivers them) keep their high byte. Padding at the
// end of a line (bytes_per_line beyond pixels_per_line) is dropped, and an unknown height
// (lines = -1) grows with every row. It knows nothing of how the bytes are read.
class FrameAssembler
{
  public:
    // Without a sink, the rows are kept for takeImage. With one, the rows of a grey or RGB frame go
    // to it as they are completed and nothing holds the page; the red, green and blue frames of a
    // three-pass scan are still put together here, as no row is whole before the last frame, and go
    // to the sink at finish().
    FrameAssembler() = default;
    FrameAssembler(RowSink &sink, int dotsPerInch) : m_sink(&sink), m_dotsPerInch(dotsPerInch) {}

    // Starts the next frame. Throws ScanError for what cannot be assembled: an unknown format or
    // depth, sizes beyond the limits, a frame that does not belong to the image already begun.
    void beginFrame(const SANE_Parameters &parameters);
    // Throws ScanError when the image grows beyond what memory should hold.
    void addBytes(std::span<const std::uint8_t> bytes);
    // A row left incomplete at the end of a frame is dropped.
    void endFrame();
    // True after a grey or RGB frame, or after the last of a three-pass scan's frames.
    bool isComplete() const { return m_complete; }

    // The image, with its resolution in dots per metre; the assembler is empty afterwards.
    // Throws ScanError when no complete row arrived.
    QImage takeImage(int dotsPerInch);
    // With a sink, after the last frame: hands over the rows still held, and throws ScanError when
    // no complete row arrived.
    void finish();

  private:
    enum class Output { None, Mono, Gray8, Rgb888 };

    void addRow(const std::uint8_t *in);
    std::uint8_t *rowForWriting(int row);
    RowFormat rowFormat(int height, int dotsPerInch) const;

    RowSink *m_sink = nullptr;
    int m_dotsPerInch = 0;
    // Single-pass rows on their way to the sink, one at a time.
    bool m_streaming = false;
    std::vector<std::uint8_t> m_streamRow;

    Output m_output = Output::None;
    int m_width = 0;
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
