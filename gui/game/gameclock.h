#pragma once
// The two players' clocks: simple and phased time controls, increments, the grace
// before a side's clock starts, the 100 ms tick, low-time warnings and the loss on time.
// What a forfeit means for the game is the controller's business: the clock only reports.

#include "base/clocksource.h"

#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

enum class Side { White = 0, Black = 1 };
inline Side other(Side s) { return s == Side::White ? Side::Black : Side::White; }
inline QString sideName(Side s) { return s == Side::White ? QStringLiteral("white") : QStringLiteral("black"); }

struct TimePhase {
    int moves = 0;    // 0: the rest of the game
    int minutes = 0;
    bool operator==(const TimePhase &o) const { return moves == o.moves && minutes == o.minutes; }
};

struct PhaseState {
    int moves = 0;
    int phase = 0;
    bool operator==(const PhaseState &o) const { return moves == o.moves && phase == o.phase; }
};
using TimePhaseState = std::array<PhaseState, 2>;

class GameClock : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 100;

    explicit GameClock(ClockSource &clock, QObject *parent = nullptr);
    ~GameClock() override;

    // Time control.
    QString time_control_mode = QStringLiteral("simple");  // "simple" or "phases"
    qint64 base_white_time_ms = 600000;
    qint64 base_increment_ms = 0;
    qint64 increment_ms = 0;
    std::array<TimePhase, 3> time_control_phases{TimePhase{0, 10}, TimePhase{0, 0}, TimePhase{0, 0}};
    int clock_turn_tolerance_ms = 1000;

    void set_simple_time_control(int minutes, int incrementSeconds);
    void set_phased_time_control(const std::array<TimePhase, 3> &phases);
    void reset_time_control_state();
    // Both sides back to the base, the increment to the base increment, phases and alerts reset.
    void reset_for_new_game();
    // "10+0" or "40/5 - 40/5 - 0/5" (without the "Time control: " prefix).
    QString describe_time_control_value() const;
    // movestogo for a side: nothing in the simple mode or in a phase without a move count.
    std::optional<int> moves_to_go_for_color(Side side) const;

    // Remaining times (negative only during an informal continuation).
    qint64 time_ms(Side s) const { return m_time[int(s)]; }
    void set_time_ms(Side s, qint64 ms);
    const TimePhaseState &phase_state() const { return m_phases; }
    void set_phase_state(const TimePhaseState &st) { m_phases = st; }
    const QSet<int> &low_time_alerts(Side s) const { return m_alerts[int(s)]; }

    // Increment, phase count and phase advance for the side that just moved.
    void complete_clock_move(Side mover);

    // The side to move and whether its clock may run (asked at every start and tick).
    std::function<Side()> side_to_move = [] { return Side::White; };
    std::function<bool()> may_run = [] { return true; };
    // Informal continuation after a person's loss on time: the forfeiting side may go below 0.
    bool informal_continuation = false;
    std::optional<Side> informal_forfeit_side;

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

    ClockSource &m_clock;
    std::array<qint64, 2> m_time{600000, 600000};
    TimePhaseState m_phases{};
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
