#include "Stretch.h"

#include "ColorMatcher.h"
#include "FastPaths.h"
#include "PixelReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace raster
{

namespace
{

// How the positions along one side of the target take positions of the source.
class AxisMap
{
  public:
    AxisMap(int sourceLength, int targetLength) : m_source(sourceLength), m_target(targetLength) {}

    int Pick(int t) const
    {
        return static_cast<int>((2 * static_cast<std::int64_t>(t) + 1) * m_source / (2 * m_target));
    }

    struct Span {
        int begin;
        int end;
        bool operator==(const Span &) const = default;
    };
    Span SpanOf(int t) const
    {
        if (m_target >= m_source) {
            const int s = Pick(t);
            return {s, s + 1};
        }
        return {CeilDiv(t * m_source, m_target), CeilDiv((t + 1) * m_source, m_target)};
    }

  private:
    static int CeilDiv(std::int64_t a, std::int64_t b) { return static_cast<int>((a + b - 1) / b); }

    std::int64_t m_source;
    std::int64_t m_target;
};

// A span of up to 56 bits of a 1-bit row, most significant bit first as stored: the 8 bytes from the
// span's first byte, and the mask of the span's bits among them. Rows are followed by 8 spare bytes, so
// the load never leaves them.
struct BitSpan {
    std::uint32_t byte;
    std::uint64_t mask;
};
constexpr std::uint32_t kMaxWindowBits = 56;

// The window of a span of columns; a mask of 0 for a span wider than kMaxWindowBits.
BitSpan WindowOf(const AxisMap::Span &span)
{
    const auto begin = static_cast<std::uint32_t>(span.begin);
    const auto length = static_cast<std::uint32_t>(span.end - span.begin);
    if (length > kMaxWindowBits)
        return {begin >> 3, 0};
    const std::uint32_t skip = begin & 7;
    return {begin >> 3, (~std::uint64_t{0} >> skip) & ~(~std::uint64_t{0} >> (skip + length))};
}

std::uint64_t LoadWindow(const std::uint8_t *row, std::uint32_t byte)
{
    std::uint64_t window;
    std::memcpy(&window, row + byte, sizeof window);
    if constexpr (std::endian::native == std::endian::little)
        window = __builtin_bswap64(window);
    return window;
}

// Whether bits begin to end - 1 of a row all have the value; whole bytes are compared at once.
bool AllBitsAre(const std::uint8_t *row, std::uint32_t begin, std::uint32_t end, bool value)
{
    const std::uint8_t full = value ? 0xFF : 0x00;
    const auto bitIs = [&](std::uint32_t bit) { return bool(row[bit >> 3] >> (7 - (bit & 7)) & 1) == value; };
    std::uint32_t bit = begin;
    for (; bit < end && (bit & 7) != 0; ++bit)
        if (!bitIs(bit))
            return false;
    for (; bit + 8 <= end; bit += 8)
        if (row[bit >> 3] != full)
            return false;
    for (; bit < end; ++bit)
        if (!bitIs(bit))
            return false;
    return true;
}

bool AnyBitSet(const std::uint8_t *row, std::uint32_t begin, std::uint32_t end)
{
    return !AllBitsAre(row, begin, end, false);
}

bool AllBitsSet(const std::uint8_t *row, std::uint32_t begin, std::uint32_t end)
{
    return AllBitsAre(row, begin, end, true);
}

// The inner loops over a row take raw pointers declared not to overlap: a store of one byte may
// otherwise alias anything, and the compiler would reload every table after each pixel.

void MapIndexes(const std::uint8_t *__restrict in, std::uint8_t *__restrict out,
                const std::uint32_t *__restrict sourceX, const std::uint8_t *__restrict lookup, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = lookup[in[sourceX[i]]];
}

void MapPackedIndexes(const std::uint8_t *__restrict in, std::uint8_t *__restrict out,
                      const std::uint32_t *__restrict sourceByte, const std::uint8_t *__restrict shift,
                      std::uint8_t mask, const std::uint8_t *__restrict lookup, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = lookup[in[sourceByte[i]] >> shift[i] & mask];
}

// Scans repeat colours from one pixel to the next (paper, ink), so the last answer is kept.
void MapColors(const std::uint8_t *__restrict in, std::uint8_t *__restrict out,
               const std::uint32_t *__restrict sourceByte, const ColorMatcher &matcher, std::size_t n)
{
    std::uint32_t last = 0;
    std::uint8_t lastIndex = matcher.Nearest(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t *p = in + sourceByte[i];
        const std::uint32_t color =
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        if (color != last) {
            last = color;
            lastIndex = matcher.Nearest(p[2], p[1], p[0]);
        }
        out[i] = lastIndex;
    }
}

void MapMaskedColors(const std::uint8_t *__restrict in, std::uint8_t *__restrict out,
                     const std::uint32_t *__restrict sourceX, const PixelReader &reader,
                     const ColorMatcher &matcher, std::size_t n)
{
    std::uint32_t last = 0;
    std::uint8_t lastIndex = matcher.Nearest(0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t color = reader.ColorAt(in, sourceX[i]);
        if (color != last) {
            last = color;
            lastIndex = matcher.Nearest(color);
        }
        out[i] = lastIndex;
    }
}

void Accumulate(std::uint8_t *__restrict anyOne, std::uint8_t *__restrict allOne,
                const std::uint8_t *__restrict row, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k) {
        anyOne[k] |= row[k];
        allOne[k] &= row[k];
    }
}

struct AndIndexes {
    std::uint8_t zero;  // every pixel of the block 0
    std::uint8_t one;   // every pixel 1
    std::uint8_t mixed; // both
};

void ClassifySpans(const std::uint8_t *__restrict anyOne, const std::uint8_t *__restrict allOne,
                   const BitSpan *__restrict spans, std::uint8_t *__restrict out, AndIndexes indexes,
                   std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t any = LoadWindow(anyOne, spans[i].byte) & spans[i].mask;
        const std::uint64_t all = LoadWindow(allOne, spans[i].byte) & spans[i].mask;
        out[i] = all == spans[i].mask ? indexes.one : any ? indexes.mixed : indexes.zero;
    }
}

