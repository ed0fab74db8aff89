/*
 * Runs a custom tournament for the main window: it builds the event, its flow and the two ways of
 * playing a game, and joins them to a tournament window, the board and the saved-game hooks. The
 * event holds the stored state, the flow moves it on, and the flow's signals come back here to
 * redraw, reopen or close the window. Computer games run through the board match when a controller
 * and a session exist, otherwise through the engine launcher; the player's own game goes through
 * the board game object. _load() must finish before anything else is called, because the other
 * methods use the objects it creates.
 */
#include "customtournamentservices.h"

#include "competitionwindows.h"
#include "customtournamentwindow.h"
#include "gamefilesservices.h"
#include "uitext.h"

#include "competitions/customtournamentstatus.h"
#include "competitions/tournamentdebug.h"
#include "engines/enginemanager.h"
#include "base/clocksource.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"

#include <QDir>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

CustomTournamentServices::CustomTournamentServices(CustomTournamentContext ctx, QObject *parent)
    : QObject(parent), m_ctx(std::move(ctx))
{
    // Comes before the connection below because followProfile() uses the flow without a null
    // check, and _load() is what creates it.
    _load();
    // The state file lives in the active profile's folder: a profile made or chosen after
    // start-up moves it.
    if (m_ctx.session)
        connect(m_ctx.session, &GameSession::profileChanged, this, &CustomTournamentServices::followProfile);
}

// Worked out anew at each call, so after a profile change the result can differ from the path the
// event was loaded from. followProfile() passes it to the flow to bring the two together.
QString CustomTournamentServices::_stateFile() const
{
    const QString db = m_ctx.databaseFolder ? m_ctx.databaseFolder() : QString();
    return QDir(db).filePath(QStringLiteral("custom_tournament_state.json"));
}

void CustomTournamentServices::followProfile()
{
    // The second argument tells the flow that the player's own game is pending on the board. In
    // the KeptDuringGame case the event goes on with its old file, and the log line names that
    // file, not the new path.
    const auto follow = m_flow->followStateFile(_stateFile(), m_board && m_board->pending());
    if (follow == CustomTournamentFlow::Follow::KeptDuringGame && m_ctx.log)
        m_ctx.log(QStringLiteral(" Custom tournament: the profile changed during a game; the event stays in ")
                  + m_event->stateFile());
    if (follow == CustomTournamentFlow::Follow::Moved && m_window && m_window->isVisible())
        _show();
}

CustomTournamentServices::~CustomTournamentServices()
{
    // Signals are cut first, so nothing that happens during the teardown can reopen or redraw a
    // window through this half-destroyed object.
    if (m_flow)
        m_flow->disconnect(this);
    if (m_boardMatch)
        m_boardMatch->forget();
    if (m_board)
        m_board->disconnect(this);
    // The playing engine belongs to the session and can outlive this object, so its transcript
    // callback is taken off here. The launcher is then released while the event, the flow and the
    // catalogue still exist.
    _transcribeBoardEngine(false);
    m_launcher.reset();
}

