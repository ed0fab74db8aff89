// The main window's features: each lives in its own services class; this file builds
// their contexts from the window's members and connects them to each other.
#include "zelchessgui.h"

#include "widgets/analysispanel.h"
#include "widgets/customtournamentservices.h"

#include <QBoxLayout>

// Each block fills a context, builds the service from it, then installs it into the controller's
// hooks or connects it to panels. The order of blocks matters where a raw address is taken: the
// game files block needs the analysis services and the books, competitions need the external
// opponents, and the career needs three parts of the competitions. Closures that go through a
// member look it up when called, so they may name a service that is built further down.
void ZELChessGUI::install_features()
{
    {
        AnalysisServicesContext actx;
        actx.window = this;
        actx.game = m_game.get();
        actx.board = &m_boardModel;
        actx.clock = &m_clockSource;
        actx.analysisEngine = m_analysisEngine;
        actx.settings = &m_session->settings();
        actx.log = [this](const QString &l) { log(l); };
        actx.showTalk = [this](const QString &t) { m_info.talkPanel->setPlainText(t); };
        actx.prepareWindow = [this](QWidget *w) {
            // The false is the save argument, so theming a window does not ask for the settings to
            // be saved.
            apply_interface_theme(w, false);
            notify_window_opened(w);
        };
        m_analysis = std::make_unique<AnalysisServices>(actx);
        m_analysis->installInto(m_game->hooks());
        m_analysis->connectPanels(m_controls, m_info);
        // The analysis engine's lines sit under the box that shows the playing engine.
        if (auto *v = qobject_cast<QVBoxLayout *>(m_controls.widget->layout())) {
            // The cast yields null when the widget has no layout or one of another type; the panel
            // is then left out and the rest of the set-up goes on.
            auto *panel = new AnalysisPanelWidget(m_controls.widget);
            panel->setFixedWidth(ANALYSIS_PANEL_WIDTH);
            // With the box at index 3 the panel goes in at index 4. Were the box not in this
            // layout, indexOf would give -1 and the panel would land at index 0, the top.
            v->insertWidget(v->indexOf(m_controls.analysisBox) + 1, panel, 0, Qt::AlignHCenter);
            m_analysis->connectAnalysisPanel(panel);
        }
    }
    {
        // The context is filled by position, so these values must stay in the order in which its
        // fields are declared. An engine path given in the launch options wins over the default
        // one. Both analysis callbacks end in the same handler.
        ExternalEngineContext ext{this, m_session.get(), m_game.get(), m_paths, &m_hub, &m_hub.logQueue(),
                                  m_options.enginePath.isEmpty() ? m_paths.ownEnginePath() : m_options.enginePath,
                                  [this](AnalysisInfo i) { on_analysis_update(i); }, [this](AnalysisInfo i) { on_analysis_update(i); },
                                  [this](QWidget *w) { apply_interface_theme(w, false); },
                                  [this](QWidget *w) { notify_window_opened(w); },
                                  [this](EngineClient *c) {
                                      // The hub and the analysis services each keep their own idea
                                      // of the analysis engine, so a swap has to reach both.
                                      m_hub.setAnalysisEngine(c);
                                      if (m_analysis)
                                          m_analysis->setAnalysisEngine(c);
                                  }, [this] { m_gameColumn->refresh(); },
                                  [this](AnalysisInfo info) {
                                      if (m_analysis)
                                          m_analysis->onMatchEngineUpdate(zel::BLACK, info);
                                  }};
        m_external = std::make_unique<ExternalEngineServices>(ext);
        // Stored choices are applied before the panels are connected and before the refresh below,
        // so that refresh runs with them in place.
        m_external->apply_stored_choices();
        m_external->opponents().installInto(m_game->hooks());  // saved games restore their opponent
        m_external->connectPanels(m_gameColumn->onOpponentPlateClicked, m_controls.modeBox, m_controls.analysisEngineName);
        m_gameColumn->refresh();
    }
    {
        GameFilesContext files;
        files.window = this;
        files.game = m_game.get();
        files.model = &m_boardModel;
        files.clock = &m_clockSource;
        files.column = m_gameColumn;
        files.assetsDir = m_paths.assetsDir();
        // The data paths and the active profile are closures because they are read afresh at each
        // call, while the assets folder is read just once, here.
        files.dataPaths = [this] { return m_session->profiles().paths(); };
        files.activeProfile = [this] { return m_session->settings().active_profile_id; };
        files.log = [this](const QString &l) { log(l); };
        files.showTalk = [this](const QString &t) { m_info.talkPanel->setPlainText(t); };
        files.prepareDialog = [this](QWidget *w) {
            apply_interface_theme(w, false);
            center_dialog(w);
        };
        files.playSound = [this](const QString &name) { playSound(name); };
        files.save = [this] { save_settings(); };
        files.refresh = [this] { m_gameColumn->refresh(); };
        files.confirmLeave = [this](GameFlowGuard::Step step) { return m_flowGuard->confirm(step); };
        m_files = std::make_unique<GameFilesServices>(files);
        m_files->installInto(m_game->hooks());
        m_files->connectPanels(m_info);
        // Review and live analysis meet the move list: classes shown as badges, records
        // restored from a loaded game and written into saved ones, the summary's chart
        // stepping through the shown game.
        GameFilesServices *filesPtr = m_files.get();
        // The closures below keep these raw pointers. Whoever replaces either service later must
        // run this wiring again, or the closures would point at the old object.
        AnalysisServices *analysisPtr = m_analysis.get();
        // There may be no review object yet; that counts as not running.
        m_gameColumn->reviewRunning = [analysisPtr] { return analysisPtr->review() && analysisPtr->review()->isActive(); };
        // The move list shows the class's icon and name in its colour; the tooltip adds
        // the loss, the best line and the refutation.
        analysisPtr->onMoveClassified = [filesPtr, analysisPtr](int ply, const QString &symbol, const QString &colour) {
            // An empty symbol skips the label lookup and passes an empty hint along with it, so no
            // text from an earlier class goes with the badge.
            const MoveListLabel label = symbol.isEmpty() ? MoveListLabel{} : analysisPtr->moveLabel(ply);
            filesPtr->setPlyBadge(ply, symbol, colour, (label.text + label.hint).trimmed());
        };
        // A ply without a record yields a default-constructed one, so its tag is the default too
        // and no check is needed here.
        filesPtr->plyClassTag = [analysisPtr](int ply) { return analysisPtr->shownRecords().value(ply).tag; };
        if (filesPtr->moveList())
            filesPtr->moveList()->tooltipFor = [analysisPtr](int ply) { return analysisPtr->moveTooltip(ply); };
        analysisPtr->shownPgnGame = [filesPtr]() -> const PgnGame * {
            // The result is the address of the browser's game, not a copy, and null when none is
            // loaded. Ask for it again rather than keeping it.
            return filesPtr->browser().hasGame() ? &filesPtr->browser().game() : nullptr;
        };
        analysisPtr->shownPly = [filesPtr] {
            const PgnNode *node = filesPtr->browser().current();
            // Three results are possible: no current node gives 0, a main-line node with ply 3
            // gives 3, and a node inside a variation gives -1, so that it does not pick up the
            // record of the main-line move at the same ply.
            return !node ? 0 : node->isMainLine() ? node->ply() : -1;  // records belong to the main line
        };
        analysisPtr->shownComment = [filesPtr] {
            const PgnNode *node = filesPtr->browser().current();
            return node ? node->comment : QString();
        };
        analysisPtr->goToPly = [filesPtr](int ply) {
            if (!filesPtr->browser().hasGame())
                return;
            const PgnNode *node = filesPtr->browser().game().root();
            // Walks the main line from the root, one step per ply. Ply 3 takes three steps; ply 10
            // in a game of six plies stops at the sixth, and 0 or less selects the root.
            for (int i = 0; i < ply && node->mainContinuation(); ++i)
                node = node->mainContinuation();
            filesPtr->select_pgn_node(node);
        };
        // A line of the analysis panel joins the shown game as a variation in edit mode.
        analysisPtr->addVariation = [this, filesPtr](const QStringList &uci) {
            // All three conditions are needed: edit mode must be on, a PGN game must be on show,
            // and the browser must hold one. Otherwise the game is left as it was.
            if (!m_game->state().study_edit_mode || !m_game->state().pgn_game_shown || !filesPtr->browser().hasGame())
                return false;
            const PgnNode *start = filesPtr->browser().current();
            // A separate copy of the position, pushed along move by move, because each UCI text
            // has to be parsed in the position reached by the moves before it.
            ChessBoard b = m_boardModel.board();
            for (const QString &text : uci) {
                const std::optional<ChessMove> m = b.parseUci(text);
                // The line ends at the first move that cannot be parsed or played, and the moves
                // before it stay. If the third of five fails, the first two are kept.
                if (!m || !filesPtr->play_study_move(*m))
                    break;
                b.push(*m);
            }
            // Selects the node where the line began, so the user stays at the branching point and
            // another line can be added from there.
            filesPtr->select_pgn_node(start);
            return true;
        };
        // Counterpart of annotateExport below: that one changes the outgoing game in place, this
        // one reads the records back when a game is loaded.
        filesPtr->onPgnGameLoaded = [analysisPtr](const PgnGame &game) { analysisPtr->restoreFromPgn(game); };
        // The study board's own tree shows in the move list and steps with its navigation.
        BookServices *booksPtr = m_books.get();
        // The books must be installed before this point, since the pointer is captured without a
        // null check.
        filesPtr->browsing().study.game = [booksPtr] { return booksPtr->studyGame(); };
        filesPtr->browsing().study.shown = [booksPtr] { return booksPtr->study().shown(); };
        filesPtr->browsing().study.select = [booksPtr](const PgnNode *node) { return booksPtr->study_select(node); };
        connect(booksPtr, &BookServices::studyShown, filesPtr, &GameFilesServices::update_moves_text);
        filesPtr->annotateExport = [analysisPtr](PgnGame &game) { analysisPtr->annotateForExport(game); };
    }
    {
        // Ratings, statistics, matches and tournaments.
        CompetitionContext cc;
        cc.window = this;
        cc.session = m_session.get();
        cc.controller = m_game.get();
        cc.personalityDir = m_paths.personalityDir();
        cc.flagsDir = m_paths.flagsDir();
        cc.registryPath = m_paths.baseDir + QStringLiteral("/external_uci_engines.json");
        cc.debugFile = m_paths.tournamentDebugFile();
        cc.log = [this](const QString &l) { log(l); };
        cc.prepareDialog = [this](QWidget *d) {
            apply_interface_theme(d, false);
            center_dialog(d);
        };
        cc.showTalk = [this](const QString &t) { m_info.talkPanel->setPlainText(t); };
        cc.refresh = [this] { m_gameColumn->refresh(); };
        cc.external = &m_external->opponents();
        // The custom tournament is not built in this function, so it may be null here; the answer
        // is then false.
        cc.otherStopRequested = [this] { return m_customTournament && m_customTournament->stopFromBoard(); };
        m_competitions = std::make_unique<CompetitionServices>(cc);
        m_competitions->installInto(m_game->hooks());
        m_competitions->connectPanels(m_controls);
        // The caption is translated now, not when the hub opens. The action checks for null
        // because the entry can exist before the custom tournament does.
        m_competitions->addHubEntry({tr_key("custom_engine_tournament"), {},
                                     [this] {
                                         if (m_customTournament)
                                             m_customTournament->open();
                                     },
                                     QStringLiteral("customEngineTournament")});
        // The career is built in the next block. The closure reads the member on the click, so the
        // entry must not be triggered before this function has finished.
        m_competitions->addHubEntry({tr_key("career_mode"), QStringLiteral("#5a3b80"), [this] { m_career->open_career_mode(); },
                                     QStringLiteral("careerMode")});
        m_gameColumn->onAutomaticMatchChosen = [this] { m_competitions->open_personality_match(); };
    }
    {
        // Career mode: leagues, events, progress window.
        CareerContext cc;
        cc.window = this;
        cc.session = m_session.get();
        cc.paths = m_paths;
        cc.log = [this](const QString &l) { log(l); };
        cc.prepareDialog = [this](QWidget *d) {
            apply_interface_theme(d, false);
            center_dialog(d);
        };
        cc.refresh = [this] { m_gameColumn->refresh(); };
        // These three addresses point into the competition services, which therefore have to exist
        // first and must not be rebuilt while the career uses them.
        cc.catalogue = &m_competitions->catalogue();
        cc.ratings = &m_competitions->ratings();
        cc.tournament = &m_competitions->tournament();
        cc.openTournament = [this] { m_competitions->open_tournament(); };
        cc.stopTournamentGame = [this] { m_competitions->drop_tournament_game(); };
        m_career = std::make_unique<CareerServices>(cc);
        // The links back to the career are set here because they need both services. A statistics
        // reset also cancels the career.
        m_competitions->onStatisticsReset = [this] { m_career->career().cancel_career_for_statistics_reset(); };
        m_competitions->openCareerProgress = [this] { m_career->open_career_progress(); };
    }
    // Tournament games on disk: Event and Round in saved PGN, the archive record's tournament
    // (watched games stay out), the saved game's tournament and career copies.
    m_competitions->connectGameFiles(
        *m_files, [this] { return QJsonValue(m_career->career().state().toJson()); },
        [this](const QJsonObject &career) {
            // The state is set before it is saved; the other way round, the old career would be
            // written instead of the one from the loaded game.
            m_career->career().setState(CareerState::fromJson(career));
            m_career->save_career_state();
        });
    // The refresh after the external engines ran before files, competitions and career were hooked
    // in, so the column is refreshed once more.
    m_gameColumn->refresh();
}
