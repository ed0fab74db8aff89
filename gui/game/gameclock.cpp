/*
 * Keeps both sides' remaining time for a game and reports changes, low time and a fallen flag by
 * signals. Turns start through arm_after_turn_tolerance(), tick() charges the elapsed time to the
 * side to move, endTurn() charges the rest and stops, and complete_clock_move() then settles the
 * move. The arithmetic is left to a PlayClock, while this class holds the chosen control, the time
 * spent in the turn and the moment last charged. Regular ticking is separate from running: ticks
 * go on while the clock stands, and then charge nothing.
 */
#include "gameclock.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

GameClock::GameClock(ClockSource &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    // Connected in the constructor, so the callback runs ahead of slots connected directly later.
    // It is looked up at each expiry and may therefore be set at any time.
    connect(this, &GameClock::timeExpired, this, [this](Side side) {
        if (flagFell)
            flagFell(side);
    });
}

GameClock::~GameClock()
{
    // Both timers' callbacks use this object, so none may stay pending after it.
    m_clock.cancel(m_startTimer);
    m_clock.cancel(m_tickTimer);
}

void GameClock::set_simple_time_control(int minutes, int incrementSeconds)
{
    m_mode = QStringLiteral("simple");
    // Widened before multiplying: 40000 minutes are 2,400,000,000 ms, more than a 32-bit int
    // holds.
    m_baseMs = qint64(minutes) * 60000;
    m_baseIncrementMs = qint64(incrementSeconds) * 1000;
    m_incrementMs = m_baseIncrementMs;
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, m_baseMs);
    reset_time_control_state();
}

// Stores the choice without touching the remaining times, which take it over in
// reset_for_new_game().
void GameClock::choose_simple_control(qint64 baseMs, qint64 incrementMs)
{
    m_mode = QStringLiteral("simple");
    m_baseMs = baseMs;
    m_baseIncrementMs = incrementMs;
    m_incrementMs = incrementMs;
}

void GameClock::choose_delay_control(const QString &mode, qint64 baseMs, qint64 delayMs)
{
    m_mode = is_mode(mode) ? mode : QStringLiteral("simple");
    m_baseMs = baseMs;
    m_baseIncrementMs = 0;
    m_incrementMs = 0;
    // An hourglass has no delay, so a value passed with it is dropped.
    m_delayMs = mode == QLatin1String("hourglass") ? 0 : delayMs;
}

void GameClock::restore_control(const QString &mode, qint64 baseMs, qint64 baseIncrementMs, qint64 incrementMs,
                                qint64 delayMs, const std::optional<std::array<TimePhase, 3>> &phases)
{
    m_mode = is_mode(mode) ? mode : QStringLiteral("simple");
    m_baseMs = baseMs;
    m_baseIncrementMs = baseIncrementMs;
    m_incrementMs = incrementMs;
    m_delayMs = delayMs;
    // Without phases in the call, the ones already held are kept. The remaining times are not
    // restored here either.
    if (phases)
        m_phases = *phases;
}

void GameClock::set_turn_tolerance_ms(int ms)
{
    m_toleranceMs = std::clamp(ms, 0, 10000);
}

void GameClock::set_turn_source(std::function<Side()> sideToMove, std::function<bool()> mayRun)
{
    // Both functions are called without a test, so they must be set before the clock is armed,
    // resumed or ticked while running.
    m_sideToMove = std::move(sideToMove);
    m_mayRun = std::move(mayRun);
}

void GameClock::begin_informal_continuation(Side forfeitingSide)
{
    // From now on tick() gives no warnings and no expiry, and lets this side's time go below zero.
    m_informal = true;
    m_informalSide = forfeitingSide;
}

void GameClock::end_informal_continuation()
{
    m_informal = false;
    m_informalSide.reset();
}

void GameClock::set_phased_time_control(const std::array<TimePhase, 3> &phases)
{
    m_mode = QStringLiteral("phases");
    m_phases = phases;
    // The game starts with the first phase's time: 90 minutes give 5,400,000 ms.
    m_baseMs = qint64(phases[0].minutes) * 60000;
    m_baseIncrementMs = 0;
    m_incrementMs = 0;
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, m_baseMs);
    reset_time_control_state();
}

