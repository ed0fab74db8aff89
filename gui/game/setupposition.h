#pragma once
// The position being built in the set-up editor: pieces on squares plus the side to
// move, the four castling flags and the en-passant text. The position handed on is
// always derived from these (move counters 0 and 1), never stored. Also the editor's
// hit-testing (board squares, palette cells). No widgets; tested headless.

#include <QPoint>
#include <QString>

#include <array>
#include <optional>

class SetupPosition {
public:
    // Palette cells: 6 columns x 2 rows of 38 pixels, White's pieces on the first row.
    static constexpr int PaletteCell = 38;
    static const QString PaletteSymbols;  // "KQRBNPkqrbnp"

    SetupPosition() { clear(); }

    // Empty board, White to move, no castling, en passant "-".
    void clear();
    // The standard start position with its controls.
    void setInitial();
    // Reads a FEN: when it is a valid position it replaces the pieces and the controls
    // and true is returned; otherwise nothing changes (*error says why).
    bool loadFen(const QString &fen, QString *error = nullptr);

    // Piece letter on a square (a1 = 0) or a null QChar.
    QChar pieceAt(int square) const { return m_pieces.at(size_t(square)); }
    // Puts a piece (a palette symbol) on a square, replacing what was there.
    void place(int square, QChar symbol);
    void remove(int square);
    // Moves a piece, replacing what stands on the target; nothing for the same square,
    // an empty origin or a square off the board.
    void move(int from, int to);

    bool whiteToMove() const { return m_whiteToMove; }
    void setWhiteToMove(bool white) { m_whiteToMove = white; }
    // Castling flags in the order K, Q, k, q.
    bool castling(int index) const { return m_castling.at(size_t(index)); }
    void setCastling(int index, bool on) { m_castling.at(size_t(index)) = on; }
    QString enPassantText() const { return m_enPassant; }
    void setEnPassantText(const QString &text) { m_enPassant = text; }

    // The FEN of the configured position: placement, side, castling letters ("-" when
    // none), the trimmed lower-case en-passant text ("-" when empty), "0 1".
    QString configuredFen() const;
    // True when the configured position is valid for play (*error says why not).
    bool isValid(QString *error = nullptr) const;

    // The square under a point of the editor's board canvas, or nothing.
    static std::optional<int> squareFromPoint(QPoint p, int margin, int squareSize, bool flipped);
    // The palette symbol under a point of the palette, or a null QChar.
    static QChar paletteSymbolAt(QPoint p);
    // The editor's square size: the main board's, clamped to 48..68; its margin.
    static int squareSizeFor(int mainSquare);
    static int marginFor(int squareSize);

private:
    std::array<QChar, 64> m_pieces;
    bool m_whiteToMove = true;
    std::array<bool, 4> m_castling{};
    QString m_enPassant;
};
