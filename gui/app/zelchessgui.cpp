/*
 * Builds the main window and joins the features to each other, from the first splash picture to
 * the stopping of the engines. Start-up makes the session and engines, reads the settings,
 * installs sound and book, builds the widgets and starts the timers; the profile flow then shows
 * the window or restarts the program for another profile. Features reach each other through
 * callbacks that look up the window's members when called, since many are made later than the
 * callback. Settings live in the session, and saving goes through it. Shutdown runs once, whether
 * a close or the destructor gets there first.
 */
#include "zelchessgui.h"

#include "widgets/customtournamentservices.h"
#include "widgets/customtournamentwindow.h"

#include "engines/uciparse.h"
#include "persistence/languagecatalog.h"
#include "base/enginediagnosticlog.h"
#include "game/boardassets.h"
#include "game/enginetalk.h"
#include "platform/memoryinfo.h"
#include "platform/threadpriority.h"
#include "widgets/personalitytab.h"
#include "widgets/settingswindow.h"
#include "persistence/columnorder.h"
#include "persistence/interfacethemes.h"
#include "persistence/lookchoices.h"
#include "widgets/splashscreen.h"
#include "widgets/startupdialogs.h"
#include "widgets/timesettingstab.h"
#include "widgets/visualsettingstab.h"
#include "widgets/boardwidget.h"
#include "widgets/themepainter.h"
#include "widgets/uitext.h"
#include "persistence/startupprofile.h"
#include "persistence/usernotices.h"
#include "shell/windowfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>

namespace {
constexpr const char *kVersion = ZEL_GUI_VERSION;
}

// The clock is already running when it arrives, so the ready time reported later includes the
// creation of the QApplication. All building happens inside this constructor, before the event
// loop runs; whatever needs the loop is queued with timers.
ZELChessGUI::ZELChessGUI(const LaunchOptions &options, QElapsedTimer launchClock)
    : m_options(options), m_launchClock(launchClock)
{
    startUp();
}

ZELChessGUI::~ZELChessGUI()
{
    // The listener captures this window, while the notice store is a process-wide object that
    // outlives it. Clearing it first keeps a late notice from reaching a half-destroyed window.
    UserNotices::instance().setListener({});
    // This covers an end that never passed through closeEvent. After a normal close it returns at
    // once, because m_shutDown is already set.
    shutdown();
    // Windows still open go while the services their closing sound calls still exist.
    qDeleteAll(findChildren<QDialog *>(Qt::FindDirectChildrenOnly));
    // The features go in the reverse order of their making (the career holds the
    // competitions' shared objects), then the widgets, before the members they use: the
    // board cancels its animation timer in the clock source while it is destroyed.
    m_customTournament.reset();
    m_career.reset();
    m_competitions.reset();
    m_external.reset();
    m_analysis.reset();
    m_files.reset();
    m_books.reset();
    delete m_central;
    m_central = nullptr;
}

// Looks up a message in the saved language. Until the session exists the language is English, so
// the function can be called at any point of start-up.
QString ZELChessGUI::tr_key(const char *key, const TrValues &values) const
{
    const QString language = m_session ? m_session->settings().language : QStringLiteral("en");
    return LanguageCatalog::instance().tr(language, QString::fromLatin1(key), values);
}

void ZELChessGUI::log(const QString &line)
{
    // The line is only queued here; the program log takes it from the queue on its own timer.
    // Lines logged early in start-up therefore wait until that timer runs, and the last ones need
    // the final poll in shutdown.
    m_hub.logQueue().put(line);
}

void ZELChessGUI::splashStep(double fraction, const QString &status, const QString &colour)
{
    // The splash screen is gone after the profile flow has begun, and m_splash is null from then
    // on.
    if (m_splash)
        m_splash->step(fraction, status, colour);
}

// ---------------------------------------------------------------- start-up