// Builds the objects in order of dependence: the event, the flow that refers to it, the catalogue,
// the launcher that reads the catalogue, then the board objects. The signal connections follow
// once their senders exist. Called once, from the constructor.
void CustomTournamentServices::_load()
{
    auto log = [this](const QString &l) {
        if (m_ctx.log)
            m_ctx.log(l);
    };
    m_event = std::make_unique<CustomTournament>(_stateFile(), log);
    m_flow = std::make_unique<CustomTournamentFlow>(*m_event, *m_ctx.clock);
    m_flow->loadEvent();
    if (m_ctx.session)
        m_catalogue.setPersonalityRatings(&m_ctx.session->personalityRatings());
    m_catalogue.load_personalities(m_ctx.personalityFolder);
    if (!m_ctx.registryFile.isEmpty())
        m_catalogue.load_external_engines(m_ctx.registryFile);
    // The rating store has to be set before the flush, which hands over rating changes the loaded
    // event still holds.
    m_event->ratingStore = m_ctx.ratings;
    m_event->flushPendingRatings();
    m_launcher = std::make_unique<EngineGameLauncher>(m_catalogue, m_ctx.ownEnginePath);
    if (TournamentDebugLog *transcript = m_ctx.transcript)
        // Engine games run on threads of their own: the transcript's writes are locked.
        m_launcher->setTranscript([transcript](const QString &label, const QString &direction, const QString &line) {
            transcript->_write_tournament_debug(label, direction, line);
        });
    // The engine launcher is the default. If a controller and a session are present, the board
    // match replaces it further down, and the launcher object stays alive without being the flow's
    // choice.
    m_flow->setLauncher(m_launcher.get());
    if (m_ctx.controller && m_ctx.session) {
        // Computer games are matches on the main board, watched with clocks and analysis.
        CustomBoardMatch::Context mc;
        mc.controller = m_ctx.controller;
        mc.session = m_ctx.session;
        mc.prepareEngines = m_ctx.prepareMatchEngines;
        // The clock's delayed call is not tied to this object's lifetime and may fire after the
        // object is gone. The guarded pointer then reads as null and the call returns.
        QPointer<CustomTournamentServices> self(this);
        mc.restoreEngines = [self] {
            // Out of the game's end: the clients it ran on may be replaced here.
            self->m_ctx.clock->single_shot(0, [self] {
                // By the time this runs the next match may have started on the same engines;
                // restoring them now would pull them away from it. That match asks for its own
                // restore when it ends.
                if (!self || !self->m_ctx.restoreMatchEngines || self->m_boardMatch->running())
                    return;
                const GameControllerState &cs = self->m_ctx.controller->state();
                // An active game that is not finished blocks the restore, whoever started it. A
                // finished game still shown on the board does not.
                if (cs.game_active && !cs.game_finished)
                    return;  // a new game already runs on them
                self->m_ctx.restoreMatchEngines();
            });
        };
        mc.transcribe = [this](bool on) { _transcribeMatchEngines(on); };
        mc.liveAnalysis = m_ctx.liveAnalysis;
        mc.log = m_ctx.log;
        m_boardMatch = std::make_unique<CustomBoardMatch>(mc);
        m_flow->setLauncher(m_boardMatch.get());
    }
    // The catalogue is reloaded before the owner is told, so whatever the owner does in response
    // meets the new ratings here.
    connect(m_flow.get(), &CustomTournamentFlow::ratingsChanged, this, [this](const RatingChanges &changes) {
        m_catalogue.load_personalities(m_ctx.personalityFolder);
        if (m_ctx.ratingsChanged)
            m_ctx.ratingsChanged(changes);
    });
    if (m_ctx.controller) {
        CustomBoardGame::Context bc;
        bc.controller = m_ctx.controller;
        bc.event = m_event.get();
        bc.flow = m_flow.get();
        bc.chooseOpponent = m_ctx.chooseOpponent;
        bc.lastRatingChanges = m_ctx.lastRatingChanges;
        bc.log = m_ctx.log;
        m_board = std::make_unique<CustomBoardGame>(bc);
        // The transcript is detached before the window opens, so engine lines from whatever is
        // played next on the board are not written as part of this game.
        connect(m_board.get(), &CustomBoardGame::completed, this, [this] {
            _transcribeBoardEngine(false);
            open();
        });
    }
    connect(m_flow.get(), &CustomTournamentFlow::traced, this, [this](const QString &l) {
        if (m_ctx.log)
            m_ctx.log(l);
    });
    // Redraws a window that is already on screen and leaves a closed one closed. Bringing it up is
    // left to the signals handled with open() below.
    connect(m_flow.get(), &CustomTournamentFlow::changed, this, [this] {
        if (m_window && m_window->isVisible())
            _show();
    });
    connect(m_flow.get(), &CustomTournamentFlow::countdown, this, [this](int remaining) {
        if (m_window)
            m_window->setCountdown(remaining);
    });
    connect(m_flow.get(), &CustomTournamentFlow::playerGameDue, this, [this] { open(); });
    // A watched game has the board to itself; after it the window shows the standings and
    // the countdown to the next one.
    connect(m_flow.get(), &CustomTournamentFlow::gameStarted, this, [this] {
        // The launcher in use decides: for a game that is not on the main board
        // watchingBoardGame() is false, and the window stays open.
        if (m_window && watchingBoardGame())
            m_window->close();
    });
    connect(m_flow.get(), &CustomTournamentFlow::gameStartFailed, this, [this](CustomPairingRef ref) {
        // The window says which pairing waits; resume tries it again.
        if (m_ctx.log)
            if (const TournamentPairing *p = m_event->pairing(ref))
                m_ctx.log(QStringLiteral(" Custom tournament: the engines of %1 did not start").arg(p->key));
        if (m_ctx.window && m_ctx.window->isVisible())
            open();
    });
    // Brings back the window that was closed when the board game started. It stays away while the
    // player's own game is pending, since it would cover that game, and while the main window is
    // hidden.
    connect(m_flow.get(), &CustomTournamentFlow::transitioned, this, [this] {
        if (m_boardMatch && !(m_board && m_board->pending()) && m_ctx.window && m_ctx.window->isVisible())
            open();
    });
}

