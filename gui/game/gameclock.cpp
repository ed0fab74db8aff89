#include "gameclock.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

GameClock::GameClock(ClockSource &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

GameClock::~GameClock()
{
    m_clock.cancel(m_startTimer);
    m_clock.cancel(m_tickTimer);
}

void GameClock::set_simple_time_control(int minutes, int incrementSeconds)
{
    time_control_mode = QStringLiteral("simple");
    base_white_time_ms = qint64(minutes) * 60000;
    base_increment_ms = qint64(incrementSeconds) * 1000;
    increment_ms = base_increment_ms;
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, base_white_time_ms);
    reset_time_control_state();
}

void GameClock::set_phased_time_control(const std::array<TimePhase, 3> &phases)
{
    time_control_mode = QStringLiteral("phases");
    time_control_phases = phases;
    base_white_time_ms = qint64(phases[0].minutes) * 60000;
    base_increment_ms = 0;
    increment_ms = 0;
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, base_white_time_ms);
    reset_time_control_state();
}

void GameClock::set_delay_time_control(const QString &mode, int minutes, int delaySeconds)
{
    time_control_mode = mode;
    base_white_time_ms = qint64(minutes) * 60000;
    base_increment_ms = 0;
    increment_ms = 0;
    delay_ms = mode == QLatin1String("hourglass") ? 0 : qint64(delaySeconds) * 1000;
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, base_white_time_ms);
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
    if (time_control_mode == QLatin1String("phases")) {
        std::vector<TimePeriod> periods;
        for (const TimePhase &p : time_control_phases)
            periods.push_back({p.moves, qint64(p.minutes) * 60000});
        TimeControl tc = TimeControl::phases(std::move(periods));
        tc.baseMs = base_white_time_ms;
        return tc;
    }
    if (time_control_mode == QLatin1String("delay"))
        return TimeControl::delay(base_white_time_ms, delay_ms);
    if (time_control_mode == QLatin1String("bronstein"))
        return TimeControl::bronstein(base_white_time_ms, delay_ms);
    if (time_control_mode == QLatin1String("hourglass"))
        return TimeControl::hourglass(base_white_time_ms);
    return TimeControl::fischer(base_white_time_ms, increment_ms);
}

PlayClock &GameClock::_play()
{
    m_play.setControl(time_control());
    return m_play;
}

void GameClock::reset_time_control_state()
{
    m_play.setPhaseState({});
    m_turnMs = 0;
    m_alerts[0].clear();
    m_alerts[1].clear();
}

void GameClock::reset_for_new_game()
{
    for (Side s : {Side::White, Side::Black})
        set_time_ms(s, base_white_time_ms);
    increment_ms = time_control_mode == QLatin1String("simple") ? base_increment_ms : 0;
    reset_time_control_state();
    informal_continuation = false;
    informal_forfeit_side.reset();
}

QString GameClock::describe_time_control_value() const
{
    if (time_control_mode == QLatin1String("phases")) {
        QStringList parts;
        for (const TimePhase &p : time_control_phases)
            parts << QStringLiteral("%1/%2").arg(p.moves).arg(p.minutes);
        return parts.join(QStringLiteral(" - "));
    }
    const QString minutes = QString::number(base_white_time_ms / 60000);
    if (time_control_mode == QLatin1String("delay"))
        return minutes + QStringLiteral("+0 delay %1").arg(delay_ms / 1000);
    if (time_control_mode == QLatin1String("bronstein"))
        return minutes + QStringLiteral("+0 Bronstein %1").arg(delay_ms / 1000);
    if (time_control_mode == QLatin1String("hourglass"))
        return minutes + QStringLiteral(" hourglass");
    return QStringLiteral("%1+%2").arg(base_white_time_ms / 60000).arg(base_increment_ms / 1000);
}

std::optional<int> GameClock::moves_to_go_for_color(Side side) const
{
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
    const qint64 began = _play().completeMove(mover, m_turnMs);
    m_turnMs = 0;
    if (began > 0)
        emit phaseAdvanced(mover, int(began / 60000));
    if (time_control_mode == QLatin1String("hourglass"))
        emit timeChanged(other(mover), m_play.remaining(other(mover)));
    emit timeChanged(mover, m_play.remaining(mover));
}

