/*
 * Plays one tournament game between two engines with no board on screen. play() builds a client
 * for each side, ties it to its EngineClientPlayer and hands both to a GameRunner, whose plies are
 * collected as moves and clocks. A runner end, a lost process and a client that cannot start all
 * lead to _finish(), which reports through the Done callback on a later event loop turn. m_active
 * marks a game whose result is still open, and _teardown() is the common way to stop the runner
 * and release the clients.
 */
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
}

HeadlessEngineGamePlayer::~HeadlessEngineGamePlayer()
{
    _teardown();
}

std::unique_ptr<EngineClient> HeadlessEngineGamePlayer::_makeEngine(const QString &id, const QString &label)
{
    const bool white = label == QLatin1String("White");
    // A client made by the caller is attached to its player before it starts. An EngineManager
    // instead receives the player's answer callback in its constructor and is attached after its
    // options are sent.
    if (m_options.makeEngine) {
        std::unique_ptr<EngineClient> client = m_options.makeEngine(id, label);
        if (!client)
            return nullptr;
        (white ? m_whitePlayer : m_blackPlayer).attach(client.get());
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
        // The prefix test covers both "WB" and "WB2". An identifier the registry does not hold
        // comes back as an empty object and is refused here too.
        if (e.isEmpty() || protocol.startsWith(QLatin1String("WB")))
            return nullptr;  // WinBoard engines are played on the main board only
        path = e.value("path").toString().trimmed();
        params = e.value("command_line_parameters").toString();
        external = true;
    }
    // An empty path or a folder fails this test as well, so the game is lost by "engine failure"
    // without a process being started.
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto mgr = std::make_unique<EngineManager>(
        path, m_catalogue.personalityFolder(), m_host,
        (white ? m_whitePlayer : m_blackPlayer).answerCallback(), m_logQueue,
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
    // Pondering would let an engine use processor time while its opponent's clock is running.
    mgr->set_option("Ponder", false);
    if (!external) {
        mgr->set_option("Talk", false);
        mgr->set_option("Personality", id);
    }
    mgr->send_command(QStringLiteral("ucinewgame"));
    (white ? m_whitePlayer : m_blackPlayer).attach(mgr.get());
    return mgr;
}

void HeadlessEngineGamePlayer::play(const TournamentState &state, PairingRef ref, Done done)
{
    _teardown();
    const TournamentPairing &p = state.rounds[ref.round][ref.index];
    m_done = std::move(done);
    // Must be set before the engines are made: _finish() ignores calls while it is false, so a
    // client that fails to start would go unreported.
    m_active = true;
    m_moves.clear();
    m_clocks.clear();
    const ChessBoard board = state.chess960 && !state.chess960_fen.isEmpty()
                                 ? ChessBoard::fromFen(state.chess960_fen, true).value_or(ChessBoard())
                                 : ChessBoard();
    if (m_transcript)
        m_transcript->_begin_tournament_debug(false);
    // Fresh players have to be in place before _makeEngine(), which attaches the clients to them;
    // resetting them later would lose that link.
    m_whitePlayer = EngineClientPlayer();
    m_blackPlayer = EngineClientPlayer();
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
        // The colour is captured by value, so the side whose process ends loses: White's ending
        // gives "0-1".
        connect(m, &EngineClient::processEnded, this, [this, white](const QString &) {
            if (m_active)
                _finish(white ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("engine failure"));
        });
    }
    GameRunner::Options ro;
    ro.control[0] = ro.control[1] = TimeControl::fischer(m_options.baseMs, m_options.incrementMs);
    ro.rules = EndRules::EngineGame;
    ro.graceMs = m_options.graceMs;
    ro.hangMs = 0;
    ro.maxPlies = m_options.maxPlies;
    ro.illegalMove = QStringLiteral("engine failure");
    ro.clock = m_options.clock;
    m_runner = std::make_unique<GameRunner>(std::move(ro));
    m_runner->onPly = [this](const RunnerPly &ply) {
        m_moves << ply.uci;
        m_clocks << ply.clockMs;
    };
    m_runner->onEnd = [this](const GameRunner::End &e) { _finish(e.result, e.termination); };
    m_runner->start(board, {}, &m_whitePlayer, &m_blackPlayer);
}

void HeadlessEngineGamePlayer::_finish(const QString &result, const QString &termination)
{
    // The first ending wins. Whatever the runner or a process reports afterwards finds m_active
    // false and is dropped.
    if (!m_active)
        return;
    m_active = false;
    if (m_runner)
        m_runner->stop();
    // The callback leaves m_done before it runs, so it may call play() for the next game, which
    // stores its own. The timer is bound to this object; if the player is destroyed first, nothing
    // is called.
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
    // Cleared before the teardown, so that nothing reported while the engines stop can turn into a
    // result.
    m_active = false;
    m_done = nullptr;
    _teardown();
}

// The order matters: the runner stops before its engines go away, and each client is disconnected
// before stop(), so that an end caused here is not taken for an engine failure. A repeated call
// finds null clients and just stops the runner again.
void HeadlessEngineGamePlayer::_teardown()
{
    if (m_runner)
        m_runner->stop();
    for (auto *m : {&m_white, &m_black})
        if (*m) {
            (*m)->disconnect(this);
            (*m)->cancel_pending();
            (*m)->stop();
            m->reset();
        }
}