void ZELChessGUI::startUp()
{
    // The engines raise their own priority when they start: the event thread asks for the
    // same, before any engine or worker thread starts, so that a searching engine never
    // takes the processor from the window (an ordinary user keeps the default for both).
    ThreadPriority::raiseToEngineLevel();

    // 1. The window, hidden until a profile is confirmed.
    setWindowTitle(QStringLiteral("ZEL Tavrel Chess ") + QLatin1String(kVersion));
    // The default place and size, used when no usable geometry was saved. The layout reset in the
    // settings window repeats these four numbers, also in its text form, so a change here has to
    // be made there too.
    setGeometry(279, 117, 1361, 773);
    setMinimumSize(1000, 600);
    hide();

    // 2. Folders, catalogues, icon, splash.
    m_paths = AppPaths::resolve(m_options.resourceDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                 : m_options.resourceDir,
                                m_options.baseDir);
    // The catalogues are read before the splash screen because its message is already looked up in
    // them.
    LanguageCatalog::instance().load_external_language_catalogues(
        m_paths.languagesDir(), [this](const QString &m) { log(QStringLiteral(" [Languages] ") + m); });
    const QIcon icon(m_paths.logosDir() + QStringLiteral("/ZEL_26_7_Chess_Icon.png"));
    if (!icon.isNull())
        setWindowIcon(icon);
    // The splash message is asked for in English by name, since the settings that hold the chosen
    // language have not been read at this point.
    m_splash = new SplashScreen(m_paths.logosDir() + QStringLiteral("/ZEL_Chess.png"),
                                LanguageCatalog::instance().tr(QStringLiteral("en"), QStringLiteral("startup_message")));
    m_splash->show();

    // 3. Data folders and the older layout.
    splashStep(0.12, QStringLiteral("Preparing application files..."));
    m_session = std::make_unique<GameSession>(m_paths.baseDir, m_paths.settingsFile(), m_clockSource,
                                              [this](const QString &l) { log(l); });
    // This hook runs before the session saves, so each such save carries the current window
    // geometry without the callers having to think of it.
    m_session->setBeforeSave([this](Settings &s) { _store_window_geometry(s); });
    // Asked now, ahead of the saves further on in start-up; the profile flow uses the answer to
    // choose its first step.
    m_firstLaunch = !m_session->store().exists();
    m_session->profiles().prepareRootFolders();

    // 5. Queues; the program log drains the protocol log queue.
    m_programLog = std::make_unique<ProgramLog>(m_paths.programLogFile(), &m_hub.logQueue());
    m_memoryDiagnostics = MemoryDiagnostic::enabledByEnvironment();
    connect(&m_hub, &EngineEventHub::engineTalkMessage, this, &ZELChessGUI::on_engine_talk_message);

    // 7-8. The playing engine and the analysis engine. A failed start is not fatal.
    const QString enginePath = m_options.enginePath.isEmpty() ? m_paths.ownEnginePath() : m_options.enginePath;
    splashStep(0.45, QStringLiteral("Starting the playing engine..."));
    {
        // The engine gets the hub and its log queue by address, so both must outlive it; they are
        // members of this window. Analysis output comes back through the callback to
        // on_analysis_update.
        auto engine = std::make_unique<EngineManager>(
            enginePath, m_paths.personalityDir(), &m_hub, EngineClient::GuiCallback(), &m_hub.logQueue(),
            [this](AnalysisInfo info) { on_analysis_update(info); }, EngineManager::DebugCallback(),
            QStringLiteral("Game UCI"), m_options.enginePlayerArgs);
        // The plain pointer is taken before ownership moves to the session. From here on m_engine
        // is only a view and is valid as long as the session keeps this engine; the analysis
        // engine below is handled in the same way.
        m_engine = engine.get();
        m_session->setPlaying(std::move(engine));
    }
    m_engineStarted = m_engine->start();
    // This name is kept as a stand-by: where the analysis engine reports no name of its own, the
    // labels show the playing engine's name, as both are started from the same path.
    if (m_engineStarted && !m_engine->engine_id_name().isEmpty())
        m_engineIdentity = m_engine->engine_id_name();
    splashStep(0.58, QStringLiteral("Starting the analysis engine..."));
    {
        auto analysis = std::make_unique<EngineManager>(
            enginePath, m_paths.personalityDir(), &m_hub, EngineClient::GuiCallback(), &m_hub.logQueue(),
            [this](AnalysisInfo info) { on_analysis_update(info); }, EngineManager::DebugCallback(),
            QStringLiteral("Analysis UCI"), m_options.enginePlayerArgs);
        m_analysisEngine = analysis.get();
        m_session->setAnalysis(std::move(analysis));
    }
    m_hub.setAnalysisEngine(m_analysisEngine);
    analysis_engine_available = m_analysisEngine->start();
    {
        // The second engine of automatic matches starts when a match needs it.
        auto second = std::make_unique<EngineManager>(
            enginePath, m_paths.personalityDir(), &m_hub, EngineClient::GuiCallback(), &m_hub.logQueue(),
            [this](AnalysisInfo info) {
                // The analysis feature is made after this engine and destroyed before the session
                // that owns it, so an update can find it missing. Updates of this engine are
                // passed on as Black's.
                if (m_analysis)
                    m_analysis->onMatchEngineUpdate(zel::BLACK, info);
            },
            EngineManager::DebugCallback(), QStringLiteral("Match UCI"),
            m_options.enginePlayerArgs);
        m_session->setSecond(std::move(second));
    }
    // The message names the engine by its debug label, such as "Game UCI", or by its reported name
    // if the client is not an EngineManager. Only the loss of the analysis engine clears its
    // availability flag.
    connect(m_session.get(), &GameSession::engineEnded, this, [this](EngineClient *client, const QString &code) {
        auto *mgr = qobject_cast<EngineManager *>(client);
        const QString text = tr_key("engine_stopped_unexpectedly",
                                    {{"name", mgr ? mgr->debug_label() : client->engine_id_name()}, {"code", code}});
        log(QStringLiteral(" [Engine] ") + text);
        m_engineNotice = text;  // shown once the talk panel exists
        if (client == m_analysisEngine)
            analysis_engine_available = false;
    });

    // 9. Settings and profiles; program log rotation.
    SettingsContext ctx;
    ctx.boardThemes = BoardAssets::themeNames(m_paths.assetsDir());  // what is installed, so a saved choice
    ctx.pieceSets = BoardAssets::pieceSets(m_paths.assetsDir());     // survives while its files exist
    ctx.languageExists = [](const QString &c) { return LanguageCatalog::instance().language_exists(c); };
    // The context filled above has to be complete before this call, since loading checks the saved
    // choices against what is installed. Everything after this line may rely on the saved
    // settings.
    m_session->load(ctx);
    UiText::setLanguage(m_session->settings().language);
    splashStep(0.68, QStringLiteral("Reading saved settings..."));
    // The size limit and the on/off state are set before the rotation, so that the rotation at
    // start-up goes by the saved values and not by the defaults of the log.
    m_programLog->setMaxMb(m_session->settings().program_log_max_mb);
    m_programLog->setEnabled(m_session->settings().program_log_enabled);
    m_programLog->_rotate_program_log_at_startup();
    // Sound comes before the books and the widgets: create_widgets uses m_services without a
    // check, and a sound asked for earlier would find playSound with nothing to call.
    install_sound_and_speech();

    // 10-11. Book and personalities come with their own features; apply the engine settings.
    splashStep(0.74, QStringLiteral("Loading selected opening book..."));
    // The book services must exist before create_widgets, which attaches the game to them.
    install_books();
    splashStep(0.79, QStringLiteral("Loading personalities..."));
    // Both engines were started before the settings were read, so their options are sent only now.
    // The personality goes to the playing engine alone, which leaves the analysis engine without
    // one.
    m_session->apply_engine_settings(m_engine);
    m_session->apply_engine_settings(m_analysisEngine);
    m_session->send_personality(m_engine, m_session->settings().current_personality);

    // 12. The interface.
    splashStep(0.84, QStringLiteral("Building the interface..."));
    create_widgets();
    // The theme can only follow the widgets, because for the main window it styles m_central.
    // Nothing is saved here, as the theme has just come from the settings.
    apply_interface_theme(this, false);
    {
        CustomTournamentContext ct;
        ct.window = this;
        ct.clock = &m_clockSource;
        // Folders, names and ratings are passed as functions, so the tournament feature gets the
        // value of the moment it asks, such as a player name changed in the settings window after
        // this point.
        ct.databaseFolder = [this] { return m_session->profiles().paths().database; };
        ct.tournamentsFolder = [this] { return m_session->profiles().paths().tournaments; };
        ct.personalityFolder = m_paths.personalityDir();
        ct.registryFile = m_paths.baseDir + QStringLiteral("/external_uci_engines.json");
        ct.ownEnginePath = m_options.enginePath.isEmpty() ? m_paths.ownEnginePath() : m_options.enginePath;
        ct.playerName = [this] { return m_session->settings().player_name; };
        ct.playerRating = [this] { return m_session->settings().player_elo; };
        ct.log = [this](const QString &l) { log(l); };
        ct.themeDialog = [this](QWidget *w) { apply_interface_theme(w, false); };
        ct.pauseSeconds = [this] { return m_session->settings().tournament_pause_seconds; };
        ct.rememberPause = [this](int seconds) {
            m_session->settings().tournament_pause_seconds = seconds;
            save_settings();
        };
        // The player's own games on the main board, ratings and the transcript.
        ct.controller = m_game.get();
        ct.session = m_session.get();
        ct.chooseOpponent = [this](const QString &id, bool rated) {
            return m_external && m_external->opponents().choose_opponent(id, rated);
        };
        ct.ratings = [this] { return &m_competitions->ratings(); };
        ct.lastRatingChanges = [this] { return m_competitions->last_dynamic_rating_changes(); };
        ct.ratingsChanged = [this](const RatingChanges &c) { m_competitions->ratings_changed(c); };
        ct.confirmRated = [this] { return m_competitions->confirm_dynamic_rating(); };
        // Only ids with the prefix "ext:" belong to registered engines, and the registry key is
        // what follows it: "ext:abc" opens the settings of "abc". Other ids are ignored. The
        // dialog belongs to the tournament window if that is open.
        ct.configureEngine = [this](const QString &id) {
            if (m_external && id.startsWith(QLatin1String("ext:")))
                m_external->configure_engine(id.mid(4), m_customTournament ? m_customTournament->window() : nullptr);
        };
        ct.transcript = &m_competitions->transcript();
        // Computer games on the board: both engines' clients, then the board's own again.
        ct.prepareMatchEngines = [this](const QString &w, const QString &b) {
            return m_external->opponents().prepare_match_engines(w, b);
        };
        ct.restoreMatchEngines = [this] { m_external->opponents().restore_after_competition(); };
        // The source of live records may not be set; an empty map then stands for "no analysis"
        // and the game is saved without it.
        ct.liveAnalysis = [this] {
            return m_files->liveAnalysisRecords ? m_files->liveAnalysisRecords() : QMap<int, pgn::LiveAnalysisRecord>{};
        };
        m_customTournament = std::make_unique<CustomTournamentServices>(ct);
        m_customTournament->installShortcut();
        m_customTournament->installInto(m_game->hooks());
        m_customTournament->connectGameFiles(*m_files);
        // The earlier source of event and round is kept and wrapped, not replaced. A tournament
        // game answers first; if it has no answer, the earlier function is asked, and without one
        // the result is empty. This must come after connectGameFiles, so that whatever that call
        // leaves in eventAndRound is the function wrapped here.
        auto previousEvent = m_files->eventAndRound;
        m_files->eventAndRound = [this, previousEvent]() -> std::optional<QPair<QString, QString>> {
            if (m_customTournament)
                if (auto er = m_customTournament->eventAndRound())
                    return er;
            return previousEvent ? previousEvent() : std::nullopt;
        };
    }
    splashStep(0.94, QStringLiteral("Building the interface..."));

    // 13. Timers.
    m_programLog->startTimer(50);
    m_hub.startTimers();
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] {
        const double ram = MemoryInfo::residentMiB();
        // A negative value means the memory could not be read; the label then keeps its last text.
        if (ram >= 0)
            m_controls.ram->setText(QStringLiteral("RAM: %1 MB").arg(qRound(ram)));
    });
    m_statusTimer.start();
    // The counters are logged once a minute and only when the environment asks for them. The
    // handler reads both engines, so shutdown stops this timer before it stops them.
    if (m_memoryDiagnostics) {
        m_memoryTimer.setInterval(60000);
        connect(&m_memoryTimer, &QTimer::timeout, this, [this] {
            MemoryDiagnostic::Counters c;
            c.queue = int(m_hub.logQueue().size());
            c.engines = 2;
            c.snapshotKeys = int(m_engine->analysis_snapshot().size() + m_analysisEngine->analysis_snapshot().size());
            c.completedKeys = int(m_engine->last_completed_analysis_snapshot().size()
                                  + m_analysisEngine->last_completed_analysis_snapshot().size());
            log(MemoryDiagnostic::line(c));
        });
        m_memoryTimer.start();
    }
    restoreGeometry();
    // The filter sits on the application, not on this window, so that clicks in dialogs and the
    // showing of message boxes pass through it too.
    qApp->installEventFilter(this);

    // 14. When idle: "Ready.", then the profile flow two seconds later.
    QTimer::singleShot(0, this, &ZELChessGUI::finishSplash);
}

