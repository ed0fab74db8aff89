/*
 * Runs preset tournament events and free matches between two participants on one game controller,
 * and keeps the ratings and player history they change. Calls to tournament() and ratings() first
 * bring the shared event and rating store into line with the active profile's settings and
 * folders. Starting a game remembers the free-play clock, prepares engines, applies the time
 * control and hands over to the controller. Results come back through the installed hooks or
 * gameFinished, which store them and then restore clock, engines and controls. An event game
 * pending in m_games and a match flagged by m_matchRunning are kept apart by checks in each path.
 */
#include "competitionservices.h"

#include "competitions/gamerecording.h"
#include "competitions/pairing.h"
#include "competitions/tournamentreports.h"
#include "competitionwindows.h"
#include "boardgames/matchchoice.h"
#include "engines/enginemanager.h"
#include "gamefilesservices.h"
#include "game/externalopponents.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"
#include "panels.h"
#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QJsonArray>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <new>

namespace {

// Gives a positive number an explicit plus; negative numbers already carry their minus and zero
// stays plain. So 12 becomes "+12", -7 stays "-7" and 0 stays "0".
QString signedNumber(int v)
{
    return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v);
}

}  // namespace

// The transcript is built from m_ctx rather than ctx, because ctx has been moved from by then. The
// body's order matters too: the catalogue is filled before the rating store is created on it, and
// the event must exist before m_games takes a reference to it.
CompetitionServices::CompetitionServices(CompetitionContext ctx, QObject *parent)
    : QObject(parent), m_ctx(std::move(ctx)), m_transcript(m_ctx.debugFile, m_ctx.log)
{
    // Personalities' ratings are the active profile's own (the session follows the profile).
    m_catalogue.setPersonalityRatings(&m_ctx.session->personalityRatings());
    load_personalities();
    tournament();  // the rating store and the event exist from the start (shared with the career)
    m_games = std::make_unique<PresetTournamentGames>(*m_tournament);
    // The rating ledger and the preset event live in the active profile's folder.
    connect(m_ctx.session, &GameSession::profileChanged, this, [this] { tournament(); });
    if (m_ctx.controller)
        connect(m_ctx.controller, &GameController::gameFinished, this,
                [this](const QString &result, const QString &) { _on_game_finished(result); });
}

// The windows are children of the main window, not of this object, so they would otherwise outlive
// the data they refer to. A window that is not open has a null pointer here, and deleting that
// does nothing.
CompetitionServices::~CompetitionServices()
{
    // The windows refer to the catalogue, the ratings and the event: they go first.
    delete m_stopWindow.data();
    delete m_matchWindow.data();
    delete m_tournamentWindow.data();
    delete m_hub.data();
}

void CompetitionServices::load_personalities()
{
    // Also called again before windows open, events are created and finished games are recorded,
    // so edits to the files on disk are picked up without a restart. The external registry is read
    // second, and only if a path was configured.
    m_catalogue.load_personalities(m_ctx.personalityDir);
    if (!m_ctx.registryPath.isEmpty())
        m_catalogue.load_external_engines(m_ctx.registryPath);
}

QString CompetitionServices::_databaseFolder() const
{
    // A profile without a database path of its own falls back to the root folder. The same rule
    // serves tournaments below, so the two can fall back independently.
    const QString db = m_ctx.session->profiles().paths().database;
    return db.isEmpty() ? m_ctx.session->profiles().rootDatabase() : db;
}

QString CompetitionServices::_tournamentsFolder() const
{
    const QString t = m_ctx.session->profiles().paths().tournaments;
    return t.isEmpty() ? m_ctx.session->profiles().rootTournaments() : t;
}

// Creates the rating store on first use and then pushes the current settings into it on each call.
// The settings are therefore the master copy of the player's rating and the two switches: a value
// changed only in the store would be overwritten here, which is why the store also reports a new
// player rating back through its sink.
void CompetitionServices::_syncStore()
{
    Settings &s = m_ctx.session->settings();
    if (!m_ratings) {
        m_ratings = std::make_unique<RatingStore>(m_catalogue, m_ctx.log);
        // The sink looks the settings up when it is called instead of capturing the reference s,
        // which ends with this function.
        m_ratings->setPlayerEloSink([this](int elo) { m_ctx.session->settings().player_elo = elo; });
    }
    m_ratings->setPlayerElo(s.player_elo);
    m_ratings->setPersonalityDynamicRating(s.personality_dynamic_rating_enabled);
    m_ratings->setExternalDynamicRating(s.external_engines_dynamic_rating_enabled);
    // The ledger path is set on each call, so a profile switch moves the ledger at the next use of
    // ratings().
    m_ratings->setLedgerPath(_databaseFolder() + QStringLiteral("/rating_games.json"));
}

RatingStore &CompetitionServices::ratings()
{
    _syncStore();
    return *m_ratings;
}

