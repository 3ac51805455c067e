#include "TurnedCopy.h"

#include "BmpWriter.h"
#include "ByteSink.h"
#include "Errors.h"
#include "PixelReader.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <unistd.h>

namespace raster
{

namespace
{

// Rows of the new file gathered before they are written, so that the band is read along its rows.
constexpr int kRowGroup = 32;

void WriteAt(int fd, const std::uint8_t *data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw WriteError();
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

// Source rows in the new file's pixel format: packed bits, one byte a pixel, or blue, green, red.
class RowNormaliser
{
  public:
    RowNormaliser(const DibFormat &source, int outBits)
        : m_source(source), m_reader(source), m_outBits(outBits)
    {
    }

    void Normalise(const std::uint8_t *in, std::uint8_t *out) const
    {
        const int width = m_source.width;
        if (m_source.bitsPerPixel == m_outBits) {
            std::copy_n(in, (std::size_t(width) * std::size_t(m_outBits) + 7) / 8, out);
        } else if (m_source.bitsPerPixel == 4) {
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<std::uint8_t>(x & 1 ? in[x >> 1] & 0x0F : in[x >> 1] >> 4);
        } else {
            for (int x = 0; x < width; ++x, out += 3) {
                const std::uint32_t rgb = m_reader.ColorAt(in, static_cast<std::uint32_t>(x));
                out[0] = static_cast<std::uint8_t>(rgb);
                out[1] = static_cast<std::uint8_t>(rgb >> 8);
                out[2] = static_cast<std::uint8_t>(rgb >> 16);
            }
        }
    }

  private:
    const DibFormat &m_source;
    PixelReader m_reader;
    int m_outBits;
};

std::size_t PackedBytes(int pixels, int bits)
{
    return (std::size_t(pixels) * std::size_t(bits) + 7) / 8;
}

// Pixel `from` of one normalised row to pixel `to` of another; `to` starts out all zero bits.
void CopyPixel(const std::uint8_t *in, int from, std::uint8_t *out, int to, int bits)
{
    if (bits == 1) {
        if ((in[from >> 3] >> (7 - (from & 7))) & 1)
            out[to >> 3] |= static_cast<std::uint8_t>(0x80 >> (to & 7));
    } else if (bits == 8) {
        out[to] = in[from];
    } else {
        std::copy_n(in + std::size_t(from) * 3, 3, out + std::size_t(to) * 3);
    }
}

class TurnedWriter
{
  public:
    TurnedWriter(RowSource &rows, const DibFormat &source, int quarterTurns, int fd, std::size_t bandBytes)
        : m_rows(rows), m_source(source), m_turns(quarterTurns), m_format(TurnedFormat(source, quarterTurns)),
          m_normaliser(source, m_format.bitsPerPixel), m_fd(fd), m_stride(m_format.Stride()),
          m_rowBytes(PackedBytes(source.width, m_format.bitsPerPixel)), m_bandBytes(bandBytes)
    {
        MemorySink headers;
        WriteBitmapHeaders(m_format, headers);
        WriteAt(m_fd, headers.Bytes().data(), headers.Bytes().size(), 0);
        m_pixelOffset = headers.Bytes().size();
    }

    void Write()
    {
        if (m_source.width == 0 || m_source.height == 0)
            return;
        if (m_turns % 2 == 0)
            WriteUprightOrHalfTurned();
        else
            WriteQuarterTurned();
    }

  private:
    std::uint64_t RowOffset(int line) const
    {
        // The file holds the bottom line first.
        return m_pixelOffset + std::uint64_t(m_format.height - 1 - line) * m_stride;
    }

    // Each source line is one line of the new file, as it is or turned end for end. A band of source
    // rows in storage order is a run of consecutive rows of the file, written at once.
    void WriteUprightOrHalfTurned()
    {
        const int bandRows = std::max(1, int(m_bandBytes / m_stride));
        std::vector<std::uint8_t> band(m_stride * std::size_t(bandRows));
        std::vector<std::uint8_t> normalised(m_rowBytes);
        const int height = m_source.height;
        for (int first = 0; first < height; first += bandRows) {
            const int count = std::min(bandRows, height - first);
            std::fill(band.begin(), band.end(), std::uint8_t{0});
            int lowestLine = m_format.height;
            for (int i = 0; i < count; ++i) {
                const int sourceLine =
                    m_source.order == RowOrder::BottomUp ? height - 1 - (first + i) : first + i;
                lowestLine = std::min(lowestLine, m_turns == 0 ? sourceLine : height - 1 - sourceLine);
            }
            for (int i = 0; i < count; ++i) {
                const int storage = first + i;
                const int sourceLine = m_source.order == RowOrder::BottomUp ? height - 1 - storage : storage;
                const int line = m_turns == 0 ? sourceLine : height - 1 - sourceLine;
                // Rows of the band in the file's order: the lowest line of the band is the last row.
                std::uint8_t *out = band.data() + std::size_t(count - 1 - (line - lowestLine)) * m_stride;
                const std::uint8_t *in = m_rows.Row(storage).bytes;
                if (m_turns == 0 && m_source.bitsPerPixel == m_format.bitsPerPixel &&
                    m_format.bitsPerPixel <= 8) {
                    // Indexed rows keep their stored bytes, padding included.
                    std::copy_n(in, m_stride, out);
                } else if (m_turns == 0) {
                    m_normaliser.Normalise(in, out);
                } else {
                    m_normaliser.Normalise(in, normalised.data());
                    for (int x = 0; x < m_source.width; ++x)
                        CopyPixel(normalised.data(), m_source.width - 1 - x, out, x, m_format.bitsPerPixel);
                }
            }
            WriteAt(m_fd, band.data(), m_stride * std::size_t(count), RowOffset(lowestLine + count - 1));
        }
    }

    // Source line y is column x of the new file, and each band of source lines is a run of pixels in
    // every row of it. Band edges fall on whole bytes of the new file's rows.
    void WriteQuarterTurned()
    {
        const int bits = m_format.bitsPerPixel;
        const int outWidth = m_format.width, outHeight = m_format.height;
        const int bandPixels = std::max(8, int(m_bandBytes / m_rowBytes) / 8 * 8);
        std::vector<std::uint8_t> band(m_rowBytes * std::size_t(bandPixels));
        const std::size_t runCapacity = m_stride;
        std::vector<std::uint8_t> runs(runCapacity * kRowGroup);

        // The bands of the new file's columns, taken in the order that reads source rows in storage order.
        std::vector<int> bandStarts;
        for (int x0 = 0; x0 < outWidth; x0 += bandPixels)
            bandStarts.push_back(x0);
        const bool columnsRunWithStorage = (m_turns == 3) == (m_source.order == RowOrder::TopDown);
        if (!columnsRunWithStorage)
            std::reverse(bandStarts.begin(), bandStarts.end());

        for (const int x0 : bandStarts) {
            const int x1 = std::min(outWidth, x0 + bandPixels);
            // Column x of the new file is source line x (three quarters) or height - 1 - x (one quarter).
            const int lineA = m_turns == 3 ? x0 : m_source.height - x1;
            const int lineB = m_turns == 3 ? x1 - 1 : m_source.height - 1 - x0;
            const int storageA = m_source.StorageRow(lineA), storageB = m_source.StorageRow(lineB);
            for (int storage = std::min(storageA, storageB); storage <= std::max(storageA, storageB);
                 ++storage) {
                const int line = m_source.StorageRow(storage); // the mapping is its own inverse
                const int column = m_turns == 3 ? line : m_source.height - 1 - line;
                m_normaliser.Normalise(m_rows.Row(storage).bytes,
                                       band.data() + std::size_t(column - x0) * m_rowBytes);
            }

            const bool lastBand = x1 == outWidth;
            const std::size_t runStart = std::size_t(x0) * std::size_t(bits) / 8;
            const std::size_t runBytes = lastBand ? m_stride - runStart : PackedBytes(x1 - x0, bits);
            for (int y0 = 0; y0 < outHeight; y0 += kRowGroup) {
                const int rowsInGroup = std::min(kRowGroup, outHeight - y0);
                std::fill(runs.begin(), runs.end(), std::uint8_t{0});
                for (int i = 0; i < x1 - x0; ++i) {
                    const std::uint8_t *in = band.data() + std::size_t(i) * m_rowBytes;
                    for (int g = 0; g < rowsInGroup; ++g) {
                        const int y = y0 + g;
                        // Pixel (x, y) of the new file is source pixel (y, h - 1 - x) for one quarter
                        // turn clockwise and (w - 1 - y, x) for three.
                        const int sourceX = m_turns == 1 ? y : m_source.width - 1 - y;
                        CopyPixel(in, sourceX, runs.data() + std::size_t(g) * runCapacity, i, bits);
                    }
                }
                for (int g = 0; g < rowsInGroup; ++g)
                    WriteAt(m_fd, runs.data() + std::size_t(g) * runCapacity, runBytes,
                            RowOffset(y0 + g) + runStart);
            }
        }
    }

    RowSource &m_rows;
    const DibFormat &m_source;
    int m_turns;
    DibFormat m_format;
    RowNormaliser m_normaliser;
    int m_fd;
    std::size_t m_stride;
    std::size_t m_rowBytes; // of a normalised source row
    // A quarter turn writes each band as one short run in every row of the new file, so larger bands
    // mean fewer, longer writes.
    std::size_t m_bandBytes;
    std::uint64_t m_pixelOffset = 0;
};

} // namespace

DibFormat TurnedFormat(const DibFormat &source, int quarterTurns)
{
    const bool swaps = quarterTurns % 2 != 0;
    DibFormat format;
    format.width = swaps ? source.height : source.width;
    format.height = swaps ? source.width : source.height;
    format.bitsPerPixel = source.bitsPerPixel == 1 ? 1 : source.bitsPerPixel <= 8 ? 8 : 24;
    if (source.bitsPerPixel <= 8)
        format.colors = source.colors;
    format.pixelsPerMeterX = swaps ? source.pixelsPerMeterY : source.pixelsPerMeterX;
    format.pixelsPerMeterY = swaps ? source.pixelsPerMeterX : source.pixelsPerMeterY;
    return format;
}

void WriteTurnedBitmap(RowSource &rows, const DibFormat &source, int quarterTurns,
                       const std::string &fileName, std::size_t bandBytes)
{
    quarterTurns = (quarterTurns % 4 + 4) % 4;
    ReplacingFile file(fileName, ReplacingFile::Link::Replace);
    TurnedWriter(rows, source, quarterTurns, file.Descriptor(), bandBytes).Write();
    file.Commit();
}

} // namespace raster