void GameClock::cancel_clock_start()
{
    ++m_startToken;
    m_clock.cancel(m_startTimer);
    m_startTimer = 0;
}

void GameClock::arm_after_turn_tolerance()
{
    cancel_clock_start();
    stop();
    m_turnMs = 0;  // a new turn begins
    const int grace = std::clamp(clock_turn_tolerance_ms, 0, 10000);
    const quint64 token = m_startToken;
    auto begin = [this, token] {
        m_startTimer = 0;
        if (token != m_startToken)
            return;
        if (may_run()) {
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
    m_running = true;
    m_lastTick = m_clock.now_ms();
}

void GameClock::stop()
{
    m_running = false;
    m_lastTick.reset();
}

bool GameClock::pause()
{
    const bool was = m_running;
    if (was)
        tick();  // charge what ran up to now
    stop();
    return was;
}

void GameClock::resume_if(bool wasRunning)
{
    if (wasRunning && may_run())
        start_now();
}

void GameClock::start_ticking()
{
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
        _scheduleTick();
    });
}

void GameClock::tick()
{
    if (!m_running || !m_lastTick)
        return;
    const qint64 now = m_clock.now_ms();
    const qint64 elapsed = now - *m_lastTick;
    if (elapsed <= 0)
        return;
    const Side mover = side_to_move();
    const int i = int(mover);
    PlayClock &play = _play();
    play.think(mover, m_turnMs, m_turnMs + elapsed);
    m_turnMs += elapsed;
    if (informal_continuation) {
        qint64 t = play.remaining(mover);
        if (!(informal_forfeit_side && *informal_forfeit_side == mover))
            t = std::max<qint64>(0, t);
        set_time_ms(mover, t);
        m_lastTick = now;
        return;
    }
    set_time_ms(mover, std::max<qint64>(0, play.remaining(mover)));
    const std::array<qint64, 2> times{play.remaining(Side::White), play.remaining(Side::Black)};
    for (int seconds : {30, 20, 10}) {
        if (times[i] > 0 && times[i] <= qint64(seconds) * 1000 && !m_alerts[i].contains(seconds)) {
            m_alerts[i].insert(seconds);
            emit lowTimeWarning(mover, seconds);
        }
    }
    m_lastTick = now;
    if (times[0] <= 0 || times[1] <= 0) {
        const Side loser = times[0] <= 0 ? Side::White : Side::Black;
        emit timeExpired(loser);
    }
}

QString GameClock::control_note(Side s) const
{
    if (time_control_mode == QLatin1String("hourglass"))
        return QStringLiteral("hourglass");
    if (time_control_mode == QLatin1String("bronstein"))
        return QStringLiteral("Bronstein %1").arg(double(delay_ms) / 1000.0, 0, 'g', 4);
    if (time_control_mode != QLatin1String("delay"))
        return {};
    const bool counting = m_running && side_to_move() == s;
    const qint64 left = counting ? std::max<qint64>(0, delay_ms - m_turnMs) : delay_ms;
    return QStringLiteral("delay %1").arg(double(left) / 1000.0, 0, 'f', 1);
}

QString GameClock::format_clock(qint64 ms)
{
    const qint64 a = std::llabs(ms);
    const qint64 totalSeconds = a / 1000;
    return (ms < 0 ? QStringLiteral("-") : QString())
           + QStringLiteral("%1:%2").arg(totalSeconds / 60, 2, 10, QLatin1Char('0')).arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
}

QString GameClock::format_pgn_clock(qint64 ms)
{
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
        const QJsonObject o = a.at(i).toObject();
        if (!whole(o.value(QStringLiteral("moves")), &out[i].moves) || !whole(o.value(QStringLiteral("minutes")), &out[i].minutes))
            return std::nullopt;
    }
    return out;
}

QJsonArray phasesToJson(const std::array<TimePhase, 3> &phases)
{
    QJsonArray a;
    for (const TimePhase &p : phases)
        a.append(QJsonObject{{QStringLiteral("moves"), p.moves}, {QStringLiteral("minutes"), p.minutes}});
    return a;
}
