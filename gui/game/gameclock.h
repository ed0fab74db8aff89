#pragma once
// The main board's two clocks: the time control chosen (simple with an increment, phases,
// simple or Bronstein delay, hourglass), the grace before a side's clock starts, the 100 ms
// tick, low-time warnings and the loss on time. What a move costs and gives is the one
// PlayClock's rule (play/timecontrol.h).
// What a forfeit means for the game is the controller's business: the clock only reports.
// It is also a game runner's clock (RunnerClock): it runs while the side to move thinks and
// its timeExpired is the runner's flag.

#include "base/clocksource.h"
#include "play/runnerclock.h"
#include "play/timecontrol.h"

#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

struct TimePhase {
    int moves = 0;    // 0: the rest of the game
    int minutes = 0;
    bool operator==(const TimePhase &o) const { return moves == o.moves && minutes == o.minutes; }
};


class GameClock : public QObject, public RunnerClock {
    Q_OBJECT
public:
    static constexpr int TickMs = 100;

    explicit GameClock(ClockSource &clock, QObject *parent = nullptr);
    ~GameClock() override;

    // Time control. Mode "simple", "phases", "delay" (simple delay), "bronstein" or "hourglass".
    const QString &time_control_mode() const { return m_mode; }
    qint64 base_white_time_ms() const { return m_baseMs; }
    qint64 base_increment_ms() const { return m_baseIncrementMs; }
    qint64 increment_ms() const { return m_incrementMs; }  // the increment in force
    qint64 delay_ms() const { return m_delayMs; }          // the delay of "delay" and "bronstein"
    const std::array<TimePhase, 3> &time_control_phases() const { return m_phases; }
    int clock_turn_tolerance_ms() const { return m_toleranceMs; }

    void set_simple_time_control(int minutes, int incrementSeconds);
    void set_phased_time_control(const std::array<TimePhase, 3> &phases);
    // mode "delay", "bronstein" or "hourglass" (delay ignored for the hourglass).
    void set_delay_time_control(const QString &mode, int minutes, int delaySeconds);
    // The same choices leaving the times shown as they are (reset_for_new_game() starts
    // them): a simple control (its increment also the one in force), a delay kind.
    void choose_simple_control(qint64 baseMs, qint64 incrementMs);
    void choose_delay_control(const QString &mode, qint64 baseMs, qint64 delayMs);
    // A saved control as it was, the increment in force included; an unknown mode is the
    // simple one; the phases stay unless given.
    void restore_control(const QString &mode, qint64 baseMs, qint64 baseIncrementMs, qint64 incrementMs, qint64 delayMs,
                         const std::optional<std::array<TimePhase, 3>> &phases);
    // The grace before the side to move's clock starts, kept within 0 to 10 s.
    void set_turn_tolerance_ms(int ms);
    // The typed value of the control chosen above.
    TimeControl time_control() const;
    static bool is_mode(const QString &mode);
    void reset_time_control_state();
    // Both sides back to the base, the increment to the base increment, phases and alerts reset.
    void reset_for_new_game();
    // "10+0" or "40/5 - 40/5 - 0/5" (without the "Time control: " prefix).
    QString describe_time_control_value() const;
    // movestogo for a side: nothing in the simple mode or in a phase without a move count.
    std::optional<int> moves_to_go_for_color(Side side) const;

    // Remaining times (negative only during an informal continuation).
    qint64 time_ms(Side s) const { return m_play.remaining(s); }
    void set_time_ms(Side s, qint64 ms);
    const TimePhaseState &phase_state() const { return m_play.phaseState(); }
    void set_phase_state(const TimePhaseState &st) { m_play.setPhaseState(st); }
    // What the side to move has thought in this turn so far (the delay is measured on it).
    qint64 turn_ms() const { return m_turnMs; }
    const QSet<int> &low_time_alerts(Side s) const { return m_alerts[int(s)]; }

    // Increment, delay refund, hourglass transfer, phase count and advance for the side
    // that just moved.
    void complete_clock_move(Side mover);