void CustomTournamentServices::installShortcut()
{
    if (!m_ctx.window)
        return;
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), m_ctx.window);
    connect(shortcut, &QShortcut::activated, this, &CustomTournamentServices::open);
}

void CustomTournamentServices::open()
{
    // Checked at each opening as well as on the profile signal, so an event kept in its old file
    // during a game can move once that game is over.
    followProfile();
    if (m_window && !m_window->isVisible()) {
        // A closed window is deleted on the next turn of the event loop: a new one shows.
        m_window->disconnect(this);
        m_window = nullptr;
    }
    if (!m_window) {
        m_window = new CustomTournamentWindow(m_ctx.window);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &CustomTournamentWindow::createRequested, this, &CustomTournamentServices::_create);
        connect(m_window, &CustomTournamentWindow::stopRequested, this, [this] { m_flow->stopEvent(); });
        connect(m_window, &CustomTournamentWindow::stopGameRequested, this, &CustomTournamentServices::stopRunningGame);
        connect(m_window, &CustomTournamentWindow::resumeRequested, this, [this] {
            // The stopped flag is read before resume() can change it. A transcript section begins
            // when a stopped event goes on, not when resume merely cuts a countdown short. The
            // argument is true for a newly created event and false in the other calls here.
            if (m_event->hasState() && m_event->state().stopped && m_ctx.transcript)
                m_ctx.transcript->_begin_tournament_debug(false);
            m_flow->resume();
        });
        connect(m_window, &CustomTournamentWindow::playMyGameRequested, this, [this] { playMyGame(); });
        connect(m_window, &CustomTournamentWindow::newRequested, this, [this] {
            m_event->cancel();
            _show();
        });
        connect(m_window, &CustomTournamentWindow::cancelRequested, this, [this] {
            m_flow->cancelEvent();
            _show();
        });
        m_window->confirmRated = m_ctx.confirmRated;
        m_window->configureEngine = [this](const QString &id) {
            if (m_ctx.configureEngine)
                m_ctx.configureEngine(id);
            // The stored options reach the next games of the engine.
            if (!m_ctx.registryFile.isEmpty())
                m_catalogue.load_external_engines(m_ctx.registryFile);
        };
        if (m_ctx.themeDialog)
            m_ctx.themeDialog(m_window);
    }
    _show();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Wraps the three hooks and calls the earlier ones from inside, so other tournament kinds keep
// working. Hooks set by others have to be in place before this call: a plain assignment afterwards
// would discard these.
void CustomTournamentServices::connectGameFiles(GameFilesServices &files)
{
    // A watched game of the event goes to the event's PGN files, not to the archive.
    auto previousSkip = files.skipArchive;
    files.skipArchive = [this, previousSkip] { return watchingBoardGame() || (previousSkip && previousSkip()); };
    auto previousSaved = files.savedTournament;
    files.savedTournament = [this, previousSaved] {
        GameFilesServices::SavedTournament t = previousSaved ? previousSaved() : GameFilesServices::SavedTournament{};
        // An earlier hook that names a kind wins. The custom event is asked when that kind is
        // empty, and if it has no copies to save either, the game is stored without a tournament.
        if (t.kind.isEmpty())
            if (const auto copies = m_board->savedCopies()) {
                t.kind = QStringLiteral("custom");
                t.state = copies->state;
                t.pending = copies->pending;
            }
        return t;
    };
    auto previousRestore = files.restoreTournament;
    files.restoreTournament = [this, previousRestore](const savedgame::Restorable &r, QString *error) {
        // The earlier hook runs for custom saves too, which lets it react to the board changing
        // hands. For those its result is ignored and restoreSaved() decides; for other kinds its
        // result is returned, or true if there was no earlier hook.
        const bool earlier = !previousRestore || previousRestore(r, error);
        if (r.tournamentKind != QLatin1String("custom")) {
            m_board->drop();  // no custom event waits for this game
            return earlier;
        }
        // A pending game from before the load is let go first, so the restored pairing does not
        // meet a leftover one.
        m_board->drop();
        const bool back = m_board->restoreSaved(r.tournamentState, r.tournamentPending,
                                                m_ctx.ratings ? m_ctx.ratings() : nullptr, error);
        if (back)
            _transcribeBoardEngine(true);
        if (m_window)
            _show();
        return back;
    };
}

