#pragma once

#include <QTransform>

namespace imgedit
{

// How far the shown image is turned from the file's pixels, in quarter turns clockwise. The pixels
// themselves are turned only when the image is written, so turning a large page costs nothing.
class Orientation
{
  public:
    void Flip() { m_quarterTurns = (m_quarterTurns + 2) % 4; }
    void Rotate(int quarterTurnsClockwise)
    {
        m_quarterTurns = ((m_quarterTurns + quarterTurnsClockwise) % 4 + 4) % 4;
    }
    void Reset() { m_quarterTurns = 0; }

    int QuarterTurns() const { return m_quarterTurns; }
    bool SwapsSides() const { return m_quarterTurns % 2 == 1; }
    QTransform Transform() const { return QTransform().rotate(90.0 * m_quarterTurns); }

  private:
    int m_quarterTurns = 0;
};

} // namespace imgedit
