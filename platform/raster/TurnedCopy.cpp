#include "TurnedCopy.h"

#include "BmpWriter.h"
#include "ByteSink.h"
#include "Errors.h"
#include "PixelReader.h"
#include "RasterLimits.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster
{

namespace
{

// Source lines gathered before a quarter turn spreads them over the rows of the new file: one byte of a
// one-bit row, and eight pixels of the others.
constexpr int kTileLines = 8;
// A one-bit slice starts at the byte that holds its first column, up to seven pixels before it, so a
// tile line has room for a byte's worth of pixels more than the stripe's rows.
constexpr int kSliceLeadRoom = 8;

constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> reversed{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (byte & (1u << bit))
                reversed[byte] |= static_cast<std::uint8_t>(0x80u >> bit);
    return reversed;
}();

// An 8 x 8 block of bits, row r in byte 7 - r (the highest byte first) and its pixel c in bit 7 - c,
// turned about its diagonal: bit c of row r becomes bit r of row c.
constexpr std::uint64_t TransposeBits(std::uint64_t block)
{
    std::uint64_t t = (block ^ (block >> 7)) & 0x00AA00AA00AA00AAull;
    block ^= t ^ (t << 7);
    t = (block ^ (block >> 14)) & 0x0000CCCC0000CCCCull;
    block ^= t ^ (t << 14);
    t = (block ^ (block >> 28)) & 0x00000000F0F0F0F0ull;
    block ^= t ^ (t << 28);
    return block;
}
static_assert(TransposeBits(0x0100000000000000ull) == 0x80u, "pixel 7 of row 0 becomes pixel 0 of row 7");
static_assert(TransposeBits(0x0000000000000040ull) == 0x0001000000000000ull,
              "pixel 1 of row 7 becomes pixel 7 of row 1");

// Eight rows of eight bytes turned about their diagonal: byte j of row i becomes byte i of row j.
void TransposeBytes(const std::array<const std::uint8_t *, 8> &in, const std::array<std::uint8_t *, 8> &out)
{
#if defined(__SSE2__)
    const auto load = [&](std::size_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in[i])); };
    const __m128i pairs01 = _mm_unpacklo_epi8(load(0), load(1));
    const __m128i pairs23 = _mm_unpacklo_epi8(load(2), load(3));
    const __m128i pairs45 = _mm_unpacklo_epi8(load(4), load(5));
    const __m128i pairs67 = _mm_unpacklo_epi8(load(6), load(7));
    // Rows 0 to 3, then 4 to 7, of bytes 0 to 3 and of bytes 4 to 7.
    const __m128i low0123 = _mm_unpacklo_epi16(pairs01, pairs23);
    const __m128i high0123 = _mm_unpackhi_epi16(pairs01, pairs23);
    const __m128i low4567 = _mm_unpacklo_epi16(pairs45, pairs67);
    const __m128i high4567 = _mm_unpackhi_epi16(pairs45, pairs67);
    // Two whole new rows in each.
    const __m128i rows[4] = {_mm_unpacklo_epi32(low0123, low4567), _mm_unpackhi_epi32(low0123, low4567),
                             _mm_unpacklo_epi32(high0123, high4567), _mm_unpackhi_epi32(high0123, high4567)};
    for (std::size_t j = 0; j < 4; ++j) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[2 * j]), rows[j]);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out[2 * j + 1]), _mm_unpackhi_epi64(rows[j], rows[j]));
    }
#else
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 8; ++j)
            out[j][i] = in[i][j];
#endif
}

// The same for eight rows of eight three-byte pixels; fixed counts let the compiler unroll it whole.
void TransposePixels24(const std::array<const std::uint8_t *, 8> &in, const std::array<std::uint8_t *, 8> &out)
{
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 8; ++j)
            std::memcpy(out[j] + 3 * i, in[i] + 3 * j, 3);
}

