/*
 * Classifies pasted text by trying the cheapest reading first: blank, then a single FEN line, then
 * PGN, where the number of games found decides the kind.
 */
#include "pastedgames.h"

#include "pgnreader.h"
#include "rules/chessboard.h"

namespace pastedgames {

Pasted read(const QString &text)
{
    Pasted p;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return p;
    // One line that is a position: a game from it.
    if (!trimmed.contains(QLatin1Char('\n')) && ChessBoard::isValidFen(trimmed)) {
        p.kind = Pasted::Kind::One;
        p.game.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
        // The header keeps the whole trimmed line as the starting position; the game has no moves
        // yet.
        p.game.setHeader(QStringLiteral("FEN"), trimmed);
        return p;
    }
    PgnReadResult read = pgn::readCollection(trimmed.toUtf8());
    if (read.games.empty()) {
        p.kind = Pasted::Kind::Unreadable;
        if (!read.errors.empty())
            p.message = read.errors.front().message();
        return p;
    }
    if (read.games.size() == 1) {
        p.kind = Pasted::Kind::One;
        p.game = std::move(read.games.front());
        // A game that was read despite errors is still accepted, with the first error passed
        // along.
        if (!read.errors.empty())
            p.message = read.errors.front().message();
        return p;
    }
    p.kind = Pasted::Kind::Several;
    // The games parsed here are dropped; only the text is handed on, to be read again when opened.
    p.text = trimmed.toUtf8();
    return p;
}

}  // namespace pastedgames
