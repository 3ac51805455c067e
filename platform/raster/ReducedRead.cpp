#include "ReducedRead.h"

#include "PixelReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace raster
{

// The source pixels that each target pixel of one axis covers, with integer weights. In units of
// 1/gcd, source pixel s spans [s * b, (s + 1) * b) and target pixel t spans [t * a, (t + 1) * a), where
// a = source / gcd and b = target / gcd; a weight is the length of an overlap, and the weights of
// every target pixel add up to a.
struct ReducedGrid::Axis {
    struct Span {
        int first = 0;
        int count = 0;
        std::size_t weights = 0; // where its weights start in Axis::weights
    };
    std::vector<Span> spans;
    std::vector<std::uint32_t> weights;
    std::uint32_t total = 1;
    // The most source pixels any target pixel covers, and every target pixel's weights again, `taps` each,
    // padded with weights of 0 past its own: a loop of one length for every pixel.
    int taps = 0;
    std::vector<std::uint32_t> padded;

    Axis(int source, int target)
    {
        const auto g = std::gcd(source, target);
        const std::int64_t a = source / g, b = target / g;
        total = static_cast<std::uint32_t>(a);
        spans.resize(static_cast<std::size_t>(target));
        for (std::int64_t t = 0; t < target; ++t) {
            const std::int64_t begin = t * a, end = (t + 1) * a;
            Span &span = spans[static_cast<std::size_t>(t)];
            span.first = static_cast<int>(begin / b);
            span.weights = weights.size();
            for (std::int64_t s = span.first; s * b < end; ++s) {
                weights.push_back(
                    static_cast<std::uint32_t>(std::min((s + 1) * b, end) - std::max(s * b, begin)));
                ++span.count;
            }
            taps = std::max(taps, span.count);
        }
        padded.assign(spans.size() * static_cast<std::size_t>(taps), 0);
        for (std::size_t t = 0; t < spans.size(); ++t)
            std::copy_n(weights.data() + spans[t].weights, spans[t].count,
                        padded.data() + t * static_cast<std::size_t>(taps));
    }
};

namespace
{

// The factors add up to 256 and 128 rounds, so a grey comes out unchanged: (g * 256 + 128) >> 8 is
// g. The one-channel path relies on this to give the same greys as the colour path.
std::uint8_t Luminance(std::uint32_t blue, std::uint32_t green, std::uint32_t red)
{
    return static_cast<std::uint8_t>((red * 77 + green * 150 + blue * 29 + 128) >> 8);
}

// Turns stored rows into Channels bytes a pixel (grey, or blue, green, red) for the horizontal pass.
template <std::size_t Channels> class RowExpander
{
  public:
    // Keeps a reference to format, which must outlive the expander. The tables are filled for all
    // 256 indexes, so an index past the colour table finds black instead of stale data.
    explicit RowExpander(const DibFormat &format)
        : m_format(format), m_reader(format), m_row(static_cast<std::size_t>(format.width) * Channels)
    {
        if (format.bitsPerPixel <= 8) {
            for (std::uint32_t i = 0; i < 256; ++i)
                Store(m_reader.IndexColor(i), m_lut.data() + i * Channels);
            // When every byte maps to itself, Expand can hand back the stored row without a copy.
            // One different entry, as in an inverted table, turns this off.
            m_identity = Channels == 1 && format.bitsPerPixel == 8;
            for (std::uint32_t i = 0; m_identity && i < 256; ++i)
                m_identity = m_lut[i] == i;
        }
        // Expands each possible byte to its eight pixels in advance, highest bit first: 0x80 gives
        // colour 1 followed by seven times colour 0.
        if (format.bitsPerPixel == 1) {
            for (std::uint32_t byte = 0; byte < 256; ++byte)
                for (std::uint32_t bit = 0; bit < 8; ++bit)
                    std::copy_n(m_lut.data() + ((byte >> (7 - bit)) & 1) * Channels, Channels,
                                m_bits.data() + (byte * 8 + bit) * Channels);
        }
    }

    const std::uint8_t *Expand(const std::uint8_t *row) { return Expand(row, m_format.width); }
    // What Expand makes of a pixel that holds this index, where pixels are indexes.
    const std::uint8_t *IndexValue(std::uint32_t index) const { return m_lut.data() + index * Channels; }

    // The first width pixels of row, which may begin anywhere in a stored row on a whole byte.
    const std::uint8_t *Expand(const std::uint8_t *row, int width)
    {
        std::uint8_t *out = m_row.data();
        switch (m_format.bitsPerPixel) {
        case 1: {
            const int whole = width / 8;
            for (int i = 0; i < whole; ++i)
                std::copy_n(m_bits.data() + std::size_t{row[i]} * 8 * Channels, 8 * Channels,
                            out + std::size_t(i) * 8 * Channels);
            for (int x = whole * 8; x < width; ++x)
                std::copy_n(m_lut.data() + std::size_t((row[x >> 3] >> (7 - (x & 7))) & 1) * Channels,
                            Channels, out + std::size_t(x) * Channels);
            return out;
        }
        case 8:
            if (m_identity)
                return row; // a grey scan's table: each byte is its own grey
            for (int x = 0; x < width; ++x)
                std::copy_n(m_lut.data() + std::size_t{row[x]} * Channels, Channels,
                            out + std::size_t(x) * Channels);
            return out;
        case 24:
            if constexpr (Channels == 3) {
                return row; // already blue, green, red
            } else {
                for (int x = 0; x < width; ++x)
                    out[x] = Luminance(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
                return out;
            }
        default:
            for (int x = 0; x < width; ++x)
                Store(m_reader.ColorAt(row, static_cast<std::uint32_t>(x)), out + std::size_t(x) * Channels);
            return out;
        }
    }

  private:
    static void Store(std::uint32_t rgb, std::uint8_t *out)
    {
        const std::uint32_t red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
        if constexpr (Channels == 1) {
            out[0] = Luminance(blue, green, red);
        } else {
            out[0] = static_cast<std::uint8_t>(blue);
            out[1] = static_cast<std::uint8_t>(green);
            out[2] = static_cast<std::uint8_t>(red);
        }
    }

    const DibFormat &m_format;
    PixelReader m_reader;
    std::vector<std::uint8_t> m_row;
    std::array<std::uint8_t, 256 * Channels> m_lut{};
    std::array<std::uint8_t, 256 * 8 * Channels> m_bits{};
    bool m_identity = false;
};

// Turns stored rows straight into the pixels of a Bgrx32 target of the source's own size: where pixels
// are indexes each stored byte is looked up as the four bytes of each pixel it holds, so that a tile at
// one source pixel to each device pixel is a lookup and a copy. Other depths are packed from Expand.
template <std::size_t Channels> class BgrxExpander
{
  public:
    BgrxExpander(const DibFormat &format, RowExpander<Channels> &expander)
        : m_format(format), m_expander(expander), m_row(static_cast<std::size_t>(format.width) + 8)
    {
        if (format.bitsPerPixel == 1 || format.bitsPerPixel == 8)
            for (std::uint32_t i = 0; i < 256; ++i)
                m_lut[i] = Pack(expander.IndexValue(i));
        if (format.bitsPerPixel == 1) {
            m_bits.resize(256 * 8);
            for (std::uint32_t byte = 0; byte < 256; ++byte)
                for (std::uint32_t bit = 0; bit < 8; ++bit)
                    m_bits[byte * 8 + bit] = m_lut[(byte >> (7 - bit)) & 1];
        }
    }

    // The first width pixels of row, four bytes each; row may begin anywhere in a stored row on a byte.
    const std::uint8_t *Expand(const std::uint8_t *row, int width)
    {
        std::uint32_t *out = m_row.data();
        if (m_format.bitsPerPixel == 1) {
            const int whole = width / 8;
            for (int i = 0; i < whole; ++i)
                std::copy_n(m_bits.data() + std::size_t{row[i]} * 8, 8, out + std::size_t(i) * 8);
            for (int x = whole * 8; x < width; ++x)
                out[x] = m_lut[(row[x >> 3] >> (7 - (x & 7))) & 1];
        } else if (m_format.bitsPerPixel == 8) {
            for (int x = 0; x < width; ++x)
                out[x] = m_lut[row[x]];
        } else {
            const std::uint8_t *in = m_expander.Expand(row, width);
            for (int x = 0; x < width; ++x)
                out[x] = Pack(in + std::size_t(x) * Channels);
        }
        return reinterpret_cast<const std::uint8_t *>(out);
    }

  private:
    // Blue, green, red and 255 in memory order, as StoreMeans writes a pixel.
    static std::uint32_t Pack(const std::uint8_t *channels)
    {
        const std::array<std::uint8_t, 4> bytes{channels[0], channels[(Channels - 1) / 2],
                                                channels[Channels - 1], 0xFF};
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, bytes.data(), bytes.size());
        return pixel;
    }

    const DibFormat &m_format;
    RowExpander<Channels> &m_expander;
    std::vector<std::uint32_t> m_row;
    std::array<std::uint32_t, 256> m_lut{};
    std::vector<std::uint32_t> m_bits;
};

// Writes pixel x of a target row from the means of its channels (grey, or blue, green, red).
template <std::size_t Channels>
void StoreMeans(const ReducedTarget &target, std::uint8_t *row, int x,
                const std::array<std::uint8_t, Channels> &means)
{
    if (target.layout == ReducedPixels::Grey8) {
        if constexpr (Channels == 1)
            row[x] = means[0];
        else
            row[x] = Luminance(means[0], means[1], means[2]);
    } else {
        std::uint8_t *pixel = row + std::size_t(x) * 4;
        pixel[0] = means[0];
        // With three channels the indexes are 0, 1, 2; with one they are all 0, which repeats the
        // grey in blue, green and red.
        pixel[1] = means[(Channels - 1) / 2];
        pixel[2] = means[Channels - 1];
        pixel[3] = 0xFF;
    }
}

// Turns a row of column sums into `width` target pixels, each the mean of `across` columns' sums, looked
// up in `means` (indexed by a block's sum).
template <std::size_t Channels, class Sum>
void StoreBlockMeans(const Sum *block, int across, int width, const std::vector<std::uint8_t> &means,
                     const ReducedTarget &target, std::uint8_t *out)
{
    for (int x = 0; x < width; ++x) {
        std::array<std::size_t, Channels> sum{};
        for (int k = 0; k < across; ++k, block += Channels)
            for (std::size_t c = 0; c < Channels; ++c)
                sum[c] += block[c];
        std::array<std::uint8_t, Channels> mean{};
        for (std::size_t c = 0; c < Channels; ++c)
            mean[c] = means[sum[c]];
        StoreMeans<Channels>(target, out, x, mean);
    }
}

// The common case of a source exactly k times the target across and m times down: every target pixel is
// the plain mean of a k x m block. Whole source rows are added first, which vectorises, and the block
// sums are turned into means through a table.
template <std::size_t Channels, class Sum>
void ReduceBlocks(RowSource &rows, const DibFormat &format, const ReducedTarget &target, int firstRow,
                  int rowCount)
{
    const int across = format.width / target.width, down = format.height / target.height;
    const std::size_t blockPixels = std::size_t(across) * std::size_t(down);
    std::vector<std::uint8_t> means(blockPixels * 255 + 1);
    for (std::size_t sum = 0; sum < means.size(); ++sum)
        means[sum] = static_cast<std::uint8_t>((sum + blockPixels / 2) / blockPixels);

    RowExpander<Channels> expander(format);
    const std::size_t values = std::size_t(format.width) * Channels;
    std::vector<Sum> columns(values);
    const bool bottomUp = format.order == RowOrder::BottomUp;
    for (int i = 0; i < rowCount; ++i) {
        const int ty = bottomUp ? firstRow + rowCount - 1 - i : firstRow + i;
        std::fill(columns.begin(), columns.end(), Sum{0});
        for (int k = 0; k < down; ++k) {
            const int line = ty * down + (bottomUp ? down - 1 - k : k);
            const std::uint8_t *in = expander.Expand(rows.Row(format.StorageRow(line)).bytes);
            for (std::size_t v = 0; v < values; ++v)
                columns[v] = static_cast<Sum>(columns[v] + in[v]);
        }
        std::uint8_t *out = target.pixels + target.stride * std::size_t(ty);
        if (const Sum *block = columns.data();
            Channels == 1 && across == 2 && target.layout == ReducedPixels::Grey8) {
            // Half size in grey, the view's everyday case: a pair of sums a pixel, looked up in the table.
            for (int x = 0; x < target.width; ++x)
                out[x] = means[std::size_t(block[2 * x]) + block[2 * x + 1]];
            continue;
        }
        StoreBlockMeans<Channels>(columns.data(), across, target.width, means, target, out);
    }
}

template <std::size_t Channels>
void Reduce(RowSource &rows, const DibFormat &format, const ReducedTarget &target, int firstRow, int rowCount)
{
    if (format.width % target.width == 0 && format.height % target.height == 0) {
        // Sums of up to 257 bytes fit in 16 bits.
        if (std::size_t(format.width / target.width) * std::size_t(format.height / target.height) <= 257)
            return ReduceBlocks<Channels, std::uint16_t>(rows, format, target, firstRow, rowCount);
        return ReduceBlocks<Channels, std::uint32_t>(rows, format, target, firstRow, rowCount);
    }
    const ReducedGrid::Axis across(format.width, target.width);
    const ReducedGrid::Axis down(format.height, target.height);
    RowExpander<Channels> expander(format);
    const std::size_t values = static_cast<std::size_t>(target.width) * Channels;
    std::vector<std::uint32_t> horizontal(values);
    std::vector<std::uint64_t> sums(values);
    int horizontalLine = -1;

    auto sumAcross = [&](int line) {
        if (line == horizontalLine)
            return;
        const std::uint8_t *in = expander.Expand(rows.Row(format.StorageRow(line)).bytes);
        for (std::size_t t = 0; t < across.spans.size(); ++t) {
            const ReducedGrid::Axis::Span &span = across.spans[t];
            const std::uint32_t *weight = across.weights.data() + span.weights;
            const std::uint8_t *pixel = in + std::size_t(span.first) * Channels;
            std::array<std::uint32_t, Channels> sum{};
            for (int k = 0; k < span.count; ++k, pixel += Channels)
                for (std::size_t c = 0; c < Channels; ++c)
                    sum[c] += weight[k] * pixel[c];
            std::copy_n(sum.data(), Channels, horizontal.data() + t * Channels);
        }
        horizontalLine = line;
    };

    const double scale = 1.0 / (double(across.total) * double(down.total));
    const bool bottomUp = format.order == RowOrder::BottomUp;
    for (int i = 0; i < rowCount; ++i) {
        // Target rows are made in the order that asks for source rows in storage order.
        const int ty = bottomUp ? firstRow + rowCount - 1 - i : firstRow + i;
        const ReducedGrid::Axis::Span &span = down.spans[static_cast<std::size_t>(ty)];
        std::fill(sums.begin(), sums.end(), std::uint64_t{0});
        for (int k = 0; k < span.count; ++k) {
            const int offset = bottomUp ? span.count - 1 - k : k;
            sumAcross(span.first + offset);
            const std::uint64_t weight = down.weights[span.weights + std::size_t(offset)];
            for (std::size_t v = 0; v < values; ++v)
                sums[v] += weight * horizontal[v];
        }
        std::uint8_t *out = target.pixels + target.stride * std::size_t(ty);
        for (int x = 0; x < target.width; ++x) {
            std::array<std::uint8_t, Channels> mean{};
            for (std::size_t c = 0; c < Channels; ++c)
                mean[c] =
                    static_cast<std::uint8_t>(double(sums[std::size_t(x) * Channels + c]) * scale + 0.5);
            StoreMeans<Channels>(target, out, x, mean);
        }
    }
}

// The bytes of the source rows that a region covers, copied out of the file a block of rows at a time.
class SliceBlocks
{
  public:
    // Enough rows to read a few pages of the file at once, however narrow the slice.
    static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

    SliceBlocks(RowSlices &slices, std::size_t offset, std::size_t size, int firstRow, int endRow)
        : m_slices(slices), m_offset(offset), m_size(size), m_endRow(endRow),
          m_capacity(static_cast<int>(std::clamp<std::size_t>(kBlockBytes / std::max<std::size_t>(1, size), 1,
                                                              static_cast<std::size_t>(endRow - firstRow)))),
          m_bytes(new std::uint8_t[static_cast<std::size_t>(m_capacity) * size])
    {
    }

    // Storage rows are asked for in rising order, each at most a few times over.
    const std::uint8_t *Row(int storageRow)
    {
        if (storageRow < m_first || storageRow >= m_first + m_count) {
            m_first = storageRow;
            m_count = std::max(1, std::min(m_capacity, m_endRow - storageRow));
            m_slices.CopySlices(m_first, m_count, m_offset, m_size, m_bytes.get());
        }
        return m_bytes.get() + static_cast<std::size_t>(storageRow - m_first) * m_size;
    }

  private:
    RowSlices &m_slices;
    std::size_t m_offset;
    std::size_t m_size;
    int m_endRow;
    int m_capacity;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    int m_first = 0;
    int m_count = 0;
};

// The part of the page that bytes [offset, offset + size) of each stored row hold, for source columns
// [first, end): a slice starts on the byte that holds its first pixel.
struct SliceBytes {
    int firstPixel = 0; // the pixel the slice starts at, at or before first
    std::size_t offset = 0;
    std::size_t size = 0;

    SliceBytes(const DibFormat &format, int first, int end)
    {
        const auto bits = static_cast<std::size_t>(format.bitsPerPixel);
        const int pixelsPerByte = bits < 8 ? static_cast<int>(8 / bits) : 1;
        firstPixel = first - first % pixelsPerByte;
        offset = static_cast<std::size_t>(firstPixel) * bits / 8;
        size = (static_cast<std::size_t>(end) * bits + 7) / 8 - offset;
    }
};

// The view's everyday case of a page exactly k times its size on screen across and m times down (k = m =
// 1 on a screen of twice the density at 50 %): the region's slices of m rows are added up column by
// column, which vectorises, and each k columns of sums turned into a mean through a table, as
// ReduceBlocks does for a whole picture.
template <std::size_t Channels>
void ReduceRegionBlocks(RowSlices &slices, const DibFormat &format, const ReducedGrid &grid,
                        const TargetRect &rect, const ReducedTarget &target)
{
    const int across = grid.SourceWidth() / grid.TargetWidth(),
              down = grid.SourceHeight() / grid.TargetHeight();
    const std::size_t blockPixels = std::size_t(across) * std::size_t(down);
    std::vector<std::uint8_t> means(blockPixels * 255 + 1);
    for (std::size_t sum = 0; sum < means.size(); ++sum)
        means[sum] = static_cast<std::uint8_t>((sum + blockPixels / 2) / blockPixels);

    const int first = rect.x * across, end = (rect.x + rect.width) * across;
    const SliceBytes slice(format, first, end);
    const bool bottomUp = format.order == RowOrder::BottomUp;
    const int topLine = rect.y * down, endLine = (rect.y + rect.height) * down;
    const int firstRow = bottomUp ? format.StorageRow(endLine - 1) : topLine;
    const int endRow = bottomUp ? format.StorageRow(topLine) + 1 : endLine;
    SliceBlocks blocks(slices, slice.offset, slice.size, firstRow, endRow);

    RowExpander<Channels> expander(format);
    std::optional<BgrxExpander<Channels>> bgrx;
    if (blockPixels == 1 && target.layout == ReducedPixels::Bgrx32)
        bgrx.emplace(format, expander);
    const std::size_t values = std::size_t(end - first) * Channels;
    const std::size_t lead = std::size_t(first - slice.firstPixel) * Channels;
    std::vector<std::uint16_t> columns(values);
    for (int i = 0; i < rect.height; ++i) {
        const int ty = rect.y + (bottomUp ? rect.height - 1 - i : i);
        std::uint8_t *out = target.pixels + target.stride * static_cast<std::size_t>(ty - rect.y);
        if (blockPixels == 1 && bgrx) {
            // One source pixel to each target pixel, as on a screen of twice the density at 50 %.
            const std::uint8_t *in = bgrx->Expand(blocks.Row(format.StorageRow(ty)), end - slice.firstPixel);
            std::memcpy(out, in + std::size_t(first - slice.firstPixel) * 4, std::size_t(rect.width) * 4);
            continue;
        }
        if (blockPixels == 1) {
            const std::uint8_t *in =
                expander.Expand(blocks.Row(format.StorageRow(ty)), end - slice.firstPixel) + lead;
            if (Channels == 1 && target.layout == ReducedPixels::Grey8) {
                std::copy_n(in, rect.width, out);
            } else {
                for (int x = 0; x < rect.width; ++x, in += Channels) {
                    std::array<std::uint8_t, Channels> pixel{};
                    std::copy_n(in, Channels, pixel.data());
                    StoreMeans<Channels>(target, out, x, pixel);
                }
            }
            continue;
        }
        std::fill(columns.begin(), columns.end(), std::uint16_t{0});
        for (int k = 0; k < down; ++k) {
            const int line = ty * down + (bottomUp ? down - 1 - k : k);
            const std::uint8_t *in =
                expander.Expand(blocks.Row(format.StorageRow(line)), end - slice.firstPixel) + lead;
            for (std::size_t v = 0; v < values; ++v)
                columns[v] = static_cast<std::uint16_t>(columns[v] + in[v]);
        }
        StoreBlockMeans<Channels>(columns.data(), across, rect.width, means, target, out);
    }
}

// Turns a row of column sums into target pixels: each the mean of the columns it covers, by their
// weights across. With Taps > 0 every pixel weighs Taps columns, those past its own by 0, a loop of one
// length that the compiler unrolls; with 0 each weighs its own count (the plain twin). Sum holds a target
// pixel's weighted sum.
template <std::size_t Channels, class Sum, int Taps, class Column>
void WeighAcross(const ReducedGrid &grid, const Column *columns, int sliceFirst, const TargetRect &rect,
                 const ReducedTarget &target, std::uint8_t *out)
{
    const ReducedGrid::Axis &across = grid.Across();
    // Whole blocks are rounded as ReadReduced rounds them, in integers; other areas as its weighted path.
    const bool wholeBlocks =
        grid.SourceWidth() % grid.TargetWidth() == 0 && grid.SourceHeight() % grid.TargetHeight() == 0;
    const Sum blockPixels = Sum{across.total} * grid.Down().total;
    const double scale = 1.0 / (double(across.total) * double(grid.Down().total));
    for (int x = 0; x < rect.width; ++x) {
        const ReducedGrid::Axis::Span &cover = across.spans[static_cast<std::size_t>(rect.x + x)];
        const Column *column = columns + static_cast<std::size_t>(cover.first - sliceFirst) * Channels;
        std::array<Sum, Channels> sum{};
        if constexpr (Taps > 0) {
            const std::uint32_t *weight = across.padded.data() + static_cast<std::size_t>(rect.x + x) * Taps;
            for (int k = 0; k < Taps; ++k, column += Channels)
                for (std::size_t c = 0; c < Channels; ++c)
                    sum[c] += Sum{weight[k]} * column[c];
        } else {
            const std::uint32_t *weight = across.weights.data() + cover.weights;
            for (int k = 0; k < cover.count; ++k, column += Channels)
                for (std::size_t c = 0; c < Channels; ++c)
                    sum[c] += Sum{weight[k]} * column[c];
        }
        std::array<std::uint8_t, Channels> mean{};
        for (std::size_t c = 0; c < Channels; ++c)
            mean[c] = wholeBlocks ? static_cast<std::uint8_t>((sum[c] + blockPixels / 2) / blockPixels)
                                  : static_cast<std::uint8_t>(double(sum[c]) * scale + 0.5);
        StoreMeans<Channels>(target, out, x, mean);
    }
}

template <std::size_t Channels, class Sum, class Column>
void ReduceRegion(RowSlices &slices, const DibFormat &format, const ReducedGrid &grid, const TargetRect &rect,
                  const ReducedTarget &target, RegionPath path)
{
    const ReducedGrid::Axis &across = grid.Across();
    const ReducedGrid::Axis &down = grid.Down();
    const ReducedGrid::Axis::Span &firstColumn = across.spans[static_cast<std::size_t>(rect.x)];
    const ReducedGrid::Axis::Span &lastColumn =
        across.spans[static_cast<std::size_t>(rect.x + rect.width - 1)];
    const int sliceEnd = lastColumn.first + lastColumn.count;
    const SliceBytes slice(format, firstColumn.first, sliceEnd);
    const int sliceFirst = slice.firstPixel;

    const ReducedGrid::Axis::Span &firstLine = down.spans[static_cast<std::size_t>(rect.y)];
    const ReducedGrid::Axis::Span &lastLine = down.spans[static_cast<std::size_t>(rect.y + rect.height - 1)];
    const bool bottomUp = format.order == RowOrder::BottomUp;
    const int firstRow = bottomUp ? format.StorageRow(lastLine.first + lastLine.count - 1) : firstLine.first;
    const int endRow = bottomUp ? format.StorageRow(firstLine.first) + 1 : lastLine.first + lastLine.count;
    SliceBlocks blocks(slices, slice.offset, slice.size, firstRow, endRow);

    // Each target row adds up its lines' slices column by column first, by the lines' weights, which
    // vectorises; then each target pixel weighs the column sums it covers. The sums are the same
    // integers as adding each line across first, and each line is read once more at most where two
    // target rows share it.
    RowExpander<Channels> expander(format);
    const int sliceWidth = sliceEnd - sliceFirst;
    const std::size_t values = static_cast<std::size_t>(sliceWidth) * Channels;
    // Room past the slice for the padded weights of its last pixels, which weigh it by 0.
    std::vector<Column> columns(values + static_cast<std::size_t>(across.taps) * Channels);
    const auto weighAcross = [&] {
        if (path == RegionPath::Fastest) {
            switch (across.taps) {
            case 2:
                return WeighAcross<Channels, Sum, 2, Column>;
            case 3:
                return WeighAcross<Channels, Sum, 3, Column>;
            case 4:
                return WeighAcross<Channels, Sum, 4, Column>;
            default:
                break;
            }
        }
        return WeighAcross<Channels, Sum, 0, Column>;
    }();

    for (int i = 0; i < rect.height; ++i) {
        // Target rows are made in the order that asks for source rows in storage order.
        const int ty = rect.y + (bottomUp ? rect.height - 1 - i : i);
        const ReducedGrid::Axis::Span &span = down.spans[static_cast<std::size_t>(ty)];
        std::fill_n(columns.begin(), values, Column{0});
        for (int k = 0; k < span.count; ++k) {
            const int step = bottomUp ? span.count - 1 - k : k;
            const std::uint8_t *in =
                expander.Expand(blocks.Row(format.StorageRow(span.first + step)), sliceWidth);
            const auto weight =
                static_cast<Column>(down.weights[span.weights + static_cast<std::size_t>(step)]);
            for (std::size_t v = 0; v < values; ++v)
                columns[v] = static_cast<Column>(columns[v] + weight * in[v]);
        }
        weighAcross(grid, columns.data(), sliceFirst, rect, target,
                    target.pixels + target.stride * static_cast<std::size_t>(ty - rect.y));
    }
}

} // namespace

ReducedGrid::ReducedGrid(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
    : m_sourceWidth(std::max(1, sourceWidth)), m_sourceHeight(std::max(1, sourceHeight)),
      m_targetWidth(std::max(1, targetWidth)), m_targetHeight(std::max(1, targetHeight)),
      m_across(std::make_unique<Axis>(m_sourceWidth, m_targetWidth)),
      m_down(std::make_unique<Axis>(m_sourceHeight, m_targetHeight))
{
}

ReducedGrid::~ReducedGrid() = default;

std::size_t ReducedGrid::Bytes() const
{
    std::size_t bytes = 0;
    for (const Axis *axis : {m_across.get(), m_down.get()})
        bytes +=
            axis->spans.capacity() * sizeof(Axis::Span) + axis->weights.capacity() * sizeof(std::uint32_t);
    return bytes;
}

void ReadReducedRegion(RowSlices &slices, const DibFormat &format, const ReducedGrid &grid, TargetRect rect,
                       const ReducedTarget &target, RegionPath path)
{
    const int right = std::min(rect.x + rect.width, grid.TargetWidth());
    const int bottom = std::min(rect.y + rect.height, grid.TargetHeight());
    rect.x = std::max(0, rect.x);
    rect.y = std::max(0, rect.y);
    rect.width = right - rect.x;
    rect.height = bottom - rect.y;
    if (rect.width <= 0 || rect.height <= 0 || format.width != grid.SourceWidth() ||
        format.height != grid.SourceHeight())
        return;
    // Greys are summed once whichever layout they are stored in.
    const bool grey = HasOnlyGreys(format);
    // Sums of up to 257 bytes fit the fast path's 16 bits.
    const bool blocks = path == RegionPath::Fastest && grid.SourceWidth() % grid.TargetWidth() == 0 &&
                        grid.SourceHeight() % grid.TargetHeight() == 0 &&
                        std::size_t(grid.SourceWidth() / grid.TargetWidth()) *
                                std::size_t(grid.SourceHeight() / grid.TargetHeight()) <=
                            257;
    if (blocks && grey)
        ReduceRegionBlocks<1>(slices, format, grid, rect, target);
    else if (blocks)
        ReduceRegionBlocks<3>(slices, format, grid, rect, target);
    // A pixel's sum fits 32 bits unless both axes' steps are large and prime to each other; the sums of
    // a column's lines fit 16 bits where their weights are small, and then vectorise twice as wide.
    else if (path == RegionPath::Fastest && 255 * std::uint64_t{grid.Down().total} <= UINT16_MAX &&
             255 * std::uint64_t{grid.Across().total} * grid.Down().total <= UINT32_MAX)
        grey ? ReduceRegion<1, std::uint32_t, std::uint16_t>(slices, format, grid, rect, target, path)
             : ReduceRegion<3, std::uint32_t, std::uint16_t>(slices, format, grid, rect, target, path);
    else if (255 * std::uint64_t{grid.Across().total} * grid.Down().total <= UINT32_MAX)
        grey ? ReduceRegion<1, std::uint32_t, std::uint32_t>(slices, format, grid, rect, target, path)
             : ReduceRegion<3, std::uint32_t, std::uint32_t>(slices, format, grid, rect, target, path);
    else
        grey ? ReduceRegion<1, std::uint64_t, std::uint32_t>(slices, format, grid, rect, target, path)
             : ReduceRegion<3, std::uint64_t, std::uint32_t>(slices, format, grid, rect, target, path);
}

// Entries beyond what the depth can index are ignored, so a stray colour there does not force the
// three-channel path. An empty table counts as grey.
bool HasOnlyGreys(const DibFormat &format)
{
    if (format.bitsPerPixel > 8)
        return false;
    const std::size_t used = std::min(format.colors.size(), std::size_t{1} << format.bitsPerPixel);
    // Indexes past the table show black, itself a grey.
    return std::all_of(format.colors.begin(), format.colors.begin() + static_cast<std::ptrdiff_t>(used),
                       [](const RgbQuad &c) { return c.red == c.green && c.green == c.blue; });
}

void ReadReduced(RowSource &rows, const DibFormat &format, const ReducedTarget &target)
{
    ReadReduced(rows, format, target, 0, target.height);
}

void ReadReduced(RowSource &rows, const DibFormat &format, const ReducedTarget &target, int firstRow,
                 int rowCount)
{
    // The part is cut to the target: with a height of 100, rows from 90 with a count of 20 become
    // 10 rows, and a start of 150 leaves none.
    firstRow = std::clamp(firstRow, 0, std::max(0, target.height));
    rowCount = std::clamp(rowCount, 0, target.height - firstRow);
    // Must come before Reduce, which divides by the target's sides.
    if (target.width <= 0 || rowCount == 0 || format.width <= 0 || format.height <= 0)
        return;
    // One channel costs a third of the additions. Colour going to Grey8 is averaged in three
    // channels first and becomes luminance in StoreMeans.
    if (target.layout == ReducedPixels::Grey8 && HasOnlyGreys(format))
        Reduce<1>(rows, format, target, firstRow, rowCount);
    else
        Reduce<3>(rows, format, target, firstRow, rowCount);
}

} // namespace raster
