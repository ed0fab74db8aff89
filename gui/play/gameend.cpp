/*
 * Turns a board position or a loser into a game end with its reason, result and termination word.
 * The board's own verdict comes first; only a game it leaves open is tested for the draws that
 * depend on the rule set. The words come from one table, so an ending reads the same whichever
 * path produced it.
 */
#include "gameend.h"

#include <array>
#include <utility>

namespace {
struct Row {
    EndReason reason;
    const char *word;
};
// Searched by reason, so the order of the rows does not matter.
constexpr std::array<Row, 10> kTable{{
    {EndReason::Checkmate, "checkmate"},
    {EndReason::Stalemate, "stalemate"},
    {EndReason::InsufficientMaterial, "insufficient material"},
    {EndReason::SeventyFiveMoves, "seventyfive moves"},
    {EndReason::FivefoldRepetition, "fivefold repetition"},
    {EndReason::ThreefoldRepetition, "threefold repetition"},
    {EndReason::FiftyMoves, "fifty moves"},
    {EndReason::TimeForfeit, "time forfeit"},
    {EndReason::Resignation, "resignation"},
    {EndReason::Adjudication, "adjudication"},
}};

GameEnd drawBy(EndReason reason)
{
    return {reason, QStringLiteral("1/2-1/2"), terminationWord(reason)};
}
}  // namespace

QString terminationWord(EndReason reason)
{
    for (const Row &r : kTable)
        if (r.reason == reason)
            return QString::fromLatin1(r.word);
    // Reached only for a value without a row in the table.
    return QStringLiteral("normal");
}

std::optional<GameEnd> boardEnd(const ChessBoard &board, EndRules rules)
{
    const Outcome o = board.outcome();
    switch (o.termination) {
    case Termination::Checkmate:
        return GameEnd{EndReason::Checkmate, o.result(), terminationWord(EndReason::Checkmate)};
    case Termination::Stalemate: return drawBy(EndReason::Stalemate);
    case Termination::InsufficientMaterial: return drawBy(EndReason::InsufficientMaterial);
    case Termination::SeventyFiveMoves: return drawBy(EndReason::SeventyFiveMoves);
    case Termination::FivefoldRepetition: return drawBy(EndReason::FivefoldRepetition);
    case Termination::None: break;
    }
    // Claims also accepts a repetition that a move about to be played would complete; the other
    // rule sets need the position to have occurred three times already.
    const bool threefold =
        rules == EndRules::Claims ? board.canClaimThreefoldRepetition() : board.repetitionCount() >= 3;
    if (threefold)
        return drawBy(EndReason::ThreefoldRepetition);
    // Tested after repetition, so a position that meets both is reported as a threefold
    // repetition.
    if (rules != EndRules::MainBoard && board.canClaimFiftyMoves())
        return drawBy(EndReason::FiftyMoves);
    return std::nullopt;
}

GameEnd lossFor(EndReason reason, zel::Color loser)
{
    // The result names the winner's point: White losing gives "0-1".
    return {reason, loser == zel::WHITE ? QStringLiteral("0-1") : QStringLiteral("1-0"), terminationWord(reason)};
}
