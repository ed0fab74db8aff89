#pragma once
// The clocks a game runner charges. Two ways of keeping time serve the same runner: a pair
// of clocks charged once per move when its answer arrives (games between engines), and a
// clock that runs while a side thinks and tells by itself when a side's time is up (the
// main board's GameClock). Either charges through the one PlayClock rule.

#include "play/timecontrol.h"

#include <functional>
#include <optional>

class RunnerClock {
public:
    virtual ~RunnerClock() = default;

    virtual TimeControl control(Side s) const = 0;
    virtual qint64 remaining(Side s) const = 0;
    virtual void setRemaining(Side s, qint64 ms) = 0;
    virtual std::optional<int> movesToGo(Side s) const = 0;
    virtual TimePhaseState phaseState() const = 0;
    virtual void setPhaseState(const TimePhaseState &st) = 0;

    // The side to move begins to think (a running clock starts, after its grace).
    virtual void beginTurn(Side s) { (void)s; }
    // The mover answered after spentMs: its thinking is charged (a running clock charges up
    // to now and stops).
    virtual void endTurn(Side mover, qint64 spentMs) = 0;
    // The move was legal and is on the board: what the control gives after it.
    virtual void completeMove(Side mover, qint64 spentMs) = 0;
    // The game ended or stopped: nothing runs.
    virtual void halt() {}

    // True when the clock tells by itself (through flagFell) that a side's time is up; the
    // runner then keeps no watchdog of its own.
    virtual bool reportsFlag() const { return false; }
    std::function<void(Side)> flagFell;
};

// One PlayClock per side (each side may have its own control), charged at once per move.
class ChargedClocks : public RunnerClock {
public:
    // Each side's control, both times back to their start.
    void reset(const TimeControl &white, const TimeControl &black);
    const PlayClock &clock(Side s) const { return m_clock[int(s)]; }

    TimeControl control(Side s) const override { return m_clock[int(s)].control(); }
    qint64 remaining(Side s) const override { return m_clock[int(s)].remaining(s); }
    void setRemaining(Side s, qint64 ms) override { m_clock[int(s)].setRemaining(s, ms); }
    std::optional<int> movesToGo(Side s) const override { return m_clock[int(s)].movesToGo(s); }
    TimePhaseState phaseState() const override;
    void setPhaseState(const TimePhaseState &st) override;
    void endTurn(Side mover, qint64 spentMs) override { m_clock[int(mover)].think(mover, 0, spentMs); }
    void completeMove(Side mover, qint64 spentMs) override { m_clock[int(mover)].completeMove(mover, spentMs); }

private:
    PlayClock m_clock[2];
};