// The single way to reach the event. It syncs the rating store, creates or reloads the event when
// the database folder has changed, and refreshes the report settings. Callers fetch it anew for
// each action instead of relying on an earlier sync; with an unchanged folder the state in memory
// is kept.
PresetTournament &CompetitionServices::tournament()
{
    RatingStore &store = ratings();
    const QString db = _databaseFolder();
    if (!m_tournament || m_tournamentDb != db) {
        // A profile made after start-up moves the files. The object keeps its address (the
        // career holds it) and its completion callback.
        m_tournamentDb = db;
        // The state and history files sit in the database folder, while the event's reports folder
        // comes from the tournaments path, which has its own fallback.
        TournamentPaths paths{db + QStringLiteral("/tournament_state.json"), db + QStringLiteral("/tournament_history.jsonl"),
                              _tournamentsFolder()};
        if (!m_tournament) {
            m_tournament = std::make_unique<PresetTournament>(m_catalogue, store, paths, m_ctx.log);
        } else {
            // The callback must be moved out before the destructor below runs, since it is
            // destroyed together with the old event.
            auto completed = std::move(m_tournament->onCompleted);
            PresetTournament *t = m_tournament.get();
            t->~PresetTournament();
            // Builds the new event in the storage of the old one, so m_tournament still owns it
            // and the reference held by m_games stays usable. Assigning a fresh unique_ptr instead
            // would leave that reference dangling.
            new (t) PresetTournament(m_catalogue, store, paths, m_ctx.log);
            t->onCompleted = std::move(completed);
        }
        // Set before loading: a state saved just before a crash stores the record then.
        m_tournament->onPlayerRecord = [this](const QJsonObject &record) {
            // The contains() test compares whole records by value, so a record delivered a second
            // time, for instance after a reload, does not appear twice in the history. The
            // settings are saved either way.
            Settings &s = m_ctx.session->settings();
            if (!s.player_history.contains(record))
                s.player_history.append(record);
            m_ctx.session->save_settings();
        };
        m_tournament->load(m_ctx.session->settings().player_country);
    }
    const Settings &s = m_ctx.session->settings();
    // Refreshed on each call, so a change of threads, hash, pondering or theme reaches the next
    // report without recreating the event.
    ReportContext &report = m_tournament->reportContext();
    report.threads = s.threads;
    report.hash = s.hash;
    report.ponder = s.ponder;
    report.themeKey = s.interface_theme;
    // The hardware summary is gathered only while it is empty, so normally once for each event
    // object; a rebuilt event starts without one and gathers it again.
    if (report.hardware.isEmpty())
        report.hardware = _tournament_hardware_summary();
    // An empty translation, or one equal to its key, counts as missing and gives the report's own
    // fallback text instead of a raw key.
    report.text = [](const QString &key, const QString &fallback) {
        const QString t = LanguageCatalog::instance().tr(UiText::language(), key);
        return t.isEmpty() || t == key ? fallback : t;
    };
    report.ratedGames = [this](const QString &id) { return m_ratings ? m_ratings->ratedGames(id) : 0; };
    return *m_tournament;
}

// ---------------------------------------------------------------- game hooks

void CompetitionServices::installInto(GameHooks &hooks)
{
    // For the player's event game the record hook has to run before the result hook: it leaves the
    // rating changes and the history record in m_games, and complete() then stores them along with
    // the result.
    hooks.record_finished_game.own([this](const FinishedGame &g) { return _record_finished_game(g); });
    hooks.tournament_result.listen([this](const FinishedGame &g) { _tournament_result(g); });
    // Stopping a watched tournament game asks for its result first.
    hooks.stop_match_requested.own([this] {
        // Returning true means the request was dealt with here; false lets the ordinary stop go
        // ahead. Without an event game to decide on, the other stop handler is asked first. For a
        // match-window match _matchStopped() is only scheduled, because at this point the game is
        // still active and its check would return without restoring anything.
        if (!m_games->stopNeedsChoice(*m_ctx.controller)) {
            if (m_ctx.otherStopRequested && m_ctx.otherStopRequested())
                return true;
            // A match of the match window stops at once; its clock and engines come back after.
            if (m_matchRunning)
                m_ctx.session->clock().single_shot(0, [this] { _matchStopped(); });
            return false;
        }
        open_tournament_stop_window();
        return true;
    });
    // A rated match's changes, applied before its result window shows them.
    hooks.match_rating_changes.own([this](const FinishedGame &g) { return _matchRatingChanges(g.result); });
    // A registered participant's plate shows its registry name, rating and country.
    hooks.registered_participant.own([this](const QString &id, QString &name, QString &rating, QString &country) {
        // The output arguments are written only when a registered face was found. On false the
        // caller's name, rating and country are left as they were.
        if (!m_ctx.external)
            return false;
        const auto face = m_ctx.external->registered_face(id);
        if (!face)
            return false;
        name = face->name;
        rating = face->rating;
        country = face->country;
        return true;
    });
}

// Turns a finished game into a record and rating changes and returns the fields for the result
// window. The player's event game is only planned here and stored later with the event's result;
// other games are applied and saved at once. No value is returned when the game gives no record,
// and then the history in the settings stays untouched.
std::optional<QJsonObject> CompetitionServices::_record_finished_game(const FinishedGame &g)
{
    load_personalities();  // the opponent's file may have changed since the last game
    RatingStore &store = ratings();
    // Local time as yyyy-MM-ddTHH:mm:ss, which is 19 characters; left(19) cuts off anything after
    // the seconds.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate).left(19);
    std::optional<GameRecordingResult> r;
    if (m_games->pending() && m_games->pending()->player && m_tournament && m_tournament->hasState()) {
        // The event's state is the game's commit point: the ratings and the history record
        // are stored with its result (see _completeTournamentGame), never before it.
        r = planFinishedGame(g, store, now);
        if (!r)
            return std::nullopt;
        // Both pieces wait in m_games until _completeTournamentGame() runs. Storing them now could
        // leave a rating change without the matching event result if the program ended in between.
        m_games->setPlayerChanges(r->changes);
        m_games->setPlayerRecord(r->record);
    } else {
        // Works on a copy that is written back only after recording succeeded, so a refused game
        // cannot leave a half-changed history in the settings.
        QJsonArray history = m_ctx.session->settings().player_history;
        r = recordFinishedGame(g, store, history, now);
        if (!r)
            return std::nullopt;
        m_ctx.session->settings().player_history = history;
        if (m_games->pending() && m_games->pending()->player)
            m_games->setPlayerChanges(r->changes);
        // This is the step that saves the settings, so it has to come after the new history was
        // put back into them.
        _afterRatingChange(r->changes);
    }
    // The result window's rating line reads before, after and the signed change.
    QJsonObject shown = r->record;
    // If the changes hold no entry for the human player, value() gives a default-constructed
    // change instead of failing, and the window shows that.
    const RatingChange mine = r->changes.value(HUMAN_PARTICIPANT_ID);
    shown.insert(QStringLiteral("before"), mine.before);
    shown.insert(QStringLiteral("after"), mine.after);
    shown.insert(QStringLiteral("delta"), signedNumber(mine.delta));
    return shown;
}

