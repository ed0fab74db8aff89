#pragma once
// The preset tournament's games on the main board: which pairing the board plays (the
// player's own game or a watched computer game), the event's settings for it (clocks, the
// event's fixed Chess960 start, the time-loss continuation and the turn tolerance), the
// result recorded once, the stop of a watched game with an assigned result, and what the
// game's files carry about the event (PGN Event and Round, the archive record's tournament,
// the saved game's tournament copies and their restore). The main window's competitions
// hold one; everything here runs headless.

#include "persistence/gamearchive.h"
#include "competitions/presettournament.h"

#include <QJsonObject>
#include <QPair>
#include <QString>

#include <optional>

class GameController;

// The Chess960 start of the games of an event: one position for every game.
struct Chess960Config {
    bool enabled = false;
    std::optional<int> index;
    QString fen;
};
// The event's configuration; a missing FEN comes from the index, a missing or broken
// index with FEN gives the FEN alone, neither gives a standard game.
Chess960Config eventChess960Config(const TournamentState &state);

// The tournament stop window's choices.
enum class TournamentStopChoice { WhiteWins, BlackWins, Draw, NoResult };
// "1-0", "0-1", "1/2-1/2"; empty for NoResult.
QString tournamentStopResult(TournamentStopChoice choice);

class PresetTournamentGames {
public:
    explicit PresetTournamentGames(PresetTournament &tournament) : m_tournament(tournament) {}

    struct Pending {
        PairingRef ref;
        bool player = false;  // the player's own game; else a watched computer game
    };
    const std::optional<Pending> &pending() const { return m_pending; }
    bool watching() const { return m_pending && !m_pending->player; }
    void begin(PairingRef ref, bool player);
    // Forgets the pending game (the pairing stays unplayed).
    void drop();

    // The clocks, the event's Chess960 start, and for the player's game the time-loss
    // continuation and the turn tolerance (0 ... 10000 ms), applied to the controller.
    void applyEventSettings(GameController &game) const;
    // The Chess960 start of the board's next game: the pending event's, else the free-play
    // choice (Chess960 on or off, a new position each game).
    Chess960Config _event_chess960_config(const GameController &game) const;

    // The player's rating changes of the pending game, as record_finished_game made them.
    void setPlayerChanges(const RatingChanges &changes) { m_playerChanges = changes; }
    // The player's history record of the pending game when neither it nor the changes are
    // stored yet: the event stores both once it holds the result.
    void setPlayerRecord(const QJsonObject &record) { m_playerRecord = record; }

    // The pending game ended with result: records it (once) and forgets the pending game.
    struct Completion {
        PairingRef ref;
        bool player = false;
        bool recorded = false;
        RatingChanges shown;  // the rating changes of the game, for the plates
    };
    std::optional<Completion> complete(const QString &result);

    // Whether stopping the board's match must first ask for a result (a watched game runs).
    bool stopNeedsChoice(const GameController &game) const;
    // The stop window's answer. A result ends the game by adjudication: the controller's
    // result handling records it as any finished game. No result leaves the pairing
    // unplayed. Either way the match is stopped afterwards; true when a result was recorded.
    bool applyStopChoice(GameController &game, TournamentStopChoice choice);

    // Games on disk. Event and Round of the pending game (name, current round + 1).
    std::optional<QPair<QString, QString>> eventAndRound() const;
    // The archive record's tournament for the player's game (career events included).
    std::optional<ArchiveTournament> archiveTournament() const;
    // A watched game stays out of the archive.
    bool skipArchive() const { return watching(); }

    // The saved game's copies: kind "preset" with the state and the pending record, or an
    // empty kind when no preset game is pending.
    struct SavedCopies {
        QString kind;
        QJsonObject state, pending;
    };
    SavedCopies savedCopies() const;
    // Puts a saved game's event back: the state (players' ratings from the rating store),
    // saved, and the pending game. False with *error when the copies do not fit together
    // (nothing is changed then).
    bool restoreSaved(const QJsonObject &state, const QJsonObject &pending, RatingStore &ratings, QString *error);

private:
    PresetTournament &m_tournament;
    std::optional<Pending> m_pending;
    std::optional<RatingChanges> m_playerChanges;
    std::optional<QJsonObject> m_playerRecord;
};
