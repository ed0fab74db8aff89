#include "tbadjudication.h"

#include "rules/chessboard.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "tablebases/syzygy.h"

#include <cstdlib>

int initTournamentTablebases(const QString &paths)
{
    return zel::Tablebases::init(paths.toStdString());
}

int tournamentTablebasePieces()
{
    return zel::Tablebases::MaxCardinality;
}

std::optional<EngineGame::Adjudication> tablebaseAdjudication(const ChessBoard &board, int maxPieces)
{
    const int largest = zel::Tablebases::MaxCardinality;
    const int limit = maxPieces > 0 ? std::min(maxPieces, largest) : largest;
    const zel::Position &shown = board.position();
    if (limit <= 0 || zel::popcount(shown.pieces()) > limit || shown.castling_rights() != 0)
        return std::nullopt;
    // The probe makes and takes back captures on its position: it gets a copy of its own.
    zel::PositionState st;
    zel::Position pos;
    pos.set(board.fen().toStdString(), board.isChess960(), &st, nullptr);
    bool ok = false;
    const int wdl = zel::Tablebases::probe_wdl(pos, ok);
    if (!ok)
        return std::nullopt;
    const bool whiteToMove = pos.side_to_move() == zel::WHITE;
    if (wdl == 2 || wdl == -2) {
        // A win the fifty-move counter may already spoil is left to the board.
        bool dtzOk = false;
        const int dtz = zel::Tablebases::probe_dtz(pos, dtzOk);
        if (dtzOk && std::abs(dtz) + pos.rule50_count() > 100)
            return std::nullopt;
        const bool whiteWins = (wdl == 2) == whiteToMove;
        return EngineGame::Adjudication{whiteWins ? QStringLiteral("1-0") : QStringLiteral("0-1"),
                                        QStringLiteral("tablebase win")};
    }
    // A win or loss spoiled by the fifty-move rule is a draw.
    return EngineGame::Adjudication{QStringLiteral("1/2-1/2"), wdl == 0 ? QStringLiteral("tablebase draw")
                                                                         : QStringLiteral("tablebase draw (fifty-move rule)")};
}