// Spreads rating changes that are already in the store: remembers them as the latest ones, copies
// the player's rating into the settings, updates the rating shown for the current opponent, logs,
// saves and refreshes. It computes no ratings itself, so it must be called after the store was
// updated, or the old player rating would be saved.
void CompetitionServices::_afterRatingChange(const RatingChanges &changes)
{
    m_lastChanges = changes;
    Settings &s = m_ctx.session->settings();
    if (m_ratings)
        s.player_elo = m_ratings->playerElo();
    GameController *c = m_ctx.controller;
    // Changes are keyed by participant id, and the controller's current personality is looked up
    // by its name under that key. The settings then take the value back from the controller, so
    // both hold the same text.
    if (c && changes.contains(c->state().current_personality.name)) {
        c->set_personality_elo(QString::number(changes.value(c->state().current_personality.name).after));
        s.current_personality_elo = c->state().current_personality.elo;
    }
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        if (it.key() != HUMAN_PARTICIPANT_ID)
            m_ctx.log(QStringLiteral(" [Match] CSR %1: %2 -> %3 (%4)")
                          .arg(it.key())
                          .arg(it->before)
                          .arg(it->after)
                          .arg(signedNumber(it->delta)));
    m_ctx.session->save_settings();
    if (m_ctx.refresh)
        m_ctx.refresh();
}

// Handles two endings: a game that went on informally after a time forfeit, and a match started
// from the match window. Event games are excluded by the pending() check, since their result
// arrives through _tournament_result().
void CompetitionServices::_on_game_finished(const QString &result)
{
    GameController *c = m_ctx.controller;
    // The event result was stored when the time forfeit came. Engines are restored again here
    // because the attempt made by _endTournamentGame() gives up while the continued game is still
    // active.
    if (m_reopenAfterContinuation && !c->state().informal_time_continuation) {
        m_reopenAfterContinuation = false;
        _restoreEngines();
        m_ctx.session->clock().single_shot(reopenDelayMs, [this] { open_tournament(); });
        return;
    }
    if (!m_matchRunning || m_games->pending() || c->state().game_mode != QLatin1String("personality_match"))
        return;
    _matchRatingChanges(result);  // normally applied already, for the result window
    // Cleared only after the rating changes, because _matchRatingChanges() returns nothing once
    // this flag is off. Clearing it also turns an already scheduled _matchStopped() into a no-op.
    m_matchRunning = false;
    _restoreClock();
    _restoreEngines();
}

// May be called twice for one match, from the result window's hook and from _on_game_finished().
// The applied() test keeps the second call from going through _afterRatingChange() again, while
// both calls still return the changes. Unrated matches, event games and calls outside a match give
// an empty object.
QJsonObject CompetitionServices::_matchRatingChanges(const QString &result)
{
    if (!m_matchRunning || m_games->pending() || !m_match.rated())
        return {};
    if (!m_match.applied()) {
        const RatingChanges &changes = m_match.finish(ratings(), result);
        if (!changes.isEmpty())
            _afterRatingChange(changes);
    }
    return ratingChangesToJson(m_match.finish(ratings(), result));
}

// Asks a yes/no question or shows a notice, and blocks until it is answered. It returns true only
// for Yes to a question; a notice returns false. If askUser is set it replaces the box completely
// and its answer is passed on.
bool CompetitionServices::_ask(const QString &title, const QString &text, bool question)
{
    if (askUser)
        return askUser(title, text, question);
    auto *box = new QMessageBox(question ? QMessageBox::Question : QMessageBox::Information, title, text,
                                question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_ctx.window);
    // With No as the default, pressing Enter by habit declines the change.
    if (question)
        box->setDefaultButton(QMessageBox::No);
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(box);
    const int answer = box->exec();
    delete box;
    return question && answer == QMessageBox::Yes;
}

// Decides whether a match may be rated, given the participants and the two rating switches. A plan
// that is fixed is refused with a notice. Otherwise the user confirms, and any switch the match
// needs is turned on only after Yes. The starting argument marks the second check at the start of
// the match, which stays silent if no switch has to change.
bool CompetitionServices::confirm_rated_match(const QString &white, const QString &black, bool starting)
{
    Settings &s = m_ctx.session->settings();
    const RatedMatchPlan plan =
        planRatedMatch(white, black, s.personality_dynamic_rating_enabled, s.external_engines_dynamic_rating_enabled);
    const QString name[2] = {m_catalogue.match_participant_info(white).name, m_catalogue.match_participant_info(black).name};
    if (plan.fixed()) {
        _ask(T("dynamic_rating_warning_title"), T("rated_match_fixed", {{"white", name[0]}, {"black", name[1]}}), false);
        return false;
    }
    if (starting && !plan.needsSwitch())
        return true;  // asked when the box was ticked; nothing more changes
    QString text = T("dynamic_rating_warning_message");
    if (plan.needsSwitch()) {
        QStringList switches;
        if (plan.needsPersonalitySwitch)
            switches << QStringLiteral("\u201C") + T("personality_dynamic_rating") + QStringLiteral("\u201D");
        if (plan.needsExternalSwitch)
            switches << QStringLiteral("\u201C") + T("external_dynamic_rating") + QStringLiteral("\u201D");
        // The switches to be turned on are named ahead of the general warning, so a single Yes
        // covers both.
        text = T("rated_match_switches_on", {{"switches", switches.join(QStringLiteral(", "))}}) + QStringLiteral("\n\n") + text;
    }
    if (!_ask(T("dynamic_rating_warning_title"), text, true))
        return false;
    if (plan.needsPersonalitySwitch)
        s.personality_dynamic_rating_enabled = true;
    if (plan.needsExternalSwitch)
        s.external_engines_dynamic_rating_enabled = true;
    if (plan.needsSwitch()) {
        m_ctx.log(QStringLiteral(" [Match] rated match: CSR switches on (personalities %1, external engines %2)")
                      .arg(s.personality_dynamic_rating_enabled).arg(s.external_engines_dynamic_rating_enabled));
        m_ctx.session->save_settings();
        // The store holds its own copy of the switches, so the new values are pushed at once
        // instead of waiting for the next ratings() call.
        _syncStore();
    }
    return true;
}

// Runs one event-loop turn after a stop request. It does nothing if the match already ended
// normally, if an event game is pending, or if a game is active, either because the stop did not
// take effect or because a new one has begun. No ratings change here, as a stopped match has no
// result.
void CompetitionServices::_matchStopped()
{
    GameController *c = m_ctx.controller;
    if (!m_matchRunning || m_games->pending() || (c->state().game_active && !c->state().game_finished))
        return;
    m_matchRunning = false;
    _restoreClock();
    _restoreEngines();
}

void CompetitionServices::_tournament_result(const FinishedGame &g)
{
    if (!m_games->pending())
        return;
    _completeTournamentGame(g.result);
}

