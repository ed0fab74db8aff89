/*
 * Puts the chosen opponent and analysis engine into the session and builds the picker's list. Each
 * swap runs in the same order: the switcher replaces the client, the controller is told the new
 * opponent id, the displayed fields are refreshed from it, and opponentChanged tells the view. Own
 * clients that a registered engine displaces wait in the m_parked members until they are taken
 * back. Competition games also remember the earlier opponent in m_opponentBefore, so preparing
 * such a game has to be paired with restore_after_competition. Participant ids starting with
 * "ext:" name registry entries; other ids are personality names.
 */
#include "externalopponents.h"

#include "persistence/languagecatalog.h"

#include "gamecontroller.h"
#include "gamesession.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kOwnEngineName = QStringLiteral("ZEL 26.7 Tavrel Tolq");

// Text that is not a whole number gives no rating rather than 0: " 1450 " gives 1450, while
// "1450?" and an empty text give nothing.
std::optional<int> ratingOf(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

std::vector<OpponentRow> opponentRows(const QString &personalityDir, const ExternalEngineRegistry &registry,
                                      const PersonalityRatings *ratings)
{
    std::vector<OpponentRow> rows;
    // The order follows the file names, ignoring case, not the display names shown in the list. A
    // missing folder yields no files, so the list then holds just the registered engines.
    const QFileInfoList files = QDir(personalityDir).entryInfoList({QStringLiteral("*.epr"), QStringLiteral("*.EPR")},
                                                                  QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &f : files) {
        const PersonalityInfo info = readPersonalityInfo(personalityDir, f.completeBaseName(), ratings);
        OpponentRow r;
        // Only the last suffix is cut, so "Max.v2.epr" gets the id "Max.v2". This id is what
        // choose_opponent later hands to the controller as the personality name.
        r.id = f.completeBaseName();
        r.name = info.display.isEmpty() ? r.id : info.display;
        r.rating = ratingOf(info.elo);
        r.country = info.country;
        rows.push_back(r);
    }
    for (const ExternalEngineEntry &e : registry.entries()) {
        OpponentRow r;
        // The prefix keeps registry ids apart from personality names in one list. Code that takes
        // a participant id strips it with mid(4), so "ext:ab12" leads back to the entry "ab12".
        r.id = QStringLiteral("ext:") + e.id;
        r.name = ExternalEngines::name(&e);
        r.rating = ratingOf(e.elo);
        r.country = e.country;
        r.author = e.author;
        r.protocol = e.protocol;
        rows.push_back(r);
    }
    return rows;
}

ExternalOpponents::ExternalOpponents(Context ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx))
{
    // The switcher's callbacks capture this object. That holds because the switcher is a member
    // and cannot outlive it.
    m_switcher = std::make_unique<EngineSwitcher>(_switcherContext());
    m_analysisAvailable = m_ctx.session->analysis() && m_ctx.session->analysis()->isRunning();
}

ExternalOpponents::~ExternalOpponents()
{
    // Parked clients have left the session, so this object owns them and stops each one before its
    // unique_ptr destroys it.
    for (auto *kept : {&m_parkedPlaying, &m_parkedAnalysis, &m_parkedSecond})
        if (*kept)
            (*kept)->stop();
}

EngineSwitcher::Context ExternalOpponents::_switcherContext()
{
    EngineSwitcher::Context c;
    c.session = m_ctx.session;
    c.registry = m_ctx.registry;
    c.host = m_ctx.host;
    c.logQueue = m_ctx.logQueue;
    c.ownEnginePath = m_ctx.ownEnginePath;
    c.personalityFolder = m_ctx.personalityDir;
    GameController *game = m_ctx.game;
    c.onEngineMove = [game](int job, std::optional<QString> move, AnalysisInfo snap) {
        game->on_engine_move_ready(job, std::move(move), snap);
    };
    c.onEngineAnalysis = m_ctx.onPlayingAnalysis;
    c.onAnalysisEngineUpdate = m_ctx.onAnalysisUpdate;
    c.ownPlayingStarted = [this](EngineClient *client) { _ownPlayingStarted(client); };
    c.ownAnalysisStarted = [this](EngineClient *client) {
        m_ctx.session->apply_engine_settings(client);
        // Sent after the session's settings, so that talk stays off on the analysis client
        // whatever those settings say.
        client->set_option(QStringLiteral("Talk"), false);
    };
    c.startClient = m_ctx.startClient;
    c.parkOwn = [this](std::unique_ptr<EngineClient> own, bool analysis) {
        (analysis ? m_parkedAnalysis : m_parkedPlaying) = std::move(own);
    };
    // Moving the pointer out empties the slot. A second take without a park in between therefore
    // returns null, and the switcher makes a new client.
    c.takeParkedOwn = [this](bool analysis) { return std::move(analysis ? m_parkedAnalysis : m_parkedPlaying); };
    return c;
}

