#pragma once
// One time control and one clock over it for every game the program plays. Kinds: a
// Fischer increment, moves-per-period phases, a fixed time per move, a simple delay (the
// first seconds of every move are free), a Bronstein delay (what a move used is given back,
// at most the delay) and an hourglass (what one side uses, the other gains).
//
// The clock charges in two steps, so that a running clock (ticks) and a clock charged
// once per move agree: think() takes a stretch of the current move's thinking off the
// mover's time, completeMove() adds what the control gives after a move.

#include <QString>

#include <array>
#include <optional>
#include <vector>

enum class Side { White = 0, Black = 1 };
inline Side other(Side s) { return s == Side::White ? Side::Black : Side::White; }
inline QString sideName(Side s) { return s == Side::White ? QStringLiteral("white") : QStringLiteral("black"); }

enum class TimeControlKind { Increment, Phases, PerMove, Delay, Bronstein, Hourglass };

struct TimePeriod {
    int moves = 0;  // 0: the rest of the game
    qint64 ms = 0;
    bool operator==(const TimePeriod &o) const = default;
};

struct TimeControl {
    TimeControlKind kind = TimeControlKind::Increment;
    qint64 baseMs = 600000;   // the start time (per move for PerMove)
    qint64 incrementMs = 0;   // Fischer increment (also after every move of a phase)
    qint64 delayMs = 0;       // Delay and Bronstein
    // Phases: the periods in order; the first one's time is the start time. After the
    // last period with a move count, that period starts again.
    std::vector<TimePeriod> periods;

    static TimeControl fischer(qint64 baseMs, qint64 incrementMs);
    static TimeControl delay(qint64 baseMs, qint64 delayMs);
    static TimeControl bronstein(qint64 baseMs, qint64 delayMs);
    static TimeControl hourglass(qint64 baseMs);
    static TimeControl perMove(qint64 ms);
    static TimeControl phases(std::vector<TimePeriod> periods);

    qint64 startMs() const;
    // What thinking thinkMs into a move takes off the mover's time (a simple delay is free).
    qint64 deduction(qint64 thinkMs) const;
    // The increment sent to engines: UCI and WinBoard know no delay, so a Bronstein delay
    // is sent as what it gives back at most and a simple delay as nothing.
    qint64 engineIncrementMs() const;
    // PGN "TimeControl" tag: "600+5", "40/5400:40/5400:5400", "*600" (hourglass), "-/30"
    // is not standard, so a fixed time per move is "1/30" repeated; delays: "600d2", "600b2".
    QString pgnTag() const;
    bool operator==(const TimeControl &o) const = default;
};

// The period reached by one side: moves made in it and its index.
struct PhaseState {
    int moves = 0;
    int phase = 0;
    bool operator==(const PhaseState &o) const { return moves == o.moves && phase == o.phase; }
};
using TimePhaseState = std::array<PhaseState, 2>;

class PlayClock {
public:
    explicit PlayClock(TimeControl control = {}) : m_control(std::move(control)) { reset(); }

    const TimeControl &control() const { return m_control; }
    // The control used from now on; the times and periods stay (reset() starts over).
    void setControl(TimeControl control) { m_control = std::move(control); }
    // Both sides back to the start time, periods to the first.
    void reset();

    qint64 remaining(Side s) const { return m_time[int(s)]; }
    void setRemaining(Side s, qint64 ms) { m_time[int(s)] = ms; }
    const TimePhaseState &phaseState() const { return m_phases; }
    void setPhaseState(const TimePhaseState &st) { m_phases = st; }

    // The mover thought from fromMs to toMs of its current move: that stretch's cost.
    void think(Side mover, qint64 fromMs, qint64 toMs);
    // The mover completed a move that took thinkMs in all: increment, Bronstein refund,
    // hourglass transfer, period count and advance, the fixed time per move. Returns the
    // minutes of a period that began (0 when none did).
    qint64 completeMove(Side mover, qint64 thinkMs);
    // movestogo for a side: nothing unless its period has a move count.
    std::optional<int> movesToGo(Side s) const;

private:
    TimeControl m_control;
    std::array<qint64, 2> m_time{0, 0};
    TimePhaseState m_phases{};
};
