/*
 * Runs a game as a cycle: ask the player to move, charge the clock for the answer, check and play
 * the move, test for an end, then ask again. Each request carries a ticket, and whatever leaves a
 * turn raises the number, so late or repeated answers are dropped. Callbacks may end or continue
 * the game from inside the cycle, so the running flag is tested again after them. The plies and
 * the clock states around them are kept in step, which lets moves be taken back and replayed with
 * their times.
 */
#include "gamerunner.h"

#include "base/clocksource.h"

#include <algorithm>

GameRunner::GameRunner(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)), m_watchdog(this)
{
    // A clock handed in by the owner is used in place of the built-in one, and must live as long
    // as this runner.
    m_clocks = m_options.clocks ? m_options.clocks : &m_ownClocks;
    m_clocks->flagFell = [this](Side side) { _onFlag(side); };
    m_monotonic.start();
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { _onHang(); });
}

GameRunner::~GameRunner()
{
    _stopWatchdog();
    // A clock from outside may live on, and its callback captures this object.
    m_clocks->flagFell = nullptr;
}

qint64 GameRunner::_nowUs() const
{
    // Microseconds in both cases: the injected clock counts milliseconds, the elapsed timer
    // nanoseconds.
    return m_options.clock ? m_options.clock->now_ms() * 1000 : m_monotonic.nsecsElapsed() / 1000;
}

void GameRunner::_armWatchdog(qint64 ms)
{
    // Limited to 0 ... 2^30 ms so that the delay fits an int.
    const int delay = int(std::min<qint64>(std::max<qint64>(ms, 0), 1 << 30));
    _stopWatchdog();
    if (!m_options.clock) {
        m_watchdog.start(delay);
        return;
    }
    m_watchdogId = m_options.clock->single_shot(delay, [this] {
        // The timer has fired, so its id must not be cancelled later.
        m_watchdogId = 0;
        _onHang();
    });
}

void GameRunner::_stopWatchdog()
{
    m_watchdog.stop();
    if (m_options.clock && m_watchdogId)
        m_options.clock->cancel(m_watchdogId);
    m_watchdogId = 0;
}

void GameRunner::_onHang()
{
    if (m_running)
        _timeForfeit(m_board.turn() == zel::WHITE ? 0 : 1, QStringLiteral("no answer"));
}

void GameRunner::_onFlag(Side side)
{
    if (m_running)
        _timeForfeit(int(side), QStringLiteral("no answer"));
}

bool GameRunner::_timeForfeit(int side, const QString &detail)
{
    // True from this method means that the game goes on.
    if (m_forfeited[side])
        return true;  // lost on time already; plays on informally
    const End e{side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"), terminationWord(EndReason::TimeForfeit), detail,
                side};
    if (m_options.forfeitContinues && m_options.forfeitContinues(Side(side))) {
        m_forfeited[side] = true;
        if (onForfeit)
            onForfeit(e);
        // The callback may have ended the game itself.
        return m_running;
    }
    end(e.result, e.termination, e.detail, e.loserSide);
    return false;
}

void GameRunner::start(const ChessBoard &board, const QStringList &moves, GamePlayer *white, GamePlayer *black)
{
    m_board = board;
    m_startBoard = board;
    // The starting position and the count of opening moves are what _replay() rebuilds from.
    m_moves = moves;
    m_startMoves = int(moves.size());
    m_plies.clear();
    m_before.clear();
    m_after.clear();
    m_undone.clear();
    m_forfeited[0] = m_forfeited[1] = false;
    m_held = false;
    m_player[0] = white;
    m_player[1] = black;
    m_overheadUs = 0;
    m_measuredMoves = 0;
    // An outside clock is not reset here; its owner sets it up before the start.
    if (m_clocks == &m_ownClocks)
        m_ownClocks.reset(m_options.control[0], m_options.control[1]);
    m_running = true;
    _request();
}