// Asks how the running computer game should end and returns at once; the game goes on until a
// choice is made. A second request while the question is open raises the existing window.
void CustomTournamentServices::stopRunningGame()
{
    if (!m_flow->computerGameRunning())
        return;
    if (m_stopWindow) {
        m_stopWindow->raise();
        m_stopWindow->activateWindow();
        return;
    }
    auto *w = new TournamentStopDialog(m_window ? static_cast<QWidget *>(m_window) : m_ctx.window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &TournamentStopDialog::chosen, this, [this](TournamentStopChoice choice) {
        // Out of the button's click before the game and the windows change.
        QTimer::singleShot(0, this, [this, choice] {
            if (m_ctx.log)
                m_ctx.log(QStringLiteral(" [Match] manual_stop_match_begin"));
            m_flow->stopRunningGame(tournamentStopResult(choice));
            if (m_ctx.log)
                m_ctx.log(QStringLiteral(" [Match] manual_stop_match_end"));
            _show();
        });
    });
    m_stopWindow = w;
    if (m_ctx.themeDialog)
        m_ctx.themeDialog(w);
    w->open();
}

// Shows one of two pages: the status when the event has state, otherwise the creation form. It
// fills an existing window and does not create or raise one; open() does that.
void CustomTournamentServices::_show()
{
    if (!m_window)
        return;
    if (m_event->hasState()) {
        m_window->showStatus(m_event->state(), m_flow->remainingSeconds(), m_flow->gameRunning(),
                             m_flow->computerGameRunning());
        return;
    }
    // The warning does not block the form. The damaged file stays where it is until _create() sets
    // it aside.
    if (m_event->damaged())
        QMessageBox::warning(m_window, T("custom_engine_tournament"),
                             T("custom_tournament_state_damaged", {{"file", m_event->stateFile()}, {"error", m_event->damageText()}}));
    QList<CustomTournamentCandidate> candidates;
    // Personalities and engines are read again each time the form is shown, so ones added or
    // edited since the last time are listed.
    m_catalogue.load_personalities(m_ctx.personalityFolder);
    if (!m_ctx.registryFile.isEmpty())
        m_catalogue.load_external_engines(m_ctx.registryFile);
    for (const QString &id : m_catalogue.match_participant_ids()) {
        const ParticipantInfo info = m_catalogue.match_participant_info(id);
        candidates << CustomTournamentCandidate{id, info.name, info.elo, info.external, info.protocol, info.author};
    }
    m_window->showForm(candidates, m_ctx.tournamentsFolder ? m_ctx.tournamentsFolder() : QString(),
                       m_ctx.pauseSeconds ? m_ctx.pauseSeconds() : 60);
}

void CustomTournamentServices::_create()
{
    CustomTournament::CreateOptions o = m_window->formOptions();
    // The remembered pause is held between 10 and 240 seconds: 5 is stored as 10, 300 as 240, and
    // 60 stays 60.
    if (m_ctx.rememberPause)
        m_ctx.rememberPause(std::clamp(o.pauseSeconds, 10, 240));
    o.players << customTournamentPlayers(m_catalogue, m_window->checkedIds(), m_window->playerJoins(),
                                         m_ctx.playerName ? m_ctx.playerName() : QString(),
                                         m_ctx.playerRating ? m_ctx.playerRating() : CSR_DEFAULT_RATING);
    // If the damaged file cannot be set aside, creation ends here and no new event is begun.
    if (m_event->damaged() && !m_event->setDamagedFileAside())
        return;
    if (!m_event->create(o)) {
        QMessageBox::warning(m_window, T("custom_engine_tournament"), T("custom_tournament_create_failed"));
        return;
    }
    if (m_ctx.transcript)
        m_ctx.transcript->_begin_tournament_debug(true);
    // The board's rated setting follows the event, so it matches before the first game starts.
    if (m_ctx.controller)
        m_ctx.controller->on_rated_changed(o.rated);
    _show();
    // Without the player the first game starts by itself after a quarter of a second, leaving the
    // status page time to appear. With the player nothing starts here; the event waits for the
    // window's buttons.
    if (!m_window->playerJoins())
        m_ctx.clock->single_shot(250, [this] { m_flow->startNextGame(); });
}

void CustomTournamentServices::installInto(GameHooks &hooks)
{
    if (m_board)
        m_board->installInto(hooks);
}

std::optional<QPair<QString, QString>> CustomTournamentServices::eventAndRound() const
{
    return m_board ? m_board->eventAndRound() : std::nullopt;
}