void ZELChessGUI::finishSplash()
{
    splashStep(1.0, QStringLiteral("Ready."), QStringLiteral("#43d17a"));
    const qint64 ms = m_launchClock.elapsed();
    const double rss = MemoryInfo::residentMiB();
    log(QStringLiteral(" [Startup] Ready. after %1 ms, RSS %2 MiB, playing engine %3, analysis engine %4")
            .arg(ms)
            .arg(rss, 0, 'f', 1)
            .arg(m_engineStarted ? QStringLiteral("running") : QStringLiteral("unavailable"),
                 analysis_engine_available ? QStringLiteral("running") : QStringLiteral("unavailable")));
    if (m_options.startupReport) {
        // One line of key=value pairs, meant for a program that starts this one and reads its
        // output. It is flushed at once because standard output is usually buffered when it goes
        // to a pipe, and the reader would otherwise wait until the end.
        std::printf("startup_ready_ms=%lld ready_epoch_ms=%lld rss_mib=%.1f playing_engine=%d analysis_engine=%d\n",
                    (long long)ms, (long long)QDateTime::currentMSecsSinceEpoch(), rss, int(m_engineStarted),
                    int(analysis_engine_available));
        std::fflush(stdout);
    }
    // With a profile named on the command line there is nothing to ask, so the flow starts without
    // the two-second pause.
    const int delay = m_options.player.isEmpty() ? 2000 : 0;
    // The flow opens its dialogs without waiting for them, so it returns at once and the splash
    // screen closes as soon as the first dialog or the main window has been opened.
    QTimer::singleShot(delay, this, [this] {
        runStartupProfileFlow();
        if (m_splash) {
            m_splash->close();
            m_splash->deleteLater();
            m_splash = nullptr;
        }
    });
}

// ---------------------------------------------------------------- profiles at start-up

void ZELChessGUI::runStartupProfileFlow()
{
    bool changed = false;
    const startupprofile::Step step =
        startupprofile::first(m_session->profiles(), m_session->settings(), m_firstLaunch, m_options.player, &changed);
    if (changed)
        save_settings();
    switch (step) {
    case startupprofile::Step::ShowWindow:
        showMainWindow();
        return;
    case startupprofile::Step::AskName:
        openPlayerNameDialog(false, [this] { showMainWindow(); });
        return;
    case startupprofile::Step::Welcome: {
        auto *welcome = new WelcomeDialog(m_paths.logosDir(), this);
        welcome->setAttribute(Qt::WA_DeleteOnClose);
        connect(welcome, &QDialog::finished, this, [this] {
            save_settings();
            ensure_player_profile([this] { showMainWindow(); });
        });
        // The welcome dialog is the timer's context object, so the call is dropped if the dialog
        // is closed within the 120 ms.
        QTimer::singleShot(120, welcome, [this, welcome] { center_dialog(welcome); });
        welcome->open();
        return;
    }
    case startupprofile::Step::ChooseProfile:
        break;
    }
    auto *selector = new StartupProfileDialog(m_session->settings().profiles, m_session->settings().active_profile_id, this);
    selector->setAttribute(Qt::WA_DeleteOnClose);
    // The selector may still be read in this handler although it deletes itself on closing: Qt
    // defers that deletion to the event loop.
    connect(selector, &QDialog::finished, this, [this, selector] {
        if (selector->choice() == StartupProfileDialog::CreateNew) {
            openPlayerNameDialog(true, [this] { showMainWindow(); });
            return;
        }
        // Another profile is entered by restarting the program, so the main window is not shown in
        // this process. Choosing the profile that is already active goes straight on.
        if (startupprofile::switchesProfile(m_session->settings(), selector->chosenId()))
            request_profile_switch(selector->chosenId());
        else
            showMainWindow();
    });
    center_dialog(selector);
    selector->open();
}

