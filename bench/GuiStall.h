#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench
{

// How long the window's thread went at most without a turn of its event loop, the time for which it
// could neither paint nor take input: a timer due every millisecond stamps each turn it gets.
class GuiStall
{
  public:
    GuiStall()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Stamp(); });
    }

    void Start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    // The longest stretch in milliseconds, from Start to now.
    double Stop()
    {
        Stamp();
        m_timer.stop();
        return static_cast<double>(m_longestNs) / 1e6;
    }

  private:
    void Stamp()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

} // namespace bench