// Each byte of a one-bit row as eight bytes of 0 or 1 in memory order, the most significant bit first.
constexpr std::array<std::uint64_t, 256> kBitBytes = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint64_t bit = (byte >> (7 - k)) & 1u;
            const unsigned at = std::endian::native == std::endian::little ? k : 7 - k;
            table[byte] |= bit << (8 * at);
        }
    return table;
}();

// A shrink by a small factor gives column spans of few lengths: the factor rounded down or up. For
// such spans the classification is made for every position of the row at once, with a byte a bit, in
// loops the compiler runs many bytes at a time; each column then takes its answer by a lookup. That is
// a few steps a pixel where classifying each span's own window takes many.
class ShortSpans
{
  public:
    // Longer spans take a pass over the row each, and classifying each span alone is then as quick.
    static constexpr std::uint32_t kLongest = 4;

    // False, and nothing to use, when a span is longer than kLongest.
    bool Prepare(const std::vector<AxisMap::Span> &spans, int sourceWidth)
    {
        std::array<int, kLongest + 1> slot;
        slot.fill(-1);
        int slots = 0;
        m_longest = 0;
        for (const AxisMap::Span &span : spans) {
            const auto length = static_cast<std::uint32_t>(span.end - span.begin);
            if (length == 0 || length > kLongest)
                return false;
            if (slot[length] < 0)
                slot[length] = slots++;
            m_longest = std::max(m_longest, length);
        }
        m_width = static_cast<std::size_t>(sourceWidth);
        // Whole bytes of the row are spread, padding bits included; the loops below go eight bytes at a
        // time and may run up to eight past the end.
        m_spread = (m_width + 7) / 8 * 8;
        m_slotOfLength = slot;
        m_index.resize(spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i)
            m_index[i] = static_cast<std::uint32_t>(
                static_cast<std::size_t>(slot[std::size_t(spans[i].end - spans[i].begin)]) * (m_spread + 8) +
                static_cast<std::size_t>(spans[i].begin));
        m_any.assign(m_spread + 16, 0);
        m_all.assign(m_spread + 16, 0);
        m_codes.assign(static_cast<std::size_t>(slots) * (m_spread + 8), 0);
        return true;
    }

