/*
 * Deals the pairings of a round robin or gauntlet out to shards in schedule order, reads a
 * pairing's shard back, and splits PGN text into games keyed by their Round tag.
 */
#include "tournamentshards.h"

#include <QRegularExpression>

void assignShards(CustomTournamentState &s, int count)
{
    if (count <= 1 || s.base.isSwiss())
        return;
    QMap<QString, int> meetings;
    QMap<QString, int> couple;  // pair -> the shard of its open couple
    int next = 0;
    for (TournamentRound &round : s.base.rounds)
        for (TournamentPairing &p : round) {
            if (p.bye || !p.black)
                continue;
            // Ordering the two names gives both colourings of a pair the same key.
            const QString pair = std::min(p.white, *p.black) + QLatin1Char('\n') + std::max(p.white, *p.black);
            const int j = meetings.value(pair, 0);
            // An even number of earlier meetings opens a new couple: with count 2, A-B twice gets
            // shard 1 both times, then A-C gets 2.
            if (j % 2 == 0)
                couple[pair] = next++ % count + 1;
            meetings[pair] = j + 1;
            p.extra.insert("shard", couple[pair]);
        }
}

int shardOf(const TournamentPairing &p)
{
    return p.extra.value("shard").toInt(1);
}

QMap<QString, QString> pgnGamesByRound(const QString &pgn)
{
    QMap<QString, QString> out;
    static const QRegularExpression start(QStringLiteral(R"((?:^|\n)(?=\[Event ))"));
    static const QRegularExpression round(QStringLiteral(R"re(\[Round "([^"]*)"\])re"));
    // The lookahead leaves the Event tag at the head of its game; of games sharing a Round tag the
    // last one stays.
    for (const QString &game : pgn.split(start, Qt::SkipEmptyParts)) {
        const auto m = round.match(game);
        if (m.hasMatch() && game.trimmed().size() > 0)
            out.insert(m.captured(1), game.trimmed() + QStringLiteral("\n\n"));
    }
    return out;
}