std::size_t PackedBytes(int pixels, int bits)
{
    return static_cast<std::size_t>(RowBytes(static_cast<std::uint64_t>(pixels), static_cast<unsigned>(bits)));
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
            std::copy_n(in, PackedBytes(width, m_outBits), out);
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

class TurnedWriter
{
  public:
    TurnedWriter(const RowOpener &openRows, const DibFormat &source, int quarterTurns, int fd,
                 std::size_t bandBytes)
        : m_openRows(openRows), m_source(source), m_turns(quarterTurns),
          m_format(TurnedFormat(source, quarterTurns)), m_normaliser(source, m_format.bitsPerPixel), m_fd(fd),
          m_stride(m_format.Stride()), m_rowBytes(PackedBytes(source.width, m_format.bitsPerPixel)),
          m_bandBytes(bandBytes)
    {
        m_pixelOffset = WriteBitmapHeadersAt(m_format, {}, m_fd);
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
        const int bandRows = std::clamp(int(m_bandBytes / m_stride), 1, m_source.height);
        std::vector<std::uint8_t> band(m_stride * std::size_t(bandRows));
        std::vector<std::uint8_t> normalised(m_rowBytes);
        const int height = m_source.height;
        const auto rows = m_openRows();
        const auto lineOf = [&](int storage) {
            const int sourceLine = m_source.order == RowOrder::BottomUp ? height - 1 - storage : storage;
            return m_turns == 0 ? sourceLine : height - 1 - sourceLine;
        };
        for (int first = 0; first < height; first += bandRows) {
            const int count = std::min(bandRows, height - first);
            std::fill(band.begin(), band.end(), std::uint8_t{0});
            // The band's lines run one way or the other: its lowest is at one of its ends.
            const int lowestLine = std::min(lineOf(first), lineOf(first + count - 1));
            for (int i = 0; i < count; ++i) {
                const int storage = first + i;
                const int line = lineOf(storage);
                // Rows of the band in the file's order: the lowest line of the band is the last row.
                std::uint8_t *out = band.data() + std::size_t(count - 1 - (line - lowestLine)) * m_stride;
                const std::uint8_t *in = rows->Row(storage).bytes;
                if (m_turns == 0 && m_source.bitsPerPixel == m_format.bitsPerPixel &&
                    m_format.bitsPerPixel <= 8) {
                    // Indexed rows keep their stored bytes, padding included.
                    std::copy_n(in, m_stride, out);
                } else if (m_turns == 0) {
                    m_normaliser.Normalise(in, out);
                } else {
                    if (m_source.bitsPerPixel != m_format.bitsPerPixel) {
                        m_normaliser.Normalise(in, normalised.data());
                        in = normalised.data();
                    }
                    Reverse(in, out);
                }
            }
            WriteAllAt(m_fd, band.data(), m_stride * std::size_t(count), RowOffset(lowestLine + count - 1));
        }
    }

    // The row turned end for end; out starts all zero.
    void Reverse(const std::uint8_t *in, std::uint8_t *out) const
    {
        const int width = m_source.width;
        if (m_format.bitsPerPixel == 8) {
            std::reverse_copy(in, in + width, out);
        } else if (m_format.bitsPerPixel == 24) {
            const std::uint8_t *pixel = in + std::size_t(width - 1) * 3;
            for (int x = 0; x < width; ++x, pixel -= 3, out += 3) {
                out[0] = pixel[0];
                out[1] = pixel[1];
                out[2] = pixel[2];
            }
        } else {
            // Bytes taken in reverse order with their bits reversed put pixel width - 1 first, behind the
            // bits of padding that followed it; a shift drops those.
            const std::size_t bytes = m_rowBytes;
            const int spare = int(bytes * 8) - width;
            for (std::size_t i = 0; i < bytes; ++i) {
                const unsigned here = kReversedBits[in[bytes - 1 - i]];
                const unsigned next = i + 1 < bytes ? kReversedBits[in[bytes - 2 - i]] : 0u;
                out[i] = static_cast<std::uint8_t>((here << spare | next >> (8 - spare)) & 0xFF);
            }
            if (spare > 0)
                out[bytes - 1] &= static_cast<std::uint8_t>(0xFF << spare);
        }
    }

    // Row y of the new file is column y (one quarter clockwise) or width - 1 - y (three quarters) of the
    // source, read bottom to top or top to bottom. The new file is made a stripe of whole rows at a
    // time, each stripe from one pass over the source, and written in one piece: a pass re-reads a
    // file the system already holds in memory, which costs far less than writing the file in short
    // runs.
    void WriteQuarterTurned()
    {
        switch (m_format.bitsPerPixel) {
        case 1:
            return m_turns == 1 ? WriteStripes<1, true>() : WriteStripes<1, false>();
        case 8:
            return m_turns == 1 ? WriteStripes<8, true>() : WriteStripes<8, false>();
        default:
            return m_turns == 1 ? WriteStripes<24, true>() : WriteStripes<24, false>();
        }
    }

    template <int Bits, bool OneQuarter> void WriteStripes()
    {
        const int outHeight = m_format.height;
        const int stripeRows = std::clamp(int(m_bandBytes / m_stride), 1, outHeight);
        std::vector<std::uint8_t> stripe(m_stride * std::size_t(stripeRows));
        std::vector<std::uint8_t> normalised(m_source.bitsPerPixel == Bits ? 0 : m_rowBytes);
        std::vector<std::uint8_t> tile(PackedBytes(stripeRows + kSliceLeadRoom, Bits) * kTileLines);
        // The file holds the bottom row first: stripes are made from the bottom up, so that it is
        // written from its start to its end.
        for (int end = outHeight; end > 0; end -= stripeRows) {
            const int first = std::max(0, end - stripeRows);
            // Rows [first, end) of the new file are these source columns; a one-bit slice starts on a byte.
            const int lowColumn = OneQuarter ? first : m_source.width - end;
            const int highColumn = OneQuarter ? end - 1 : m_source.width - 1 - first;
            const int sliceStart = Bits == 1 ? lowColumn / 8 * 8 : lowColumn;
            const std::size_t sliceBytes = PackedBytes(highColumn - sliceStart + 1, Bits);
            const std::size_t sliceOffset = std::size_t(sliceStart) * Bits / 8;
            std::fill(stripe.begin(), stripe.end(), std::uint8_t{0});

            // Source lines are gathered in tiles of kTileLines consecutive columns of the new file, so that
            // each row of the stripe then gets a run of pixels at once rather than one.
            int tileGroup = -1, lowX = 0, highX = -1;
            const auto spread = [&] {
                if (tileGroup >= 0)
                    SpreadTile<Bits, OneQuarter>(tile.data(), sliceBytes, sliceStart, lowX, highX, first, end,
                                                 stripe.data());
            };
            const auto rows = m_openRows();
            for (int storage = 0; storage < m_source.height; ++storage) {
                const int line = m_source.StorageRow(storage);
                // Source line `line` is column x of the new file.
                const int x = OneQuarter ? m_source.height - 1 - line : line;
                if (x / kTileLines != tileGroup) {
                    spread();
                    tileGroup = x / kTileLines;
                    lowX = highX = x;
                }
                lowX = std::min(lowX, x);
                highX = std::max(highX, x);
                const std::uint8_t *in = rows->Row(storage).bytes;
                if (!normalised.empty()) {
                    m_normaliser.Normalise(in, normalised.data());
                    in = normalised.data();
                }
                std::copy_n(in + sliceOffset, sliceBytes,
                            tile.data() + std::size_t(x % kTileLines) * sliceBytes);
            }
            spread();
            WriteAllAt(m_fd, stripe.data(), m_stride * std::size_t(end - first), RowOffset(end - 1));
        }
    }

    // Columns [lowX, highX] of rows [first, end) of the new file, from the source slices in tile; stripe
    // holds those rows in the file's order, row end - 1 first, and starts out all zero.
    template <int Bits, bool OneQuarter>
    void SpreadTile(const std::uint8_t *tile, std::size_t sliceBytes, int sliceStart, int lowX, int highX,
                    int first, int end, std::uint8_t *stripe) const
    {
        if constexpr (Bits == 1) {
            SpreadBitTile<OneQuarter>(tile, sliceBytes, sliceStart, lowX, highX, first, end, stripe);
        } else {
            int rest = first;
            if (lowX % kTileLines == 0 && highX - lowX == kTileLines - 1)
                rest = SpreadWholeTile<Bits, OneQuarter>(tile, sliceBytes, sliceStart, lowX, first, end, stripe);
            std::uint8_t *out = stripe + std::size_t(end - 1 - rest) * m_stride;
            for (int y = rest; y < end; ++y, out -= m_stride) {
                const int from = (OneQuarter ? y : m_source.width - 1 - y) - sliceStart;
                constexpr std::size_t Bytes = Bits / 8;
                for (int x = lowX; x <= highX; ++x) {
                    const std::uint8_t *pixel =
                        tile + std::size_t(x % kTileLines) * sliceBytes + std::size_t(from) * Bytes;
                    std::copy_n(pixel, Bytes, out + std::size_t(x) * Bytes);
                }
            }
        }
    }

    // A tile of eight whole lines, eight rows of the stripe at a time, each block of 8 x 8 pixels
    // transposed at once; returns the first row left for the pixel-at-a-time path.
    template <int Bits, bool OneQuarter>
    int SpreadWholeTile(const std::uint8_t *tile, std::size_t sliceBytes, int sliceStart, int lowX, int first,
                        int end, std::uint8_t *stripe) const
    {
        constexpr std::size_t Bytes = Bits / 8;
        int y = first;
        for (; end - y >= 8; y += 8) {
            // Rows y to y + 7 take source pixels from the lowest of them upwards, or downwards.
            const int lowest = (OneQuarter ? y : m_source.width - 1 - (y + 7)) - sliceStart;
            std::array<const std::uint8_t *, 8> in;
            std::array<std::uint8_t *, 8> out;
            for (std::size_t i = 0; i < 8; ++i) {
                in[i] = tile + i * sliceBytes + std::size_t(lowest) * Bytes;
                const int row = OneQuarter ? y + int(i) : y + 7 - int(i);
                out[i] = stripe + std::size_t(end - 1 - row) * m_stride + std::size_t(lowX) * Bytes;
            }
            if constexpr (Bits == 8)
                TransposeBytes(in, out);
            else
                TransposePixels24(in, out);
        }
        return y;
    }

    // The one-bit tile holds eight source lines, one for each column of an output byte. Eight output
    // rows whose pixels come from one byte of every line are that 8 x 8 block of bits transposed; the
    // rows at the stripe's ends that share their source byte with rows outside it take a bit at a time.
    template <bool OneQuarter>
    void SpreadBitTile(const std::uint8_t *tile, std::size_t sliceBytes, int sliceStart, int lowX, int highX,
                       int first, int end, std::uint8_t *stripe) const
    {
        // Lines of the tile outside [lowX, highX] hold another tile's pixels.
        const unsigned keep = (0xFFu >> (lowX & 7)) & (0xFFu << (7 - (highX & 7))) & 0xFFu;
        const std::size_t column = std::size_t(lowX >> 3);
        const auto rowOut = [&](int y) { return stripe + std::size_t(end - 1 - y) * m_stride + column; };
        const auto fromOf = [&](int y) { return (OneQuarter ? y : m_source.width - 1 - y) - sliceStart; };
        int y = first;
        while (y < end) {
            const int from = fromOf(y);
            const bool blockStarts = OneQuarter ? (from & 7) == 0 : (from & 7) == 7;
            if (blockStarts && end - y >= 8) {
                const std::size_t sourceByte = std::size_t(from >> 3);
                std::uint64_t block = 0;
                for (int line = 0; line < kTileLines; ++line)
                    block = block << 8 | tile[std::size_t(line) * sliceBytes + sourceByte];
                block = TransposeBits(block);
                // Byte j of the transposed block (the highest first) is source pixel 8 * sourceByte + j.
                for (int j = 0; j < 8; ++j) {
                    const unsigned byte = unsigned(block >> (56 - 8 * j)) & keep;
                    std::uint8_t *out = rowOut(OneQuarter ? y + j : y + 7 - j);
                    *out = static_cast<std::uint8_t>(*out | byte);
                }
                y += 8;
                continue;
            }
            unsigned byte = 0;
            for (int x = lowX; x <= highX; ++x) {
                const std::uint8_t *slice = tile + std::size_t(x % kTileLines) * sliceBytes;
                byte |= ((slice[from >> 3] >> (7 - (from & 7))) & 1u) << (7 - (x & 7));
            }
            std::uint8_t *out = rowOut(y);
            *out = static_cast<std::uint8_t>(*out | byte);
            ++y;
        }
    }

    const RowOpener &m_openRows;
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

void WriteTurnedBitmap(const RowOpener &openRows, const DibFormat &source, int quarterTurns,
                       const std::string &fileName, std::size_t bandBytes)
{
    quarterTurns = (quarterTurns % 4 + 4) % 4;
    ReplacingFile file(fileName, ReplacingFile::Link::Replace);
    TurnedWriter(openRows, source, quarterTurns, file.Descriptor(), bandBytes).Write();
    file.Commit();
}

} // namespace raster