    void Classify(const std::uint8_t *anyOne, const std::uint8_t *allOne, std::uint8_t *out,
                  AndIndexes indexes)
    {
        Spread(anyOne, m_any.data());
        Spread(allOne, m_all.data());
        // After pass L, position p holds the OR (AND) of bits p to p + L - 1: going up the row, p + 1
        // still holds the run of L - 1 bits that starts there.
        for (std::uint32_t length = 1; length <= m_longest; ++length) {
            const std::size_t positions = m_width - length + 1;
            if (length > 1)
                Widen(m_any.data(), m_all.data(), positions);
            if (const int slot = m_slotOfLength[length]; slot >= 0)
                Code(m_any.data(), m_all.data(), m_codes.data() + std::size_t(slot) * (m_spread + 8),
                     positions);
        }
        const std::uint8_t lookup[3] = {indexes.zero, indexes.mixed, indexes.one};
        Look(m_codes.data(), m_index.data(), lookup, out, m_index.size());
    }

  private:
    void Spread(const std::uint8_t *row, std::uint8_t *bytes) const
    {
        for (std::size_t i = 0; i < m_spread / 8; ++i)
            std::memcpy(bytes + 8 * i, &kBitBytes[row[i]], 8);
    }
    static std::uint64_t Word(const std::uint8_t *at)
    {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    // Eight positions a step, each step reading its eight and the next before writing: the position
    // after a step's last is still as the previous pass left it when the step reads it.
    static void Widen(std::uint8_t *__restrict any, std::uint8_t *__restrict all, std::size_t n)
    {
        for (std::size_t p = 0; p < n; p += 8) {
            const std::uint64_t anyWord = Word(any + p) | Word(any + p + 1);
            const std::uint64_t allWord = Word(all + p) & Word(all + p + 1);
            std::memcpy(any + p, &anyWord, sizeof anyWord);
            std::memcpy(all + p, &allWord, sizeof allWord);
        }
    }
    // 0: no bit set, 1: some, 2: all; bytes of 0 and 1 add without carrying into their neighbours.
    static void Code(const std::uint8_t *__restrict any, const std::uint8_t *__restrict all,
                     std::uint8_t *__restrict codes, std::size_t n)
    {
        for (std::size_t p = 0; p < n; p += 8) {
            const std::uint64_t sum = Word(any + p) + Word(all + p);
            std::memcpy(codes + p, &sum, sizeof sum);
        }
    }
    static void Look(const std::uint8_t *__restrict codes, const std::uint32_t *__restrict index,
                     const std::uint8_t *__restrict lookup, std::uint8_t *__restrict out, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = lookup[codes[index[i]]];
    }

    std::size_t m_width = 0;
    std::size_t m_spread = 0; // bytes a row spreads to
    std::uint32_t m_longest = 0;
    std::array<int, kLongest + 1> m_slotOfLength{};
    std::vector<std::uint32_t> m_index; // per column: where its length's codes start, plus its first bit
    std::vector<std::uint8_t> m_any, m_all, m_codes;
};

// Per-channel average of sum over count pixels, rounded.
std::uint32_t Average(const std::uint64_t (&sum)[3], std::uint64_t count)
{
    std::uint32_t rgb = 0;
    for (const std::uint64_t channel : sum)
        rgb = rgb << 8 | static_cast<std::uint32_t>((channel + count / 2) / count);
    return rgb;
}

class Stretcher
{
  public:
    Stretcher(Dib &target, const Rect &rect, const DibFormat &source, RowSource &rows)
        : m_target(target), m_rect(rect), m_source(source), m_rows(rows), m_reader(source),
          m_matcher(target.Colors()), m_xMap(source.width, rect.right - rect.left),
          m_yMap(source.height, rect.bottom - rect.top)
    {
        m_x0 = std::max(rect.left, 0);
        m_x1 = std::min(rect.right, target.Width());
        m_y0 = std::max(rect.top, 0);
        m_y1 = std::min(rect.bottom, target.Height());
        m_zeroIndex = m_matcher.Nearest(m_reader.ZeroColor());
    }

    bool Empty() const { return m_x0 >= m_x1 || m_y0 >= m_y1; }

    void Delete();
    void AndOneBit();

    // Over the rows of a block, the OR of their bits tells whether any pixel of a column span is 1,
    // the AND whether all are; a zero row among them clears the AND. `data`: some row held data.
    struct CombinedRows {
        bool data = false;
        bool restZero = false; // the source reported that every row from here on is zero
    };
    CombinedRows CombineRows(AxisMap::Span rows, std::uint8_t *anyOne, std::uint8_t *allOne);
    void Blocks(StretchMode mode);

