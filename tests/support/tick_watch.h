#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// A timer that ticks on the GUI thread and keeps the longest wait beyond its interval: how long the thread
// was kept from its events.
class TickWatch
{
public:
    explicit TickWatch(int intervalMs = 10)
        : m_interval(intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_worst = std::max(m_worst, m_clock.restart() - m_interval); });
        m_clock.start();
        m_timer.start();
    }
    [[nodiscard]] qint64 worstLateness() const { return m_worst; }

private:
    int m_interval;
    qint64 m_worst = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
