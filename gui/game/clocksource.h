#pragma once
// Time for the GUI's flows: a monotonic millisecond clock and single-shot timers that can
// be cancelled by handle. Clocks, book-move delays, playback, review steps and countdowns
// take a ClockSource, so tests run them on FakeClockSource without sleeping.

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class QTimer;

class ClockSource {
public:
    using TimerId = quint64;  // 0 is never a live timer
    virtual ~ClockSource() = default;

    // Milliseconds on a monotonic clock (no meaning of its own; only differences count).
    virtual qint64 now_ms() const = 0;
    // Runs fn once after delayMs (0: on the next turn of the event loop); returns its handle.
    virtual TimerId single_shot(int delayMs, std::function<void()> fn) = 0;
    // Cancels a pending timer; unknown or already fired handles are ignored.
    virtual void cancel(TimerId id) = 0;
    virtual bool is_pending(TimerId id) const = 0;
};

// The real one: QElapsedTimer time and QTimer single shots on the calling thread's loop.
class SystemClockSource final : public QObject, public ClockSource {
    Q_OBJECT
public:
    explicit SystemClockSource(QObject *parent = nullptr);
    ~SystemClockSource() override;

    qint64 now_ms() const override;
    TimerId single_shot(int delayMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool is_pending(TimerId id) const override;

private:
    std::map<TimerId, QTimer *> m_timers;
    TimerId m_next = 0;
};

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