  private:
    std::size_t Columns() const { return static_cast<std::size_t>(m_x1 - m_x0); }
    std::uint8_t *TargetRow(int y) { return m_target.ScanLine(y) + m_x0; }
    // Target rows in the order that takes source rows front to back.
    template <class Visit> void ForEachTargetRow(Visit visit)
    {
        if (m_source.order == RowOrder::BottomUp)
            for (int y = m_y1 - 1; y >= m_y0; --y)
                visit(y);
        else
            for (int y = m_y0; y < m_y1; ++y)
                visit(y);
    }
    // The storage rows of the source rows that fall on target row y, as a range.
    AxisMap::Span StorageSpan(int y) const
    {
        // A span is never empty: each target row takes at least one source line.
        const AxisMap::Span lines = m_yMap.SpanOf(y - m_rect.top);
        const int first = m_source.StorageRow(lines.begin);
        const int last = m_source.StorageRow(lines.end - 1);
        return {std::min(first, last), std::max(first, last) + 1};
    }
    std::vector<AxisMap::Span> ColumnSpans() const
    {
        std::vector<AxisMap::Span> spans(Columns());
        for (std::size_t i = 0; i < spans.size(); ++i)
            spans[i] = m_xMap.SpanOf(m_x0 + static_cast<int>(i) - m_rect.left);
        return spans;
    }

    // Fills the target rows in source order. Target rows that take the same source rows as the one
    // before (an enlargement) are copied from it, and once a row source reports that only zero rows
    // remain, the rest are filled with the zero colour, so `fill(block, out)` runs once per distinct
    // block and answers whether the source ended in zero rows there.
    template <class BlockOf, class Fill> void FillRows(BlockOf blockOf, Fill fill);
    template <class Convert> void DeleteRows(Convert convert);

