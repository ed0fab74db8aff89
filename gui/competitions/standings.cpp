/*
 * Works out tie-breaks, the crosstable and performance ratings by reading a tournament state,
 * which it never changes. Each calculation walks the pairings of the rounds, drops byes, pairings
 * without a second player or a result, and results that cannot be normalised, then looks at the
 * rest from one player's side. The text table is a rendering of the crosstable, whose rows and
 * columns both follow the standings order.
 */
#include "standings.h"

#include "pairing.h"

#include <cmath>

double _state_sonneborn_berger(const TournamentState &state, const QString &id)
{
    // A win over an opponent now on 3.5 points and a draw with one on 2 give 3.5 + 1 = 4.5. Points
    // are the current ones, so the sum can still move after the player's own games are over.
    double sb = 0;
    for (const TournamentRound &r : state.rounds)
        for (const TournamentPairing &p : r) {
            if (p.bye || !p.black || !p.result || !p.involves(id))
                continue;
            const auto result = _normalise_tournament_result(*p.result);
            if (!result)
                continue;
            const bool white = p.white == id;
            const QString opponent = white ? *p.black : p.white;
            const TournamentPlayer *o = state.player(opponent);
            if (!o)
                continue;
            const double score = _rating_score(*result, white);
            sb += score * o->points;
        }
    return std::round(sb * 100.0) / 100.0;
}

Crosstable _tournament_crosstable(const TournamentState &state, const std::function<void(const QString &)> &log)
{
    Crosstable ct;
    ct.standings = _state_standings(state);
    const int n = int(ct.standings.size());
    // Maps a player's identifier to his row, which is also his column.
    QMap<QString, int> pos;
    for (int i = 0; i < n; ++i)
        pos.insert(ct.standings[i].id, i);
    QList<QList<QStringList>> games(n, QList<QStringList>(n));
    for (const TournamentRound &r : state.rounds)
        for (const TournamentPairing &p : r) {
            // Both identifiers must be in the standings: QMap's operator[] below would insert 0
            // for a missing one and book the game to the leader's row.
            if (p.bye || !p.black || !p.result || !pos.contains(p.white) || !pos.contains(*p.black))
                continue;
            const auto result = _normalise_tournament_result(*p.result);
            if (!result) {
                if (log)
                    log(QStringLiteral(" Crosstable: ignored unrecognised result \"%1\" for %2 vs %3")
                            .arg(*p.result, p.white, *p.black));
                continue;
            }
            // Every game is entered twice, once from each side, so the cell [w][b] always mirrors
            // [b][w].
            const int w = pos[p.white], b = pos[*p.black];
            const QString wc = *result == QLatin1String("1-0") ? "1" : *result == QLatin1String("0-1") ? "0" : "=";
            const QString bc = *result == QLatin1String("1-0") ? "0" : *result == QLatin1String("0-1") ? "1" : "=";
            games[w][b].append(wc);
            games[b][w].append(bc);
        }
    for (int i = 0; i < n; ++i) {
        QStringList row;
        // Several games between the same two players share one cell in round order, for example
        // "1,=" for a win and then a draw.
        for (int j = 0; j < n; ++j)
            row << (i == j ? QStringLiteral("-") : games[i][j].isEmpty() ? QStringLiteral(".") : games[i][j].join(','));
        ct.cells.append(row);
    }
    return ct;
}

QString _tournament_crosstable_text(const TournamentState &state, const QString &title,
                                    const std::function<void(const QString &)> &log)
{
    const Crosstable ct = _tournament_crosstable(state, log);
    QStringList lines;
    lines << title.toUpper();
    QString header = QStringLiteral("Pos  Player").leftJustified(34);
    QStringList heads;
    for (int i = 0; i < ct.standings.size(); ++i) {
        const QString abbr = ct.standings[i].name.left(3);
        heads << QStringLiteral("%1:%2").arg(i + 1).arg(abbr.isEmpty() ? QStringLiteral("-") : abbr).rightJustified(7);
    }
    lines << header + heads.join(QLatin1Char(' '));
    for (int i = 0; i < ct.standings.size(); ++i) {
        QStringList cells;
        for (const QString &c : ct.cells[i])
            cells << c.rightJustified(7);
        lines << QStringLiteral("%1.  %2 %3")
                     .arg(i + 1, 2)
                     .arg(ct.standings[i].name.left(26).leftJustified(26), cells.join(QLatin1Char(' ')));
    }
    return lines.join(QLatin1Char('\n'));
}

// A win against 1600 and a draw against 1400 give an average of 1500 plus 400 × 1 / 2, so 1700.
std::optional<int> tournamentPerformance(const TournamentState &state, const QString &id)
{
    QList<QPair<int, double>> games;
    for (const TournamentRound &r : state.rounds)
        for (const TournamentPairing &p : r) {
            if (p.bye || !p.black || !p.result || !p.involves(id))
                continue;
            const auto result = _normalise_tournament_result(*p.result);
            if (!result)
                continue;
            const bool white = p.white == id;
            const QString opponent = white ? *p.black : p.white;
            const TournamentPlayer *o = state.player(opponent);
            if (!o)
                continue;
            // Falls back to the opponent's present rating when the pairing holds none for him.
            const int rating = p.rating_before.value(opponent, o->rating);
            games.append({rating, _rating_score(*result, white)});
        }
    return performanceRating(games);
}
