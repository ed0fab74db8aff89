#pragma once
// The main window's custom engine tournament: the event and its automatic flow, games
// between computer participants played on the main board as watched matches (headless on
// threads of their own when there is no board), and the window with the form, the
// standings and the countdown. Opened with Ctrl+Shift+T or
// through open(); an event found running at start-up waits, stopped, for resume.

#include "boardgames/customboardgame.h"
#include "boardgames/customboardmatch.h"
#include "competitions/customtournament.h"
#include "competitions/customtournamentflow.h"
#include "boardgames/presettournamentgames.h"
#include "competitions/participants.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ClockSource;
class CustomTournamentWindow;
class GameController;
class GameFilesServices;
class GameSession;
class TournamentDebugLog;
struct GameHooks;
class QWidget;

struct CustomTournamentContext {
    QWidget *window = nullptr;
    ClockSource *clock = nullptr;
    std::function<QString()> databaseFolder;     // the profile's zeldb folder
    std::function<QString()> tournamentsFolder;  // the profile's tournaments folder
    QString personalityFolder, registryFile, ownEnginePath;
    std::function<QString()> playerName;
    std::function<int()> playerRating;
    std::function<int()> pauseSeconds;            // the last pause used
    std::function<void(int)> rememberPause;
    std::function<void(const QString &)> log;
    std::function<void(QWidget *)> themeDialog;
    // The player's games on the main board.
    GameController *controller = nullptr;
    GameSession *session = nullptr;
    std::function<bool(const QString &participantId, bool rated)> chooseOpponent;
    // Ratings: the store the competitions own, the changes of the last rated record, and
    // what follows a change (plates, current personality, settings saved).
    std::function<RatingStore *()> ratings;
    std::function<RatingChanges()> lastRatingChanges;
    std::function<void(const RatingChanges &)> ratingsChanged;
    std::function<bool()> confirmRated;                           // switching Rated on
    std::function<void(const QString &participantId)> configureEngine;  // the form's ⚙
    TournamentDebugLog *transcript = nullptr;                     // zel.debug
    // Computer games on the board: both participants' engines on the playing and second
    // clients (false when one cannot start), and the board's own engines back after.
    std::function<bool(const QString &white, const QString &black)> prepareMatchEngines;
    std::function<void()> restoreMatchEngines;
    std::function<QMap<int, pgn::LiveAnalysisRecord>()> liveAnalysis;
};

class CustomTournamentServices : public QObject {
    Q_OBJECT
public:
    explicit CustomTournamentServices(CustomTournamentContext ctx, QObject *parent = nullptr);
    ~CustomTournamentServices() override;

    // Ctrl+Shift+T on the main window.
    void installShortcut();
    // open_custom_tournament: the form without an event, else its status.
    void open();
    CustomTournament &event() { return *m_event; }
    CustomTournamentFlow &flow() { return *m_flow; }
    CustomTournamentWindow *window() const;
    // Chains the controller's record and result hooks for the player's games.
    void installInto(GameHooks &hooks);
    // Event name and pairing key while the player's game of the event runs.
    std::optional<QPair<QString, QString>> eventAndRound() const;
    CustomBoardGame &boardGame() { return *m_board; }
    // play_my_game: the player's pairing on the main board (a message when it cannot start).
    bool playMyGame();
    // Saved games of the player's pending game: kind "custom" with the event's state and the
    // pending record, and their restore (chained after the hooks already there; a game of
    // another kind drops a pending custom game, its pairing unplayed).
    void connectGameFiles(GameFilesServices &files);
    // stop_match on the running computer game: the tournament stop window, whose choice
    // ends the game with a result by adjudication or drops it (the event stops either way).
    void stopRunningGame();
    QWidget *stopWindow() const { return m_stopWindow; }
    // Reads the event of the active profile's folder when that folder changed (also on
    // the session's profileChanged); an event with a game running stays where it is.
    void followProfile();
    // The board's stop of a watched game of the event: the stop window (true), or false
    // when no game of the event runs on the board.
    bool stopFromBoard();
    // Closing the program during a game of the event asks first (true: close). A confirmed
    // close leaves the event stopped with the game unplayed, resumable at the next start.
    bool confirmQuit();
    // A computer game of the event runs on the board.
    bool watchingBoardGame() const;

private:
    void _load();
    QString _stateFile() const;
    void _show();
    void _create();
    void _transcribeBoardEngine(bool on);
    void _transcribeMatchEngines(bool on);

    CustomTournamentContext m_ctx;
    ParticipantCatalogue m_catalogue;
    std::unique_ptr<CustomTournament> m_event;
    std::unique_ptr<EngineGameLauncher> m_launcher;
    std::unique_ptr<CustomBoardMatch> m_boardMatch;
    std::unique_ptr<CustomTournamentFlow> m_flow;
    std::unique_ptr<CustomBoardGame> m_board;
    QPointer<CustomTournamentWindow> m_window;
    QPointer<QWidget> m_stopWindow;
    bool m_boardTranscript = false;  // the playing engine's lines go to zel.debug
};
