#pragma once
// The GUI's chess rules: a game position over the engine's board core (the one move
// generator of the system) with SAN and UCI text, FEN, outcome and draw claims, and
// the Chess960 start positions. Not thread-safe; copyable.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "board/position.h"

using ChessMove = zel::Move;

enum class Termination { None, Checkmate, Stalemate, InsufficientMaterial, SeventyFiveMoves, FivefoldRepetition };

struct Outcome {
    Termination termination = Termination::None;
    std::optional<zel::Color> winner;  // set for checkmate only
    QString result() const;            // "1-0", "0-1", "1/2-1/2" or "*"
};

class ChessBoard {
public:
    static const QString StartFen;

    ChessBoard();  // the standard start position
    ChessBoard(const ChessBoard &other);
    ChessBoard &operator=(const ChessBoard &other);
    ChessBoard(ChessBoard &&other) noexcept;
    ChessBoard &operator=(ChessBoard &&other) noexcept;
    ~ChessBoard();

    // A board from a FEN; nullopt with *error when the FEN is not a valid position.
    static std::optional<ChessBoard> fromFen(const QString &fen, bool chess960 = false, QString *error = nullptr);
    static bool isValidFen(const QString &fen, bool chess960 = false, QString *error = nullptr);
    // Sets this board to a FEN position in place (allocations kept, as resetToStart does);
    // false with *error, the board unchanged, when the FEN is not a valid position.
    bool setFen(const QString &fen, bool chess960 = false, QString *error = nullptr);
    // The Chess960 start position number 0..959 (518 is the standard set-up), or empty.
    static QString chess960Fen(int number);
    static std::optional<int> chess960Number(const QString &fen);

    QString fen() const;
    QString rootFen() const { return m_rootFen; }
    bool isChess960() const { return m_chess960; }
    zel::Color turn() const;
    int fullmoveNumber() const;
    const std::vector<ChessMove> &moveStack() const { return m_moves; }

    std::vector<ChessMove> legalMoves() const;
    bool isLegal(ChessMove m) const;
    // Plays a legal move (returns false and changes nothing for an illegal one).
    bool push(ChessMove m);
    // Takes back the last move; false when there is none.
    bool pop();

    bool isCapture(ChessMove m) const;
    bool isCastling(ChessMove m) const;
    bool givesCheck(ChessMove m) const;
    bool isCheck() const;

    QString san(ChessMove m) const;              // e.g. "Nbd7", "exd6", "O-O", "e8=Q+"
    std::optional<ChessMove> parseSan(const QString &text) const;
    std::optional<ChessMove> parseSanText(QByteArrayView latin1Text) const;
    QString uci(ChessMove m) const;              // king-takes-rook castling on Chess960 boards
    std::optional<ChessMove> parseUci(const QString &text) const;
    // Plays a SAN or UCI move text; false when it is not a legal move here.
    bool pushSan(const QString &text);
    bool pushUci(const QString &text);
    // Plays a SAN move, or failing that a UCI one; returns the move, or nothing when the
    // text is neither (one legal-move generation for SAN: collections go through here).
    std::optional<ChessMove> playMoveText(QByteArrayView text);

    Outcome outcome() const;
    bool isCheckmate() const;
    bool isStalemate() const;
    bool isInsufficientMaterial() const;
    bool canClaimThreefoldRepetition() const;
    bool canClaimFiftyMoves() const;
    bool canClaimDraw() const { return canClaimThreefoldRepetition() || canClaimFiftyMoves(); }
    int repetitionCount() const;  // how often the current position has occurred

    const zel::Position &position() const { return *m_pos; }
    // Back to the standard start position, keeping the memory of the moves before (for
    // readers that replay many games on one board).
    void resetToStart() { reset(StartFen, false); }

private:
    void reset(const QString &fen, bool chess960);
    void doMove(ChessMove m);  // m must be legal here
    QString sanWithoutSuffix(ChessMove m) const;

    QString m_rootFen;
    bool m_chess960 = false;
    std::unique_ptr<zel::Position> m_pos;
    // The position's state records, one per move plus the root's, in blocks that keep
    // their addresses; a board that is set again keeps its blocks.
    static constexpr size_t kStateBlock = 32;
    zel::PositionState &state(size_t i) { return m_stateBlocks[i / kStateBlock][i % kStateBlock]; }
    zel::PositionState &pushState();
    std::vector<std::unique_ptr<zel::PositionState[]>> m_stateBlocks;
    size_t m_stateCount = 0;
    std::vector<ChessMove> m_moves;
    std::vector<zel::ZobristKey> m_keys;  // key of every position of the game, root first
};