// Tells the engine whether the current game is Chess960 and from which starting position. A null
// or stopped client is skipped, so callers can pass the session's playing client directly after a
// swap.
void ExternalOpponents::_configureVariant(EngineClient *c)
{
    if (c && c->isRunning())
        c->set_chess960_position(m_ctx.game->state().current_chess960_active, m_ctx.game->state().chess960_starting_fen);
}

// Brings a freshly started own engine up to the current state. The personality sent is the one the
// controller holds at that moment; choose_opponent and prepare_player_opponent name the new one
// only after the swap, through on_personality_changed.
void ExternalOpponents::_ownPlayingStarted(EngineClient *c)
{
    m_ctx.session->apply_engine_settings(c);
    m_ctx.session->send_personality(c, m_ctx.game->state().current_personality.name);
    _configureVariant(c);
}

bool ExternalOpponents::picker_allowed() const
{
    const GameController &g = *m_ctx.game;
    // game_active alone does not mean that a game is running: when game_finished is set as well,
    // the game counts as over and the picker may open.
    return g.state().game_mode == QLatin1String("human_vs_zel") && !(g.state().game_active && !g.state().game_finished)
           && !g.state().study_board_active && !g.state().setup_position_active;
}

QString ExternalOpponents::current_opponent() const
{
    // The result has the form choose_opponent accepts, so it can be passed back unchanged.
    const GameController &g = *m_ctx.game;
    return g.state().active_external_engine_id.isEmpty() ? g.state().current_personality.name
                                                 : QStringLiteral("ext:") + g.state().active_external_engine_id;
}

// Reads the active id from the controller's state, so it has to run after set_external_opponent.
// Without a registered opponent, or when its entry is gone, all three fields are set to empty
// strings.
void ExternalOpponents::refresh_opponent_fields()
{
    GameController &g = *m_ctx.game;
    const ExternalEngineEntry *e = g.state().active_external_engine_id.isEmpty() ? nullptr
                                                                          : m_ctx.registry->get(g.state().active_external_engine_id);
    g.set_external_opponent_face(e ? ExternalEngines::name(e) : QString(), e ? e->elo : QString(),
                                 e ? e->country : QString());
}

bool ExternalOpponents::choose_opponent(const QString &participantId, bool rated)
{
    GameController &g = *m_ctx.game;
    if (g.state().game_active && !g.state().game_finished)
        return false;
    if (participantId.startsWith(QLatin1String("ext:"))) {
        const QString id = participantId.mid(4);
        if (!m_switcher->replace_primary_engine(id))
            return false;
        // The controller learns the id only after the swap succeeded, so a registered engine that
        // fails to start is not recorded as the opponent.
        g.set_external_opponent(id);
        _configureVariant(m_ctx.session->playing());
    } else {
        if (participantId.trimmed().isEmpty())
            return false;
        // When the own engine already plays and no registered opponent is active, choosing another
        // personality needs no swap; on_personality_changed below is enough.
        const bool ownPlays = m_ctx.session->playing() && m_ctx.session->playing()->is_own_engine();
        if (!ownPlays || !g.state().active_external_engine_id.isEmpty()) {
            g.set_external_opponent({});
            if (!m_switcher->replace_primary_engine({}))
                return false;
        }
        g.set_external_opponent({});
        g.on_personality_changed(participantId.trimmed());
    }
    refresh_opponent_fields();
    if (g.state().game_mode != QLatin1String("human_vs_zel"))
        g.on_mode_changed(QStringLiteral("human_vs_zel"));
    g.on_rated_changed(rated);
    m_ctx.session->save_settings();
    emit opponentChanged();
    return true;
}

