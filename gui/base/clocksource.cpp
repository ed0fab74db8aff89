/*
 * Measures time from one process-wide timer and keeps pending single shots in a map from handle to
 * QTimer. An entry lives exactly as long as its shot is pending: firing and cancelling both remove
 * it, so a late cancel finds nothing.
 */
#include "clocksource.h"

#include <QElapsedTimer>
#include <QTimer>

#include <limits>

namespace {
const QElapsedTimer &processTimer()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
}  // namespace

SystemClockSource::SystemClockSource(QObject *parent) : QObject(parent)
{
    processTimer();
}

SystemClockSource::~SystemClockSource()
{
    for (auto &[id, timer] : m_timers)
        delete timer;
}

qint64 SystemClockSource::now_ms() const
{
    return processTimer().elapsed();
}

ClockSource::TimerId SystemClockSource::single_shot(int delayMs, std::function<void()> fn)
{
    // Counting up before use makes the first handle 1, which keeps 0 free.
    const TimerId id = ++m_next;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // Deletion is deferred because this runs inside the timer's own signal. The entry goes
        // before fn runs, so fn may schedule again.
        it->second->deleteLater();
        m_timers.erase(it);
        fn();
    });
    m_timers.emplace(id, timer);
    timer->start(std::max(0, delayMs));
    return id;
}

void SystemClockSource::cancel(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

bool SystemClockSource::is_pending(TimerId id) const
{
    return m_timers.count(id) != 0;
}
