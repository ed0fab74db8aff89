#pragma once
// Time for the GUI's flows: a monotonic millisecond clock and single-shot timers that can
// be cancelled by handle. Clocks, book-move delays, playback, review steps and countdowns
// take a ClockSource, so tests run them on a fake clock without sleeping.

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