void GameRunner::_request()
{
    const Side side = m_board.turn() == zel::WHITE ? Side::White : Side::Black;
    // The protocols know no delay: a simple delay is sent as the time left plus the delay
    // (what may be thought before the own time runs), a Bronstein delay as an increment of
    // the delay (what comes back at most).
    auto sent = [this](Side s) {
        const TimeControl c = m_clocks->control(s);
        // With 5000 ms left and a simple delay of 2000 ms, 7000 is sent. At least 1 is sent, even
        // when no time is left.
        return std::max<qint64>(1, m_clocks->remaining(s) + (c.kind == TimeControlKind::Delay ? c.delayMs : 0));
    };
    MoveRequest r;
    r.side = side;
    r.board = &m_board;
    r.moves = m_moves;
    r.wtime = sent(Side::White);
    r.btime = sent(Side::Black);
    r.winc = m_clocks->control(Side::White).engineIncrementMs();
    r.binc = m_clocks->control(Side::Black).engineIncrementMs();
    r.movestogo = m_clocks->movesToGo(side);
    const quint64 ticket = ++m_ticket;
    m_requestUs = _nowUs();
    // A clock that reports its flag calls _onFlag() itself. A side that has already forfeited
    // plays on without a limit.
    if (!m_clocks->reportsFlag() && !m_forfeited[int(side)]) {
        const TimeControl own = m_clocks->control(side);
        const qint64 allowed = m_clocks->remaining(side) + (own.kind == TimeControlKind::Delay ? own.delayMs : 0);
        _armWatchdog(allowed + m_options.graceMs + m_options.hangMs);
    }
    // The turn begins before the player is asked, because an answer may come from within
    // requestMove().
    m_clocks->beginTurn(side);
    // The player may hold the callback longer than the runner lives; the guarded pointer then
    // turns the answer into a no-op.
    QPointer<GameRunner> self(this);
    _player(side)->requestMove(r, [self, ticket](MoveAnswer answer) {
        if (self)
            self->_answer(ticket, std::move(answer));
    });
}

void GameRunner::_answer(quint64 ticket, MoveAnswer answer)
{
    const qint64 arrived = _nowUs();
    if (!m_running || ticket != m_ticket)
        return;
    ++m_ticket;  // one answer per request
    _stopWatchdog();
    const int side = m_board.turn() == zel::WHITE ? 0 : 1;
    const Side mover = Side(side);
    const QString loss = side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0");
    // A player that measures its own thinking (an engine from the write of its search
    // command to the read of its move) is charged that, so a busy event loop costs it
    // nothing; otherwise from the request to the answer's arrival.
    const qint64 spentUs = arrived - m_requestUs;
    qint64 chargedUs = spentUs;
    // A measure outside 0 ... spentUs is ignored. With 52000 us spent and 50000 measured, 50000 is
    // charged and 2000 counted as overhead.
    if (answer.thinkUs && *answer.thinkUs >= 0 && *answer.thinkUs <= spentUs) {
        chargedUs = *answer.thinkUs;
        m_overheadUs += spentUs - chargedUs;
        ++m_measuredMoves;
    }
    // Rounded to the nearest millisecond: 1499 us gives 1, 1500 gives 2.
    const qint64 spent = (chargedUs + 500) / 1000;
    RunnerClock &clock = *m_clocks;
    clock.endTurn(mover, spent);
    if (!m_running)
        return;  // a running clock's flag fell in the last stretch
    // With a grace of 50 ms, a clock at -40 passes and is set to 0 below, while -60 forfeits with
    // "60 ms over".
    if (!m_forfeited[side] && clock.remaining(mover) < -m_options.graceMs
        && !_timeForfeit(side, QStringLiteral("%1 ms over").arg(-clock.remaining(mover))))
        return;
    // Checked after the clock, so a late resignation counts as a loss on time unless the forfeit
    // lets play continue.
    if (!answer.move) {
        if (answer.resigned)
            return end(loss, terminationWord(EndReason::Resignation));
        return _fault(side, QStringLiteral("no move"));
    }
    const auto mv = m_board.parseUci(answer.move->trimmed());
    if (!mv || !m_board.isLegal(*mv))
        return _fault(side, *answer.move);
    if (clock.remaining(mover) < 0 && !m_forfeited[side])
        clock.setRemaining(mover, 0);
    const ClockState before = _clockState();  // as the move found them: what a take back restores
    clock.completeMove(mover, spent);
    RunnerPly ply;
    ply.side = mover;
    ply.uci = m_board.uci(*mv);
    ply.san = m_board.san(*mv);
    ply.clockMs = clock.remaining(mover);
    ply.thinkMs = spent;
    ply.info = std::move(answer.info);
    m_board.push(*mv);
    m_moves << ply.uci;
    m_plies << ply;
    m_before.push_back(before);
    m_after.push_back(_clockState());
    // A newly played move starts another line, so the moves taken back no longer fit.
    m_undone.clear();
    m_held = m_options.holdAfterPly;  // before the owner is told: it may go on at once
    if (onPly)
        onPly(ply);
    if (!m_running)
        return;  // the caller ended the game on this ply
    if (m_options.holdAfterPly)
        return;  // proceed() goes on (or did already)
    _afterPly(m_plies.last());
}

void GameRunner::proceed()
{
    if (!m_running || !m_held)
        return;
    m_held = false;
    _afterPly(m_plies.last());
}