    // The side to move and whether its clock may run (asked at every start and tick).
    void set_turn_source(std::function<Side()> sideToMove, std::function<bool()> mayRun);
    // Informal continuation after a person's loss on time: the forfeiting side may go below 0.
    void begin_informal_continuation(Side forfeitingSide);
    void end_informal_continuation();
    bool informal_continuation() const { return m_informal; }
    std::optional<Side> informal_forfeit_side() const { return m_informalSide; }

    bool running() const { return m_running; }
    // Starts the side to move's clock after the grace (at once with a grace of 0).
    void arm_after_turn_tolerance();
    void cancel_clock_start();
    bool clock_start_pending() const { return m_startTimer != 0; }
    // Starts at once, without grace (the engine's first move as White).
    void start_now();
    void stop();
    // Pause/resume keeping what ran (promotion dialog).
    bool pause();
    void resume_if(bool wasRunning);

    // The tick: public for tests; normally driven by the 100 ms timer started by start_ticking().
    void tick();
    void start_ticking();
    void stop_ticking();

    // What a plate shows beside a side's time under a delay or an hourglass ("" otherwise):
    // "delay 2.0" counting down while the side to move is inside its delay, "Bronstein 2",
    // "hourglass".
    QString control_note(Side s) const;

    // As a game runner's clock: a turn starts after the grace, ends charged up to now; what
    // a move gives is the side's own measured turn (spentMs is not needed).
    TimeControl control(Side) const override { return time_control(); }
    qint64 remaining(Side s) const override { return time_ms(s); }
    void setRemaining(Side s, qint64 ms) override { set_time_ms(s, ms); }
    std::optional<int> movesToGo(Side s) const override { return moves_to_go_for_color(s); }
    TimePhaseState phaseState() const override { return phase_state(); }
    void setPhaseState(const TimePhaseState &st) override { set_phase_state(st); }
    void beginTurn(Side) override { arm_after_turn_tolerance(); }
    void endTurn(Side mover, qint64 spentMs) override;
    void completeMove(Side mover, qint64) override { complete_clock_move(mover); }
    void halt() override
    {
        cancel_clock_start();
        stop();
    }
    bool reportsFlag() const override { return true; }

    static QString format_clock(qint64 ms);      // "MM:SS", minutes uncapped, "-" for negative
    static QString format_pgn_clock(qint64 ms);  // "H:MM:SS"

signals:
    void timeChanged(Side side, qint64 ms);
    void lowTimeWarning(Side side, int seconds);
    // A side reached 0 (White when both did). Raised once per expiry; the controller decides.
    void timeExpired(Side side);
    void phaseAdvanced(Side side, int minutes);

private:
    void _scheduleTick();

    PlayClock &_play();

    ClockSource &m_clock;
    QString m_mode = QStringLiteral("simple");
    qint64 m_baseMs = 600000;
    qint64 m_baseIncrementMs = 0;
    qint64 m_incrementMs = 0;
    qint64 m_delayMs = 0;
    std::array<TimePhase, 3> m_phases{TimePhase{0, 10}, TimePhase{0, 0}, TimePhase{0, 0}};
    int m_toleranceMs = 1000;
    std::function<Side()> m_sideToMove = [] { return Side::White; };
    std::function<bool()> m_mayRun = [] { return true; };
    bool m_informal = false;
    std::optional<Side> m_informalSide;
    PlayClock m_play{TimeControl::fischer(600000, 0)};
    qint64 m_turnMs = 0;
    std::array<QSet<int>, 2> m_alerts;
    bool m_running = false;
    std::optional<qint64> m_lastTick;
    quint64 m_startToken = 0;
    ClockSource::TimerId m_startTimer = 0;
    ClockSource::TimerId m_tickTimer = 0;
    bool m_ticking = false;
};

// Reads saved phases: exactly three entries whose moves and minutes read as whole numbers.
std::optional<std::array<TimePhase, 3>> phasesFromJson(const QJsonArray &a);
QJsonArray phasesToJson(const std::array<TimePhase, 3> &phases);
