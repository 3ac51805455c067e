#pragma once

#include "Dib.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace raster
{

enum class RowState {
    Data,      // the row's bytes
    Zero,      // every byte of the row is zero
    ZeroToEnd, // this row and every later one are all zero: the data ends before them
};

struct SourceRow {
    const std::uint8_t *bytes; // always a full row; all zero unless state is Data
    RowState state;
};

// A part of every row, for a reader that needs a few bytes of each row many times over (a quarter
// turn, a stripe of the new raster at a time), where reading whole rows again for each pass would cost
// far more than what it does with them.
class RowSlices
{
  public:
    virtual ~RowSlices() = default;
    // Bytes [offset, offset + size) of storage rows [first, first + count), one row's after another in
    // out; rows may be asked for in any order and as often as needed. Rows the data does not hold read
    // as zero.
    virtual void CopySlices(int first, int count, std::size_t offset, std::size_t size,
                            std::uint8_t *out) = 0;
};

// The rows of a raster as stored, handed out one at a time so that a raster can be drawn straight
// from its file without ever being decoded whole. Rows are asked for in storage order and never
// backwards; the same row may be asked for again. A row stays valid until the next call.
class RowSource
{
  public:
    virtual ~RowSource() = default;
    virtual SourceRow Row(int storageRow) = 0;
    // The rows' stored bytes a part at a time, where the source can hand them out so; null where rows
    // can only be read whole and in order. Valid as long as the source.
    virtual RowSlices *Slices() { return nullptr; }
};

// The rows of a raster already in memory.
class DibRows final : public RowSource, private RowSlices
{
  public:
    explicit DibRows(const Dib &dib) : m_dib(dib) {}
    SourceRow Row(int storageRow) override { return {m_dib.StorageRow(storageRow), RowState::Data}; }
    RowSlices *Slices() override { return this; }

  private:
    void CopySlices(int first, int count, std::size_t offset, std::size_t size, std::uint8_t *out) override
    {
        for (int row = first; row < first + count; ++row, out += size)
            std::copy_n(m_dib.StorageRow(row) + offset, size, out);
    }

    const Dib &m_dib;
};

// Slices of rows that can only be read whole and in order (run-length coded ones), cut from each row
// as it is read: only for a reader that asks for its rows in storage order, as a region read does.
class RowsAsSlices final : public RowSlices
{
  public:
    explicit RowsAsSlices(std::unique_ptr<RowSource> rows) : m_rows(std::move(rows)) {}

    void CopySlices(int first, int count, std::size_t offset, std::size_t size, std::uint8_t *out) override
    {
        for (int row = first; row < first + count; ++row, out += size)
            std::memcpy(out, m_rows->Row(row).bytes + offset, size);
    }

  private:
    std::unique_ptr<RowSource> m_rows;
};

} // namespace raster
