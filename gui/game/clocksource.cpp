/*
 * Supplies time and cancellable one-shot callbacks, once from Qt and once from a hand-moved clock
 * for tests. Both keep pending timers in a map by handle, take the entry out before running its
 * callback, and count handles up from 1. A callback may therefore set or cancel timers freely, and
 * its own handle is no longer pending while it runs.
 */
#include "clocksource.h"

#include <QElapsedTimer>
#include <QTimer>

#include <limits>

namespace {
const QElapsedTimer &processTimer()
{
    // Started once and shared by all instances, so their times can be compared with each other.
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
    // The timers are also children of this object; deleting them here takes them off the child
    // list before QObject's destructor walks it. Callbacks still pending never run.
    for (auto &[id, timer] : m_timers)
        delete timer;
}

qint64 SystemClockSource::now_ms() const
{
    return processTimer().elapsed();
}

ClockSource::TimerId SystemClockSource::single_shot(int delayMs, std::function<void()> fn)
{
    const TimerId id = ++m_next;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, fn = std::move(fn)] {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        // The timer is still emitting timeout at this point, so its deletion has to wait for the
        // event loop.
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

ClockSource::TimerId FakeClockSource::single_shot(int delayMs, std::function<void()> fn)
{
    const TimerId id = ++m_next;
    // A negative delay counts as due now. The running order number lets timers with the same due
    // time fire in the order they were set.
    m_timers.emplace(id, Entry{m_now + std::max(0, delayMs), ++m_order, std::move(fn)});
    return id;
}

void FakeClockSource::cancel(TimerId id)
{
    m_timers.erase(id);
}

qint64 FakeClockSource::next_due() const
{
    qint64 best = -1;
    for (const auto &[id, e] : m_timers)
        if (best < 0 || e.due < best)
            best = e.due;
    return best;
}

int FakeClockSource::advance(qint64 ms)
{
    const qint64 end = m_now + std::max<qint64>(0, ms);
    int fired = 0;
    for (;;) {
        auto pick = m_timers.end();
        // Searched afresh each round, because the last callback may have added or cancelled
        // timers.
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due > end)
                continue;
            if (pick == m_timers.end() || it->second.due < pick->second.due
                || (it->second.due == pick->second.due && it->second.order < pick->second.order))
                pick = it;
        }
        if (pick == m_timers.end())
            break;
        // The callback sees its own due time, not the end of the span. With advance(100), a timer
        // that keeps setting itself again after 30 ms fires at 30, 60 and 90.
        m_now = std::max(m_now, pick->second.due);
        auto fn = std::move(pick->second.fn);
        m_timers.erase(pick);
        ++fired;
        fn();
    }
    m_now = end;
    return fired;
}