// Finishes an event game: m_games stores the result, the controls, clock and engines are released,
// the standing is announced, and the event window is scheduled to reopen. The result must be
// completed first, because _endTournamentGame() only undoes the game's setup and the engine
// restore it schedules backs off while a game is pending.
void CompetitionServices::_completeTournamentGame(const QString &result)
{
    PresetTournament &t = tournament();
    const auto done = m_games->complete(result);
    if (done && !done->player && !done->shown.isEmpty())
        m_lastChanges = done->shown;  // the ratings were stored by the event; the plates follow
    else if (done && done->player && done->recorded && !done->shown.isEmpty())
        _afterRatingChange(done->shown);  // stored by the event with the result
    _endTournamentGame();
    // Without an event state there is nothing to announce and no round to continue, so listeners
    // are notified and the window is not reopened.
    if (!t.hasState()) {
        emit tournamentChanged();
        return;
    }

    const TournamentState &s = t.state();
    QString talk;
    if (!s.active) {
        // An inactive event is over, so the leader of the standings is announced, with points to
        // one decimal: 5.5 reads "5.5" and 6 reads "6.0".
        const QList<TournamentPlayer> order = _state_standings(s);
        if (!order.isEmpty())
            talk = T("tournament_complete", {{"name", order.first().name}, {"points", QString::number(order.first().points, 'f', 1)}});
    } else if (t.nextPlayerPairing()) {
        // Rounds are counted from zero inside the event, so a current_round of 2 is announced as
        // round 3. This is said only if the player has a game to play.
        talk = T("tournament_next", {{"round", QString::number(s.current_round + 1)}});
    }
    if (!talk.isEmpty() && m_ctx.showTalk)
        m_ctx.showTalk(talk);
    m_ctx.session->save_settings();
    if (m_ctx.refresh)
        m_ctx.refresh();
    emit tournamentChanged();
    // A game that goes on informally after a time forfeit reopens the window when it ends.
    if (m_ctx.controller->state().informal_time_continuation) {
        // Leaves the reopening to _on_game_finished(), so the event window does not cover a board
        // still in play.
        m_reopenAfterContinuation = true;
        return;
    }
    // Scheduled rather than opened here, so that the controller's result handling, from which this
    // can be called, returns first.
    m_ctx.session->clock().single_shot(reopenDelayMs, [this] { open_tournament(); });
}

// ---------------------------------------------------------------- clocks and controls

void CompetitionServices::_rememberClock()
{
    // Must run before a match or event sets its own time control; called later, it would keep the
    // competition's clock as the free-play one and _restoreClock() would bring back the wrong
    // values.
    m_freePlay.remember(*m_ctx.controller);
}

// Undoes what starting an event game set up: engine debug callbacks, transcript, event flags,
// locked controls, clock and engines. It leaves the pending game in m_games alone, so callers
// complete, drop or stop that game first.
void CompetitionServices::_endTournamentGame()
{
    GameController *c = m_ctx.controller;
    for (const QString &label : {QStringLiteral("White"), QStringLiteral("Black")}) {
        EngineClient *e = label == QLatin1String("White") ? m_ctx.session->playing() : m_ctx.session->second();
        // The cast gives null for a missing client or one of another type, and those are skipped.
        // An empty callback detaches the transcript, so later free-play games write nothing to it.
        if (auto *mgr = qobject_cast<EngineManager *>(e))
            mgr->setDebugCallback({});
    }
    m_transcript.setEnabled(false);
    c->set_tournament_game(false, false);
    _lockTournamentControls(false);
    _restoreClock();
    _restoreEngines();
}

void CompetitionServices::_restoreEngines()
{
    // Out of the engine callback that may have ended the game: the clients it runs on
    // may be replaced here.
    if (m_ctx.external)
        m_ctx.session->clock().single_shot(0, [this] {
            GameController *c = m_ctx.controller;
            // Checked when the timer fires, not when it was set: a game started in between already
            // uses the prepared engines, and replacing them would break it.
            if ((c->state().game_active && !c->state().game_finished) || m_games->pending())
                return;  // a new game already runs on them
            m_ctx.external->restore_after_competition();
        });
}

// Gets the engines for both sides ready and returns false, after telling the user, if that fails.
// Without the external service only participants lacking the registered prefix can play, and for
// them there is nothing to prepare.
bool CompetitionServices::_prepareMatchEngines(const QString &white, const QString &black)
{
    const bool registered = white.startsWith(EXTERNAL_PARTICIPANT_PREFIX) || black.startsWith(EXTERNAL_PARTICIPANT_PREFIX);
    if (!m_ctx.external) {
        if (!registered)
            return true;
        _engineUnavailable(white.startsWith(EXTERNAL_PARTICIPANT_PREFIX) ? white : black);
        return false;
    }
    if (m_ctx.external->prepare_match_engines(white, black))
        return true;
    // The failure does not say which side caused it, so the message names a registered participant
    // if there is one, White before Black, and otherwise White.
    _engineUnavailable(registered ? (white.startsWith(EXTERNAL_PARTICIPANT_PREFIX) ? white : black) : white);
    return false;
}

