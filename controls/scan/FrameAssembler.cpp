/*
 * Turns the raw bytes of SANE frames into the rows of one top-down BMP page and passes them to
 * m_sink. For each frame the caller uses BeginFrame, then AddBytes as data arrives, then EndFrame;
 * Finish closes the page. A grey or RGB frame holds whole pixels, so its rows go to the sink as
 * soon as they are complete. Red, green and blue frames each bring a third of every pixel, so they
 * are merged in m_pixels and reach the sink only in Finish. The first frame fixes the page's width
 * and pixel layout.
 */
#include "FrameAssembler.h"

#include "ScanError.h"

#include "RasterLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace scan
{

namespace
{

// A backend that reports nonsense meets the raster layer's limits, which every page file must fit
// anyway; a line of the widest page holds three 16-bit samples a pixel at the most.
constexpr std::int64_t kMaxBytesPerLine = raster::kMaxRasterSide * 3 * 2;
constexpr double kMetresPerInch = 0.0254;
constexpr std::uint8_t kFullIntensity = 0xff;
constexpr int kGreys = 256;

// Where a colour's sample lies in a 24-bit BMP pixel, which stores blue, green, red.
constexpr int kRedByte = 2;
constexpr int kGreenByte = 1;
constexpr int kBlueByte = 0;

// Bit number of a three-pass frame in m_channelsSeen. Anything but red or green counts as blue, so
// callers check IsThreePassFrame first.
int ChannelOf(int format)
{
    return format == SANE_FRAME_RED ? 0 : format == SANE_FRAME_GREEN ? 1 : 2;
}

int PixelByteOf(int format)
{
    return format == SANE_FRAME_RED ? kRedByte : format == SANE_FRAME_GREEN ? kGreenByte : kBlueByte;
}

// SANE's colour pixel is red, green, blue; the file's is blue, green, red.
void PutBgr(std::uint8_t *out, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    out[kRedByte] = red;
    out[kGreenByte] = green;
    out[kBlueByte] = blue;
}

int SamplesPerPixel(int format)
{
    return format == SANE_FRAME_RGB ? 3 : 1;
}

// One sample of an input row reduced to 8 bits. At depth 1 a set bit is full intensity: that is
// SANE's rule for colour frames (grey depth-1 frames, where a set bit is black, are copied as
// bits and never come here).
std::uint8_t Sample8(const std::uint8_t *row, std::int64_t index, int depth)
{
    // At depth 1 the leftmost sample is the top bit: index 10 is byte 1, mask 0x20.
    switch (depth) {
    case 1:
        return (row[index / 8] & (0x80 >> (index % 8))) ? kFullIntensity : 0;
    // The sample is in the machine's byte order and may be unaligned, hence memcpy; the shift
    // keeps the high byte, so 0xABCD becomes 0xAB.
    case 16: {
        std::uint16_t sample = 0;
        std::memcpy(&sample, row + index * 2, sizeof sample);
        return static_cast<std::uint8_t>(sample >> 8);
    }
    default:
        return row[index];
    }
}

[[noreturn]] void ThrowUnsupported(const QString &what)
{
    throw ScanError(SANE_STATUS_UNSUPPORTED, QStringLiteral("掃描器傳回無法處理的影像：%1").arg(what));
}

[[noreturn]] void ThrowNoImage()
{
    throw ScanError(SANE_STATUS_IO_ERROR, QStringLiteral("掃描器沒有傳回任何影像資料"));
}

// 300 dpi gives 11811 dots per metre; an unknown resolution, zero or less, gives 0.
int DotsPerMetreOf(int dotsPerInch)
{
    return dotsPerInch > 0 ? static_cast<int>(std::lround(dotsPerInch / kMetresPerInch)) : 0;
}

[[noreturn]] void ThrowTooLarge()
{
    throw ScanError(SANE_STATUS_NO_MEM, QStringLiteral("影像太大，記憶體不足。請選擇較低的解析度。"));
}

} // namespace

// Index 0 is white and 1 black, matching SANE's grey depth-1 bits, so Mono rows need no inversion.
raster::ColorTable LineartColors()
{
    return {raster::RgbQuad{0xff, 0xff, 0xff, 0}, raster::RgbQuad{0, 0, 0, 0}};
}

// Entry i is grey level i, so a sample serves directly as its colour index.
raster::ColorTable GreyColors()
{
    raster::ColorTable greys(kGreys);
    for (int i = 0; i < kGreys; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        greys[static_cast<std::size_t>(i)] = raster::RgbQuad{level, level, level, 0};
    }
    return greys;
}

// Copied out as a plain int, so that a value outside SANE's enumeration can still be compared and
// named in the error.
int FrameFormatOf(const SANE_Parameters &parameters)
{
    static_assert(sizeof parameters.format == sizeof(int));
    int format = 0;
    std::memcpy(&format, &parameters.format, sizeof format);
    return format;
}

bool IsThreePassFrame(int frameFormat)
{
    return frameFormat == SANE_FRAME_RED || frameFormat == SANE_FRAME_GREEN || frameFormat == SANE_FRAME_BLUE;
}

void FrameAssembler::BeginFrame(const SANE_Parameters &p)
{
    const int format = FrameFormatOf(p);
    if (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB && !IsThreePassFrame(format))
        ThrowUnsupported(QStringLiteral("影格格式 %1").arg(format));
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        ThrowUnsupported(QStringLiteral("色彩深度 %1").arg(p.depth));
    if (p.pixels_per_line <= 0 || p.pixels_per_line > raster::kMaxRasterSide)
        ThrowUnsupported(QStringLiteral("每行 %1 像素").arg(p.pixels_per_line));
    // The least a line can hold: 2550 RGB pixels at depth 8 need 7650 bytes. Longer lines are
    // accepted as padded, shorter ones would make AddRow read past the row.
    const std::uint64_t neededBytes =
        raster::RowBytes(static_cast<std::uint64_t>(p.pixels_per_line),
                         static_cast<unsigned>(SamplesPerPixel(format) * p.depth));
    // The negative test must come first, because the cast would turn a negative length into a huge
    // one that passes.
    if (p.bytes_per_line < 0 || static_cast<std::uint64_t>(p.bytes_per_line) < neededBytes ||
        p.bytes_per_line > kMaxBytesPerLine)
        ThrowUnsupported(QStringLiteral("每行 %1 位元組").arg(p.bytes_per_line));

    // Depth 16 is reduced to 8 bits, and colour of any depth, three-pass included, becomes 24-bit.
    const Output output =
        format == SANE_FRAME_GRAY ? (p.depth == 1 ? Output::Mono : Output::Gray8) : Output::Rgb888;
    if (m_output == Output::None) {
        m_output = output;
        m_width = p.pixels_per_line;
        // Rows padded to 32 bits are the file's layout, so a writer can take the rows as they are.
        m_bitsPerPixel = output == Output::Mono ? 1 : output == Output::Gray8 ? 8 : 24;
        m_stride =
            static_cast<std::int64_t>(raster::RowStride(static_cast<std::uint64_t>(m_width), m_bitsPerPixel));
        // A line count that is not positive means the height is unknown; RowForWriting then checks
        // the limits as rows arrive.
        if (p.lines > 0 && !raster::FitsRasterLimits(m_width, p.lines, m_bitsPerPixel))
            ThrowTooLarge();
        m_streaming = !IsThreePassFrame(format);
        if (m_streaming) {
            m_streamRow.assign(static_cast<std::size_t>(m_stride), 0);
            m_sink.Begin(PageFormat(p.lines > 0 ? p.lines : 0));
        } else if (p.lines > 0) {
            // Only reserves: the size still grows row by row, so a scan that stops early leaves no
            // blank rows.
            m_pixels.reserve(static_cast<std::size_t>(m_stride * p.lines));
        }
    } else if (m_complete || !IsThreePassFrame(format) || p.pixels_per_line != m_width) {
        // Only the red, green and blue frames of a three-pass scan make one image together.
        ThrowUnsupported(QStringLiteral("影格與先前的影格不相符"));
    }

    m_frameFormat = format;
    m_frameDepth = p.depth;
    m_isLastFrame = p.last_frame != SANE_FALSE;
    m_inFrame = true;
    // Each pass starts again at the top row, so its samples land in the pixels of the passes
    // before it.
    m_frameRow = 0;
    // The buffer's size doubles as the input row length in AddBytes. It is at least 1 after the
    // checks above, so the loop there always advances.
    m_partialRow.assign(static_cast<std::size_t>(p.bytes_per_line), 0);
    m_partialSize = 0;
}

// Chunks may split rows anywhere. With 100-byte rows, a 250-byte chunk yields two rows directly
// and leaves 50 bytes in m_partialRow; the next 50 complete the third.
void FrameAssembler::AddBytes(std::span<const std::uint8_t> bytes)
{
    if (!m_inFrame)
        return;
    const std::size_t rowBytes = m_partialRow.size();
    while (!bytes.empty()) {
        if (m_partialSize == 0 && bytes.size() >= rowBytes) {
            AddRow(bytes.data());
            bytes = bytes.subspan(rowBytes);
            continue;
        }
        const std::size_t take = std::min(rowBytes - m_partialSize, bytes.size());
        std::memcpy(m_partialRow.data() + m_partialSize, bytes.data(), take);
        m_partialSize += take;
        bytes = bytes.subspan(take);
        if (m_partialSize == rowBytes) {
            AddRow(m_partialRow.data());
            m_partialSize = 0;
        }
    }
}

// An unfinished last row is dropped.
void FrameAssembler::EndFrame()
{
    if (!m_inFrame)
        return;
    m_inFrame = false;
    m_partialSize = 0;
    if (IsThreePassFrame(m_frameFormat)) {
        m_channelsSeen |= 1u << ChannelOf(m_frameFormat);
        // Red, green and blue set bits 1, 2 and 4, so 0b111 means all three passes are in, even if
        // the backend never flags a last frame.
        m_complete = m_isLastFrame || m_channelsSeen == 0b111;
    } else {
        m_complete = true;
    }
}

std::uint8_t *FrameAssembler::RowForWriting(int row)
{
    if (!raster::FitsRasterLimits(m_width, std::int64_t{row} + 1, m_bitsPerPixel))
        ThrowTooLarge();
    if (m_streaming) {
        // Bytes past the last pixel are never written, so the padding stays zero row after row.
        m_rows = row + 1;
        return m_streamRow.data();
    }
    // New bytes are zero, so a colour whose pass is missing or shorter reads as none of that
    // colour. Resizing may move the buffer, so the returned pointer is good only until the next
    // call.
    const auto end = static_cast<std::size_t>((std::int64_t{row} + 1) * m_stride);
    if (end > m_pixels.size())
        m_pixels.resize(end, 0);
    // A later pass with fewer rows must not shorten the image.
    m_rows = std::max(m_rows, row + 1);
    return m_pixels.data() + std::int64_t{row} * m_stride;
}

void FrameAssembler::AddRow(const std::uint8_t *in)
{
    std::uint8_t *out = RowForWriting(m_frameRow++);
    const int depth = m_frameDepth;
    switch (m_output) {
    case Output::Mono:
        // Copies just the pixels' bytes, not the backend's whole line, which may be longer than
        // the output row.
        std::memcpy(out, in,
                    static_cast<std::size_t>(raster::RowBytes(static_cast<std::uint64_t>(m_width), 1)));
        break;
    case Output::Gray8:
        for (std::int64_t x = 0; x < m_width; ++x)
            out[x] = Sample8(in, x, depth);
        break;
    case Output::Rgb888:
        if (IsThreePassFrame(m_frameFormat)) {
            // Writes one byte in three and leaves the other two colours as earlier passes set
            // them.
            const int at = PixelByteOf(m_frameFormat);
            for (std::int64_t x = 0; x < m_width; ++x)
                out[x * 3 + at] = Sample8(in, x, depth);
        } else if (depth == 8) {
            for (std::int64_t x = 0; x < m_width; ++x, in += 3)
                PutBgr(out + x * 3, in[0], in[1], in[2]);
        } else {
            for (std::int64_t x = 0; x < m_width; ++x)
                PutBgr(out + x * 3, Sample8(in, x * 3, depth), Sample8(in, x * 3 + 1, depth),
                       Sample8(in, x * 3 + 2, depth));
        }
        break;
    case Output::None:
        return;
    }
    if (m_streaming)
        m_sink.AddRow(out);
}

raster::DibFormat FrameAssembler::PageFormat(int height) const
{
    raster::DibFormat format;
    format.width = m_width;
    format.height = height;
    format.order = raster::RowOrder::TopDown;
    switch (m_output) {
    case Output::Mono:
        format.bitsPerPixel = 1;
        format.colors = LineartColors();
        break;
    case Output::Gray8:
        format.bitsPerPixel = 8;
        format.colors = GreyColors();
        break;
    case Output::Rgb888:
    case Output::None:
        format.bitsPerPixel = 24;
        break;
    }
    format.pixelsPerMeterX = DotsPerMetreOf(m_dotsPerInch);
    format.pixelsPerMeterY = format.pixelsPerMeterX;
    return format;
}

// Call after the last EndFrame. Streamed rows are already with the sink; a three-pass page starts
// here, with the height taken from the rows received rather than the announced count.
void FrameAssembler::Finish()
{
    if (m_rows == 0)
        ThrowNoImage();
    if (m_streaming)
        return;
    m_sink.Begin(PageFormat(m_rows));
    for (int row = 0; row < m_rows; ++row)
        m_sink.AddRow(m_pixels.data() + std::int64_t{row} * m_stride);
}

} // namespace scan
