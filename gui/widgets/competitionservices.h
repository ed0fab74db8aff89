#pragma once
// The main window's competitions: ratings and statistics after a rated game, the rating
// change of a rated match between computer participants, the tournament hub, the preset
// tournament window (create, continue, watch or simulate computer games, play the player's
// own games on the board) and the personality match window. The window creates one
// instance and installs it into the game controller's hooks; the logic lives in
// gui/competitions and is tested headless there.

#include "competitions/participants.h"
#include "competitions/presettournament.h"
#include "boardgames/freeplayclock.h"
#include "boardgames/presettournamentgames.h"
#include "competitions/ratings.h"
#include "competitions/tournamentdebug.h"
#include "game/gamehooks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ExternalOpponents;
class GameFilesServices;
class GameController;
class GameSession;
class QPushButton;
class QWidget;
class PresetTournamentWindow;
class PersonalityMatchDialog;
class TournamentStopDialog;
struct ControlsPanel;

struct CompetitionContext {
    QWidget *window = nullptr;  // parent of the windows
    GameSession *session = nullptr;
    GameController *controller = nullptr;
    QString personalityDir;
    QString flagsDir;
    QString registryPath;  // external_uci_engines.json
    QString debugFile;     // zel.debug
    std::function<void(const QString &)> log;
    std::function<void(QWidget *)> prepareDialog;  // theme and centring
    std::function<void(const QString &)> showTalk;
    std::function<void()> refresh;                 // plates, title and controls after a change
    // Registered engines as participants (null: only personalities play on the board).
    ExternalOpponents *external = nullptr;
    // The board's stop of a watched game of another competition (the custom tournament):
    // true when that one took it (it asks for the result itself).
    std::function<bool()> otherStopRequested;
};

class CompetitionServices : public QObject {
    Q_OBJECT
public:
    explicit CompetitionServices(CompetitionContext ctx, QObject *parent = nullptr);
    ~CompetitionServices() override;

    // Fills record_finished_game and tournament_result (chaining what was there).
    void installInto(GameHooks &hooks);
    // The tournament button opens the hub.
    void connectPanels(const ControlsPanel &controls);

    // Other competitions (custom tournaments, career) add their hub buttons here, in the
    // order they are added, after the classic tournament and the personality match.
    struct HubEntry {
        QString text;
        QString colour;  // empty: the button colour of the theme
        std::function<void()> open;
        QString objectName;  // the button's, for tests and scripts
    };
    void addHubEntry(HubEntry entry) { m_hubEntries.append(std::move(entry)); }

    void open_tournament_hub();
    void open_tournament();
    void open_personality_match();
    QWidget *tournamentWindow() const;
    QWidget *matchWindow() const;
    QWidget *hubWindow() const { return m_hub; }

    // A match between two computer participants on the board (rated: the override of the
    // match window).
    bool start_personality_match(const QString &white, const QString &black, int minutes, int increment, bool rated,
                                 bool chess960);
    // The player's game of the current round on the board / the first unfinished computer game.
    bool start_tournament_player_game();
    bool observe_tournament_match();
    // Simulates the current round's computer games; the number simulated.
    int simulate_tournament_round();
    bool tournamentGamePending() const { return m_games->pending().has_value(); }
    // The board's game of the preset tournament (Event/Round, archive, saved-game copies).
    PresetTournamentGames &tournamentGames() { return *m_games; }
    // The stop window of a watched tournament game (TournamentStopDialog); the choice is
    // applied through PresetTournamentGames.
    void open_tournament_stop_window();
    void apply_tournament_stop_choice(TournamentStopChoice choice);
    QWidget *stopWindow() const;
    // Closing the program during a watched game of an event asks first; yes leaves the
    // pairing unplayed. True when the program may close.
    bool confirmQuit();
    // A saved game of the player's tournament game was restored: its event and pending
    // game come back (false with *error when the copies do not fit).
    bool restore_saved_tournament(const QJsonObject &state, const QJsonObject &pending, QString *error);
    // Tournament data in the game's files: Event and Round of saved PGN, the archive
    // record's tournament, watched games kept out of the archive, the saved game's copies
    // (with the career's state for career events) and their restore.
    void connectGameFiles(GameFilesServices &files, std::function<QJsonValue()> careerState = {},
                          std::function<void(const QJsonObject &)> restoreCareer = {});
    // The career's progress window, for the button of a career event's window.
    std::function<void()> openCareerProgress;
    // Forgets a pending tournament game and stops a running match (career restart, reset).
    void drop_tournament_game();