// Runs the continuation only after a profile exists: at once if one is there, otherwise after the
// name dialog has been accepted. If that dialog is dismissed, the continuation is never called.
void ZELChessGUI::ensure_player_profile(const std::function<void()> &then)
{
    bool changed = false;
    const startupprofile::Step step = startupprofile::ensure(m_session->profiles(), m_session->settings(), &changed);
    if (changed)
        save_settings();
    if (step == startupprofile::Step::AskName)
        openPlayerNameDialog(false, then);
    else
        then();
}

// Asks for a name and a country, then continues in one of two ways. With a continuation it goes on
// in this process, as at start-up. In creation mode without one, as from the settings window, the
// program restarts so that everything is loaded for the new profile. The settings are saved before
// either.
void ZELChessGUI::openPlayerNameDialog(bool creationMode, const std::function<void()> &then)
{
    auto *dialog = new PlayerNameDialog(m_paths.flagsDir(), m_session->settings().player_country, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, creationMode, then] {
        startupprofile::acceptName(m_session->profiles(), m_session->settings(), dialog->name(), dialog->country(),
                                   creationMode);
        save_settings();
        if (creationMode && !then)
            QTimer::singleShot(50, this, &ZELChessGUI::restart_application);
        else if (then)
            then();
    });
    // With the main window visible the dialog was opened from the settings, and dismissing it
    // changes nothing.
    connect(dialog, &QDialog::rejected, this, [this] {
        // Without a profile the program has nothing to show: closing the dialog at
        // start-up ends the program.
        if (!isVisible()) {
            close();
            QCoreApplication::quit();  // a hidden window's close does not end the event loop
        }
    });
    center_dialog(dialog);
    dialog->open();
}

// Shows the window and queues what has to wait for the event loop: engine problems, waiting
// notices, a PGN file from the command line and the timed actions of the launch options. The game
// column and the career are refreshed first, so the person never sees the data of a profile that
// has since been replaced.
void ZELChessGUI::showMainWindow()
{
    // The profile may have been chosen or created since the widgets were built.
    if (m_gameColumn)
        m_gameColumn->refresh();
    if (m_career)
        m_career->load_career_state();
    _fit_to_screen();
    show();
    // Fitted again once the window manager has framed the window (its frame is known
    // only then, a moment after showing).
    for (int ms : {0, 150, 600})
        QTimer::singleShot(ms, this, [this] {
            if (isVisible())
                _fit_to_screen();
        });
    // A saved maximised window is maximised once it is on screen (before that the
    // request is lost on some window managers).
    if (m_session->settings().window_zoomed)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                showMaximized();
        });
    raise();
    activateWindow();
    log(QStringLiteral(" [Startup] main window shown (profile %1)").arg(m_session->settings().active_profile_id));
    QTimer::singleShot(0, this, &ZELChessGUI::reportEngineProblems);
    QTimer::singleShot(0, this, &ZELChessGUI::startShowingNotices);
    if (!m_options.screenshot.isEmpty()) {
        // The 700 ms put the picture after the last fitting at 600 ms, so it shows the final size.
        // The close that follows comes from the program and therefore asks no question.
        QTimer::singleShot(700, this, [this] {
            const bool ok = grab().save(m_options.screenshot, "PNG");
            log(QStringLiteral(" [Startup] screenshot %1: %2").arg(m_options.screenshot, ok ? "saved" : "failed"));
            close();
        });
    }
    if (!m_options.pgnFile.isEmpty() && m_files)
        QTimer::singleShot(0, this, [this] { m_files->load_pgn_path(m_options.pgnFile); });
    // Zero is a real delay here; only a negative value leaves the window open.
    if (m_options.quitAfterMs >= 0)
        QTimer::singleShot(m_options.quitAfterMs, this, &QWidget::close);
}

