#include "headlessenginegame.h"

#include "engines/enginemanager.h"
#include "base/clocksource.h"
#include "play/gameend.h"

#include <QFileInfo>

HeadlessEngineGamePlayer::HeadlessEngineGamePlayer(Options options, const ParticipantCatalogue &catalogue,
                                                   EngineHost *host, BoundedLogQueue *logQueue,
                                                   TournamentDebugLog *transcript, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_catalogue(catalogue), m_host(host), m_logQueue(logQueue),
      m_transcript(transcript)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { _onHang(); });
}

void HeadlessEngineGamePlayer::_onHang()
{
    if (!m_active)
        return;
    const bool white = m_board.turn() == zel::WHITE;
    _finish(white ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("time forfeit"));
}

qint64 HeadlessEngineGamePlayer::_nowMs() const
{
    return m_options.clock ? m_options.clock->now_ms() : m_elapsed.elapsed();
}

void HeadlessEngineGamePlayer::_armWatchdog(qint64 ms)
{
    const int delay = int(std::min<qint64>(std::max<qint64>(ms, 0), 1 << 30));
    if (!m_options.clock) {
        m_watchdog.start(delay);
        return;
    }
    _stopWatchdog();
    m_watchdogId = m_options.clock->single_shot(delay, [this] {
        m_watchdogId = 0;
        _onHang();
    });
}

void HeadlessEngineGamePlayer::_stopWatchdog()
{
    m_watchdog.stop();
    if (m_options.clock && m_watchdogId)
        m_options.clock->cancel(m_watchdogId);
    m_watchdogId = 0;
}

HeadlessEngineGamePlayer::~HeadlessEngineGamePlayer()
{
    _teardown();
}

std::unique_ptr<EngineClient> HeadlessEngineGamePlayer::_makeEngine(const QString &id, const QString &label)
{
    const bool white = label == QLatin1String("White");
    if (m_options.makeEngine) {
        std::unique_ptr<EngineClient> client = m_options.makeEngine(id, label);
        if (!client)
            return nullptr;
        client->setGuiCallback([this, white](int job, std::optional<QString> move, AnalysisInfo) { _onMove(white, job, move); });
        if (!client->start())
            return nullptr;
        client->send_command(QStringLiteral("ucinewgame"));
        return client;
    }
    QString path = m_options.enginePath, params;
    bool external = false;
    if (id.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
        const QJsonObject e = m_catalogue.externalEntry(id);
        const QString protocol = e.value("protocol").toString().toUpper();
        if (e.isEmpty() || protocol.startsWith(QLatin1String("WB")))
            return nullptr;  // WinBoard engines are played on the main board only
        path = e.value("path").toString().trimmed();
        params = e.value("command_line_parameters").toString();
        external = true;
    }
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto mgr = std::make_unique<EngineManager>(
        path, m_catalogue.personalityFolder(), m_host,
        [this, white](int job, std::optional<QString> move, AnalysisInfo) { _onMove(white, job, move); }, m_logQueue,
        EngineManager::AnalysisCallback(),
        m_transcript ? EngineManager::DebugCallback([t = m_transcript](const QString &l, const QString &d, const QString &line) {
            t->_write_tournament_debug(l, d, line);
        })
                     : EngineManager::DebugCallback(),
        label, params, external);
    if (!mgr->start())
        return nullptr;
    mgr->set_option("Threads", "1");
    mgr->set_option("Hash", QString::number(m_options.hashMb));
    mgr->set_option("Ponder", false);
    if (!external) {
        mgr->set_option("Talk", false);
        mgr->set_option("Personality", id);
    }
    mgr->send_command(QStringLiteral("ucinewgame"));
    return mgr;
}