bool ExternalOpponents::start_saved_game_opponent(const QString &id)
{
    GameController &g = *m_ctx.game;
    EngineClient *playing = m_ctx.session->playing();
    if (id.isEmpty() && g.state().active_external_engine_id.isEmpty() && playing && playing->is_own_engine())
        return true;  // the own engine already plays; the controller starts it when needed
    // Checked before the swap, so an id unknown to the registry gets its own log line and leaves
    // the playing engine running.
    if (!id.isEmpty() && !m_ctx.registry->get(id)) {
        m_ctx.session->log(QStringLiteral(" [SavedGame] registered engine not found: ") + id);
        return false;
    }
    if (!m_switcher->replace_primary_engine(id))
        return false;
    g.set_external_opponent(id);
    _configureVariant(m_ctx.session->playing());
    refresh_opponent_fields();
    emit opponentChanged();
    return true;
}

// The hook captures this object, so it must not be called once this object is destroyed.
void ExternalOpponents::installInto(GameHooks &hooks)
{
    // Only one part can start the opponent: this one owns the hook.
    hooks.start_saved_game_opponent.own([this](const QString &id) { return start_saved_game_opponent(id); });
}

bool ExternalOpponents::use_own_engine()
{
    GameController &g = *m_ctx.game;
    EngineClient *playing = m_ctx.session->playing();
    // Tested before the game check below: with the own engine already in place the answer is true
    // even while a game runs, since nothing has to be swapped.
    if (g.state().active_external_engine_id.isEmpty() && playing && playing->is_own_engine())
        return true;
    if ((g.state().game_active && !g.state().game_finished) || g.state().study_board_active)
        return false;
    if (!m_switcher->replace_primary_engine({}))
        return false;
    g.set_external_opponent({});
    refresh_opponent_fields();
    emit opponentChanged();
    return true;
}

bool ExternalOpponents::set_analysis_engine(const QString &id)
{
    EngineClient *before = m_ctx.session->analysis();
    const bool ownNow = before && before->is_own_engine();
    const ExternalEngineEntry *entry = id.isEmpty() ? nullptr : m_ctx.registry->get(id);
    // An unknown id and a non-UCI entry both count as the own engine. The shortcut also needs an
    // empty stored id; otherwise the switcher has to run so that the settings record the change.
    if ((!entry || entry->protocol != QLatin1String("UCI")) && ownNow && m_ctx.session->settings().analysis_external_engine_id.isEmpty()) {
        // Already the own engine: keep it (and everyone's pointer to it).
        if (!before->isRunning())
            m_analysisAvailable = before->start();
        return m_analysisAvailable;
    }
    m_analysisAvailable = m_switcher->set_analysis_engine(id);
    // Listeners work with the client object itself, so they are told whenever it was exchanged,
    // even if the switch returned false.
    if (m_ctx.session->analysis() != before)
        emit analysisEngineChanged(m_ctx.session->analysis());
    return m_analysisAvailable;
}

bool ExternalOpponents::remove_engine(const QString &id)
{
    // Both facts are taken before the removal, because the switcher may replace the clients while
    // it drops the entry.
    EngineClient *analysisBefore = m_ctx.session->analysis();
    const bool wasOpponent = m_ctx.game->state().active_external_engine_id == id;
    const bool ok = m_switcher->remove_engine(id);
    if (wasOpponent) {
        m_ctx.game->set_external_opponent({});
        refresh_opponent_fields();
        emit opponentChanged();
    }
    if (m_ctx.session->analysis() != analysisBefore) {
        // The switcher's result speaks of the removal, not of the analysis engine, so availability
        // is read from the new client.
        m_analysisAvailable = m_ctx.session->analysis() && m_ctx.session->analysis()->isRunning();
        emit analysisEngineChanged(m_ctx.session->analysis());
    }
    return ok;
}

