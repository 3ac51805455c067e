#pragma once

#include "Dib.h"

#include <cstdint>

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

// The rows of a raster as stored, handed out one at a time so that a raster can be drawn straight
// from its file without ever being decoded whole. Rows are asked for in storage order and never
// backwards; the same row may be asked for again. A row stays valid until the next call.
class RowSource
{
  public:
    virtual ~RowSource() = default;
    virtual SourceRow Row(int storageRow) = 0;
};

// The rows of a raster already in memory.
class DibRows final : public RowSource
{
  public:
    explicit DibRows(const Dib &dib) : m_dib(dib) {}
    SourceRow Row(int storageRow) override { return {m_dib.StorageRow(storageRow), RowState::Data}; }

  private:
    const Dib &m_dib;
};

} // namespace raster
