#pragma once
// The main window: runs the start-up sequence, owns the engine clients, the settings and
// profiles, the queues and their timers, and lays out the three columns. Logic lives in
// gui_core; this class composes it.

#include "engines/engineeventhub.h"
#include "engines/enginemanager.h"
#include "base/clocksource.h"
#include "game/gamesession.h"
#include "game/boardinput.h"
#include "game/boardmodel.h"
#include "game/gamecontroller.h"
#include "widgets/gamecolumn.h"
#include "persistence/languagecatalog.h"
#include "persistence/profiles.h"
#include "persistence/programlog.h"
#include "persistence/settings.h"
#include "shell/apppaths.h"
#include "widgets/panels.h"
#include "widgets/shellservices.h"
#include "widgets/bookservices.h"
#include "widgets/competitionservices.h"
#include "widgets/gamefilesservices.h"
#include "widgets/analysisservices.h"
#include "widgets/externalengineservices.h"
#include "widgets/careerservices.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QHBoxLayout;
class SplashScreen;

struct LaunchOptions {
    QString baseDir;        // --base-dir: where settings and profiles live
    QString resourceDir;    // where assets/ and engines/ are (default: the program's folder)
    QString enginePath;     // --engine: the own engine (default engines/ZEL_26.7/ZEL_26.7)
    QString enginePlayerArgs; // --engine-args: parameters for that engine (testing)
    QString player;         // --player: skip the start-up dialogs, creating this profile if none
    int quitAfterMs = -1;   // --quit-after-ms: close this long after the main window shows
    bool startupReport = false; // --startup-report: print start-up figures on standard output
    QString screenshot;     // --screenshot FILE: save the main window as PNG, then close
    QString pgnFile;        // a PGN file named on the command line: loaded once the window shows
    QStringList restartArgs;  // arguments a restart passes on
};

class ZELChessGUI : public QMainWindow {
    Q_OBJECT
public:
    explicit ZELChessGUI(const LaunchOptions &options, QElapsedTimer launchClock);
    ~ZELChessGUI() override;

    // Message lookup in the current language.
    QString tr_key(const char *key, const TrValues &values = {}) const;
    void apply_interface_theme(QWidget *root, bool save = true);
    void center_dialog(QWidget *dialog);
    void notify_window_opened(QWidget *dialog);
    void register_dialog_close_sound(QWidget *dialog);
    void save_settings();
    void restart_application();
    void restart_with_language(const QString &code);
    void request_profile_switch(const QString &id);
    void open_settings();
    // Plays a named sound (click, notify, move-self...); install_sound_and_speech sets it.
    std::function<void(const QString &)> playSound = [](const QString &) {};

    EngineManager *engine_mgr() const { return m_engine; }
    EngineManager *analysis_engine_mgr() const { return m_analysisEngine; }
    const Settings &settings() const { return m_session->settings(); }
    QStringList columnOrder() const { return m_session->settings().panel_layout_order; }
    GameSession *session() const { return m_session.get(); }
    GameController *game() const { return m_game.get(); }
    GameColumn *gameColumn() const { return m_gameColumn; }
    const InformationPanel &informationPanel() const { return m_info; }
    const ControlsPanel &controlsPanel() const { return m_controls; }
    GameFilesServices *gameFiles() const { return m_files.get(); }
    BoardModel *boardModel() { return &m_boardModel; }
    CompetitionServices *competitions() const { return m_competitions.get(); }
    ExternalEngineServices *externalEngines() const { return m_external.get(); }
    CareerServices *career() const { return m_career.get(); }
    class CustomTournamentServices *customTournament() const { return m_customTournament.get(); }

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startUp();
    void splashStep(double fraction, const QString &status, const QString &colour = {});
    void create_widgets();
    void applyColumnOrder();
    void onGripMoved(DockGrip *grip, QPoint globalPos);
    void onGripReleased(DockGrip *grip, QPoint press, QPoint release);
    QList<int> columnCentres() const;
    void finishSplash();
    void runStartupProfileFlow();
    void ensure_player_profile(const std::function<void()> &then);
    void openPlayerNameDialog(bool creationMode, const std::function<void()> &then);
    void showMainWindow();
    void reportEngineProblems();
    void startShowingNotices();
    void showNotice(const QString &text);
    void restoreGeometry();
    void on_engine_talk_message(const QString &message, EngineClient *sender);
    void flashTalk(int step);
    void on_analysis_update(const AnalysisInfo &info);
    void log(const QString &line);
    void shutdown();
    void _store_window_geometry(Settings &s);
    // Sounds, speech, the log view and the periphery (about, help, monitor, update, screenshots).
    void install_sound_and_speech();

    LaunchOptions m_options;
    QElapsedTimer m_launchClock;
    AppPaths m_paths;
    SystemClockSource m_clockSource;
    // The hub is declared before the session: the engines, which log into the hub's queues
    // while they stop, are destroyed first.
    EngineEventHub m_hub;
    std::unique_ptr<GameSession> m_session;  // settings, profiles and the engine clients
    bool m_firstLaunch = false;
    std::unique_ptr<ProgramLog> m_programLog;
    EngineManager *m_engine = nullptr, *m_analysisEngine = nullptr;  // owned by the session
    bool m_engineStarted = false;
    bool analysis_engine_available = false;
    QString m_engineIdentity = QStringLiteral("ZEL 26.7 Tavrel Tolq");
    SplashScreen *m_splash = nullptr;
    QWidget *m_central = nullptr;
    QHBoxLayout *m_columns = nullptr;
    ControlsPanel m_controls;
    InformationPanel m_info;
    QWidget *m_boardColumn = nullptr;
    BoardModel m_boardModel;
    std::unique_ptr<GameWindowView> m_view;
    std::unique_ptr<GameController> m_game;
    std::unique_ptr<GameFlowGuard> m_flowGuard;
    std::unique_ptr<BoardInput> m_boardInput;
    GameColumn *m_gameColumn = nullptr;
    void _fit_to_screen();
    QTimer m_memoryTimer, m_statusTimer, m_talkFlash;
    int m_talkFlashStep = 0;
    bool m_memoryDiagnostics = false;
    bool m_shutDown = false;
    QString m_lastNormalGeometry;
    QString m_engineNotice;
    bool m_noticesShown = false;
    std::unique_ptr<ShellServices> m_services;
    std::unique_ptr<BookServices> m_books;  // the GUI opening book, its windows and the study board
    void install_books();
    // Live analysis and review, registered engines, games on disk, competitions and the
    // career: built after the panels and wired to each other.
    void install_features();
    std::unique_ptr<CompetitionServices> m_competitions;
    std::unique_ptr<GameFilesServices> m_files;  // move list, browsing, PGN, saved games, archive
    std::unique_ptr<AnalysisServices> m_analysis;  // live analysis, advice and game review
    std::unique_ptr<ExternalEngineServices> m_external;  // registered engines: tab, picker, swaps
    std::unique_ptr<CareerServices> m_career;  // leagues, career events, progress window
    std::unique_ptr<class CustomTournamentServices> m_customTournament;  // custom events window
public:
    AnalysisServices *analysisServices() const { return m_analysis.get(); }
    ShellServices *shell() const { return m_services.get(); }
};
