#pragma once
// Playing on the main board without a mouse: moves typed as text (SAN such as "Nf3",
// "exd5", "O-O", "e8=Q", or coordinates such as "e2e4"), a square cursor moved by the
// arrow keys with Space/Enter to pick a piece up and drop it, and the keys of the board's
// commands. Also the spoken and accessible texts of the board: a square with its piece,
// the whole position, the last move and the clocks, in the catalogue language. Moves go
// through BoardInput to its host exactly as the mouse's do. GUI thread only; no widgets.

#include "game/boardinput.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a typed text stands for on a board.
struct TypedMove {
    enum class Problem { None, Empty, Unreadable, Illegal, Ambiguous, NeedsPromotion };
    std::optional<ChessMove> move;  // set exactly when problem is None
    Problem problem = Problem::Empty;
    QStringList choices;            // SAN of the moves an ambiguous text could mean
};

// The commands a key on the focused board stands for.
enum class BoardCommand {
    None,
    CursorLeft, CursorRight, CursorUp, CursorDown,  // as seen on the screen
    PickDrop,       // Space or Enter with nothing typed: a press on the cursor square
    TypeChar,       // a character of a move text
    Erase,          // Backspace: the last typed character
    Cancel,         // Escape: the typed text, then the selection
    PlayTyped,      // Enter or Space after a typed text
    OfferDraw, Hint, TakeBack, Flip, Analysis, PlayFromHere,
    ReadBoard,      // last move, side to move, check
    ReadPosition,   // every piece of both sides
    ReadClock,
    ReadSquare,     // the square under the cursor
};

namespace BoardText {
// "e4"; empty outside 0..63.
QString squareLabel(int square);
// "white pawn" / "pedone bianco".
QString pieceName(const QString &language, zel::Piece piece);
// "e4, white pawn" / "e4, empty".
QString squareDescription(const QString &language, const ChessBoard &board, int square);
// "White: king g1, queen d1, ... Black: ...", then the side to move.
QString positionDescription(const QString &language, const ChessBoard &board);
// The spoken form of move on before (the position before it), with its side: "White: knight f3".
QString moveDescription(const QString &language, const ChessBoard &before, ChessMove move);
// The last move of board's move stack (or that no move was played), the side to move and
// check, checkmate or stalemate.
QString lastMoveDescription(const QString &language, const ChessBoard &board);
// "White 4:32, Black 5:01. White to move."
QString clockDescription(const QString &language, qint64 whiteMs, qint64 blackMs, zel::Color toMove);
// The message for a typed text that was not played (empty for a playable one).
QString typedMoveMessage(const QString &language, const QString &text, const TypedMove &typed);
}  // namespace BoardText

namespace BoardKeys {
// Reads a typed move on board with the board core's SAN and UCI parsers. Lenient as people
// type: blanks ignored, "0-0" and "o-o" for castling, a lower-case piece letter other than
// "b" ("nf3"; "b" is a pawn's file first, then a bishop), "e7e8q" and "e2-e4". In Italian
// the Italian piece letters come first (R re, D donna, T torre, A alfiere, C cavallo:
// "Cf3", "e8=D"), the English ones when that reading is not a legal move.
TypedMove parse(const ChessBoard &board, const QString &text, const QString &language = QStringLiteral("en"));
// The command of a key (Qt::Key value, modifiers, the text the key produced). typing: a
// move text has been begun (Space then plays it instead of picking up).
BoardCommand command(int key, Qt::KeyboardModifiers modifiers, const QString &text, bool typing);
// True for a character that may appear in a typed move.
bool isMoveChar(QChar c);
}  // namespace BoardKeys

// The keyboard state of one board: the cursor and the typed text. What a key did comes
// back as an Outcome: a text to announce, and a command for the window (draw offer, hint,
// take back, flip, analysis, play from here, read clock) that the board itself cannot do.
class BoardKeyboard {
public:
    struct Outcome {
        bool handled = false;
        BoardCommand command = BoardCommand::None;  // for the window when not done here
        QString announce;                           // what to tell the player, may be empty
        bool cursorMoved = false;                   // the announcement is the cursor's new square
    };

    BoardKeyboard(BoardModel *model, BoardInput *input) : m_model(model), m_input(input) {}

    void setLanguage(const QString &language) { m_language = language; }
    QString language() const { return m_language; }

    // The cursor square (a1 = 0); it starts on e2 and moves in screen directions.
    int cursor() const { return m_cursor; }
    void setCursor(int square);
    QString typed() const { return m_typed; }

    Outcome key(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // A press on square as the mouse makes it (the cursor moves there first): picks up a
    // piece, drops the one picked up, or enters a premove.
    Outcome pressSquare(int square);
    // Plays a typed move text (the typed buffer is not used).
    Outcome playText(const QString &text);

private:
    Outcome _moveCursor(int dfile, int drank);

    BoardModel *m_model;
    BoardInput *m_input;
    QString m_language = QStringLiteral("en");
    int m_cursor = 12;  // e2
    QString m_typed;
};
