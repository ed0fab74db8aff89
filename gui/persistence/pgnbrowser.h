#pragma once
// Browsing a loaded or finished game: the shown node, navigation (start, back, forward,
// end, a clicked move), automatic playback on a ClockSource with a sound and the spoken
// move per step, comment editing, and the move list as text segments in both formats.
// The main window draws; this holds the state. GUI thread only.

#include "base/clocksource.h"
#include "pgngame.h"

#include <functional>
#include <vector>

struct PgnBrowserHooks {
    // The node to show (board, highlight, clocks, move list, book study, live analysis).
    std::function<void(const PgnNode *node)> show_node;
    // No game runs, and a PGN game is loaded or a game has finished.
    std::function<bool()> playback_allowed;
    std::function<int()> playback_seconds;  // 1 ... 10
    std::function<void(const QString &)> play_sound;
    std::function<void(const QString &)> speak;
    std::function<void(bool running)> playback_changed;
};

struct MoveListSegment {
    enum Kind { Number, Move, Comment, Separator, Path, Result, Space, Bracket, Nag };
    Kind kind;
    QString text;
    const PgnNode *node = nullptr;  // for moves: the node a click selects
    bool current = false;           // the shown node's move ("pgn_current")
    int depth = 0;                  // 0 on the main line, 1 in a variation, 2 in one inside it, ...
};

// How the move list is written. Fixed: one move per line, comments whole in braces. Else
// running text; with pairLines each White move starts a line ("12. Nf3 Nc6"), and with
// hideCommands comments show only their text (the "[%...]" commands stay in the game),
// without braces. figurines: piece letters as figurines. A move's NAGs follow it as
// symbols ("!", "?!", "+-") in every style.
struct MoveListStyle {
    bool fixed = true;
    bool pairLines = false;
    bool hideCommands = false;
    bool figurines = false;

    // The list as the player reads it by default, and the fixed one.
    static MoveListStyle compact(bool figurines) { return {false, true, true, figurines}; }
    static MoveListStyle fixedFormat(bool figurines) { return {true, false, false, figurines}; }
};

namespace pgn {
// The move list of game as segments, current being the shown node. The main line in the
// fixed format (Black's moves on their own lines with "   ... ", a line of 24 "-" before
// every White move after the first) or the running one; the variations of a main-line
// move follow it in parentheses (in the fixed format on a line of their own), written in
// the running format with nested variations in parentheses. With showPath, a shown node
// off the main line adds "-> " and its path. termination: the final result's suffix.
std::vector<MoveListSegment> moveListSegments(const PgnGame &game, const PgnNode *current, const MoveListStyle &style,
                                              bool showPath, const QString &termination);
// fixedFormat false: running text with comments whole.
std::vector<MoveListSegment> moveListSegments(const PgnGame &game, const PgnNode *current, bool fixedFormat,
                                              bool showPath, const QString &termination);
}  // namespace pgn

class PgnBrowser {
public:
    PgnBrowser(ClockSource &clock, PgnBrowserHooks hooks);
    ~PgnBrowser();

    void setGame(PgnGame game);  // shows the root
    void clear();
    bool hasGame() const { return m_hasGame; }
    const PgnGame &game() const { return m_game; }
    PgnGame &game() { return m_game; }
    const PgnNode *current() const { return m_current; }

    void start();
    void back();
    void forward();
    void end();
    void select(const PgnNode *node);

    bool canPlay() const;
    bool playing() const { return m_timer != 0; }
    void togglePlayback();
    void stopPlayback();

    // A study move at the shown node: follows the continuation with that move or adds a
    // variation, and shows it. Null (nothing changes) when the move is illegal there.
    const PgnNode *play(ChessMove move);

    // Stores the trimmed text as the shown move's comment; false without a shown move.
    bool editComment(const QString &text);

    // "castle", "capture", "move-check" or "move-self", then "promote" for a promotion.
    static QStringList soundsFor(const ChessBoard &before, ChessMove move);

    // The game's move list (pgn::moveListSegments) with the shown node.
    std::vector<MoveListSegment> moveList(const MoveListStyle &style, bool showPath, const QString &termination) const;
    std::vector<MoveListSegment> moveList(bool fixedFormat, bool showPath, const QString &termination) const;

private:
    void show(const PgnNode *node, bool fromPlayback = false);
    void step();

    ClockSource &m_clock;
    PgnBrowserHooks m_hooks;
    PgnGame m_game;
    bool m_hasGame = false;
    const PgnNode *m_current = nullptr;
    ClockSource::TimerId m_timer = 0;
};
