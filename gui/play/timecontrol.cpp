/*
 * Does the arithmetic of a game clock. TimeControl holds the rule and says what thinking costs;
 * PlayClock holds both sides' remaining times and period progress and applies that rule. A move is
 * charged by think(), in one stretch or several, and then completed once by completeMove(), which
 * adds what the rule gives back. Nothing here stops a time from falling below zero; noticing that
 * is left to the caller.
 */
#include "timecontrol.h"

#include <QStringList>

#include <algorithm>

TimeControl TimeControl::fischer(qint64 baseMs, qint64 incrementMs)
{
    TimeControl tc;
    tc.kind = TimeControlKind::Increment;
    tc.baseMs = baseMs;
    tc.incrementMs = incrementMs;
    return tc;
}

TimeControl TimeControl::delay(qint64 baseMs, qint64 delayMs)
{
    TimeControl tc;
    tc.kind = TimeControlKind::Delay;
    tc.baseMs = baseMs;
    tc.delayMs = delayMs;
    return tc;
}

TimeControl TimeControl::bronstein(qint64 baseMs, qint64 delayMs)
{
    TimeControl tc = delay(baseMs, delayMs);
    tc.kind = TimeControlKind::Bronstein;
    return tc;
}

TimeControl TimeControl::hourglass(qint64 baseMs)
{
    TimeControl tc;
    tc.kind = TimeControlKind::Hourglass;
    tc.baseMs = baseMs;
    return tc;
}

TimeControl TimeControl::perMove(qint64 ms)
{
    TimeControl tc;
    tc.kind = TimeControlKind::PerMove;
    tc.baseMs = ms;
    return tc;
}

TimeControl TimeControl::phases(std::vector<TimePeriod> periods)
{
    TimeControl tc;
    tc.kind = TimeControlKind::Phases;
    tc.periods = std::move(periods);
    // startMs() reads baseMs for every kind, so the first period's time is copied there; an empty
    // list starts at 0.
    tc.baseMs = tc.periods.empty() ? 0 : tc.periods.front().ms;
    return tc;
}

qint64 TimeControl::startMs() const
{
    return baseMs;
}

qint64 TimeControl::deduction(qint64 thinkMs) const
{
    // Negative thinking counts as none. With a simple delay of 2000, 1500 ms of thinking costs 0
    // and 5000 ms costs 3000.
    const qint64 t = std::max<qint64>(0, thinkMs);
    return kind == TimeControlKind::Delay ? std::max<qint64>(0, t - delayMs) : t;
}

qint64 TimeControl::engineIncrementMs() const
{
    switch (kind) {
    case TimeControlKind::Increment:
    case TimeControlKind::Phases: return incrementMs;
    case TimeControlKind::Bronstein: return delayMs;
    default: return 0;
    }
}

static QString seconds(qint64 ms)
{
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'g', 10);
}

QString TimeControl::pgnTag() const
{
    switch (kind) {
    case TimeControlKind::Increment: return seconds(baseMs) + QLatin1Char('+') + seconds(incrementMs);
    case TimeControlKind::Delay: return seconds(baseMs) + QLatin1Char('d') + seconds(delayMs);
    case TimeControlKind::Bronstein: return seconds(baseMs) + QLatin1Char('b') + seconds(delayMs);
    case TimeControlKind::Hourglass: return QLatin1Char('*') + seconds(baseMs);
    case TimeControlKind::PerMove: return QStringLiteral("1/") + seconds(baseMs);
    case TimeControlKind::Phases: {
        QStringList parts;
        for (const TimePeriod &p : periods)
            parts << (p.moves > 0 ? QString::number(p.moves) + QLatin1Char('/') + seconds(p.ms) : seconds(p.ms));
        QString tag = parts.join(QLatin1Char(':'));
        if (incrementMs > 0)
            tag += QLatin1Char('+') + seconds(incrementMs);
        return tag;
    }
    }
    return QStringLiteral("?");
}

void PlayClock::reset()
{
    m_time = {m_control.startMs(), m_control.startMs()};
    m_phases = {};
}

void PlayClock::think(Side mover, qint64 fromMs, qint64 toMs)
{
    // Costs are taken from the start of the move and subtracted, so the free delay is granted once
    // however the move is split: with a 2000 delay, 0 to 1500 costs 0 and 1500 to 5000 costs 3000,
    // the same as 0 to 5000.
    m_time[int(mover)] -= m_control.deduction(toMs) - m_control.deduction(fromMs);
}

qint64 PlayClock::completeMove(Side mover, qint64 thinkMs)
{
    const int i = int(mover);
    const qint64 spent = std::max<qint64>(0, thinkMs);
    qint64 began = 0;
    switch (m_control.kind) {
    case TimeControlKind::Increment: m_time[i] += m_control.incrementMs; break;
    case TimeControlKind::Bronstein: m_time[i] += std::min(spent, m_control.delayMs); break;
    case TimeControlKind::Hourglass: m_time[1 - i] += spent; break;
    // Set, not added: time left over from the move does not carry on to the next.
    case TimeControlKind::PerMove: m_time[i] = m_control.baseMs; break;
    case TimeControlKind::Delay: break;
    case TimeControlKind::Phases: m_time[i] += m_control.incrementMs; break;
    }
    PhaseState &st = m_phases[i];
    ++st.moves;
    const auto &periods = m_control.periods;
    if (m_control.kind == TimeControlKind::Phases && !periods.empty()) {
        // setControl() keeps the period state and setPhaseState() takes any, so the index may lie
        // outside this control's periods.
        const int idx = std::clamp(st.phase, 0, int(periods.size()) - 1);
        const int count = periods[size_t(idx)].moves;
        if (count > 0 && st.moves >= count) {
            // The new period's time is added to what is left. The index stops at the last period,
            // so one with a move count begins again: with 40/5400 alone, moves 40 and 80 each add
            // 5400 seconds.
            st.phase = std::min(idx + 1, int(periods.size()) - 1);
            st.moves = 0;
            began = periods[size_t(st.phase)].ms;
            m_time[i] += began;
        }
    }
    return began;
}

std::optional<int> PlayClock::movesToGo(Side s) const
{
    if (m_control.kind != TimeControlKind::Phases || m_control.periods.empty())
        return std::nullopt;
    const PhaseState &st = m_phases[int(s)];
    const int idx = std::clamp(st.phase, 0, int(m_control.periods.size()) - 1);
    const int count = m_control.periods[size_t(idx)].moves;
    if (count <= 0)
        return std::nullopt;
    // Never below 1, even if a restored state or changed control has more moves made than the
    // period counts; 39 of 40 made gives 1.
    return std::max(1, count - st.moves);
}
