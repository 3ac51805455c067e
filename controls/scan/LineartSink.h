#pragma once

#include "FrameAssembler.h"

#include <cstdint>
#include <vector>

namespace scan
{

// Turns the grey rows of a device without a 1-bit mode into lineart on their way to `target`, so a
// page of text keeps its thin strokes when it is fitted (the stretch that fitting makes ANDs 1-bit
// pixels together and so keeps black, where grey is averaged away). A pixel darker than the middle
// of the scale becomes black. The threshold is fixed rather than taken from the page's histogram:
// the rows go to the file as they arrive, before the rest of the page is known, and on a text
// original ink and paper lie far on either side of the middle. Rows in any other format pass
// unchanged.
class LineartSink final : public RowSink
{
  public:
    static constexpr std::uint8_t kThreshold = 128;

    explicit LineartSink(RowSink &target) : m_target(target) {}

    void Begin(const raster::DibFormat &format) override;
    void AddRow(const std::uint8_t *row) override;

  private:
    RowSink &m_target;
    bool m_converting = false;
    int m_width = 0;
    std::vector<std::uint8_t> m_row;
};

} // namespace scan
