#pragma once
// The clock source of the tests.

#include "base/clocksource.h"

#include <functional>
#include <map>

// Time stands still until the test moves it; timers fire in due order during advance().
class FakeClockSource final : public ClockSource {
public:
    explicit FakeClockSource(qint64 start = 1'000'000) : m_now(start) {}

    qint64 now_ms() const override { return m_now; }
    TimerId single_shot(int delayMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool is_pending(TimerId id) const override { return m_timers.count(id) != 0; }

    // Moves time forward by ms, firing every timer that falls due (timers set by a firing
    // timer fire too when they fall inside the span). Returns the number fired.
    int advance(qint64 ms);
    // Fires the timers due now without moving time.
    int run_due() { return advance(0); }
    std::size_t pending_count() const { return m_timers.size(); }
    // Time of the earliest pending timer, or -1.
    qint64 next_due() const;

private:
    struct Entry {
        qint64 due;
        quint64 order;
        std::function<void()> fn;
    };
    std::map<TimerId, Entry> m_timers;
    qint64 m_now;
    TimerId m_next = 0;
    quint64 m_order = 0;
};