void ZELChessGUI::reportEngineProblems()
{
    // Both engines are started from the same path, so one message serves for either or both. It
    // tells a file that is not there from one that exists but did not start.
    if (m_engineStarted && analysis_engine_available)
        return;
    const QString path = m_engine->engine_path();
    const QString text = QFileInfo::exists(path) ? tr_key("engine_start_failed", {{"path", path}})
                                                 : tr_key("engine_missing", {{"path", path}});
    m_info.talkPanel->setPlainText(text);
    log(QStringLiteral(" [Engine] ") + text);
    auto *box = new QMessageBox(QMessageBox::Warning, tr_key("engine_problem_title"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is not modal, so the board and the settings stay usable while the message is open.
    box->setModal(false);
    notify_window_opened(box);
    box->show();
}

void ZELChessGUI::startShowingNotices()
{
    // Notices posted before the window was shown wait in one box; later ones come one by
    // one. Each also goes to the talk panel and the log.
    if (m_noticesShown)
        return;
    // The flag lets only the first call collect the waiting notices and set the listener, even if
    // the main window is shown again.
    m_noticesShown = true;
    QStringList waiting;
    // The Latin-1 copy of the key is a temporary that lives until the end of the whole expression,
    // long enough for tr_key, which turns it back into a QString.
    for (const UserNotice &n : UserNotices::instance().takePending())
        waiting << tr_key(n.key.toLatin1().constData(), n.values);
    UserNotices::instance().setListener([this](const UserNotice &n) {
        showNotice(tr_key(n.key.toLatin1().constData(), n.values));
    });
    if (!waiting.isEmpty())
        showNotice(waiting.join(QStringLiteral("\n\n")));
}

void ZELChessGUI::showNotice(const QString &text)
{
    log(QStringLiteral(" [Notice] ") + text);
    if (m_info.talkPanel)
        m_info.talkPanel->setPlainText(text);
    auto *box = new QMessageBox(QMessageBox::Warning, tr_key("notice_title"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("user_notice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    notify_window_opened(box);
    box->show();
}

// ---------------------------------------------------------------- widgets and layout

void ZELChessGUI::create_widgets()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("root"));
    setCentralWidget(m_central);
    m_columns = new QHBoxLayout(m_central);
    m_columns->setContentsMargins(6, 6, 6, 6);
    m_columns->setSpacing(6);
    m_controls = buildControlsPanel(m_central);
    // The game: controller over the session, the board model and its gestures, the column.
    m_view = std::make_unique<GameWindowView>(this);
    m_game = std::make_unique<GameController>(*m_session, m_boardModel, *m_view, m_paths.personalityDir());
    m_boardInput = std::make_unique<BoardInput>(&m_boardModel, m_game.get());
    // Controller and board input need each other, so the input is made with the controller and
    // then handed back to it.
    m_game->setBoardInput(m_boardInput.get());
    // The hooks must be filled before the column is built on the controller. Without the shell
    // services only the sound hook is connected, through playSound.
    if (m_services)
        m_services->installInto(m_game->hooks());
    else
        m_game->hooks().play_sound.listen([this](const QString &name) { playSound(name); });
    GameColumnPaths columnPaths{m_paths.assetsDir(), m_paths.flagsDir(), m_paths.personalityDir()};
    m_gameColumn = new GameColumn(*m_game, m_boardModel, *m_boardInput, m_clockSource, columnPaths, m_central);
    m_flowGuard = std::make_unique<GameFlowGuard>(*m_game, *m_view, m_clockSource);
    m_gameColumn->setFlowGuard(m_flowGuard.get());
    m_gameColumn->onTitle = [this](const QString &title) { setWindowTitle(title); };
    m_gameColumn->board()->setLogger([this](const QString &l) { log(l); });
    m_gameColumn->apply_look(m_session->settings());
    m_boardColumn = m_gameColumn;
    m_info = buildInformationPanel(m_central, m_paths.logosDir() + QStringLiteral("/ZEL_Chess.png"),
                                   m_session->settings().pgn_fixed_format);
    // An engine that ended during start-up left its message here, because there was no talk panel
    // to show it then.
    if (!m_engineNotice.isEmpty())
        m_info.talkPanel->setPlainText(m_engineNotice);
    m_view->attach(m_gameColumn, m_info.talkPanel, m_info.talkIndicator);
    m_gameColumn->onBoardMessage = [this](const QString &text) { m_view->set_talk_text(text); };
    m_gameColumn->bind(m_controls, m_info);
    m_books->attachGame(*m_game, m_boardModel, m_clockSource, m_controls);
    // The view opens its own dialogs; this gives them the theme and the centring of the others
    // without the view knowing the window's methods.
    m_view->prepareDialog = [this](QWidget *dialog) {
        apply_interface_theme(dialog, false);
        center_dialog(dialog);
    };
    m_view->offerRestart = [this] {
        if (m_game && m_session->playing())
            m_game->restart_engine(m_session->playing());
    };
    m_gameColumn->refresh();
    m_controls.analysisEngineName->setText(m_analysisEngine->engine_id_name().isEmpty()
                                               ? m_engineIdentity
                                               : m_analysisEngine->engine_id_name());
    connect(m_controls.settingsButton, &QPushButton::clicked, this, &ZELChessGUI::open_settings);
    for (DockGrip *grip : {m_controls.grip, m_info.grip}) {
        connect(grip, &DockGrip::dragMoved, this, &ZELChessGUI::onGripMoved);
        connect(grip, &DockGrip::dragReleased, this, &ZELChessGUI::onGripReleased);
    }
    // A saved order that is not valid is replaced before it is used, since applyColumnOrder lays
    // out just the names it finds in the list.
    if (!ColumnOrder::isValid(m_session->settings().panel_layout_order))
        m_session->settings().panel_layout_order = ColumnOrder::defaultOrder();
    applyColumnOrder();
    // The side columns give way before the board does.
    new ColumnFitter(m_central,
                     {{m_controls.widget, kControlsPanelMinimum, kControlsPanelWidth},
                      {m_info.widget, kInformationPanelMinimum, kInformationPanelWidth}},
                     [this](int height) { return m_gameColumn ? m_gameColumn->widthForHeight(height) : 0; });
    m_services->connectPanels(m_central);
    install_features();
    ThemePainter::assignGlyphFonts(m_central, [](const QString &m) {
        EngineDiagnosticLog::engine_diagnostic_log(QStringLiteral("Glyph diagnostic"), m);
    });
    m_talkFlash.setInterval(280);
    connect(&m_talkFlash, &QTimer::timeout, this, [this] { flashTalk(++m_talkFlashStep); });
}

// Lays out the three columns from the saved order. Only the board has a stretch factor, so it
// takes the width that the side panels leave. A name that is neither "board" nor "information"
// places the controls, which is why the order has to be valid beforehand.
void ZELChessGUI::applyColumnOrder()
{
    while (m_columns->count() > 0)
        m_columns->takeAt(0);
    for (const QString &name : m_session->settings().panel_layout_order) {
        if (name == QLatin1String("board"))
            m_columns->addWidget(m_boardColumn, 1);
        else if (name == QLatin1String("information"))
            m_columns->addWidget(m_info.widget, 0);
        else
            m_columns->addWidget(m_controls.widget, 0);
    }
}

// Gives the horizontal centres in screen coordinates, from left to right in layout order. The
// index of an entry is thus the column's position, which the grip handlers use as the drop target.
QList<int> ZELChessGUI::columnCentres() const
{
    QList<int> centres;
    for (int i = 0; i < m_columns->count(); ++i) {
        const QWidget *w = m_columns->itemAt(i)->widget();
        centres << w->mapToGlobal(w->rect().center()).x();
    }
    return centres;
}

void ZELChessGUI::onGripMoved(DockGrip *grip, QPoint globalPos)
{
    grip->showTarget(ColumnOrder::nearestColumn(columnCentres(), globalPos.x()));
}

void ZELChessGUI::onGripReleased(DockGrip *grip, QPoint press, QPoint release)
{
    const QPoint d = release - press;
    // A short movement of the mouse is a click on the grip and not a drag, so it moves nothing.
    if (!ColumnOrder::isDrag(d.x(), d.y()))
        return;
    const int target = ColumnOrder::nearestColumn(columnCentres(), release.x());
    const QStringList order = ColumnOrder::moveTo(m_session->settings().panel_layout_order, grip->panelName(), target);
    // Dropping a panel on its own place leaves the order equal, and neither the layout nor the
    // settings file is touched.
    if (order == m_session->settings().panel_layout_order)
        return;
    m_session->settings().panel_layout_order = order;
    applyColumnOrder();
    save_settings();
}

// Paints one window in the chosen theme. For the main window the background rule is tied to the
// object name "root", so it does not spread to the child widgets, and the painter then works on
// m_central. Other windows are passed whole. The main window can only be themed once
// create_widgets has made m_central.
void ZELChessGUI::apply_interface_theme(QWidget *root, bool save)
{
    const InterfaceTheme &theme = InterfaceThemes::byKey(m_session->settings().interface_theme);
    if (root == this) {
        m_central->setStyleSheet(QStringLiteral("QWidget#root { background-color: %1; }").arg(theme.root));
        ThemePainter::apply(m_central, theme);
    } else {
        ThemePainter::apply(root, theme);
    }
    if (save)
        save_settings();
}

// Moves the dialog when the event loop next runs, because its size is often not settled when it is
// created; the guarded pointer covers a dialog deleted by then. It is centred on this window, or
// on the primary screen while this window is hidden or smaller than 100 pixels. For the default
// window at 279,117 with size 1361x773 the centre is 959,503, so a 400x300 dialog goes to 759,353.
void ZELChessGUI::center_dialog(QWidget *dialog)
{
    QPointer<QWidget> d(dialog);
    QTimer::singleShot(0, this, [this, d] {
        QWidget *dw = d.data();
        if (!dw)
            return;
        QRect area = geometry();
        if (!isVisible() || width() < 100 || height() < 100) {
            if (QScreen *s = QGuiApplication::primaryScreen())
                area = s->availableGeometry();
        }
        dw->move(area.center() - QPoint(dw->width() / 2, dw->height() / 2));
    });
}

void ZELChessGUI::notify_window_opened(QWidget *dialog)
{
    playSound(QStringLiteral("notify"));
    register_dialog_close_sound(dialog);
}

void ZELChessGUI::register_dialog_close_sound(QWidget *dialog)
{
    center_dialog(dialog);
    // The sound hangs on destruction and not on a dialog result, so it is heard however the window
    // ends. It also means that a dialog must be set to delete itself on closing, and that the
    // sound services have to outlive it.
    connect(dialog, &QObject::destroyed, this, [this] { playSound(QStringLiteral("notify")); });
}

// Sees the events of the whole application and only adds to them: no event is held back here. It
// does two jobs, the naming of message box buttons and the click sound. Both rest on the filter
// having been installed on the application.
bool ZELChessGUI::eventFilter(QObject *watched, QEvent *event)
{
    // Message boxes name their standard buttons in the interface language, not Qt's.
    if (event->type() == QEvent::Show) {
        // The names are set each time a box is shown, by which time its buttons exist. button()
        // gives null for a standard button the box does not have, and that entry is skipped.
        if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            const std::pair<QMessageBox::StandardButton, const char *> names[] = {
                {QMessageBox::Yes, "yes"}, {QMessageBox::No, "no"},         {QMessageBox::Ok, "ok"},
                {QMessageBox::Cancel, "cancel"}, {QMessageBox::Close, "close"}};
            for (const auto &[which, key] : names)
                if (QAbstractButton *b = box->button(which)) {
                    b->setText(tr_key(key));
                    b->setAccessibleName(b->text());
                }
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The release may arrive at a child inside the button, so the search goes up through the
        // parents. A button can name its own sound in the property "zelSound"; without it the
        // sound is "click". The first button found ends the search, so one event plays one sound.
        for (QObject *o = watched; o; o = o->parent()) {
            if (auto *b = qobject_cast<QAbstractButton *>(o)) {
                const QString sound = b->property("zelSound").toString();
                playSound(sound.isEmpty() ? QStringLiteral("click") : sound);
                break;
            }
            if (o->isWindowType())
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Reads the saved text as width x height + x + y: "1361x773+279+117" gives setGeometry(279, 117,
// 1361, 773). The plus before a coordinate may be followed by a minus, as in "+-8", for a window
// partly off the left or upper edge. Text that is unusable or does not match leaves the default
// geometry, and the result is fitted to the screen in either case.
void ZELChessGUI::restoreGeometry()
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)x(\\d+)\\+?(-?\\d+)\\+?(-?\\d+)$"));
    if (isUsableGeometry(m_session->settings().window_geometry)) {
        const auto m = re.match(m_session->settings().window_geometry);
        if (m.hasMatch())
            setGeometry(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    _fit_to_screen();
}

void ZELChessGUI::_fit_to_screen()
{
    // The window never starts larger than the screen's free area, nor outside it, frame
    // included. Until the window manager has framed the shown window its frame is a guess;
    // showMainWindow fits again once it is known.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // A maximised or full-screen window gets its size from the window manager, and setting a
    // geometry would disturb that state.
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect avail = screen->availableGeometry();
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins frame = isVisible() ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                  outer.right() - inner.right(), outer.bottom() - inner.bottom())
                                       : windowfit::assumedFrame();
    // The minimum is lowered before the size is set; on a small screen the normal 1000x600 would
    // otherwise prevent the window from shrinking to fit.
    setMinimumSize(windowfit::minimumFor(avail, frame, QSize(1000, 600)));
    const QRect fitted = windowfit::fit(avail, inner, frame);
    if (fitted != inner)
        setGeometry(fitted);
}

// ---------------------------------------------------------------- engines

void ZELChessGUI::on_analysis_update(const AnalysisInfo &info)
{
    if (m_analysis) {
        m_analysis->onPlayingEngineUpdate(info);
        return;
    }
    auto set = [](QLabel *l, const QString &v) { l->setText(v.isEmpty() ? QStringLiteral("-") : v); };
    set(m_controls.depth, info.value(QStringLiteral("depth")));
    const auto typed = EngineInfo::fromText(info).score;
    set(m_controls.score, !typed ? QString() : (typed->isMate() ? QStringLiteral("#") : QString()) + QString::number(typed->value));
    set(m_controls.nodes, info.value(QStringLiteral("nodes")));
    set(m_controls.nps, info.value(QStringLiteral("nps")));
    m_controls.pv->setText(QStringLiteral("PV: ") + (info.value(QStringLiteral("pv")).isEmpty() ? QStringLiteral("-")
                                                                                                 : info.value(QStringLiteral("pv"))));
}

void ZELChessGUI::on_engine_talk_message(const QString &message, EngineClient *sender)
{
    // An engine speaks as the participant it plays (display names, registered engines' names).
    const std::optional<QString> name =
        enginetalk::speaker(*m_session, *m_game, sender, m_analysisEngine, m_engineIdentity);
    // Without a speaker the message is dropped, and neither the header nor the flashing changes.
    if (!name)
        return;
    m_info.talkHeader->setText(QStringLiteral("💬 ") + tr_key("engine_says", {{"name", *name}}));
    m_info.talkPanel->setPlainText(engineTalkText(m_session->settings().language, message));
    // The first flash shows at once; a new message restarts the sequence.
    m_talkFlashStep = 1;
    flashTalk(m_talkFlashStep);
    m_talkFlash.start();
}

// Odd steps are green and even ones red; step 8 stops the timer and restores the resting colours.
// The first step is drawn by the caller and the other seven come 280 ms apart, so the sequence
// rests after about two seconds.
void ZELChessGUI::flashTalk(int step)
{
    // Eight steps: the indicator alternates green and red, the box border green and the
    // theme's border; then both rest.
    const InterfaceTheme &theme = InterfaceThemes::byKey(m_session->settings().interface_theme);
    const bool done = step >= 8;
    const bool on = step % 2 == 1;
    if (done)
        m_talkFlash.stop();
    ThemePainter::label(m_info.talkIndicator, done ? QStringLiteral("#50506f")
                                              : on ? QStringLiteral("#54f58b")
                                                   : QStringLiteral("#e94560"));
    m_info.talkPanel->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px; }")
            .arg(theme.panel, theme.text, !done && on ? QStringLiteral("#54f58b") : theme.border));
}

// ---------------------------------------------------------------- settings, profiles, restart

void ZELChessGUI::save_settings()
{
    if (m_session)
        m_session->save_settings();
}

// Adds the window's place to the settings before a save. Only a visible window in its normal state
// updates the remembered geometry, so saving while maximised keeps the size to return to. A hidden
// window also leaves the maximised flag as it was; otherwise a save during start-up would erase
// it.
void ZELChessGUI::_store_window_geometry(Settings &s)
{
    const QRect g = geometry();
    const QString current = QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
    if (isVisible() && windowState() == Qt::WindowNoState && isUsableGeometry(current))
        m_lastNormalGeometry = current;
    if (!m_lastNormalGeometry.isEmpty())
        s.window_geometry = m_lastNormalGeometry;
    if (isVisible())
        s.window_zoomed = isMaximized();
}

// Starts a new process first and ends this one only if that worked, so a failed start leaves the
// program running. The close comes from the program, so closeEvent does not ask about a running
// game. The explicit quit is needed for a window still hidden, as when a profile is chosen at
// start-up.
void ZELChessGUI::restart_application()
{
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), m_options.restartArgs, m_paths.baseDir)) {
        log(QStringLiteral(" Restart error: cannot start ") + QCoreApplication::applicationFilePath());
        return;
    }
    close();
    QCoreApplication::quit();
}

void ZELChessGUI::restart_with_language(const QString &code)
{
    if (!LanguageCatalog::instance().language_exists(code))
        return;
    // The language is stored before the new process starts, because that process reads it from the
    // settings. If the start fails the choice stays saved, and the error message already appears
    // in the new language.
    m_session->settings().language = code;
    save_settings();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), m_options.restartArgs, m_paths.baseDir)) {
        m_info.talkPanel->setPlainText(tr_key("restart_error", {{"error", tr_key("restart_error_cannot_start")}}));
        return;
    }
    close();
    QCoreApplication::quit();
}