void GameClock::set_delay_time_control(const QString &mode, int minutes, int delaySeconds)
{
    m_mode = mode;
    m_baseMs = qint64(minutes) * 60000;
    m_baseIncrementMs = 0;
    m_incrementMs = 0;
    m_delayMs = mode == QLatin1String("hourglass") ? 0 : qint64(delaySeconds) * 1000;
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, m_baseMs);
    reset_time_control_state();
}

bool GameClock::is_mode(const QString &mode)
{
    static const QStringList modes{QStringLiteral("simple"), QStringLiteral("phases"), QStringLiteral("delay"),
                                   QStringLiteral("bronstein"), QStringLiteral("hourglass")};
    return modes.contains(mode);
}

TimeControl GameClock::time_control() const
{
    if (m_mode == QLatin1String("phases")) {
        std::vector<TimePeriod> periods;
        for (const TimePhase &p : m_phases)
            periods.push_back({p.moves, qint64(p.minutes) * 60000});
        TimeControl tc = TimeControl::phases(std::move(periods));
        // The base is set explicitly because restore_control() can give one that differs from the
        // first phase.
        tc.baseMs = m_baseMs;
        return tc;
    }
    if (m_mode == QLatin1String("delay"))
        return TimeControl::delay(m_baseMs, m_delayMs);
    if (m_mode == QLatin1String("bronstein"))
        return TimeControl::bronstein(m_baseMs, m_delayMs);
    if (m_mode == QLatin1String("hourglass"))
        return TimeControl::hourglass(m_baseMs);
    // Reached for "simple", and for a mode name that matches none of the cases above.
    return TimeControl::fischer(m_baseMs, m_incrementMs);
}

PlayClock &GameClock::_play()
{
    // The control is rebuilt at each use, so methods that change the mode or times need not pass
    // the change on.
    m_play.setControl(time_control());
    return m_play;
}

void GameClock::reset_time_control_state()
{
    // Phase progress, turn time and the warnings already given are forgotten; the remaining times
    // stay.
    m_play.setPhaseState({});
    m_turnMs = 0;
    m_alerts[0].clear();
    m_alerts[1].clear();
}

void GameClock::reset_for_new_game()
{
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, m_baseMs);
    // The increment in use is taken back from the base value, as restore_control() can set the two
    // apart.
    m_incrementMs = m_mode == QLatin1String("simple") ? m_baseIncrementMs : 0;
    reset_time_control_state();
    m_informal = false;
    m_informalSide.reset();
}

QString GameClock::describe_time_control_value() const
{
    // Gives texts such as "40/90 - 20/30 - 0/15" for phases, or "5+3" for 300000 ms with 3000 ms
    // increment. Divisions drop fractions, so 90000 ms reads as 1 minute.
    if (m_mode == QLatin1String("phases")) {
        QStringList parts;
        for (const TimePhase &p : m_phases)
            parts << QStringLiteral("%1/%2").arg(p.moves).arg(p.minutes);
        return parts.join(QStringLiteral(" - "));
    }
    const QString minutes = QString::number(m_baseMs / 60000);
    if (m_mode == QLatin1String("delay"))
        return minutes + QStringLiteral("+0 delay %1").arg(m_delayMs / 1000);
    if (m_mode == QLatin1String("bronstein"))
        return minutes + QStringLiteral("+0 Bronstein %1").arg(m_delayMs / 1000);
    if (m_mode == QLatin1String("hourglass"))
        return minutes + QStringLiteral(" hourglass");
    return QStringLiteral("%1+%2").arg(m_baseMs / 60000).arg(m_baseIncrementMs / 1000);
}

std::optional<int> GameClock::moves_to_go_for_color(Side side) const
{
    // A const method cannot use _play(), which writes to the clock, so a temporary one with the
    // same control and phase state gives the answer.
    PlayClock probe(time_control());
    probe.setPhaseState(m_play.phaseState());
    return probe.movesToGo(side);
}

void GameClock::set_time_ms(Side s, qint64 ms)
{
    m_play.setRemaining(s, ms);
    emit timeChanged(s, ms);
}