    ParticipantCatalogue &catalogue() { return m_catalogue; }
    RatingStore &ratings();
    PresetTournament &tournament();
    TournamentDebugLog &transcript() { return m_transcript; }
    const RatingChanges &last_dynamic_rating_changes() const { return m_lastChanges; }
    // Other competitions: the confirmation before ratings may change, and what follows a
    // rating change they made (plates, current personality, log, settings saved).
    bool confirm_dynamic_rating() { return _confirmDynamicRating(); }
    void ratings_changed(const RatingChanges &changes) { _afterRatingChange(changes); }
    // Reads the personalities and the registry again.
    void load_personalities();

    // The profile tab's "reset statistics": asks first (over parent); on confirmation the
    // career is cancelled (onStatisticsReset), the history emptied, the rating set to 1200
    // and the settings saved. True when reset.
    bool confirm_reset_statistics(QWidget *parent);
    void reset_statistics();
    std::function<void()> onStatisticsReset;
    // Enables the settings window's reset button; after a reset the window is reopened.
    void attachSettingsWindow(QWidget *settingsWindow, std::function<void()> reopen);

    // The rated match's question: confirm(white, black, starting) as the match window asks
    // it. Says which hub switches the match turns on; true when the match may be rated.
    bool confirm_rated_match(const QString &white, const QString &black, bool starting);
    // Questions and notices of the rated match (tests answer them): (title, text, question)
    // -> true for yes (a notice: ignored). Empty: a message box over the window.
    std::function<bool(const QString &, const QString &, bool)> askUser;

    // Milliseconds before the tournament window reopens after a game (tests set 0).
    int reopenDelayMs = 120;

signals:
    void tournamentChanged();

private:
    std::optional<QJsonObject> _record_finished_game(const FinishedGame &g);
    void _tournament_result(const FinishedGame &g);
    void _on_game_finished(const QString &result);
    QJsonObject _matchRatingChanges(const QString &result);
    bool _ask(const QString &title, const QString &text, bool question);
    void _matchStopped();
    void _syncStore();
    void _afterRatingChange(const RatingChanges &changes);
    void _lockTournamentControls(bool lock);
    void _rememberClock();
    void _restoreClock();
    void _completeTournamentGame(const QString &result);
    // After a tournament game (finished, stopped or dropped): transcript off, controls
    // unlocked, the free-play clock and the engines back.
    void _endTournamentGame();
    void _restoreEngines();
    // The engines of a match (White on the primary client, Black on the second); false
    // with the reason shown when one cannot start.
    bool _prepareMatchEngines(const QString &white, const QString &black);
    void _engineUnavailable(const QString &participant);
    bool _confirmDynamicRating();
    QString _tournamentsFolder() const;
    QString _databaseFolder() const;

    CompetitionContext m_ctx;
    ParticipantCatalogue m_catalogue;
    std::unique_ptr<RatingStore> m_ratings;
    std::unique_ptr<PresetTournament> m_tournament;
    QString m_tournamentDb;  // the database folder the tournament was loaded from
    TournamentDebugLog m_transcript;
    RatingChanges m_lastChanges;
    QList<HubEntry> m_hubEntries;

    std::unique_ptr<PresetTournamentGames> m_games;
    // The single match started from the match window.
    bool m_matchRunning = false;
    MatchRatings m_match;
    bool m_reopenAfterContinuation = false;
    FreePlayClock m_freePlay;

    QPointer<QWidget> m_hub;
    QPointer<QPushButton> m_tournamentButton, m_studyButton;
    QPointer<PresetTournamentWindow> m_tournamentWindow;
    QPointer<PersonalityMatchDialog> m_matchWindow;
    QPointer<TournamentStopDialog> m_stopWindow;
};