void ExternalOpponents::push_configuration(const QString &id)
{
    if (const ExternalEngineEntry *e = m_ctx.registry->get(id))
        m_switcher->push_configuration(*e);
    // Runs even when the entry was not found, because the name, rating or country shown for the
    // current opponent may have changed in the registry.
    refresh_opponent_fields();
}

bool ExternalOpponents::store_configuration(const QString &id, const QJsonObject &options, const QString &engineName,
                                            const QString &protocol)
{
    const ExternalEngineEntry *stored = m_ctx.registry->get(id);
    if (!stored)
        return false;  // removed meanwhile
    // The registry hands out a const entry, so the changes go into a copy that upsert writes back.
    // The options replace the stored ones as a whole; they are not merged.
    ExternalEngineEntry e = *stored;
    e.uci_options = options;
    if (e.id_name.trimmed().isEmpty())
        e.id_name = engineName;
    if (!protocol.isEmpty())
        e.protocol = protocol;
    // The order matters: push_configuration looks the entry up again by id, so the registry must
    // hold the new options first. The pointer stored is not used after this call.
    m_ctx.registry->upsert(e);
    m_ctx.registry->save();
    push_configuration(id);
    m_ctx.session->log(QStringLiteral(" ")
                       + LanguageCatalog::instance().tr(m_ctx.session->settings().language,
                                                        QStringLiteral("configuration_saved")));
    return true;
}

void ExternalOpponents::choose_analysis_engine(const QString &id)
{
    // s is a reference and before is a copy, so comparing them after the switch shows whether the
    // recorded choice changed.
    const Settings &s = m_ctx.session->settings();
    const QString before = s.analysis_external_engine_id;
    const bool available = set_analysis_engine(id);
    // Being available is not enough, since the own engine may have answered instead. With the own
    // engine running and a WinBoard entry "x" chosen, the result can be true while the stored id
    // stays empty; that differs from "x" and is logged.
    if (!available || s.analysis_external_engine_id != id)
        m_ctx.session->log(QStringLiteral(" [Engine] analysis engine not available: ") + id);
    if (before == s.analysis_external_engine_id)
        emit analysisEngineChanged(m_ctx.session->analysis());  // names refresh even when nothing was swapped
}

// Has to be called after the controller has handled the mode change, because its current mode is
// compared with the chosen one to see whether the change was accepted.
bool ExternalOpponents::mode_chosen(const QString &mode)
{
    if (m_ctx.game->state().game_mode != mode)
        return false;  // the change was refused (a game runs)
    use_own_engine();
    return mode == QLatin1String("human_vs_zel");
}

void ExternalOpponents::apply_stored_choices()
{
    Settings &s = m_ctx.session->settings();
    const QString opponent = s.active_external_engine_id;
    if (!opponent.isEmpty()) {
        // The entry is looked up first, so no swap is tried for an opponent that has left the
        // registry.
        if (m_ctx.registry->get(opponent) && m_switcher->replace_primary_engine(opponent)) {
            m_ctx.game->set_external_opponent(opponent);
            _configureVariant(m_ctx.session->playing());
        } else {
            m_ctx.session->log(QStringLiteral(" [Engine] stored opponent not available, the own engine plays: ") + opponent);
            s.active_external_engine_id.clear();
            m_ctx.game->set_external_opponent({});
        }
        refresh_opponent_fields();
        emit opponentChanged();
    }
    const QString analysis = s.analysis_external_engine_id;
    if (!analysis.isEmpty()) {
        const ExternalEngineEntry *e = m_ctx.registry->get(analysis);
        if (e && e->protocol == QLatin1String("UCI")) {
            set_analysis_engine(analysis);
        } else {
            // An entry that is gone or not UCI cannot analyse, so the choice is forgotten and
            // saved; the next start then begins with the own engine.
            s.analysis_external_engine_id.clear();
            m_ctx.session->save_settings();
        }
    }
}

