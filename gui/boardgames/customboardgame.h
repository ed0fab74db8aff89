#pragma once
// The player's own pairing of a custom tournament, played on the main board by the game
// controller: the opponent (a personality of the own engine or a registered engine)
// takes the playing engine's place, the player's colour follows the pairing, the clock is
// the event's minutes and increment, the game is rated as the event. Its end comes back
// through the controller's hooks: the rating record of the game is kept, and the result,
// both PGN copies and the reports go to the event, whose flow then continues (countdown
// to the next computer game, or the player's next game). GUI thread only.

#include "competitions/customtournamentflow.h"

#include "game/gamehooks.h"
#include "persistence/pgnexport.h"

#include <QJsonObject>
#include <QObject>
#include <QPair>

#include <functional>
#include <optional>

class GameController;

// PGN copies of a finished board game of the event (event copy, live copy): the standard
// headers with the players' ratings before the game, Event = the event name and Round =
// the pairing key; the event copy with the clock and engine comments and the live-analysis
// records, the live copy with the clock comments only.
QPair<QString, QString> customBoardGamePgn(const FinishedGame &game, const QString &event, const QString &key,
                                           const QString &whiteElo, const QString &blackElo, const QDate &date,
                                           qint64 baseMs, qint64 incrementMs,
                                           const QMap<int, pgn::LiveAnalysisRecord> &liveAnalysis = {});

class CustomBoardGame : public QObject {
    Q_OBJECT
public:
    struct Context {
        GameController *controller = nullptr;
        CustomTournament *event = nullptr;
        CustomTournamentFlow *flow = nullptr;
        // Makes the participant the opponent of a game against an engine ("ext:id" swaps the
        // playing engine, a personality brings the own engine back and becomes current);
        // false when it cannot. Default: personalities only.
        std::function<bool(const QString &participantId, bool rated)> chooseOpponent;
        // The rating changes of the rated record just made (both sides), when known.
        std::function<RatingChanges()> lastRatingChanges;
        std::function<QMap<int, pgn::LiveAnalysisRecord>()> liveAnalysis;
        std::function<void(const QString &)> log;
    };
    explicit CustomBoardGame(Context ctx, QObject *parent = nullptr);

    // Chains record_finished_game and tournament_result (after the ratings' hooks).
    void installInto(GameHooks &hooks);

    // _start_custom_human_game: false with errorKey()/errorValues() for the message.
    bool start();
    QString errorKey() const { return m_errorKey; }
    QString errorDetail() const { return m_errorDetail; }
    bool pending() const { return m_active; }
    // Event name and pairing key of the pending game (for the PGN of the running game).
    std::optional<QPair<QString, QString>> eventAndRound() const;

    // The saved game's copies while the player's game is pending: the event's state and
    // the pending record {kind "player", round, index, key, white, black}.
    struct SavedCopies {
        QJsonObject state, pending;
    };
    std::optional<SavedCopies> savedCopies() const;
    // Puts a saved game of the event back as the pending game, after the controller has
    // restored the game itself: the same event still on disk keeps its own state, another
    // one is replaced by the copy (players' ratings from ratings, when given). Refused with
    // *error when the pairing does not fit or was played since the save (it never counts
    // twice), or another game of the event runs; nothing is changed then.
    bool restoreSaved(const QJsonObject &state, const QJsonObject &pending, RatingStore *ratings, QString *error);
    // A casual game replaces the pending one: the pairing stays unplayed.
    void drop();

signals:
    // The game's result went to the event (the owner shows the tournament window).
    void completed();

private:
    void _onRecord(const std::optional<QJsonObject> &record);
    void _onResult(const FinishedGame &g);
    void _restore();

    Context m_ctx;
    bool m_active = false;
    bool m_waitContinuation = false;
    CustomPairingRef m_ref;
    QString m_key;
    std::optional<RatingChanges> m_applied;
    QString m_errorKey, m_errorDetail;
    struct Saved {
        QString mode, humanSide;  // time-control mode, the person's side
        qint64 base = 0, increment = 0;
        bool rated = false, chess960 = false, continueAfterTime = false;
        int tolerance = 1000;
    };
    std::optional<Saved> m_saved;
};
