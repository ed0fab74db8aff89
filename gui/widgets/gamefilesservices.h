#pragma once
// The main window's flows around games on disk: the move list with its opening name,
// browsing a loaded or finished game (buttons, Home/Left/Right/End, clicks in the list),
// playback, comments, the lock button and study moves into a loaded game, saving and
// loading PGN (preview and collection windows), saved games, and the game archive (the controller's archive hook and the archive window).
// Browsing, playback and the study moves are GameBrowsing's (gui/game); the files' logic
// is in pgnexport, pgnreader, savedgame and GameArchive. This binds them to the widgets.

#include "gamefilesdialogs.h"
#include "movelistview.h"
#include "panels.h"
#include "game/boardsavedgames.h"
#include "game/gamebrowsing.h"
#include "game/gameflowguard.h"
#include "persistence/gamearchive.h"
#include "persistence/pgnbrowser.h"
#include "persistence/pgnexport.h"
#include "persistence/profiles.h"
#include "persistence/savedgame.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class BoardModel;
class ClockSource;
class GameColumn;
class GameController;
struct GameHooks;
class QLabel;
namespace gamedb {
class GameCollection;
}

struct GameFilesContext {
    QWidget *window = nullptr;       // parent of the windows, owner of the keys
    GameController *game = nullptr;
    BoardModel *model = nullptr;
    ClockSource *clock = nullptr;    // playback timing
    GameColumn *column = nullptr;    // board animation (may be null)
    QString assetsDir;               // the opening table
    std::function<UserDataPaths()> dataPaths;   // the active profile's folders
    std::function<QString()> activeProfile;
    std::function<void(const QString &)> log;
    std::function<void(const QString &)> showTalk;
    std::function<void(QWidget *)> prepareDialog;  // theme and centring
    std::function<void(const QString &)> playSound; // "notify" when a window opens and closes
    std::function<void()> save;                    // saves the settings
    std::function<void()> refresh;                 // controls, plates and title
    SaveFileChooser chooseSaveFile;                // default: the system's save dialog
    OpenFileChooser chooseOpenFile;                // default: the system's open dialog
    std::function<QDateTime()> now;                // default: the local time
    // Leaving a running game for a loaded one: true when the person agreed (the game then
    // ended as a resignation). Unset: loading goes on as asked.
    std::function<bool(GameFlowGuard::Step)> confirmLeave;
};

class GameFilesServices : public QObject {
    Q_OBJECT
public:
    explicit GameFilesServices(GameFilesContext ctx, QObject *parent = nullptr);
    ~GameFilesServices() override;

    // Chains the controller's archive hook: a finished game is appended to the archive.
    void installInto(GameHooks &hooks);
    // Takes over the information panel's move list and connects the navigation, playback,
    // comment, PGN and saved-game buttons, and the Home/Left/Right/End keys.
    void connectPanels(const InformationPanel &info);
    // Enables the profile tab's archive button of a settings window.
    void attachSettingsWindow(QWidget *settingsWindow);

    // The move list widget (classification symbols per ply: setPlyBadge).
    MoveListView *moveList() const { return m_moveList; }
    // Ply 0 with an empty symbol clears every badge.
    void setPlyBadge(int ply, const QString &symbol, const QString &colour, const QString &label = {});
    // The review class tag of a main-line ply (may stay unset): the board's badge takes
    // its colour. Without it (or an empty answer) the tag comes from the move's comment.
    std::function<QString(int ply)> plyClassTag;
    PgnBrowser &browser() { return *m_browser; }
    GameBrowsing &browsing() { return *m_browsing; }
    QLabel *openingLabel() const { return m_opening; }