QString ExternalOpponents::analysis_engine_name() const
{
    EngineClient *a = m_ctx.session->analysis();
    if (!a || a->is_own_engine())
        return kOwnEngineName;
    // The nickname or the stored name, else what the engine says it is.
    const ExternalEngineEntry *e = m_ctx.registry->get(m_ctx.session->settings().analysis_external_engine_id);
    // A nickname counts only when its switch is on and it is not blank. An entry with the nickname
    // off and a blank stored name falls through to the name the running engine reports.
    if (e && ((e->use_nickname && !e->nickname.trimmed().isEmpty()) || !e->id_name.trimmed().isEmpty()))
        return ExternalEngines::name(e);
    if (!a->engine_id_name().isEmpty())
        return a->engine_id_name();
    return e ? ExternalEngines::name(e) : kOwnEngineName;
}

// ---------------------------------------------------------------- competition games

bool ExternalOpponents::prepare_match_engines(const QString &white, const QString &black)
{
    GameController &g = *m_ctx.game;
    GameSession &s = *m_ctx.session;
    // Remembered only once per competition. If A was the opponent and the first game put B on the
    // primary client, a second call without this test would remember B, and A would not come back.
    if (!m_opponentBefore)
        m_opponentBefore = g.state().active_external_engine_id;
    // White on the primary client.
    const QString whiteId = white.startsWith(QLatin1String("ext:")) ? white.mid(4) : QString();
    EngineClient *playing = s.playing();
    // An engine that is already in place is kept rather than restarted. A personality gives an
    // empty whiteId, so for White it only matters that the own engine plays; the personality
    // itself is not applied here.
    const bool whiteReady = whiteId.isEmpty()
                                ? g.state().active_external_engine_id.isEmpty() && playing && playing->is_own_engine()
                                : g.state().active_external_engine_id == whiteId && playing && playing->isRunning();
    if (!whiteReady) {
        if (!m_switcher->replace_primary_engine(whiteId)) {
            s.log(QStringLiteral(" [Match] White's engine did not start: ") + white);
            // Puts back whatever was swapped and forgets the remembered opponent, so the next
            // attempt starts afresh.
            restore_after_competition();
            return false;
        }
        g.set_external_opponent(whiteId);
        refresh_opponent_fields();
    }
    // Black on the second client.
    if (black.startsWith(QLatin1String("ext:"))) {
        const ExternalEngineEntry *entry = m_ctx.registry->get(black.mid(4));
        if (!entry) {
            s.log(QStringLiteral(" [Engine] unknown external engine: ") + black.mid(4));
            restore_after_competition();
            return false;
        }
        GameController *game = m_ctx.game;
        // The new client is built and started while the session still holds its current second
        // client. A failed start then costs only this object, which its unique_ptr destroys.
        std::unique_ptr<EngineClient> fresh = new_external_engine_manager(
            *entry, m_ctx.host, m_ctx.logQueue,
            [game](int job, std::optional<QString> move, AnalysisInfo snap) {
                // The answer is passed on with its side, unlike the primary client's moves, which
                // go through on_engine_move_ready.
                game->on_match_engine_move_ready(Side::Black, job, std::move(move), snap);
            },
            m_ctx.onMatchAnalysis, QStringLiteral("Match UCI"));
        const bool started = m_ctx.startClient ? m_ctx.startClient(fresh.get()) : fresh->start();
        if (!started) {
            fresh->stop();
            s.log(QStringLiteral(" [Match] Black's engine did not start: ") + black);
            restore_after_competition();
            return false;
        }
        configure_external_engine(fresh.get(), entry, s.settings());
        // When a client is already parked, the session's second client is a registered one from an
        // earlier game. Parking that too would overwrite the slot and destroy the own client.
        if (!m_parkedSecond) {
            std::unique_ptr<EngineClient> own = s.takeSecond();
            if (own) {
                // The parked client keeps its callbacks for later use, so its pending jobs are
                // cancelled before it is stopped.
                own->cancel_pending();
                own->stop();
            }
            m_parkedSecond = std::move(own);
        }
        s.setSecond(std::move(fresh));  // a registered second of an earlier game is stopped
    } else if (m_parkedSecond) {
        // Black is a personality again after a registered engine: the own second client returns,
        // in the stopped state it was parked in. With nothing parked, the session's second client
        // is left as it is.
        s.setSecond(std::move(m_parkedSecond));
    }
    emit opponentChanged();
    return true;
}