void ZELChessGUI::request_profile_switch(const QString &id)
{
    // Asking for the active profile again does nothing and, above all, causes no restart.
    if (id.isEmpty() || id == m_session->settings().active_profile_id)
        return;
    // The session saves the current profile, then makes the target active with its own
    // data, so the restart's closing save cannot write one player's data into the other.
    if (!m_session->switch_profile(id))
        return;
    restart_application();
}

// Builds the settings window anew each time from the current settings. Each feature adds its own
// pages, the pages for the clock, the look and the personality need a game, and the signals are
// connected before the window opens. Handlers write to the session's settings and save at once, so
// closing the window has nothing left to confirm.
void ZELChessGUI::open_settings()
{
    auto *w = new SettingsWindow(m_session->settings(), this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    m_services->attachSettingsWindow(w);
    m_books->attachSettingsWindow(w);
    if (m_files)
        m_files->attachSettingsWindow(w);
    if (m_external)
        m_external->attachSettingsWindow(w);
    if (m_career)
        m_career->attachSettingsWindow(w);
    // The competitions get a way to open the settings window again, which they cannot do
    // themselves.
    if (m_competitions)
        m_competitions->attachSettingsWindow(w, [this] { open_settings(); });
    apply_interface_theme(w, false);
    connect(w, &SettingsWindow::switchProfileRequested, this, &ZELChessGUI::request_profile_switch);
    if (m_game) {
        auto *timeTab = new TimeSettingsTab(TimeControlForm::from_clock(m_game->clock(), m_game->state().continue_after_time),
                                            [this](const TimeControlFields &f) { return m_game->apply_time_control(f); });
        timeTab->confirmBox()->setChecked(m_session->settings().confirm_game_actions);
        connect(timeTab->confirmBox(), &QCheckBox::toggled, this, [this](bool on) {
            m_session->settings().confirm_game_actions = on;
            save_settings();
        });
        w->setPage("settings_tab_time", timeTab);
        auto *visuals = new VisualSettingsTab(m_session->settings());
        // Threat display is offered only outside rated games and games with locked tournament
        // controls. The state is read when the window is built.
        visuals->setThreatsAllowed(!m_game->state().rated_game && !m_game->state().tournament_controls_locked);
        // One handler serves both signals of the page. The move text is rebuilt as well because it
        // depends on the look, and the save comes last.
        auto applyLook = [this] {
            m_gameColumn->apply_look(m_session->settings());
            if (m_files)
                m_files->update_moves_text();
            save_settings();
        };
        connect(visuals, &VisualSettingsTab::visualsApplied, this, applyLook);
        connect(visuals, &VisualSettingsTab::borderApplied, this, applyLook);
        w->setPage("settings_tab_visuals", visuals);
        PersonalityTab::Context pc;
        pc.personalityDir = m_paths.personalityDir();
        pc.flagsDir = m_paths.flagsDir();
        pc.language = m_session->settings().language;
        pc.ratings = &m_session->personalityRatings();
        // The page asks for the current personality and for permission each time through these
        // functions, so it follows a game that starts or ends while it is open. A choice is
        // possible only with the selectors enabled and in the game mode "human_vs_zel".
        pc.current = [this] { return m_game->state().current_personality.name; };
        pc.canChoose = [this] {
            return m_game->selectors_enabled() && m_game->state().game_mode == QLatin1String("human_vs_zel");
        };
        pc.choose = [this](const QString &id) {
            m_game->on_personality_changed(id);
            m_gameColumn->refresh();
        };
        auto *personalities = new PersonalityTab(pc);
        connect(w, &SettingsWindow::activated, personalities, &PersonalityTab::reload);
        w->setPage("settings_tab_personality", personalities);
    }
    // The empty continuation makes the dialog restart the program after the profile has been
    // created.
    connect(w, &SettingsWindow::createProfileRequested, this, [this] { openPlayerNameDialog(true, {}); });
    connect(w, &SettingsWindow::deleteProfileRequested, this, [this, w] {
        QString errorKey;
        // On failure the error key names the reason, the settings window stays open and nothing is
        // saved. After a deletion the settings are written before the restart, since the new
        // process has to find a list without the deleted profile.
        if (!m_session->profiles().delete_active_profile(&errorKey)) {
            QMessageBox::critical(w, tr_key("delete_profile"), tr_key(errorKey.toLatin1().constData()));
            return;
        }
        m_session->store().save(m_session->settings(), [this](const QString &l) { log(l); });
        restart_application();
    });
    connect(w, &SettingsWindow::languageRestartRequested, this, &ZELChessGUI::restart_with_language);
    connect(w, &SettingsWindow::interfaceThemeChosen, this, [this, w](const QString &key) {
        lookchoices::chooseInterfaceTheme(m_session->settings(), key);
        // The main window is themed with saving and the open settings window without, so one
        // choice writes the settings once.
        apply_interface_theme(this, true);
        apply_interface_theme(w, false);
    });
    connect(w, &SettingsWindow::resetLayoutStyleRequested, this, [this] {
        lookchoices::resetLayoutAndStyle(m_session->settings());
        applyColumnOrder();
        showNormal();
        setGeometry(279, 117, 1361, 773);
        // The remembered geometry is set by hand because the window may not count as normal yet
        // when the next line saves; the save then still stores the default place instead of the
        // old one.
        m_lastNormalGeometry = QStringLiteral("1361x773+279+117");
        apply_interface_theme(this, true);
    });
    connect(w, &SettingsWindow::programLogChanged, this, [this](bool enabled, int maxMb) {
        lookchoices::setProgramLog(m_session->settings(), enabled, maxMb);
        m_programLog->setEnabled(enabled);
        // The limit is read back from the settings, not taken from the signal, so the log uses
        // exactly the value that was stored.
        m_programLog->setMaxMb(m_session->settings().program_log_max_mb);
        save_settings();
    });
    connect(w, &SettingsWindow::saveNameRequested, this, [this](const QString &name) {
        m_session->settings().player_name = name;
        save_settings();
    });
    notify_window_opened(w);
    w->open();
}

// ---------------------------------------------------------------- sound, speech and periphery

void ZELChessGUI::install_sound_and_speech()
{
    ShellContext ctx;
    ctx.window = this;
    ctx.settings = &m_session->settings();
    ctx.paths = m_paths;
    ctx.programLog = m_programLog.get();
    ctx.save = [this] { save_settings(); };
    ctx.engines = [this] { return QList<EngineClient *>{m_session->playing(), m_session->analysis()}; };
    ctx.log = [this](const QString &l) { log(l); };
    ctx.showTalk = [this](const QString &t) {
        if (m_info.talkPanel)
            m_info.talkPanel->setPlainText(t);
    };
    ctx.themeDialog = [this](QWidget *w) { apply_interface_theme(w, false); };
    ctx.notifyOpened = [this](QWidget *w) { notify_window_opened(w); };
    ctx.analysisEngineName = [this] {
        // Asked at each call, because the analysis engine may report its name only after this
        // point; until then the playing engine's name stands in.
        return m_analysisEngine->engine_id_name().isEmpty() ? m_engineIdentity : m_analysisEngine->engine_id_name();
    };
    m_services = std::make_unique<ShellServices>(ctx);
    playSound = [this](const QString &name) { m_services->play(name); };
}

// ---------------------------------------------------------------- opening book

void ZELChessGUI::install_books()
{
    BookContext ctx;
    ctx.window = this;
    ctx.settings = &m_session->settings();
    ctx.paths = m_paths;
    ctx.save = [this] { save_settings(); };
    ctx.log = [this](const QString &l) { log(l); };
    ctx.themeDialog = [this](QWidget *w) { apply_interface_theme(w, false); };
    ctx.notifyOpened = [this](QWidget *w) { notify_window_opened(w); };
    // The other features are built later with the widgets; these ask them when called.
    ctx.externalUsesMainBook = [this](const QString &id) {
        const ExternalEngineEntry *e = m_external ? m_external->registry().get(id) : nullptr;
        return e && e->use_main_book;
    };
    ctx.liveAnalysisOn = [this] { return m_analysis && m_analysis->live() && m_analysis->live()->isAnalyzing(); };
    ctx.setLiveAnalysis = [this](bool on) {
        // The live analysis is switched by a toggle, so it is called only when the present state
        // differs from the wanted one. Without the comparison, a request for "on" would turn a
        // running analysis off.
        if (m_analysis && m_analysis->live() && m_analysis->live()->isAnalyzing() != on)
            m_analysis->live()->toggle_analysis();
    };
    // Gives the 64 squares in screen coordinates without the margin, or an empty rectangle while
    // no board is visible. With a margin of 20 and squares of 60 pixels the result starts 20
    // pixels in from the board's corner and measures 480x480.
    ctx.boardRect = [this]() -> QRect {
        BoardWidget *board = m_gameColumn ? m_gameColumn->board() : nullptr;
        if (!board || !board->isVisible())
            return {};
        const BoardGeometry &g = board->geometryInfo();
        return {board->mapToGlobal(QPoint(g.margin, g.margin)), QSize(8 * g.square, 8 * g.square)};
    };
    m_books = std::make_unique<BookServices>(ctx);
    // Read on a worker: a large book must not hold up the window.
    m_books->load_gui_book_in_background();
}

// ---------------------------------------------------------------- shutdown

void ZELChessGUI::closeEvent(QCloseEvent *e)
{
    // The person's close leaves a running game only when agreeing (resigned and recorded; a
    // watched event game stays unplayed); a close by the program itself does not ask.
    if (e->spontaneous() && !m_shutDown && ((m_customTournament && !m_customTournament->confirmQuit()) || (m_competitions && !m_competitions->confirmQuit())
                                            || (m_flowGuard && !m_flowGuard->confirm(GameFlowGuard::Step::Quit)))) {
        e->ignore();
        return;
    }
    shutdown();
    e->accept();
}

// Ends the program's work in a fixed order and only once; the flag is set first, so a second call
// during or after it returns at once. Saving precedes hiding, the tournament ends while the
// engines still run, and the log is emptied after the engines have stopped. The objects themselves
// stay until the destructor.
void ZELChessGUI::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_memoryTimer.stop();
    // A first launch given up before any profile existed saves nothing here. The save has to come
    // before hide(), because the geometry and the maximised state are taken only from a visible
    // window.
    if (isVisible() || !m_session->settings().active_profile_id.isEmpty())
        save_settings();
    // The window goes at once; the engines are stopped (side by side) behind it.
    hide();
    m_customTournament.reset();  // ends a running automatic game; the event resumes later
    if (m_services)
        m_services->shutdown();
    if (m_session)
        m_session->stop_engines();
    // If there is no such file, remove() just returns false, which needs no handling.
    QFile::remove(m_paths.tournamentDebugFile());
    m_hub.stopTimers();
    if (m_programLog) {
        // One last poll after the engines have stopped writes the lines still waiting in the
        // queue; with the timer stopped nobody would collect them afterwards.
        m_programLog->_poll_uci_log();
        m_programLog->stopTimer();
    }
    // The splash screen is still open if the program ends before the profile flow has closed it.
    if (m_splash) {
        m_splash->close();
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}
