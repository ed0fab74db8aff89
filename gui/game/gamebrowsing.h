#pragma once
// Browsing a loaded or finished game on the main board, without a widget: which game the
// navigation steps through (the study board's own tree, a loaded game, or a finished game
// taken over from its end), what each shown node puts on the board (position, last-move
// squares, the clocks of its "[%clk]" comments), playback and when it is allowed, the lock
// of the loaded game's edit mode and the study moves that add variations, and taking a
// PGN game as the loaded one. The move list, buttons and the board's animation bind to
// its signals. GUI thread only.

#include "base/clocksource.h"
#include "persistence/pgnbrowser.h"
#include "rules/chessboard.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class BoardModel;
class GameController;

class GameBrowsing : public QObject {
    Q_OBJECT
public:
    // model (may be null): the marks, premove and selection a study move clears.
    GameBrowsing(GameController &game, ClockSource &clock, BoardModel *model = nullptr, QObject *parent = nullptr);
    ~GameBrowsing() override;

    PgnBrowser &browser() { return *m_browser; }
    const PgnBrowser &browser() const { return *m_browser; }

    // Set by the book feature: the study board's own tree while it is on in its set-up form
    // (null otherwise), its shown node, and showing another of its nodes. The navigation
    // steps through it while it is there.
    struct StudyTree {
        std::function<const PgnGame *()> game;
        std::function<const PgnNode *()> shown;
        std::function<bool(const PgnNode *)> select;
    };
    StudyTree study;
    const PgnGame *studyGame() const { return study.game ? study.game() : nullptr; }

    // A loaded game is on the board (not left for a new game, a set-up or a restored one).
    bool loadedShown() const;
    // The moves played on the board as a game (the live move list, the opening).
    PgnGame movesPlayed() const;
    // The game the move list shows: the study tree, the loaded game, else the moves played.
    PgnGame listedGame() const;

    // True when there is a game to step through; a finished game becomes the loaded one
    // (its plates and result kept), shown from its end.
    bool browsable();
    void start();
    void back();
    void forward();
    void end();
    // A click in the move list; in the list of a finished game the same ply once it is
    // taken over.
    void select(const PgnNode *node);

    // No game runs, and a loaded or finished game has moves.
    bool playbackAllowed() const;
    bool playing() const { return m_browser->playing(); }
    void togglePlayback();
    void stopPlayback() { m_browser->stopPlayback(); }

    // The lock: edit mode of the loaded game. toggleStudyEdit is true when the mode changed.
    bool editing() const;
    bool lockEnabled() const;
    bool toggleStudyEdit();
    // A move made on the board in edit mode: it follows or adds a variation at the shown
    // node, which it then shows. False when no loaded game takes it (the move is then the
    // game's); an illegal move changes nothing.
    bool playStudyMove(ChessMove move);

    // Takes a game as the loaded one: whatever ran is left, the analysis engine plays its
    // variant, the plates show its players ("♔ " / "♚ " and the header's name, else the
    // defaults; its Elo, else eloDefault), and it is shown from its start. loading comes
    // just before the first node is shown.
    struct PlateDefaults {
        QString white = QStringLiteral("White");
        QString black = QStringLiteral("Black");
        QString elo;
    };
    void load(const PgnGame &game, const PlateDefaults &defaults);

    // What a shown node put on the board.
    struct Shown {
        std::optional<int> from, to;  // the move's squares (a standard castling: the king's step)
        bool stepForward = false;     // the move after the node shown before
        ChessBoard board;             // the position after the move
    };

signals:
    void loading(const PgnGame &game);
    void nodeShown(const PgnNode *node, const GameBrowsing::Shown &shown);
    void playbackChanged(bool running);
    // The controller left the loaded game (a new game, a set-up or a restored one).
    void loadedGameLeft();

private:
    void showNode(const PgnNode *node);
    bool studyStep(const PgnNode *node);
    void restoreReviewClocks(const PgnNode *node);

    GameController &m_game;
    BoardModel *m_model;
    std::unique_ptr<PgnBrowser> m_browser;
    const PgnNode *m_lastShown = nullptr;
};