bool ExternalOpponents::prepare_player_opponent(const QString &participantId)
{
    GameController &g = *m_ctx.game;
    GameSession &s = *m_ctx.session;
    // Tells whether this call set the mark. On failure fail() clears only its own mark, so an
    // opponent remembered by an earlier competition game is still restored later.
    const bool remembered = !m_opponentBefore;
    if (remembered)
        m_opponentBefore = g.state().active_external_engine_id;
    auto fail = [&] {
        if (remembered)
            m_opponentBefore.reset();
        return false;
    };
    EngineClient *playing = s.playing();
    if (participantId.startsWith(QLatin1String("ext:"))) {
        const QString id = participantId.mid(4);
        if (g.state().active_external_engine_id != id || !playing || !playing->isRunning()) {
            if (!m_switcher->replace_primary_engine(id))
                return fail();
            g.set_external_opponent(id);
        }
        // Also done when the engine was already running, because the starting position can differ
        // from the previous game's.
        _configureVariant(s.playing());
    } else {
        if (participantId.trimmed().isEmpty())
            return fail();
        if (!g.state().active_external_engine_id.isEmpty() || !playing || !playing->is_own_engine()) {
            if (!m_switcher->replace_primary_engine({}))
                return fail();
            g.set_external_opponent({});
        }
        // Runs even when no swap was needed, since the own engine may have played the previous
        // game as another personality.
        g.on_personality_changed(participantId.trimmed());
    }
    refresh_opponent_fields();
    emit opponentChanged();
    return true;
}

void ExternalOpponents::restore_after_competition()
{
    GameSession &s = *m_ctx.session;
    GameController &g = *m_ctx.game;
    // Comes before the early return because the second client can be parked independently of a
    // remembered opponent.
    if (m_parkedSecond)
        s.setSecond(std::move(m_parkedSecond));  // the registered one is stopped
    if (!m_opponentBefore)
        return;
    const QString before = *m_opponentBefore;
    // Cleared before the swap, so the next competition game remembers the opponent anew, however
    // this swap ends.
    m_opponentBefore.reset();
    EngineClient *playing = s.playing();
    const bool same = before.isEmpty() ? g.state().active_external_engine_id.isEmpty() && playing && playing->is_own_engine()
                                       : g.state().active_external_engine_id == before && playing && playing->isRunning();
    if (!same) {
        if (m_switcher->replace_primary_engine(before)) {
            // If a registered engine "a1" does not start again, the own engine is tried in its
            // place. When before is empty, the failed swap was already to the own engine, so no
            // second try is made.
            g.set_external_opponent(before);
        } else if (!before.isEmpty() && m_switcher->replace_primary_engine({})) {
            s.log(QStringLiteral(" [Engine] the opponent chosen before did not start, the own engine plays: ") + before);
            g.set_external_opponent({});
        }
    }
    refresh_opponent_fields();
    emit opponentChanged();
}

std::optional<ExternalOpponents::ParticipantFace> ExternalOpponents::registered_face(const QString &participantId) const
{
    // Personalities have no registry entry and give nothing here; the same answer is returned for
    // an id that is no longer registered.
    if (!participantId.startsWith(QLatin1String("ext:")))
        return std::nullopt;
    const ExternalEngineEntry *e = m_ctx.registry->get(participantId.mid(4));
    if (!e)
        return std::nullopt;
    ParticipantFace f;
    f.name = ExternalEngines::name(e);
    // An engine registered without a rating plays at the default rating of the ratings.
    f.rating = e->elo.trimmed().isEmpty() ? QStringLiteral("1200") : e->elo.trimmed();
    f.country = e->country.trimmed().isEmpty() ? QStringLiteral("pawn") : e->country.trimmed();
    return f;
}