// Returns true once the player's game is on the board. Without a board object it returns false
// silently; a failed start shows the reason and keeps the window.
bool CustomTournamentServices::playMyGame()
{
    if (!m_board)
        return false;
    if (!m_board->start()) {
        QWidget *parent = m_window ? static_cast<QWidget *>(m_window) : m_ctx.window;
        QMessageBox::warning(parent, T("custom_engine_tournament"),
                             T(m_board->errorKey().toUtf8().constData(), {{"engine", m_board->errorDetail()}}));
        if (m_window && m_window->isVisible())
            _show();
        return false;
    }
    if (m_ctx.transcript)
        m_ctx.transcript->_begin_tournament_debug(false);
    // Has to follow start(): the label comes from the side the player has in the new game, and the
    // callback goes to the engine now playing.
    _transcribeBoardEngine(true);
    if (m_window)
        m_window->close();
    return true;
}

void CustomTournamentServices::_transcribeBoardEngine(bool on)
{
    if (!m_ctx.session || !m_ctx.transcript || !m_ctx.controller)
        return;
    auto *mgr = qobject_cast<EngineManager *>(m_ctx.session->playing());
    if (!on) {
        // The flag records that the callback was set here. Without it, switching off would also
        // clear a callback that something else had put on the same engine.
        if (mgr && m_boardTranscript)
            mgr->setDebugCallback(nullptr);
        m_boardTranscript = false;
        return;
    }
    if (!mgr)
        return;
    m_boardTranscript = true;
    // The engine's colour names its lines (the player has the other one).
    const QString label = m_ctx.controller->state().human_side == QLatin1String("white") ? QStringLiteral("Black") : QStringLiteral("White");
    TournamentDebugLog *transcript = m_ctx.transcript;
    // The callback holds the transcript pointer and the label by value and not this object. With
    // the player as White, the engine's lines are labelled Black.
    mgr->setDebugCallback([transcript, label](const QString &, const QString &direction, const QString &line) {
        transcript->_write_tournament_debug(label, direction, line);
    });
}

// Attaches or removes the transcript for both engines of a board match. Switching on without a
// transcript takes the clearing branch, so no older callback stays behind.
void CustomTournamentServices::_transcribeMatchEngines(bool on)
{
    if (!m_ctx.session)
        return;
    TournamentDebugLog *transcript = m_ctx.transcript;
    if (on && transcript)
        transcript->_begin_tournament_debug(false);
    for (const QString &label : {QStringLiteral("White"), QStringLiteral("Black")}) {
        // In a board match the session's playing client has White and its second client has Black.
        // A client that is not an EngineManager is skipped.
        EngineClient *e = label == QLatin1String("White") ? m_ctx.session->playing() : m_ctx.session->second();
        auto *mgr = qobject_cast<EngineManager *>(e);
        if (!mgr)
            continue;
        if (on && transcript)
            mgr->setDebugCallback([transcript, label](const QString &, const QString &direction, const QString &line) {
                transcript->_write_tournament_debug(label, direction, line);
            });
        else
            mgr->setDebugCallback(nullptr);
    }
}

bool CustomTournamentServices::watchingBoardGame() const
{
    return m_boardMatch && m_boardMatch->running();
}

// True means the stop request was taken over by the tournament, so the caller need not handle it.
// The game may still be running then, as the question has just been opened.
bool CustomTournamentServices::stopFromBoard()
{
    if (!watchingBoardGame())
        return false;
    stopRunningGame();
    return true;
}

// Returns whether quitting may go on. It asks only during a watched computer game, with No as the
// default answer, so pressing Enter keeps the program open.
bool CustomTournamentServices::confirmQuit()
{
    // The player's own game has the board's question (leaving it resigns it).
    if (!watchingBoardGame())
        return true;
    QWidget *parent = m_ctx.window;
    QMessageBox box(QMessageBox::Question, T("custom_tournament_quit_title"),
                    T("custom_tournament_quit_confirm", {{"name", m_event->hasState() ? m_event->state().base.name : QString()}}),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setObjectName(QStringLiteral("customTournamentQuit"));
    if (m_ctx.themeDialog)
        m_ctx.themeDialog(&box);
    if (box.exec() != QMessageBox::Yes)
        return false;
    // The pairing stays unplayed; the event waits, stopped, for resume.
    m_flow->stopRunningGame(QString());
    return true;
}

CustomTournamentWindow *CustomTournamentServices::window() const
{
    return m_window;
}
