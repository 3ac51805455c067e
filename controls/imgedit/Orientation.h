#pragma once

#include <QRect>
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

    QSize TurnedSize(QSize upright) const { return SwapsSides() ? upright.transposed() : upright; }
    // Where a rectangle of an upright page of the given size lies once the page is turned.
    QRect Turned(const QRect &r, QSize upright) const
    {
        const int w = upright.width(), h = upright.height();
        switch (m_quarterTurns) {
        case 1:
            return {h - r.y() - r.height(), r.x(), r.height(), r.width()};
        case 2:
            return {w - r.x() - r.width(), h - r.y() - r.height(), r.width(), r.height()};
        case 3:
            return {r.y(), w - r.x() - r.width(), r.height(), r.width()};
        default:
            return r;
        }
    }
    // The rectangle of the upright page that a rectangle of the turned page shows.
    QRect Upright(const QRect &r, QSize upright) const
    {
        const int w = upright.width(), h = upright.height();
        switch (m_quarterTurns) {
        case 1:
            return {r.y(), h - r.x() - r.width(), r.height(), r.width()};
        case 2:
            return {w - r.x() - r.width(), h - r.y() - r.height(), r.width(), r.height()};
        case 3:
            return {w - r.y() - r.height(), r.x(), r.height(), r.width()};
        default:
            return r;
        }
    }

  private:
    int m_quarterTurns = 0;
};

} // namespace imgedit
