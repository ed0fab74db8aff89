/*
 * Holds an editable chess position as 64 square letters plus side, castling flags and en-passant
 * text, and turns it into FEN and back. Editing calls check squares and symbols but not the rules
 * of chess, so a half-built position may be illegal; configuredFen() writes whatever stands there
 * and isValid() puts that text to ChessBoard. Squares count from a1 = 0 as rank * 8 + file
 * throughout. The static functions at the end use no position state and map pixels to squares and
 * symbols.
 */
#include "setupposition.h"

#include "rules/chessboard.h"

#include <QStringList>

#include <algorithm>

const QString SetupPosition::PaletteSymbols = QStringLiteral("KQRBNPkqrbnp");

void SetupPosition::clear()
{
    m_pieces.fill(QChar());
    m_whiteToMove = true;
    m_castling = {false, false, false, false};
    m_enPassant = QStringLiteral("-");
}

void SetupPosition::setInitial()
{
    loadFen(ChessBoard::StartFen);
}

bool SetupPosition::loadFen(const QString &fen, QString *error)
{
    // The loop below indexes the array and the fields without range tests of its own, so it must
    // run only on text accepted here.
    if (!ChessBoard::isValidFen(fen, false, error))
        return false;
    const QStringList fields = fen.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::array<QChar, 64> pieces;
    pieces.fill(QChar());
    // FEN lists the eighth rank first, so the first letter can land on index 56 (a8), and each
    // slash drops one rank.
    int rank = 7, file = 0;
    for (QChar c : fields.at(0)) {
        if (c == QLatin1Char('/')) {
            --rank;
            file = 0;
        } else if (c.isDigit()) {
            file += c.digitValue();
        } else {
            pieces.at(size_t(rank * 8 + file)) = c;
            ++file;
        }
    }
    m_pieces = pieces;
    m_whiteToMove = fields.at(1) == QLatin1String("w");
    const QString rights = fields.at(2);
    m_castling = {rights.contains(QLatin1Char('K')), rights.contains(QLatin1Char('Q')), rights.contains(QLatin1Char('k')),
                  rights.contains(QLatin1Char('q'))};
    m_enPassant = fields.at(3);
    return true;
}

void SetupPosition::place(int square, QChar symbol)
{
    // A null QChar is not a palette symbol, so place() cannot empty a square; remove() does that.
    if (square >= 0 && square < 64 && PaletteSymbols.contains(symbol))
        m_pieces.at(size_t(square)) = symbol;
}

void SetupPosition::remove(int square)
{
    if (square >= 0 && square < 64)
        m_pieces.at(size_t(square)) = QChar();
}

void SetupPosition::move(int from, int to)
{
    // Without the from == to test, the clearing below would erase the piece just written.
    if (from == to || from < 0 || from > 63 || to < 0 || to > 63 || m_pieces.at(size_t(from)).isNull())
        return;
    m_pieces.at(size_t(to)) = m_pieces.at(size_t(from));
    m_pieces.at(size_t(from)) = QChar();
}

QString SetupPosition::configuredFen() const
{
    QString placement;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const QChar c = m_pieces.at(size_t(rank * 8 + file));
            if (c.isNull()) {
                ++empty;
                continue;
            }
            // Pending blanks go out before the next letter: a lone king on the e-file gives 4K3.
            if (empty)
                placement += QString::number(empty);
            empty = 0;
            placement += c;
        }
        if (empty)
            placement += QString::number(empty);
        if (rank)
            placement += QLatin1Char('/');
    }
    QString rights;
    static const char letters[] = "KQkq";
    for (int i = 0; i < 4; ++i)
        if (m_castling.at(size_t(i)))
            rights += QLatin1Char(letters[i]);
    if (rights.isEmpty())
        rights = QStringLiteral("-");
    QString ep = m_enPassant.trimmed().toLower();
    if (ep.isEmpty())
        ep = QStringLiteral("-");
    // This arg() overload fills all markers in one pass, so a percent sign typed as en-passant
    // text is not taken for a marker.
    return QStringLiteral("%1 %2 %3 %4 0 1").arg(placement, m_whiteToMove ? QStringLiteral("w") : QStringLiteral("b"), rights, ep);
}

bool SetupPosition::isValid(QString *error) const
{
    // A blank inside the en-passant text would shift the FEN's fields.
    if (m_enPassant.trimmed().contains(QLatin1Char(' '))) {
        if (error)
            *error = QStringLiteral("malformed en passant square");
        return false;
    }
    return ChessBoard::isValidFen(configuredFen(), false, error);
}

std::optional<int> SetupPosition::squareFromPoint(QPoint p, int margin, int squareSize, bool flipped)
{
    if (squareSize <= 0)
        return std::nullopt;
    const int dx = p.x() - margin, dy = p.y() - margin;
    if (dx < 0 || dy < 0)
        return std::nullopt;  // integer division would round -0.5 squares to 0
    const int file = dx / squareSize, row = dy / squareSize;
    if (file > 7 || row > 7)
        return std::nullopt;
    // With margin 20 and squares of 50, the point (130, 380) gives file 2 and row 7: square 2
    // (c1), or 61 (f8) when flipped.
    return flipped ? row * 8 + (7 - file) : (7 - row) * 8 + file;
}

QChar SetupPosition::paletteSymbolAt(QPoint p)
{
    if (p.x() < 0 || p.y() < 0)
        return {};
    const int column = p.x() / PaletteCell, row = p.y() / PaletteCell;
    if (column > 5 || row > 1)
        return {};
    // The point (100, 40) is in column 2 of row 1, so index 8, the symbol r.
    return PaletteSymbols.at(row * 6 + column);
}

int SetupPosition::squareSizeFor(int mainSquare)
{
    return std::clamp(mainSquare, 48, 68);
}

int SetupPosition::marginFor(int squareSize)
{
    // For sizes from squareSizeFor() this gives 20 to 22 pixels: 48 / 3 = 16 is raised to 20, and
    // 68 / 3 is 22.
    return std::max(20, squareSize / 3);
}