void GameClock::complete_clock_move(Side mover)
{
    // Needs the turn's full time, so endTurn() has to come first and m_turnMs is cleared only
    // afterwards. A result above zero is the time of a phase just begun, reported in minutes.
    const qint64 began = _play().completeMove(mover, m_turnMs);
    m_turnMs = 0;
    if (began > 0)
        emit phaseAdvanced(mover, int(began / 60000));
    // tick() reports only the mover's time, so the opponent's new time in an hourglass is reported
    // here.
    if (m_mode == QLatin1String("hourglass"))
        emit timeChanged(other(mover), m_play.remaining(other(mover)));
    emit timeChanged(mover, m_play.remaining(mover));
}

void GameClock::cancel_clock_start()
{
    // A new token makes any earlier start callback return without effect, in addition to
    // cancelling its timer.
    ++m_startToken;
    m_clock.cancel(m_startTimer);
    m_startTimer = 0;
}

void GameClock::arm_after_turn_tolerance()
{
    cancel_clock_start();
    stop();
    m_turnMs = 0;  // a new turn begins
    // The grace is free time. With a tolerance of 500 ms, a move made 2000 ms after arming is
    // charged 1500 ms, because the count starts when begin runs.
    const int grace = std::clamp(m_toleranceMs, 0, 10000);
    // Taken after cancel_clock_start() has raised the token; an earlier copy would never match.
    const quint64 token = m_startToken;
    auto begin = [this, token] {
        m_startTimer = 0;
        if (token != m_startToken)
            return;
        // Asked when the grace ends rather than when it began, since the game may have stopped in
        // between.
        if (m_mayRun()) {
            m_running = true;
            m_lastTick = m_clock.now_ms();
        }
    };
    if (grace == 0)
        begin();
    else
        m_startTimer = m_clock.single_shot(grace, begin);
}

void GameClock::start_now()
{
    cancel_clock_start();
    // The turn time is not cleared, so a resumed turn goes on with the delay it had already used.
    m_running = true;
    m_lastTick = m_clock.now_ms();
}

void GameClock::stop()
{
    // Time since the last tick is not charged here; pause() and endTurn() call tick() first for
    // that reason.
    m_running = false;
    m_lastTick.reset();
}

bool GameClock::pause()
{
    // Remembered before tick(), whose listeners may stop the clock when the flag falls. The result
    // is meant for resume_if().
    const bool was = m_running;
    if (was)
        tick();  // charge what ran up to now
    stop();
    return was;
}

void GameClock::resume_if(bool wasRunning)
{
    if (wasRunning && m_mayRun())
        start_now();
}

void GameClock::endTurn(Side, qint64)
{
    // A move made within the grace finds the clock not yet running and costs nothing. The turn
    // time is kept for complete_clock_move().
    cancel_clock_start();
    if (m_running)
        tick();  // charged up to the move; a flag that fell meanwhile is told first
    stop();
}

void GameClock::start_ticking()
{
    // A second call must not start a second chain of timers.
    if (m_ticking)
        return;
    m_ticking = true;
    _scheduleTick();
}

void GameClock::stop_ticking()
{
    m_ticking = false;
    m_clock.cancel(m_tickTimer);
    m_tickTimer = 0;
}

void GameClock::_scheduleTick()
{
    if (!m_ticking)
        return;
    m_tickTimer = m_clock.single_shot(TickMs, [this] {
        m_tickTimer = 0;
        tick();
        // The next shot is set only after the tick. If a listener called stop_ticking() meanwhile,
        // the chain ends here.
        _scheduleTick();
    });
}