void GameRunner::_fault(int side, const QString &detail)
{
    // Without this callback every fault ends the game.
    if (m_options.faultEnds && !m_options.faultEnds(Side(side), detail))
        return;  // the game waits, no request open, until askAgain()
    end(side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"), m_options.illegalMove, detail, side);
}

void GameRunner::askAgain()
{
    // A held game has a finished ply waiting for proceed(), not a turn to repeat.
    if (!m_running || m_held)
        return;
    _leaveTurn();
    _request();
}

void GameRunner::_afterPly(const RunnerPly &ply)
{
    // The order decides the reported reason: a mate on the last allowed ply is a mate, not a
    // move-limit draw.
    if (const auto e = boardEnd(m_board, m_options.rules))
        return end(e->result, e->termination);
    if (m_options.adjudicate)
        if (const auto a = m_options.adjudicate(m_board))
            return end(a->result, QStringLiteral("adjudication"), a->detail);
    if (m_options.adjudicateMove)
        if (const auto a = m_options.adjudicateMove(ply, m_board))
            return end(a->result, QStringLiteral("adjudication"), a->detail);
    // m_moves includes the opening moves given to start(), so they count toward the limit.
    if (m_moves.size() >= m_options.maxPlies)
        return end(QStringLiteral("1/2-1/2"), QStringLiteral("adjudication"), QStringLiteral("move limit"));
    _request();
}

void GameRunner::end(const QString &result, const QString &termination, const QString &detail, int loserSide)
{
    if (!m_running)
        return;
    // Stopped before the owner is told, so onEnd may start the next game at once.
    stop();
    if (onEnd)
        onEnd(End{result, termination, detail, loserSide});
}

void GameRunner::stop()
{
    const bool wasRunning = m_running;
    // Cleared before the players are cancelled, so an answer given during the cancelling is
    // ignored. A repeated stop() does not cancel them again.
    m_running = false;
    m_held = false;
    ++m_ticket;
    _stopWatchdog();
    if (wasRunning)
        m_clocks->halt();
    if (wasRunning)
        for (GamePlayer *p : m_player)
            if (p)
                p->cancelRequest();
}

GameRunner::ClockState GameRunner::_clockState() const
{
    ClockState st;
    st.time[0] = m_clocks->remaining(Side::White);
    st.time[1] = m_clocks->remaining(Side::Black);
    st.phases = m_clocks->phaseState();
    return st;
}

void GameRunner::_setClockState(const ClockState &st)
{
    m_clocks->setRemaining(Side::White, st.time[0]);
    m_clocks->setRemaining(Side::Black, st.time[1]);
    m_clocks->setPhaseState(st.phases);
}

void GameRunner::_leaveTurn()
{
    // Retires the open request without ending the game. It must run while m_board still shows the
    // old position, as the side to move picks the player to cancel.
    ++m_ticket;
    _stopWatchdog();
    m_clocks->halt();
    if (GamePlayer *p = _player(m_board.turn() == zel::WHITE ? Side::White : Side::Black))
        p->cancelRequest();
}

void GameRunner::_replay(const std::optional<ChessBoard> &position)
{
    ChessBoard board = m_startBoard;
    // A position from the caller is taken as it stands; otherwise the kept plies are played again
    // from the start.
    if (position)
        board = *position;
    else
        for (const RunnerPly &p : std::as_const(m_plies))
            if (const auto mv = board.parseUci(p.uci))
                board.push(*mv);
    m_board = board;
    // Cut back to the opening moves, then the kept plies are added, so the list matches m_plies
    // again.
    m_moves = m_moves.mid(0, m_startMoves);
    for (const RunnerPly &p : std::as_const(m_plies))
        m_moves << p.uci;
}

int GameRunner::rewind(int plies, const std::optional<ChessBoard> &position)
{
    const int n = std::clamp(plies, 0, int(m_plies.size()));
    if (!m_running || n == 0)
        return 0;
    _leaveTurn();
    m_held = false;
    const int keep = int(m_plies.size()) - n;
    // Taking back 3 of 10 plies keeps 7 and restores the clocks saved before the eighth, at index
    // 7.
    const ClockState restored = m_before[size_t(keep)];
    // Stored from last to first, so the earliest undone ply is at the back, where redo() takes it
    // first.
    for (int i = int(m_plies.size()) - 1; i >= keep; --i)
        m_undone.push_back(Undone{m_plies[i], m_before[size_t(i)], m_after[size_t(i)]});
    m_plies.resize(keep);
    m_before.resize(size_t(keep));
    m_after.resize(size_t(keep));
    _replay(position);
    _setClockState(restored);
    _request();
    return n;
}

int GameRunner::redo(int plies, const std::optional<ChessBoard> &position)
{
    const int n = std::clamp(plies, 0, int(m_undone.size()));
    if (!m_running || n == 0)
        return 0;
    _leaveTurn();
    m_held = false;
    for (int i = 0; i < n; ++i) {
        // Each ply returns with both of its clock states, so the three lists stay the same length
        // and it can be taken back again.
        Undone u = std::move(m_undone.back());
        m_undone.pop_back();
        m_plies << u.ply;
        m_before.push_back(u.before);
        m_after.push_back(u.after);
    }
    _replay(position);
    // The clocks continue as they stood after the last ply replayed.
    _setClockState(m_after.back());
    _request();
    return n;
}