void HeadlessEngineGamePlayer::play(const TournamentState &state, PairingRef ref, Done done)
{
    _teardown();
    const TournamentPairing &p = state.rounds[ref.round][ref.index];
    m_done = std::move(done);
    m_active = true;
    m_moves.clear();
    m_clocks.clear();
    m_board = state.chess960 && !state.chess960_fen.isEmpty()
                  ? ChessBoard::fromFen(state.chess960_fen, true).value_or(ChessBoard())
                  : ChessBoard();
    if (m_transcript)
        m_transcript->_begin_tournament_debug(false);
    m_white = _makeEngine(p.white, QStringLiteral("White"));
    if (!m_white)
        return _finish(QStringLiteral("0-1"), QStringLiteral("engine failure"));
    m_black = _makeEngine(p.black.value_or(QString()), QStringLiteral("Black"));
    if (!m_black)
        return _finish(QStringLiteral("1-0"), QStringLiteral("engine failure"));
    for (EngineClient *m : {m_white.get(), m_black.get()}) {
        const bool white = m == m_white.get();
        if (state.chess960)
            m->set_chess960_position(true, state.chess960_fen);
        connect(m, &EngineClient::processEnded, this, [this, white](const QString &) {
            if (m_active)
                _finish(white ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("engine failure"));
        });
    }
    m_playClock.setControl(TimeControl::fischer(m_options.baseMs, m_options.incrementMs));
    m_playClock.reset();
    m_elapsed.start();
    _requestMove();
}

void HeadlessEngineGamePlayer::_requestMove()
{
    const bool white = m_board.turn() == zel::WHITE;
    EngineClient *m = white ? m_white.get() : m_black.get();
    m_moveStart = _nowMs();
    const qint64 inc = m_playClock.control().engineIncrementMs();
    m_job = m->make_move(m_moves, m_playClock.remaining(Side::White), m_playClock.remaining(Side::Black), inc, inc);
    _armWatchdog(m_playClock.remaining(white ? Side::White : Side::Black) + m_options.graceMs);
}

void HeadlessEngineGamePlayer::_onMove(bool white, int job, std::optional<QString> move)
{
    if (!m_active || job != m_job || white != (m_board.turn() == zel::WHITE))
        return;
    _stopWatchdog();
    const QString loss = white ? QStringLiteral("0-1") : QStringLiteral("1-0");
    const Side mover = white ? Side::White : Side::Black;
    const qint64 spent = _nowMs() - m_moveStart;
    m_playClock.think(mover, 0, spent);
    if (m_playClock.remaining(mover) < -m_options.graceMs)
        return _finish(loss, QStringLiteral("time forfeit"));
    m_playClock.setRemaining(mover, std::max<qint64>(m_playClock.remaining(mover), 0));
    m_playClock.completeMove(mover, spent);
    if (!move || !m_board.pushUci(*move))
        return _finish(loss, QStringLiteral("engine failure"));
    m_moves << *move;
    m_clocks << m_playClock.remaining(mover);
    if (const auto end = boardEnd(m_board, EndRules::EngineGame))
        return _finish(end->result, end->termination);
    if (m_moves.size() >= m_options.maxPlies)
        return _finish(QStringLiteral("1/2-1/2"), QStringLiteral("adjudication"));
    _requestMove();
}

void HeadlessEngineGamePlayer::_finish(const QString &result, const QString &termination)
{
    if (!m_active)
        return;
    m_active = false;
    _stopWatchdog();
    Done done = std::move(m_done);
    m_done = nullptr;
    // Engines end after the result is known; the callback runs on the next turn so that
    // nothing of this game runs inside the tournament's bookkeeping.
    QTimer::singleShot(0, this, [this, done, result, termination] {
        _teardown();
        if (done)
            done(result, termination);
    });
}

void HeadlessEngineGamePlayer::abort()
{
    m_active = false;
    m_done = nullptr;
    _teardown();
}

void HeadlessEngineGamePlayer::_teardown()
{
    _stopWatchdog();
    for (auto *m : {&m_white, &m_black})
        if (*m) {
            (*m)->disconnect(this);
            (*m)->cancel_pending();
            (*m)->stop();
            m->reset();
        }
}