    // Operations of the main window.
    void update_moves_text();
    void pgn_start();
    void pgn_back();
    void pgn_forward();
    void pgn_end();
    void select_pgn_node(const PgnNode *node);
    void toggle_pgn_playback();
    void stop_pgn_playback();
    bool playback_allowed() const;
    void edit_pgn_comment();
    void save_pgn();
    void load_pgn_file();
    // Loads a file as if chosen in the open dialog; false when nothing was loaded.
    bool load_pgn_path(const QString &path);
    // A FEN (one line) or PGN text, as pasted with Ctrl+Shift+V: one game or position goes
    // on the board, several open as a collection.
    bool paste_game(const QString &text);
    void save_current_game();
    void load_current_game();
    bool load_saved_game_path(const QString &path);
    void open_game_archive();
    // The current game as PGN text, as the save window would show it.
    QString current_pgn_text();
    // The opening of the shown game ("" when unknown).
    QString current_eco_opening() const;
    // The archive file of the active profile.
    QString archivePath() const;

    // The window opened last (preview, collection, comment, archive), for tests.
    QDialog *lastDialog() const { return m_lastDialog; }
    // The opening explorer opened last from a collection window, for tests.
    QDialog *lastExplorer() const { return m_lastExplorer; }
    // Called when a game is taken as the loaded PGN game (the review feature listens).
    std::function<void(const PgnGame &)> onPgnGameLoaded;
    // The live-analysis records of the moves played (ply -> record), written into saved PGN
    // as "[%eval]", "[%zelclass]", "[%zelbest]" and "ZEL best:"; filled by live analysis.
    std::function<QMap<int, pgn::LiveAnalysisRecord>()> liveAnalysisRecords;
    // Called on the game about to be written (preview, save): review records add their
    // comments and variations.
    std::function<void(PgnGame &)> annotateExport;
    // Tournament features fill these: the Event and Round of a pending tournament game
    // (custom: name and pairing key; preset: name and round + 1), the tournament of an
    // archived game, and whether a finished game stays out of the archive (a watched
    // preset-tournament game). Empty: a casual game.
    std::function<std::optional<QPair<QString, QString>>()> eventAndRound;
    std::function<std::optional<ArchiveTournament>()> archiveTournament;
    std::function<bool()> skipArchive;
    // The saved game's tournament copies (kind "", "preset" or "custom", the event's state,
    // the pending game's record and the career), and putting them back once the game
    // itself is restored (false with a reason: the game stays as a casual one and the
    // reason is shown).
    using SavedTournament = boardsaves::TournamentCopy;
    std::function<SavedTournament()> savedTournament;
    std::function<bool(const savedgame::Restorable &, QString *error)> restoreTournament;

    // The lock button: edit mode of the loaded game (moves on the board add variations).
    void toggle_study_edit();
    // A move made on the board in edit mode: it follows or adds a variation of the loaded
    // game at the shown node, which it then shows. False when no loaded game takes it.
    bool play_study_move(ChessMove move);

private:
    void _node_shown(const PgnNode *node, const GameBrowsing::Shown &shown);
    void _load_external_pgn_game(const PgnGame &game, const QString &filename, const QString &whiteDefault,
                                 const QString &blackDefault, const QString &eloDefault, bool restoreBadges);
    void _show_external_pgn_picker(gamedb::GameCollection *collection, const QString &filename, bool archive = false);
    QString _index_folder() const;
    void _open_explorer(PgnCollectionDialog *dialog, gamedb::GameCollection *collection);
    void _update_playback_control();
    void _update_lock_button();
    void _show_dialog(QDialog *dialog);
    void _talk(const QString &text);
    QString _folder(bool savedGames) const;

    GameFilesContext m_ctx;
    std::unique_ptr<GameBrowsing> m_browsing;
    PgnBrowser *m_browser = nullptr;         // the browsing's
    bool m_restoreBadges = false;            // the game being loaded brings its review symbols
    std::unique_ptr<PgnBrowser> m_liveList;  // the move list of a game in progress
    InformationPanel m_info;
    MoveListView *m_moveList = nullptr;
    QLabel *m_opening = nullptr;
    QPointer<QDialog> m_lastDialog;
    QPointer<QDialog> m_lastExplorer;
};