void GameClock::tick()
{
    if (!m_running || !m_lastTick)
        return;
    const qint64 now = m_clock.now_ms();
    const qint64 elapsed = now - *m_lastTick;
    // If the time source has not advanced, nothing is charged and the last moment stays, so no
    // time is counted twice.
    if (elapsed <= 0)
        return;
    const Side mover = m_sideToMove();
    const int i = int(mover);
    PlayClock &play = _play();
    // The turn's time is passed before and after this step, so that the part covered by a delay
    // can be worked out.
    play.think(mover, m_turnMs, m_turnMs + elapsed);
    m_turnMs += elapsed;
    if (m_informal) {
        qint64 t = play.remaining(mover);
        // Only the forfeiting side may go negative; the other is held at zero.
        if (!(m_informalSide && *m_informalSide == mover))
            t = std::max<qint64>(0, t);
        set_time_ms(mover, t);
        m_lastTick = now;
        return;
    }
    set_time_ms(mover, std::max<qint64>(0, play.remaining(mover)));
    const std::array<qint64, 2> times{play.remaining(Side::White), play.remaining(Side::Black)};
    for (int seconds : {30, 20, 10}) {
        // Each limit warns once per side until the state is reset. At 25 s left just the 30 s
        // warning is given; a single jump from 31 s to 9 s gives all three, highest first. At zero
        // there is none.
        if (times[i] > 0 && times[i] <= qint64(seconds) * 1000 && !m_alerts[i].contains(seconds)) {
            m_alerts[i].insert(seconds);
            emit lowTimeWarning(mover, seconds);
        }
    }
    // Moved forward before the expiry is sent, so a listener that calls pause() does not charge
    // the same time again.
    m_lastTick = now;
    if (times[0] <= 0 || times[1] <= 0) {
        // With both at zero, White is named. The clock is not stopped here: while it runs on at
        // zero, later ticks send the signal again.
        const Side loser = times[0] <= 0 ? Side::White : Side::Black;
        emit timeExpired(loser);
    }
}

QString GameClock::control_note(Side s) const
{
    if (m_mode == QLatin1String("hourglass"))
        return QStringLiteral("hourglass");
    if (m_mode == QLatin1String("bronstein"))
        return QStringLiteral("Bronstein %1").arg(double(m_delayMs) / 1000.0, 0, 'g', 4);
    if (m_mode != QLatin1String("delay"))
        return {};
    const bool counting = m_running && m_sideToMove() == s;
    // Counts down for the side whose clock runs: a delay of 5000 ms with 1200 ms spent shows 3.8,
    // while the other side shows the full 5.0.
    const qint64 left = counting ? std::max<qint64>(0, m_delayMs - m_turnMs) : m_delayMs;
    return QStringLiteral("delay %1").arg(double(left) / 1000.0, 0, 'f', 1);
}

QString GameClock::format_clock(qint64 ms)
{
    // The sign is split off so that division and remainder work on a positive number: -65000 gives
    // "-01:05". Minutes are not turned into hours, so 90 minutes read "90:00".
    const qint64 a = std::llabs(ms);
    const qint64 totalSeconds = a / 1000;
    return (ms < 0 ? QStringLiteral("-") : QString())
           + QStringLiteral("%1:%2").arg(totalSeconds / 60, 2, 10, QLatin1Char('0')).arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
}

QString GameClock::format_pgn_clock(qint64 ms)
{
    // Rounds to the nearest second, unlike format_clock(), which cuts off: 1499 gives 1 and 1500
    // gives 2. Negative times become zero, and 3661000 gives "1:01:01".
    const qint64 s = std::max<qint64>(0, (ms + 500) / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<std::array<TimePhase, 3>> phasesFromJson(const QJsonArray &a)
{
    if (a.size() != 3)
        return std::nullopt;
    std::array<TimePhase, 3> out;
    // Accepts whole numbers, and text holding one such as " 40 ", but refuses 1.5 and other types.
    auto whole = [](const QJsonValue &v, int *n) {
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (d != double(qint64(d)))
                return false;
            *n = int(d);
            return true;
        }
        if (v.isString()) {
            bool ok = false;
            *n = v.toString().trimmed().toInt(&ok);
            return ok;
        }
        return false;
    };
    for (int i = 0; i < 3; ++i) {
        // An entry that is not an object becomes an empty one, whose missing values are refused
        // below. One bad entry rejects the whole array.
        const QJsonObject o = a.at(i).toObject();
        if (!whole(o.value(QStringLiteral("moves")), &out[i].moves) || !whole(o.value(QStringLiteral("minutes")), &out[i].minutes))
            return std::nullopt;
    }
    return out;
}

// Writes the same keys that phasesFromJson() reads, so the result can be read back unchanged.
QJsonArray phasesToJson(const std::array<TimePhase, 3> &phases)
{
    QJsonArray a;
    for (const TimePhase &p : phases)
        a.append(QJsonObject{{QStringLiteral("moves"), p.moves}, {QStringLiteral("minutes"), p.minutes}});
    return a;
}
