/*
 * Keeps timers in a map and, when told to advance, steps from one due time to the next, running
 * callbacks directly in the caller.
 */
#include "fakeclocksource.h"

#include <algorithm>

ClockSource::TimerId FakeClockSource::single_shot(int delayMs, std::function<void()> fn)
{
    const TimerId id = ++m_next;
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
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due > end)
                continue;
            // Equal due times fire in the order they were set.
            if (pick == m_timers.end() || it->second.due < pick->second.due
                || (it->second.due == pick->second.due && it->second.order < pick->second.order))
                pick = it;
        }
        if (pick == m_timers.end())
            break;
        m_now = std::max(m_now, pick->second.due);
        auto fn = std::move(pick->second.fn);
        // Erased before the call, so the callback can set or cancel timers without disturbing this
        // loop; one that keeps re-arming itself with no delay would never let it end.
        m_timers.erase(pick);
        ++fired;
        fn();
    }
    m_now = end;
    return fired;
}