void CompetitionServices::_engineUnavailable(const QString &participant)
{
    // An id missing from the catalogue, such as an engine since removed from the registry, is
    // shown as it stands.
    const QString name = m_catalogue.contains(participant) ? m_catalogue.match_participant_info(participant).name : participant;
    const QString text = T("tournament_engine_unavailable", {{"name", name}});
    m_ctx.log(QStringLiteral(" [Tournament] engine did not start: ") + participant);
    if (m_ctx.showTalk)
        m_ctx.showTalk(text);
    auto *box = new QMessageBox(QMessageBox::Warning, T("tournament"), text, QMessageBox::Ok, m_ctx.window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(box);
    // open() returns at once, unlike the exec() in _ask(), so the failed start can return to its
    // caller while the warning is still showing. The box deletes itself when closed.
    box->open();
}

void CompetitionServices::_restoreClock()
{
    m_freePlay.restore(*m_ctx.controller, m_ctx.session->settings());
}

void CompetitionServices::_lockTournamentControls(bool lock)
{
    GameController *c = m_ctx.controller;
    // The lock is set before context_controls() is read, so the buttons below follow the state
    // that already includes it.
    c->set_tournament_controls_locked(lock);
    if (m_ctx.refresh)
        m_ctx.refresh();
    // While a tournament game runs, neither another event nor the study board can start.
    const ContextControls cc = c->context_controls();
    if (m_tournamentButton)
        m_tournamentButton->setEnabled(!lock && cc.tournament);
    // With the study board open the button stays usable even if a study could not be started now,
    // so that the board can be left again; the lock overrides this. Both buttons are null until
    // connectPanels() has run.
    if (m_studyButton)
        m_studyButton->setEnabled(!lock && (c->state().study_board_active || cc.study));
}

bool CompetitionServices::_confirmDynamicRating()
{
    return _ask(T("dynamic_rating_warning_title"), T("dynamic_rating_warning_message"), true);
}

// Gives up whatever competition game is running, with no result recorded by this method. A
// computer match is stopped on the board first, then a pending event game is dropped and its setup
// undone; the event keeps that pairing as unplayed.
void CompetitionServices::drop_tournament_game()
{
    GameController *c = m_ctx.controller;
    if (c->state().game_mode == QLatin1String("personality_match") && c->state().game_active && !c->state().game_finished)
        c->stop_match(true);
    if (!m_games->pending())
        return;
    m_games->drop();
    _endTournamentGame();
}

// ---------------------------------------------------------------- windows

void CompetitionServices::connectPanels(const ControlsPanel &controls)
{
    // Kept so that _lockTournamentControls() can switch them later.
    m_tournamentButton = controls.tournamentButton;
    m_studyButton = controls.studyButton;
    if (controls.tournamentButton)
        connect(controls.tournamentButton, &QPushButton::clicked, this, &CompetitionServices::open_tournament_hub);
}

QWidget *CompetitionServices::tournamentWindow() const
{
    return m_tournamentWindow;
}

QWidget *CompetitionServices::matchWindow() const
{
    return m_matchWindow;
}

// Opens the menu of competitions, or brings the one already open to the front. Each entry closes
// the hub before opening its own window, so the two are not stacked. The rating switches at the
// bottom take effect at once, without an OK button.
void CompetitionServices::open_tournament_hub()
{
    if (m_hub) {
        m_hub->raise();
        m_hub->activateWindow();
        return;
    }
    auto *hub = new QDialog(m_ctx.window);
    hub->setObjectName(QStringLiteral("tournamentHub"));
    hub->setAttribute(Qt::WA_DeleteOnClose);
    hub->setWindowTitle(T("tournament"));
    hub->resize(440, 320);
    ThemePainter::panel(hub, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(hub);
    auto *heading = new QLabel(T("tournament"), hub);
    heading->setStyleSheet(QStringLiteral("color: #e94560; font: bold 18pt Arial;"));
    v->addWidget(heading);
    auto add = [&](const QString &text, const QString &colour, const QString &name, std::function<void()> open) {
        auto *b = new QPushButton(text, hub);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setMinimumHeight(36);
        ThemePainter::button(b, colour.isEmpty() ? QStringLiteral("#2a2a4e") : colour, QStringLiteral("#3a3a6e"));
        // The action is captured by value because the click comes after this function has
        // returned. Closing the hub does not destroy it on the spot: Qt deletes it later from the
        // event loop, so the action can still run afterwards.
        connect(b, &QPushButton::clicked, hub, [hub, open] {
            hub->close();
            open();
        });
        v->addWidget(b);
    };
    add(T("classic_personality_tournament"), {}, QStringLiteral("classicTournament"), [this] { open_tournament(); });
    add(T("personality_match_window"), {}, QStringLiteral("personalityMatch"), [this] { open_personality_match(); });
    // Entries registered by other parts of the program follow the two built-in ones; an empty
    // colour gives the standard button colour.
    for (const HubEntry &e : m_hubEntries)
        add(e.text, e.colour, e.objectName, e.open);
    // Whether computer participants' ratings may change (each switch-on is confirmed).
    Settings &s = m_ctx.session->settings();
    // One helper serves both switches through a pointer to the settings field. The rating store is
    // not touched here, as it reads the new value at the next ratings() call.
    auto flag = [&](const QString &text, bool Settings::*member) {
        auto *box = new QCheckBox(text, hub);
        box->setAccessibleName(text);
        box->setStyleSheet(QStringLiteral("QCheckBox { color: #e8e8f0; }"));
        box->setChecked(s.*member);
        connect(box, &QCheckBox::toggled, hub, [this, box, member](bool on) {
            if (on && !_confirmDynamicRating()) {
                // Unticking the box would emit toggled(false) and run this handler again, saving
                // settings that never changed, so its signals are blocked for the reset.
                const QSignalBlocker block(box);
                box->setChecked(false);
                return;
            }
            m_ctx.session->settings().*member = on;
            m_ctx.session->save_settings();
        });
        v->addWidget(box);
    };
    flag(T("personality_dynamic_rating"), &Settings::personality_dynamic_rating_enabled);
    flag(T("external_dynamic_rating"), &Settings::external_engines_dynamic_rating_enabled);
    v->addStretch(1);
    auto *close = new QPushButton(T("close"), hub);
    close->setObjectName(QStringLiteral("closeHub"));
    ThemePainter::button(close, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    connect(close, &QPushButton::clicked, hub, &QDialog::close);
    v->addWidget(close);
    m_hub = hub;
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(hub);
    hub->open();
}

// Opens the event window, or refreshes and raises the one that exists. It is also the place where
// a pending game that is no longer being played is cleared, so the window does not wait for a
// result that cannot come.
void CompetitionServices::open_tournament()
{
    // A game the event waited for that no longer runs (stopped by hand) is simply unplayed.
    GameController *c = m_ctx.controller;
    if (m_games->pending() && !(c->state().game_active && !c->state().game_finished)) {
        m_games->drop();
        _endTournamentGame();
    }
    if (m_tournamentWindow) {
        m_tournamentWindow->refresh();
        m_tournamentWindow->show();
        m_tournamentWindow->raise();
        m_tournamentWindow->activateWindow();
        return;
    }
    load_personalities();
    PresetTournamentWindow::Actions a;
    // The window supplies the event's options and this adds what comes from the profile: name,
    // country and clock rules. The options are taken by value, so the window's own copy stays
    // unchanged. On false nothing is announced and no transcript is begun.
    a.create = [this](PresetTournament::CreateOptions o) {
        load_personalities();
        const Settings &s = m_ctx.session->settings();
        o.playerName = s.player_name.isEmpty() ? QStringLiteral("Player") : s.player_name;
        o.playerCountry = s.player_country;
        o.continueAfterTime = s.continue_after_time;
        o.turnToleranceMs = s.clock_turn_tolerance_ms;
        PresetTournament &t = tournament();
        if (!t.create_tournament(o))
            return false;
        m_transcript._begin_tournament_debug(true);
        emit tournamentChanged();
        return true;
    };
    a.simulate = [this] { simulate_tournament_round(); };
    a.observe = [this] { observe_tournament_match(); };
    a.playMine = [this] { start_tournament_player_game(); };
    a.newTournament = [this] {
        tournament().forget();
        emit tournamentChanged();
    };
    a.openReport = [this] {
        PresetTournament &t = tournament();
        if (!t.hasState())
            return;
        // The reports are written afresh on each request, so the page shows the current state. It
        // is opened only if the file exists, which covers a failed write on first use.
        t.writeReports();
        const QString html = t.state().html_report_file;
        if (QFileInfo::exists(html))
            QDesktopServices::openUrl(QUrl::fromLocalFile(html));
    };
    a.confirmRated = [this] { return _confirmDynamicRating(); };
    // Set only if a career view was connected before this window is created; otherwise the action
    // stays empty.
    if (openCareerProgress)
        a.careerProgress = [this] { openCareerProgress(); };
    PresetTournament &t = tournament();
    auto *w = new PresetTournamentWindow(t, ratings(), a, m_ctx.window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(true);
    m_tournamentWindow = w;
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(w);
    w->open();
}

void CompetitionServices::open_personality_match()
{
    if (m_matchWindow) {
        m_matchWindow->raise();
        m_matchWindow->activateWindow();
        return;
    }
    GameController *c = m_ctx.controller;
    // A match still running from an earlier start is stopped, but a watched event game is left
    // alone, because stopping that needs the user's choice of result.
    if (c->state().game_mode == QLatin1String("personality_match") && c->state().game_active && !c->state().game_finished && !m_games->pending())
        c->stop_match(true);
    load_personalities();
    const LastMatchSettings first = matchchoice::initial(m_catalogue, m_ctx.session->settings(), *c);
    const PersonalityMatchDialog::Choice initial{first.white, first.black, first.minutes, first.increment,
                                                 first.dynamic_rating, first.chess960};
    auto *w = new PersonalityMatchDialog(
        m_catalogue, m_ctx.flagsDir, initial,
        [this](const QString &white, const QString &black, bool starting) { return confirm_rated_match(white, black, starting); },
        m_ctx.window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(true);
    // Starting goes through start_personality_match(), which repeats its own checks, so the
    // dialog's choice is not taken as already allowed.
    connect(w, &PersonalityMatchDialog::startRequested, this, [this](const PersonalityMatchDialog::Choice &ch) {
        start_personality_match(ch.white, ch.black, ch.minutes, ch.increment, ch.rated, ch.chess960);
    });
    m_matchWindow = w;
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(w);
    w->open();
}

// ---------------------------------------------------------------- starting games

bool CompetitionServices::start_personality_match(const QString &white, const QString &black, int minutes, int increment,
                                                  bool rated, bool chess960)
{
    GameController *c = m_ctx.controller;
    const LastMatchSettings choice{white, black, minutes, increment, rated, chess960};
    // Everything that can refuse the start comes before the clock is touched: first this check,
    // later the engine preparation. After that the method always returns true.
    if (!matchchoice::mayStart(*c, m_games->pending().has_value(), choice))
        return false;
    if (c->state().game_mode == QLatin1String("personality_match") && c->state().game_active && !c->state().game_finished)
        c->stop_match(true);
    // Saved before the engines are prepared, so the choice is offered again next time even if an
    // engine does not start.
    m_ctx.session->settings().last_match_settings = choice;
    m_ctx.session->save_settings();
    if (!_prepareMatchEngines(white, black))
        return false;
    _rememberClock();
    GameClock &gc = c->clock();
    // Converts to milliseconds: 5 minutes with a 3 second increment gives 300000 and 3000. The
    // widening to qint64 comes before the multiplication, since 60000 times more than 35791
    // minutes would overflow a 32-bit int.
    gc.choose_simple_control(qint64(minutes) * 60000, qint64(increment) * 1000);
    c->set_chess960(chess960);
    c->use_chess960_start(chess960, std::nullopt, QString());  // a new position for this match
    // Set before start_match_game(), so that a result or stop arriving straight away is already
    // recognised as belonging to this match.
    m_matchRunning = true;
    m_match.begin(white, black, rated);
    m_lastChanges.clear();
    m_ctx.log(QStringLiteral(" [Match] start %1 - %2, %3+%4%5").arg(white, black).arg(minutes).arg(increment)
                  .arg(rated ? QStringLiteral(", rated") : QString()));
    c->start_match_game(white, black);
    return true;
}

// Plays the computer games of a round without the board and returns the count reported by the
// event. It returns 0 if there is no active event or if a game is pending, since simulating then
// would move the event on under a game still being played.
int CompetitionServices::simulate_tournament_round()
{
    PresetTournament &t = tournament();
    if (!t.hasState() || !t.state().active || m_games->pending())
        return 0;
    const int n = t.simulate_tournament_round();
    emit tournamentChanged();
    if (m_ctx.refresh)
        m_ctx.refresh();
    return n;
}

// Starts the next computer pairing on the board for the user to watch. It returns false without
// changing clock or event if a game is active or pending, the study board is open, no such pairing
// is left, or an engine fails to start.
bool CompetitionServices::observe_tournament_match()
{
    GameController *c = m_ctx.controller;
    PresetTournament &t = tournament();
    if (m_games->pending() || !t.hasState() || (c->state().game_active && !c->state().game_finished) || c->state().study_board_active)
        return false;
    const auto ref = t.nextComputerPairing();
    if (!ref)
        return false;
    const TournamentPairing *p = t.pairing(*ref);
    // The names are copied out of the pairing before anything else runs, so the later steps do not
    // depend on the pointer into the event's state. A missing Black gives an empty string.
    const QString white = p->white, black = p->black.value_or(QString());
    // An engine that cannot start leaves the pairing unplayed and the window as it was.
    if (!_prepareMatchEngines(white, black))
        return false;
    _rememberClock();
    // begin() marks the pairing as pending and has to come before the event's settings are
    // applied. The false says that the player does not take part.
    m_games->begin(*ref, false);
    m_games->applyEventSettings(*c);
    // The first flag marks a computer game being watched and the second an event game under way;
    // the player's own game uses false and true, and _endTournamentGame() clears both.
    c->set_tournament_game(true, true);
    _lockTournamentControls(true);
    m_transcript._begin_tournament_debug(false);
    // White runs on the playing client and Black on the second one. Each callback captures its own
    // label, so the transcript can tell the two engines apart, and both are attached before the
    // game starts so that the first lines are included.
    for (const QString &label : {QStringLiteral("White"), QStringLiteral("Black")}) {
        EngineClient *e = label == QLatin1String("White") ? m_ctx.session->playing() : m_ctx.session->second();
        if (auto *mgr = qobject_cast<EngineManager *>(e))
            mgr->setDebugCallback([this, label](const QString &, const QString &direction, const QString &line) {
                m_transcript._write_tournament_debug(label, direction, line);
            });
    }
    if (m_tournamentWindow)
        m_tournamentWindow->close();
    m_ctx.log(QStringLiteral(" [Tournament] watching round %1: %2 - %3").arg(ref->round + 1).arg(white, black));
    c->start_match_game(white, black);
    return true;
}

// Starts the player's next event game against its opponent. As when watching, the checks and the
// engine preparation come first, so a failure leaves the pairing unplayed and the clock as it was.
bool CompetitionServices::start_tournament_player_game()
{
    GameController *c = m_ctx.controller;
    PresetTournament &t = tournament();
    if (m_games->pending() || !t.hasState() || (c->state().game_active && !c->state().game_finished) || c->state().study_board_active)
        return false;
    const auto ref = t.nextPlayerPairing();
    if (!ref)
        return false;
    const TournamentPairing *p = t.pairing(*ref);
    const bool playerWhite = p->white == HUMAN_PARTICIPANT_ID;
    // If the human has White the opponent is Black, otherwise White. Black is optional in a
    // pairing, so a missing one becomes an empty string.
    const QString opponent = playerWhite ? p->black.value_or(QString()) : p->white;
    if (c->state().game_mode == QLatin1String("personality_match"))
        c->stop_match(true);
    // A registered engine replaces the primary engine; a personality brings the own engine
    // back. A failure leaves the pairing unplayed and the window as it was.
    if (m_ctx.external) {
        if (!m_ctx.external->prepare_player_opponent(opponent)) {
            _engineUnavailable(opponent);
            return false;
        }
    } else if (opponent.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
        _engineUnavailable(opponent);
        return false;
    } else {
        c->on_personality_changed(opponent);
    }
    const TournamentState &s = t.state();
    _rememberClock();
    // Only the watching flag is cleared here; the second flag keeps its value until the mode, side
    // and event settings are in place, and is set to true further down.
    c->set_tournament_game(false, c->state().tournament_game_pending);
    c->set_game_mode(QStringLiteral("human_vs_zel"));
    c->set_human_side(playerWhite ? QStringLiteral("white") : QStringLiteral("black"));
    m_games->begin(*ref, true);
    m_games->applyEventSettings(*c);
    // The event's own choice decides whether the game is rated, not the free-play setting.
    c->set_rated_game(s.rated);
    c->set_tournament_game(false, true);
    _lockTournamentControls(true);
    if (m_tournamentWindow)
        m_tournamentWindow->close();
    m_ctx.log(QStringLiteral(" [Tournament] player's game, round %1 against %2").arg(ref->round + 1).arg(opponent));
    c->start_new_game();
    return true;
}

// ---------------------------------------------------------------- stop window

QWidget *CompetitionServices::stopWindow() const
{
    return m_stopWindow;
}

// The game is not ended by opening this window. It may finish by itself while the user is still
// choosing, which is why apply_tournament_stop_choice() checks again before it acts.
void CompetitionServices::open_tournament_stop_window()
{
    if (m_stopWindow) {
        m_stopWindow->raise();
        m_stopWindow->activateWindow();
        return;
    }
    auto *w = new TournamentStopDialog(m_ctx.window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &TournamentStopDialog::chosen, this, [this](TournamentStopChoice choice) {
        // Out of the button's click before the game and the windows change.
        QTimer::singleShot(0, this, [this, choice] { apply_tournament_stop_choice(choice); });
    });
    m_stopWindow = w;
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(w);
    w->open();
}

// Returns true if the program may close. Only a watched event game still in play brings up the
// question; No keeps the program open and the game running. On Yes the game is stopped without a
// result and its setup undone, but unlike a normal stop the event window is not scheduled to
// reopen.
bool CompetitionServices::confirmQuit()
{
    // A watched computer game of an event asks here; the player's own game has the
    // board's question (leaving it resigns it).
    GameController *c = m_ctx.controller;
    if (!c || !m_games->watching() || !c->state().game_active || c->state().game_finished)
        return true;
    const QString name = tournament().hasState() ? tournament().state().name : QString();
    QMessageBox box(QMessageBox::Question, T("custom_tournament_quit_title"), T("tournament_quit_confirm", {{"name", name}}),
                    QMessageBox::Yes | QMessageBox::No, m_ctx.window);
    box.setDefaultButton(QMessageBox::No);
    box.setObjectName(QStringLiteral("tournamentQuit"));
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(&box);
    if (box.exec() != QMessageBox::Yes)
        return false;
    // No result: the pairing stays unplayed and is played when the event goes on.
    m_ctx.log(QStringLiteral(" [Match] quit_during_watched_game"));
    m_games->applyStopChoice(*c, TournamentStopChoice::NoResult);
    _endTournamentGame();
    return true;
}

void CompetitionServices::apply_tournament_stop_choice(TournamentStopChoice choice)
{
    GameController *c = m_ctx.controller;
    if (!m_games->stopNeedsChoice(*c))
        return;  // the game ended meanwhile
    m_ctx.log(QStringLiteral(" [Match] manual_stop_match_begin"));
    // A result completes the game through the controller's result handling (recorded,
    // ratings applied once, the event advanced, saved and reported, the window reopened).
    if (m_games->applyStopChoice(*c, choice)) {
        // Nothing is restored here, because with a result the work is done by
        // _completeTournamentGame(); calling _endTournamentGame() as well would run it twice.
        m_ctx.log(QStringLiteral(" [Match] manual_stop_match_end"));
        return;
    }
    // No result: the pairing stays unplayed.
    _endTournamentGame();
    if (m_ctx.refresh)
        m_ctx.refresh();
    emit tournamentChanged();
    m_ctx.log(QStringLiteral(" [Match] manual_stop_match_end"));
    m_ctx.session->clock().single_shot(reopenDelayMs, [this] { open_tournament(); });
}

// Connects saving and loading of games with the event that a game belongs to. The callbacks hold
// this object and a plain pointer to m_games, so they may be called only while this object lives.
void CompetitionServices::connectGameFiles(GameFilesServices &files, std::function<QJsonValue()> careerState,
                                           std::function<void(const QJsonObject &)> restoreCareer)
{
    PresetTournamentGames *games = m_games.get();
    files.eventAndRound = [games] { return games->eventAndRound(); };
    files.archiveTournament = [games] { return games->archiveTournament(); };
    files.skipArchive = [games] { return games->skipArchive(); };
    files.savedTournament = [this, games, careerState] {
        GameFilesServices::SavedTournament t;
        const PresetTournamentGames::SavedCopies copies = games->savedCopies();
        t.kind = copies.kind;
        t.state = copies.state;
        t.pending = copies.pending;
        // The career is stored only alongside an event that belongs to one, and only if a career
        // callback was given; otherwise the field keeps its default.
        if (!t.kind.isEmpty() && careerState && tournament().state().hasCareer())
            t.career = careerState();
        return t;
    };
    files.restoreTournament = [this, restoreCareer](const savedgame::Restorable &r, QString *error) {
        if (r.tournamentKind != QLatin1String("preset")) {
            // The loaded game replaces whatever was on the board, so a waiting event game is
            // dropped first; otherwise the loaded game's result would be counted for the event.
            // Having no event to restore counts as success.
            drop_tournament_game();  // no preset event waits for this game
            return true;
        }
        if (!restore_saved_tournament(r.tournamentState, r.tournamentPending, error))
            return false;
        // The career follows only after the event was restored, so a failed event restore leaves
        // the current career unchanged.
        if (r.careerState.isObject() && restoreCareer)
            restoreCareer(r.careerState.toObject());
        return true;
    };
}

// Brings back an event together with the game it was waiting for. If m_games refuses the data, the
// method returns false before it touches the controller, clock or controls. After success a
// pending game is expected to exist, and it tells whether the game is a watched one or the
// player's.
bool CompetitionServices::restore_saved_tournament(const QJsonObject &state, const QJsonObject &pending, QString *error)
{
    GameController *c = m_ctx.controller;
    PresetTournament &t = tournament();
    if (!m_games->restoreSaved(state, pending, ratings(), error))
        return false;
    // The free-play clock to come back to is the one the settings keep.
    m_freePlay.rememberSettings(m_ctx.session->settings());
    c->set_tournament_game(!m_games->pending()->player, true);
    c->set_continue_after_time(t.state().continue_after_time);
    _lockTournamentControls(true);
    emit tournamentChanged();
    m_ctx.log(QStringLiteral(" [Tournament] saved game restored: %1, round %2")
                  .arg(t.state().name)
                  .arg(m_games->pending()->ref.round + 1));
    return true;
}

// ---------------------------------------------------------------- statistics reset

void CompetitionServices::reset_statistics()
{
    // The running game goes first, so that its result cannot arrive later and put a record or
    // rating change into the emptied statistics.
    drop_tournament_game();
    if (onStatisticsReset)
        onStatisticsReset();
    Settings &s = m_ctx.session->settings();
    s.player_history = QJsonArray();
    s.player_elo = 1200;
    // The settings and the store get the same value: _syncStore() copies from the settings, and
    // the store would otherwise keep the old rating until then. The store exists from construction
    // on, so no null check is needed.
    m_ratings->setPlayerElo(1200);
    m_ctx.session->save_settings();
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [Ratings] statistics reset: history emptied, CSR 1200"));
    if (m_ctx.refresh)
        m_ctx.refresh();
}

// Asks before wiping the statistics and returns true only if they were reset. Cancel is the
// default button, and closing the dialog or pressing Escape also counts as a refusal.
bool CompetitionServices::confirm_reset_statistics(QWidget *parent)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("resetStatisticsDialog"));
    d.setWindowTitle(T("reset_statistics"));
    d.setFixedSize(500, 235);
    ThemePainter::panel(&d, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(&d);
    auto *heading = new QLabel(T("reset_statistics"), &d);
    ThemePainter::label(heading, QStringLiteral("#ffffff"), 15, true);
    auto *text = new QLabel(T("career_reset_statistics_warning"), &d);
    text->setWordWrap(true);
    ThemePainter::label(text, QStringLiteral("#ffffff"));
    v->addWidget(heading);
    v->addWidget(text, 1);
    auto *row = new QHBoxLayout;
    auto *cancel = new QPushButton(T("cancel"), &d);
    auto *ok = new QPushButton(T("ok"), &d);
    ThemePainter::button(cancel, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    ThemePainter::button(ok, QStringLiteral("#7a3d49"), QStringLiteral("#94505d"));
    cancel->setDefault(true);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    v->addLayout(row);
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(&d);
    if (d.exec() != QDialog::Accepted)
        return false;
    reset_statistics();
    return true;
}

// Hooks the reset button of a settings window, found by its object name; a window without that
// button is left as it is. After a confirmed reset the window is closed and reopened, so values it
// read before the reset do not stay on show.
void CompetitionServices::attachSettingsWindow(QWidget *settingsWindow, std::function<void()> reopen)
{
    auto *button = settingsWindow->findChild<QPushButton *>(QStringLiteral("reset_statisticsButton"));
    if (!button)
        return;
    button->setEnabled(true);
    // A QPointer becomes null when the window is destroyed, so the handler can tell that it has
    // gone.
    QPointer<QWidget> w = settingsWindow;
    connect(button, &QPushButton::clicked, this, [this, w, reopen] {
        if (!w || !confirm_reset_statistics(w))
            return;  // cancel or closing returns to the settings window
        w->close();
        // Reopening waits for the next event-loop turn, after this click has been fully handled in
        // the window being closed.
        if (reopen)
            QTimer::singleShot(0, this, reopen);
    });
}
