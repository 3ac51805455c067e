#include "TurnedCopy.h"

#include "BmpWriter.h"
#include "ByteSink.h"
#include "Errors.h"
#include "FastPaths.h"
#include "FourBitPixels.h"
#include "PixelReader.h"
#include "RasterLimits.h"
#include "ReplacingFile.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Source lines gathered before a quarter turn spreads them over the rows of the new file: enough for
// each row of the stripe to get a whole cache line of pixels at once (64 bytes of one-bit pixels, 64
// pixels of the others), so that every line of the stripe is written in one go rather than touched
// again for each few columns. The tile itself stays small enough for the processor's cache.
template <int Bits> constexpr int kTileLines = Bits == 1 ? 512 : 64;
// A one-bit slice starts at the byte that holds its first column, up to seven pixels before it, and a
// three-byte pixel is read as four bytes, so a tile line has room for eight pixels more than the
// stripe's rows.
constexpr int kSliceLeadRoom = 8;

constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
    std::array<std::uint8_t, 256> reversed{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0; bit < 8; ++bit)
            if (byte & (1u << bit))
                reversed[byte] |= static_cast<std::uint8_t>(0x80u >> bit);
    return reversed;
}();

// Each byte of the word with its bits in reverse order, the bytes where they were.
constexpr std::uint64_t ReverseBitsInBytes(std::uint64_t word)
{
    word = (word & 0xF0F0F0F0F0F0F0F0ull) >> 4 | (word & 0x0F0F0F0F0F0F0F0Full) << 4;
    word = (word & 0xCCCCCCCCCCCCCCCCull) >> 2 | (word & 0x3333333333333333ull) << 2;
    word = (word & 0xAAAAAAAAAAAAAAAAull) >> 1 | (word & 0x5555555555555555ull) << 1;
    return word;
}
static_assert(ReverseBitsInBytes(0x0180000000000001ull) == 0x8001000000000080ull);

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
void TransposeBytesPlain(const std::array<const std::uint8_t *, 8> &in,
                         const std::array<std::uint8_t *, 8> &out)
{
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 8; ++j)
            out[j][i] = in[i][j];
}

#if defined(__SSE2__)
// The same, eight bytes of every row at once.
[[gnu::always_inline]] inline void TransposeBytesSse2(const std::array<const std::uint8_t *, 8> &in,
                                                      const std::array<std::uint8_t *, 8> &out)
{
    const auto load = [&](std::size_t i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(in[i]));
    };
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
}
#endif

[[gnu::always_inline]] inline void TransposeBytes(const std::array<const std::uint8_t *, 8> &in,
                                                  const std::array<std::uint8_t *, 8> &out)
{
#if defined(__SSE2__)
    if constexpr (kFastPaths)
        return TransposeBytesSse2(in, out);
#endif
    TransposeBytesPlain(in, out);
}

// The same for eight rows of eight three-byte pixels. A pixel is moved as four bytes, the fourth
// overwritten by the next pixel of its new row; the last of each row is moved alone, so that nothing
// outside the block changes. So each row of in must have a byte to read after its eighth pixel.
void TransposePixels24(const std::array<const std::uint8_t *, 8> &in,
                       const std::array<std::uint8_t *, 8> &out)
{
    for (std::size_t i = 0; i < 7; ++i)
        for (std::size_t j = 0; j < 8; ++j) {
            std::uint32_t pixel;
            std::memcpy(&pixel, in[i] + 3 * j, sizeof pixel);
            std::memcpy(out[j] + 3 * i, &pixel, sizeof pixel);
        }
    for (std::size_t j = 0; j < 8; ++j)
        std::memcpy(out[j] + 21, in[7] + 3 * j, 3);
}