    Dib &m_target;
    Rect m_rect;
    const DibFormat &m_source;
    RowSource &m_rows;
    PixelReader m_reader;
    ColorMatcher m_matcher;
    AxisMap m_xMap;
    AxisMap m_yMap;
    int m_x0, m_x1, m_y0, m_y1;
    std::uint8_t m_zeroIndex;
};

template <class BlockOf, class Fill> void Stretcher::FillRows(BlockOf blockOf, Fill fill)
{
    const std::size_t n = Columns();
    decltype(blockOf(0)) held{};
    const std::uint8_t *heldTarget = nullptr;
    bool restZero = false;
    ForEachTargetRow([&](int y) {
        std::uint8_t *out = TargetRow(y);
        if (restZero)
            return void(std::memset(out, m_zeroIndex, n));
        const auto block = blockOf(y);
        if (heldTarget && block == held)
            return void(std::memcpy(out, heldTarget, n));
        restZero = fill(block, out);
        held = block;
        heldTarget = out;
    });
}

template <class Convert> void Stretcher::DeleteRows(Convert convert)
{
    const std::size_t n = Columns();
    FillRows([this](int y) { return m_source.StorageRow(m_yMap.Pick(y - m_rect.top)); },
             [&](int storageRow, std::uint8_t *out) {
                 const SourceRow row = m_rows.Row(storageRow);
                 if (row.state == RowState::Data)
                     convert(row.bytes, out);
                 else
                     std::memset(out, m_zeroIndex, n);
                 return row.state == RowState::ZeroToEnd;
             });
}

void Stretcher::Delete()
{
    const std::size_t n = Columns();
    std::vector<std::uint32_t> sourceX(n);
    for (std::size_t i = 0; i < n; ++i)
        sourceX[i] = static_cast<std::uint32_t>(m_xMap.Pick(m_x0 + static_cast<int>(i) - m_rect.left));

    const int depth = m_source.bitsPerPixel;
    if (depth <= 8) {
        std::uint8_t lookup[256];
        for (std::uint32_t i = 0; i < 256; ++i)
            lookup[i] = m_matcher.Nearest(m_reader.IndexColor(i));
        if (depth == 8)
            return DeleteRows([&](const std::uint8_t *in, std::uint8_t *out) {
                MapIndexes(in, out, sourceX.data(), lookup, n);
            });
        // Pixels of 1 or 4 bits: the byte that holds each and the shift that brings it down.
        const std::uint32_t perByte = 8 / static_cast<std::uint32_t>(depth);
        const auto mask = static_cast<std::uint8_t>((1u << depth) - 1);
        std::vector<std::uint8_t> shift(n);
        for (std::size_t i = 0; i < n; ++i) {
            shift[i] = static_cast<std::uint8_t>((perByte - 1 - sourceX[i] % perByte) *
                                                 static_cast<std::uint32_t>(depth));
            sourceX[i] /= perByte;
        }
        return DeleteRows([&](const std::uint8_t *in, std::uint8_t *out) {
            MapPackedIndexes(in, out, sourceX.data(), shift.data(), mask, lookup, n);
        });
    }
    const bool plain = depth == 24 || (depth == 32 && m_source.masks == DefaultMasks(32));
    if (plain) {
        const std::uint32_t bytes = static_cast<std::uint32_t>(depth / 8);
        for (std::uint32_t &x : sourceX)
            x *= bytes;
        return DeleteRows([&](const std::uint8_t *in, std::uint8_t *out) {
            MapColors(in, out, sourceX.data(), m_matcher, n);
        });
    }
    DeleteRows([&](const std::uint8_t *in, std::uint8_t *out) {
        MapMaskedColors(in, out, sourceX.data(), m_reader, m_matcher, n);
    });
}

Stretcher::CombinedRows Stretcher::CombineRows(AxisMap::Span rows, std::uint8_t *anyOne, std::uint8_t *allOne)
{
    const std::size_t stride = m_source.Stride();
    CombinedRows combined;
    bool zeroRow = false;
    for (int r = rows.begin; r < rows.end; ++r) {
        const SourceRow row = m_rows.Row(r);
        if (row.state != RowState::Data) {
            zeroRow = true;
            combined.restZero = row.state == RowState::ZeroToEnd;
            if (combined.restZero)
                break;
            continue;
        }
        if (!combined.data) {
            std::memcpy(anyOne, row.bytes, stride);
            std::memcpy(allOne, row.bytes, stride);
            combined.data = true;
            continue;
        }
        Accumulate(anyOne, allOne, row.bytes, stride);
    }
    if (combined.data && zeroRow)
        std::memset(allOne, 0, stride);
    return combined;
}

void Stretcher::AndOneBit()
{
    const std::size_t n = Columns();
    const std::vector<AxisMap::Span> spans = ColumnSpans();
    std::vector<BitSpan> windows(n);
    bool narrow = true;
    for (std::size_t i = 0; i < n; ++i) {
        windows[i] = WindowOf(spans[i]);
        narrow = narrow && windows[i].mask != 0;
    }
    const std::size_t stride = m_source.Stride();
    std::vector<std::uint8_t> anyOne(stride + 8);
    std::vector<std::uint8_t> allOne(stride + 8);
    const std::uint32_t zero = m_reader.IndexColor(0);
    const std::uint32_t one = m_reader.IndexColor(1);
    const std::uint8_t zeroIndex = m_matcher.Nearest(zero);
    const std::uint8_t oneIndex = m_matcher.Nearest(one);
    const std::uint8_t mixedIndex = m_matcher.Nearest(zero & one);
    ShortSpans shortSpans;
    const bool allShort = shortSpans.Prepare(spans, m_source.width);

    FillRows(
        [this](int y) { return StorageSpan(y); },
        [&](AxisMap::Span rows, std::uint8_t *out) {
            const auto [data, restZero] = CombineRows(rows, anyOne.data(), allOne.data());
            if (!data) {
                std::memset(out, zeroIndex, n);
                return restZero;
            }
            // Paper across the whole band, or ink, is common in a scan, and every block of it takes the
            // same index.
            const auto width = static_cast<std::uint32_t>(m_source.width);
            if (AllBitsSet(allOne.data(), 0, width)) {
                std::memset(out, oneIndex, n);
                return restZero;
            }
            if (!AnyBitSet(anyOne.data(), 0, width)) {
                std::memset(out, zeroIndex, n);
                return restZero;
            }
            if (kFastPaths && allShort) {
                shortSpans.Classify(anyOne.data(), allOne.data(), out, {zeroIndex, oneIndex, mixedIndex});
                return restZero;
            }
            if (kFastPaths && narrow) {
                ClassifySpans(anyOne.data(), allOne.data(), windows.data(), out,
                              {zeroIndex, oneIndex, mixedIndex}, n);
                return restZero;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const auto begin = static_cast<std::uint32_t>(spans[i].begin);
                const auto end = static_cast<std::uint32_t>(spans[i].end);
                out[i] = AllBitsSet(allOne.data(), begin, end)  ? oneIndex
                         : AnyBitSet(anyOne.data(), begin, end) ? mixedIndex
                                                                : zeroIndex;
            }
            return restZero;
        });
}

void Stretcher::Blocks(StretchMode mode)
{
    const std::size_t n = Columns();
    const std::vector<AxisMap::Span> spans = ColumnSpans();
    const bool average = mode == StretchMode::Halftone;
    const std::uint32_t zeroColor = m_reader.ZeroColor();
    std::vector<std::uint32_t> anded(n);
    std::vector<std::uint64_t> sums(average ? 3 * n : 0);

    FillRows([this](int y) { return StorageSpan(y); },
             [&](AxisMap::Span rows, std::uint8_t *out) {
                 std::fill(anded.begin(), anded.end(), 0xFFFFFFu);
                 std::fill(sums.begin(), sums.end(), 0);
                 std::uint64_t zeroRows = 0;
                 bool restZero = false;
                 for (int r = rows.begin; r < rows.end; ++r) {
                     const SourceRow row = m_rows.Row(r);
                     if (row.state != RowState::Data) {
                         restZero = row.state == RowState::ZeroToEnd;
                         if (restZero) {
                             zeroRows += static_cast<std::uint64_t>(rows.end - r);
                             break;
                         }
                         ++zeroRows;
                         continue;
                     }
                     for (std::size_t i = 0; i < n; ++i)
                         for (int x = spans[i].begin; x < spans[i].end; ++x) {
                             const std::uint32_t color =
                                 m_reader.ColorAt(row.bytes, static_cast<std::uint32_t>(x));
                             if (average) {
                                 sums[3 * i] += color >> 16;
                                 sums[3 * i + 1] += color >> 8 & 0xFF;
                                 sums[3 * i + 2] += color & 0xFF;
                             } else {
                                 anded[i] &= color;
                             }
                         }
                 }
                 const auto height = static_cast<std::uint64_t>(rows.end - rows.begin);
                 for (std::size_t i = 0; i < n; ++i) {
                     if (!average) {
                         out[i] = m_matcher.Nearest(zeroRows ? anded[i] & zeroColor : anded[i]);
                         continue;
                     }
                     const auto width = static_cast<std::uint64_t>(spans[i].end - spans[i].begin);
                     const std::uint64_t zeros = zeroRows * width;
                     const std::uint64_t sum[3] = {sums[3 * i] + zeros * (zeroColor >> 16),
                                                   sums[3 * i + 1] + zeros * (zeroColor >> 8 & 0xFF),
                                                   sums[3 * i + 2] + zeros * (zeroColor & 0xFF)};
                     out[i] = m_matcher.Nearest(Average(sum, width * height));
                 }
                 return restZero;
             });
}

} // namespace

void StretchDraw(Dib &target, const Rect &rect, const DibFormat &source, RowSource &rows, StretchMode mode)
{
    if (target.BitsPerPixel() != 8 || target.Colors().empty())
        throw std::invalid_argument("stretch target must be an 8-bit raster with a colour table");
    if (static_cast<std::int64_t>(rect.right) - rect.left > std::numeric_limits<int>::max() ||
        static_cast<std::int64_t>(rect.bottom) - rect.top > std::numeric_limits<int>::max())
        throw std::invalid_argument("stretch rectangle too large");
    if (source.width <= 0 || source.height <= 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    Stretcher stretcher(target, rect, source, rows);
    if (stretcher.Empty())
        return;
    switch (mode) {
    case StretchMode::DeleteScans:
        return stretcher.Delete();
    case StretchMode::AndScans:
        if (source.bitsPerPixel == 1)
            return stretcher.AndOneBit();
        return stretcher.Blocks(mode);
    case StretchMode::Halftone:
        return stretcher.Blocks(mode);
    }
}

void StretchDraw(Dib &target, const Rect &rect, const Dib &source, StretchMode mode)
{
    DibRows rows(source);
    StretchDraw(target, rect, source.Format(), rows, mode);
}

} // namespace raster