std::size_t PackedBytes(int pixels, int bits)
{
    return static_cast<std::size_t>(
        RowBytes(static_cast<std::uint64_t>(pixels), static_cast<unsigned>(bits)));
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
                out[x] = FourBitIndexAt(in, static_cast<std::uint32_t>(x));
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
          m_outRowBytes(PackedBytes(m_format.width, m_format.bitsPerPixel)), m_bandBytes(bandBytes)
    {
        m_pixelOffset = WriteBitmapHeadersAt(m_format, kWorkingFileStyle, m_fd);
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
        // The file holds the top line first.
        return m_pixelOffset + std::uint64_t(line) * m_stride;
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
        // Storage row and line map to each other by the same rule, either way round.
        const auto lineOf = [&](int storage) {
            const int sourceLine = m_source.StorageRow(storage);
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
                // Rows of the band in the file's order, its lowest line first.
                std::uint8_t *out = band.data() + std::size_t(line - lowestLine) * m_stride;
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
            files::WriteAllAt(m_fd, band.data(), m_stride * std::size_t(count), RowOffset(lowestLine));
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
            std::size_t i = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Eight bytes at a time: the eight source bytes that end where the reversed row's byte i
                // starts, loaded as a little-endian word, hold those bytes in the reversed row's order
                // from the top; their bits, reversed within each byte, then read as the reversed row does.
                for (; i + 8 <= bytes; i += 8) {
                    std::uint64_t word;
                    std::memcpy(&word, in + bytes - 8 - i, sizeof word);
                    word = ReverseBitsInBytes(word);
                    if (spare > 0) {
                        const unsigned next = i + 8 < bytes ? kReversedBits[in[bytes - 9 - i]] : 0u;
                        word = word << spare | next >> (8 - spare);
                    }
                    word = __builtin_bswap64(word);
                    std::memcpy(out + i, &word, sizeof word);
                }
            }
            for (; i < bytes; ++i) {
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
    // time, each stripe from one pass over the source, and written in one piece: a pass takes a slice of
    // every row of a file the system already holds in memory, which costs far less than writing the
    // file in short runs.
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
        const int lines = m_source.height;
        const int stripeRows = std::clamp(int(m_bandBytes / m_stride), 1, outHeight);
        std::vector<std::uint8_t> stripe(m_stride * std::size_t(stripeRows));
        std::vector<std::uint8_t> normalised(m_source.bitsPerPixel == Bits ? 0 : m_rowBytes);
        const int tileLines = std::min(kTileLines<Bits>, (lines + 7) / 8 * 8);
        const std::size_t tileLineBytes = PackedBytes(stripeRows + kSliceLeadRoom, Bits);
        std::vector<std::uint8_t> tile(tileLineBytes * std::size_t(tileLines));
        std::vector<const std::uint8_t *> tileLine(std::size_t(tileLines), nullptr);
        // One-bit tiles are regrouped byte by byte before they are spread (BitColumns), their lines
        // rounded up to sixteen: tileLines is a multiple of eight, so eight more lines are room enough.
        std::vector<std::uint8_t> columns(Bits == 1 ? tileLineBytes * std::size_t(tileLines + 8) : 0);

        std::unique_ptr<RowSource> rows = m_openRows();
        // Rows kept in the new file's pixel format can be read a slice at a time; the others are read
        // whole, and from the start again for each stripe.
        RowSlices *slices = normalised.empty() ? rows->Slices() : nullptr;

        // Source line `line` is column x of the new file. Consecutive columns are consecutive rows of
        // storage, one way or the other, so a tile of columns is a run of stored rows.
        const auto storageOf = [&](int x) { return m_source.StorageRow(OneQuarter ? lines - 1 - x : x); };
        const bool storageRisesWithX = storageOf(0) <= storageOf(lines - 1);
        const int tiles = (lines + tileLines - 1) / tileLines;

        // The file holds the top row first: stripes are made from the top down, so that it is written
        // from its start to its end.
        for (int first = 0; first < outHeight; first += stripeRows) {
            const int end = std::min(outHeight, first + stripeRows);
            const auto [sliceStart, sliceOffset, sliceBytes] = SliceOf<Bits, OneQuarter>(first, end);
            // Every pixel of the stripe is spread from a tile; only the rows' padding is left to clear.
            ClearPadding(stripe.data(), end - first);
            if (!slices && first != 0)
                rows = m_openRows();

            // Tiles are taken in storage order, as rows read whole must be.
            for (int i = 0; i < tiles; ++i) {
                const int lowX = (storageRisesWithX ? i : tiles - 1 - i) * tileLines;
                const int highX = std::min(lowX + tileLines, lines) - 1;
                const int firstStored = std::min(storageOf(lowX), storageOf(highX));
                GatherTile(*rows, slices, firstStored, highX - lowX + 1, sliceOffset, sliceBytes, normalised,
                           tile.data());
                for (int x = lowX; x <= highX; ++x)
                    tileLine[std::size_t(x - lowX)] =
                        tile.data() + std::size_t(storageOf(x) - firstStored) * sliceBytes;
                if constexpr (Bits == 1)
                    SpreadBitTile<OneQuarter>(tileLine.data(), sliceBytes, sliceStart, lowX, highX, first,
                                              end, columns.data(), stripe.data());
                else
                    SpreadByteTile<Bits, OneQuarter>(tileLine.data(), sliceStart, lowX, highX, first, end,
                                                     stripe.data());
            }
            files::WriteAllAt(m_fd, stripe.data(), m_stride * std::size_t(end - first), RowOffset(first));
        }
    }

    // The part of every source line that rows [first, end) of the new file are made from: its first
    // column, byte and length. A one-bit slice starts on a byte.
    struct Slice {
        int start;
        std::size_t offset;
        std::size_t bytes;
    };
    template <int Bits, bool OneQuarter> Slice SliceOf(int first, int end) const
    {
        const int lowColumn = OneQuarter ? first : m_source.width - end;
        const int highColumn = OneQuarter ? end - 1 : m_source.width - 1 - first;
        const int start = Bits == 1 ? lowColumn / 8 * 8 : lowColumn;
        return {start, std::size_t(start) * Bits / 8, PackedBytes(highColumn - start + 1, Bits)};
    }

    // Zeroes the bytes after the pixels of each of the first `rows` rows of a stripe.
    void ClearPadding(std::uint8_t *stripe, int rows) const
    {
        for (std::size_t row = 0; row < std::size_t(rows); ++row)
            std::fill_n(stripe + row * m_stride + m_outRowBytes, m_stride - m_outRowBytes, std::uint8_t{0});
    }

    // Bytes [offset, offset + size) of stored rows [first, first + count) in the new file's pixel format,
    // one after another in tile.
    void GatherTile(RowSource &rows, RowSlices *slices, int first, int count, std::size_t offset,
                    std::size_t size, std::vector<std::uint8_t> &normalised, std::uint8_t *tile) const
    {
        if (slices)
            return slices->CopySlices(first, count, offset, size, tile);
        for (int storage = first; storage < first + count; ++storage, tile += size) {
            const std::uint8_t *in = rows.Row(storage).bytes;
            if (!normalised.empty()) {
                m_normaliser.Normalise(in, normalised.data());
                in = normalised.data();
            }
            std::copy_n(in + offset, size, tile);
        }
    }

    // Where row y of the new file is in a tile line: column y of the source, or width - 1 - y.
    template <bool OneQuarter> int SliceIndex(int y, int sliceStart) const
    {
        return (OneQuarter ? y : m_source.width - 1 - y) - sliceStart;
    }

    // Columns [lowX, highX] of rows [first, end) of the new file from the tile's lines, line x - lowX
    // holding column x; stripe holds those rows in the file's order, row first first. Eight rows are
    // made at a time, a block of 8 x 8 pixels transposed at once; the last few rows and columns a pixel
    // at a time.
    template <int Bits, bool OneQuarter>
    void SpreadByteTile(const std::uint8_t *const *line, int sliceStart, int lowX, int highX, int first,
                        int end, std::uint8_t *stripe) const
    {
        constexpr std::size_t Bytes = Bits / 8;
        const int blockEnd = lowX + (highX - lowX + 1) / 8 * 8;
        const auto rowOut = [&](int y) { return stripe + std::size_t(y - first) * m_stride; };
        const auto pixelAt = [&](int x, int y) {
            std::copy_n(line[x - lowX] + std::size_t(SliceIndex<OneQuarter>(y, sliceStart)) * Bytes, Bytes,
                        rowOut(y) + std::size_t(x) * Bytes);
        };
        int y = first;
        for (; end - y >= 8; y += 8) {
            // Rows y to y + 7 take source pixels from the lowest of them upwards, or downwards.
            const std::size_t lowest =
                std::size_t(SliceIndex<OneQuarter>(OneQuarter ? y : y + 7, sliceStart));
            std::array<std::uint8_t *, 8> rowStart;
            for (std::size_t j = 0; j < 8; ++j)
                rowStart[j] = rowOut(OneQuarter ? y + int(j) : y + 7 - int(j));
            for (int x = lowX; x < blockEnd; x += 8) {
                std::array<const std::uint8_t *, 8> in;
                std::array<std::uint8_t *, 8> out;
                for (std::size_t i = 0; i < 8; ++i) {
                    in[i] = line[std::size_t(x - lowX) + i] + lowest * Bytes;
                    out[i] = rowStart[i] + std::size_t(x) * Bytes;
                }
                if constexpr (Bits == 8)
                    TransposeBytes(in, out);
                else
                    TransposePixels24(in, out);
            }
            for (int x = blockEnd; x <= highX; ++x)
                for (int j = 0; j < 8; ++j)
                    pixelAt(x, y + j);
        }
        for (; y < end; ++y)
            for (int x = lowX; x <= highX; ++x)
                pixelAt(x, y);
    }

    // The same for one-bit pixels, lowX a multiple of eight: eight tile lines make one byte of each row.
    // Eight rows whose pixels come from one byte of every line are that byte of the lines transposed as
    // a block of bits, sixteen lines at once; the rows at the stripe's ends that share their source byte
    // with rows outside it take their bit of each line alone.
    template <bool OneQuarter>
    void SpreadBitTile(const std::uint8_t *const *line, std::size_t sliceBytes, int sliceStart, int lowX,
                       int highX, int first, int end, std::uint8_t *columns, std::uint8_t *stripe) const
    {
        const int lines = highX - lowX + 1;
        const std::size_t span = BitColumns(line, lines, sliceBytes, columns);
        const std::size_t lowByte = std::size_t(lowX >> 3);
        const auto rowOut = [&](int y) { return stripe + std::size_t(y - first) * m_stride + lowByte; };
        int y = first;
        while (y < end) {
            const int from = SliceIndex<OneQuarter>(y, sliceStart);
            const std::uint8_t *column = columns + std::size_t(from >> 3) * span;
            const bool blockStarts = OneQuarter ? (from & 7) == 0 : (from & 7) == 7;
            if (blockStarts && end - y >= 8) {
                // Pixel 8 * (from / 8) + j of every line is row rowStart[j].
                std::array<std::uint8_t *, 8> rowStart;
                for (int j = 0; j < 8; ++j)
                    rowStart[std::size_t(j)] = rowOut(OneQuarter ? y + j : y + 7 - j);
                int x = 0;
#if defined(__SSE2__)
                // Sixteen lines while both of the two bytes they make are within the rows.
                if constexpr (kFastPaths)
                    for (; lines - x > 8; x += 16)
                        PutBitBlocks16(column + x, rowStart, std::size_t(x >> 3));
#endif
                for (; x < lines; x += 8)
                    PutBitBlock(column + x, rowStart, std::size_t(x >> 3));
                y += 8;
                continue;
            }
            std::uint8_t *out = rowOut(y);
            for (int x = 0; x < lines; x += 8)
                out[x >> 3] = BitOfEach(column + x, from & 7);
            ++y;
        }
    }

    // The tile's lines byte by byte, as columns[b * span + slot] for byte b of a line, span the lines
    // rounded up to sixteen (those past the tile's are zero) and the slots of each eight lines in
    // reverse order. Eight lines' byte b then reads, as one little-endian word, as the 8 x 8 block of
    // bits TransposeBits takes, and a byte's sign bit in each slot is the pixel of a new row in order.
    // Returns span.
    static std::size_t BitColumns(const std::uint8_t *const *line, int lines, std::size_t bytes,
                                  std::uint8_t *columns)
    {
        const std::size_t span = std::size_t(lines + 15) / 16 * 16;
        static constexpr std::uint8_t kZeros[8] = {};
        const std::size_t wholeBytes = bytes / 8 * 8;
        for (std::size_t group = 0; group < span; group += 8) {
            std::array<const std::uint8_t *, 8> in;
            for (std::size_t i = 0; i < 8; ++i) {
                const std::size_t lineIndex = group + 7 - i;
                in[i] = lineIndex < std::size_t(lines) ? line[lineIndex] : nullptr;
            }
            for (std::size_t b = 0; b < wholeBytes; b += 8) {
                std::array<const std::uint8_t *, 8> from;
                std::array<std::uint8_t *, 8> to;
                for (std::size_t i = 0; i < 8; ++i) {
                    from[i] = in[i] ? in[i] + b : kZeros;
                    to[i] = columns + (b + i) * span + group;
                }
                TransposeBytes(from, to);
            }
            for (std::size_t b = wholeBytes; b < bytes; ++b)
                for (std::size_t i = 0; i < 8; ++i)
                    columns[b * span + group + i] = in[i] ? in[i][b] : 0;
        }
        return span;
    }

    // Eight lines' byte (eight slots of a column) turned into one byte of each of eight rows, at byte
    // `at` of each.
    static void PutBitBlock(const std::uint8_t *slots, const std::array<std::uint8_t *, 8> &rowStart,
                            std::size_t at)
    {
        std::uint64_t block;
        std::memcpy(&block, slots, sizeof block);
        if constexpr (std::endian::native == std::endian::big)
            block = __builtin_bswap64(block);
        block = TransposeBits(block);
        for (std::size_t j = 0; j < 8; ++j)
            rowStart[j][at] = static_cast<std::uint8_t>(block >> (56 - 8 * j));
    }

#if defined(__SSE2__)
    // The same for sixteen lines: the sign bits of sixteen slots are two bytes of a row, in order, and
    // doubling every byte brings the next pixel up to the sign bit.
    static void PutBitBlocks16(const std::uint8_t *slots, const std::array<std::uint8_t *, 8> &rowStart,
                               std::size_t at)
    {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(slots));
        for (std::size_t j = 0; j < 8; ++j) {
            const auto pair = static_cast<std::uint16_t>(_mm_movemask_epi8(bytes));
            std::memcpy(rowStart[j] + at, &pair, sizeof pair);
            bytes = _mm_add_epi8(bytes, bytes);
        }
    }
#endif

    // Bit `pixel` (counted from the highest) of eight lines' byte, as one byte of a new row.
    static std::uint8_t BitOfEach(const std::uint8_t *slots, int pixel)
    {
        unsigned byte = 0;
        for (int slot = 0; slot < 8; ++slot)
            byte |= ((unsigned(slots[slot]) << pixel >> 7) & 1u) << slot;
        return static_cast<std::uint8_t>(byte);
    }

    const RowOpener &m_openRows;
    const DibFormat &m_source;
    int m_turns;
    DibFormat m_format;
    RowNormaliser m_normaliser;
    int m_fd;
    std::size_t m_stride;
    std::size_t m_rowBytes;    // of a normalised source row
    std::size_t m_outRowBytes; // of a row of the new file, without its padding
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
    format.order = RowOrder::TopDown;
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
    files::ReplacingFile file(fileName, files::ReplacingFile::Link::Replace);
    TurnedWriter(openRows, source, quarterTurns, file.Descriptor(), bandBytes).Write();
    file.Commit();
}

} // namespace raster
