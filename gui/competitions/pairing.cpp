/*
 * Builds tournament rounds as values and leaves appending them to the caller. Round robins rotate
 * a list of places, and the event function repeats those rounds with colours turned. The Swiss
 * path ranks the players, replays the stored rounds into colour histories and a set of met pairs,
 * then runs a backtracking search over ranking indices. That search is repeated with looser rules
 * until one attempt succeeds, and colours are assigned to its pairs at the end. Indices in the
 * search are positions in the ranking, so a lower index means a higher-ranked player.
 */
#include "pairing.h"

#include "standings.h"

#include <QSet>

#include <algorithm>
#include <functional>

// Place 0 stays put while the others rotate, so each pair meets once in n - 1 rounds. For A B C D,
// White named first, the rounds are A-D C-B, then C-A D-B, then A-B D-C. No ids give no rounds; a
// single id gives one round without pairings.
QList<TournamentRound> _tournament_pairings_round_robin(const QStringList &ids)
{
    QList<std::optional<QString>> places;
    for (const QString &id : ids)
        places.append(id);
    if (places.size() % 2 == 1)
        places.append(std::nullopt);
    const int n = int(places.size());
    QList<TournamentRound> rounds;
    for (int r = 0; r + 1 < n; ++r) {
        TournamentRound round;
        for (int i = 0; i < n / 2; ++i) {
            const auto &a = places[i];
            const auto &b = places[n - 1 - i];
            // The partner of the empty place gets no pairing at all here, unlike a Swiss bye,
            // which is recorded as a finished pairing.
            if (!a || !b)
                continue;
            TournamentPairing p;
            // Alternating by round and board keeps the fixed place 0 from having the same colour
            // throughout: it is White in even r and Black in odd r.
            const bool swap = (r + i) % 2 == 1;
            p.white = swap ? *b : *a;
            p.black = swap ? *a : *b;
            round.append(p);
        }
        rounds.append(round);
        // Keep place 0, move the last place to position 1.
        places.insert(1, places.takeLast());
    }
    return rounds;
}

QList<TournamentRound> roundRobinEvent(const QStringList &ids, int gamesPerPair)
{
    // A gamesPerPair of zero or less still yields one cycle. Two cycles over four ids give six
    // rounds, the last three with colours reversed.
    const QList<TournamentRound> base = _tournament_pairings_round_robin(ids);
    QList<TournamentRound> all;
    for (int cycle = 0; cycle < std::max(1, gamesPerPair); ++cycle)
        for (TournamentRound round : base) {
            // The loop variable is a copy, so the base rounds stay unswapped for later cycles.
            // Black can be dereferenced because the base rounds hold full pairs only.
            if (cycle % 2 == 1)
                for (TournamentPairing &p : round)
                    std::swap(p.white, *p.black);
            all.append(round);
        }
    return all;
}

int _swiss_colour_balance(const TournamentState &state, const QString &id)
{
    // A bye is no game: it names its player as White but gives him no colour.
    int balance = 0;
    for (const TournamentRound &r : state.rounds)
        for (const TournamentPairing &p : r) {
            if (p.bye || !p.black)
                continue;
            if (p.white == id)
                ++balance;
            else if (*p.black == id)
                --balance;
        }
    return balance;
}

QList<TournamentPlayer> _state_standings(const TournamentState &state)
{
    QList<TournamentPlayer> players = state.players;
    // Tie-break values are computed once before sorting, since the comparator runs many times and
    // each value is derived from the whole state. Players equal in every criterion keep their
    // order from the state.
    QMap<QString, double> sb;
    for (const TournamentPlayer &p : players)
        sb.insert(p.id, _state_sonneborn_berger(state, p.id));
    std::stable_sort(players.begin(), players.end(), [&](const TournamentPlayer &a, const TournamentPlayer &b) {
        if (a.points != b.points)
            return a.points > b.points;
        if (sb.value(a.id) != sb.value(b.id))
            return sb.value(a.id) > sb.value(b.id);
        if (a.rating != b.rating)
            return a.rating > b.rating;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return players;
}

namespace {

// NoColour has two meanings: from preference() it is the absence of a wish, from colourFor() it
// says that no permitted assignment exists.
enum Colour { White = 0, Black = 1, NoColour = 2 };

struct SwissPlayer {
    QString id;
    double points = 0;
    int balance = 0;      // whites minus blacks
    QList<Colour> colours;  // games in round order
    bool hadBye = false;
};

// Colour c would break an absolute rule: a colour difference beyond 2 or a third game
// in a row with the same colour.
bool forbidden(const SwissPlayer &p, Colour c)
{
    if (c == White && p.balance >= 2)
        return true;
    if (c == Black && p.balance <= -2)
        return true;
    // Byes are not in the colour list, so White, White, bye still forbids White in the next game.
    const int n = int(p.colours.size());
    return n >= 2 && p.colours[n - 1] == c && p.colours[n - 2] == c;
}

Colour preference(const SwissPlayer &p)
{
    // The wish pulls the balance towards zero. At zero it alternates with the last game, so White
    // then Black gives a wish for White; a player without games has none.
    if (p.balance < 0)
        return White;
    if (p.balance > 0)
        return Black;
    if (!p.colours.isEmpty())
        return p.colours.last() == White ? Black : White;
    return NoColour;
}

// How firmly a player wants his preferred colour.
int strength(const SwissPlayer &p)
{
    const Colour pref = preference(p);
    if (pref == NoColour)
        return 0;
    // The wish is absolute when the opposite colour is forbidden. After White, Black, Black the
    // balance is -1 and a third Black is barred, so White has strength 3; a plain imbalance gives
    // 2 and mere alternation 1.
    if (forbidden(p, pref == White ? Black : White))
        return 3;
    return std::abs(p.balance) >= 1 ? 2 : 1;
}

struct Search {
    QList<SwissPlayer> players;  // ranking order
    // Holds unordered pairs: key() puts the smaller index in the high half, so key(5, 2) equals
    // key(2, 5).
    QSet<quint64> played;
    bool hardColours = true;
    bool allowRepeats = false;
    int nodes = 0;
    int budget = 50000;
    QList<QPair<int, int>> pairs;

    static quint64 key(int a, int b) { return a < b ? (quint64(a) << 32) | quint64(b) : (quint64(b) << 32) | quint64(a); }
    bool met(int a, int b) const { return played.contains(key(a, b)); }

    // Colour of the higher-ranked player a against b on the given board; NoColour when
    // every assignment breaks an absolute rule of one of them.
    Colour colourFor(int a, int b, int board, bool strict) const
    {
        const SwissPlayer &pa = players[a], &pb = players[b];
        // Each flag covers both players at once, because giving a White necessarily gives b Black.
        // The wish chosen below is checked against these flags before it is returned.
        const bool aWhiteOk = !forbidden(pa, White) && !forbidden(pb, Black);
        const bool aBlackOk = !forbidden(pa, Black) && !forbidden(pb, White);
        if (strict && !aWhiteOk && !aBlackOk)
            return NoColour;
        const Colour prefA = preference(pa), prefB = preference(pb);
        Colour wanted;
        if (prefA != NoColour && prefB != NoColour && prefA != prefB)
            wanted = prefA;
        else if (prefA == NoColour && prefB == NoColour)
            wanted = board % 2 == 0 ? White : Black;
        else if (prefA == NoColour)
            wanted = prefB == White ? Black : White;
        else if (prefB == NoColour)
            wanted = prefA;
        else {
            // Same wish: the firmer one gets it, then the higher-ranked.
            const int sa = strength(pa), sb = strength(pb);
            // The result is a's colour, so when b wins the dispute a receives the opposite. If
            // both want White with strengths 1 and 2, b gets White and a gets Black.
            wanted = sb > sa ? (prefB == White ? Black : White) : prefA;
        }
        const Colour other = wanted == White ? Black : White;
        if (wanted == White ? aWhiteOk : aBlackOk)
            return wanted;
        if (wanted == White ? aBlackOk : aWhiteOk)
            return other;
        // Reached when neither assignment is permitted. A relaxed search still needs a colour, so
        // it takes the wish regardless of the rules.
        return strict ? NoColour : wanted;
    }

    bool colourMatch(int a, int b) const
    {
        const Colour pa = preference(players[a]), pb = preference(players[b]);
        return pa == NoColour || pb == NoColour || pa != pb;
    }

    QList<int> candidates(int p, const QList<int> &unpaired) const
    {
        QList<int> bracket, lower;
        // Callers pass the remaining players in ranking order with p ranked above them, so a
        // different score means a lower one and both lists stay in ranking order.
        for (int q : unpaired) {
            if (q == p)
                continue;
            (players[q].points == players[p].points ? bracket : lower).append(q);
        }
        QList<int> out;
        // The stable sort moves compatible colour wishes forward without disturbing the ranking
        // within the two halves.
        auto colourFirst = [&](QList<int> list) {
            std::stable_sort(list.begin(), list.end(), [&](int x, int y) { return colourMatch(p, x) && !colourMatch(p, y); });
            return list;
        };
        if (!bracket.isEmpty()) {
            // p is the top of its bracket [p, bracket...]: half the bracket is S1.
            const int size = int(bracket.size()) + 1;
            // With six equal scores and p = 0, the bracket is 1 to 5 and half is 3, so the order
            // before colour wishes is 3, 4, 5, then 2, 1. Since the bracket shrinks as pairs are
            // made, this leads to 0-3, 1-4, 2-5 when nothing interferes.
            const int half = size / 2;
            QList<int> s2 = bracket.mid(half - 1);
            QList<int> s1rest = bracket.mid(0, half - 1);
            std::reverse(s1rest.begin(), s1rest.end());
            out << colourFirst(s2) << colourFirst(s1rest);
        }
        // Floating down: the next score group first, colour wishes first within a group.
        int i = 0;
        // Equal scores are contiguous in the ranking, so i to j spans one score group. Sorting
        // group by group keeps a colour match from pulling in an opponent from further down.
        while (i < lower.size()) {
            int j = i;
            while (j < lower.size() && players[lower[j]].points == players[lower[i]].points)
                ++j;
            out << colourFirst(lower.mid(i, j - i));
            i = j;
        }
        return out;
    }

    // Depth-first search that pairs the highest-ranked remaining player and recurses on the rest.
    // The list is passed by value, so undoing a choice means dropping its entry from pairs. False
    // means either that no pairing exists or that the node budget ran out.
    bool run(QList<int> unpaired)
    {
        if (unpaired.isEmpty())
            return true;
        if (++nodes > budget)
            return false;
        const int p = unpaired.takeFirst();
        for (int q : candidates(p, unpaired)) {
            if (!allowRepeats && met(p, q))
                continue;
            // The board number affects only the wished colour, not whether a permitted assignment
            // exists, so this test depends on the two players alone.
            if (hardColours && colourFor(p, q, int(pairs.size()), true) == NoColour)
                continue;
            QList<int> rest = unpaired;
            rest.removeOne(q);
            pairs.append({p, q});
            if (run(rest))
                return true;
            pairs.removeLast();
            // Once the budget is spent, every level returns at once instead of trying its
            // remaining candidates.
            if (nodes > budget)
                return false;
        }
        return false;
    }
};

}  // namespace

TournamentRound _new_swiss_round(const TournamentState &state, SwissDiagnostics *diag)
{
    const QList<TournamentPlayer> ranking = _state_standings(state);
    Search base;
    QMap<QString, int> index;
    for (const TournamentPlayer &tp : ranking) {
        index.insert(tp.id, int(base.players.size()));
        SwissPlayer sp;
        sp.id = tp.id;
        sp.points = tp.points;
        sp.hadBye = tp.swiss_bye;
        base.players.append(sp);
    }
    for (const TournamentRound &r : state.rounds)
        for (const TournamentPairing &p : r) {
            if (p.bye || !p.black) {
                if (index.contains(p.white))
                    base.players[index[p.white]].hadBye = true;
                continue;
            }
            // A game against someone no longer in the player list counts neither as a meeting nor
            // towards the colours.
            if (!index.contains(p.white) || !index.contains(*p.black))
                continue;
            const int w = index[p.white], b = index[*p.black];
            base.played.insert(Search::key(w, b));
            base.players[w].colours.append(White);
            base.players[w].balance += 1;
            base.players[b].colours.append(Black);
            base.players[b].balance -= 1;
        }

    const int n = int(base.players.size());
    const int roundNumber = int(state.rounds.size()) + 1;
    QList<int> byeCandidates;  // lowest-ranked first, those without a bye before the rest
    if (n % 2 == 1) {
        // With five players and a previous bye for index 4, the order becomes 3, 2, 1, 0, 4.
        for (int i = n - 1; i >= 0; --i)
            if (!base.players[i].hadBye)
                byeCandidates.append(i);
        for (int i = n - 1; i >= 0; --i)
            if (base.players[i].hadBye)
                byeCandidates.append(i);
    } else {
        // The marker -1 matches no player index, so an even field is searched once per level with
        // everybody included.
        byeCandidates.append(-1);
    }

    Search found;
    int bye = -1;
    bool ok = false;
    int totalNodes = 0;
    // Strictest first: every rule; then colours only preferred; then repeats allowed.
    for (int level = 0; level < 3 && !ok; ++level) {
        for (int candidate : byeCandidates) {
            // A second bye only when nobody is left without one.
            if (candidate >= 0 && base.players[candidate].hadBye && byeCandidates.first() >= 0
                && !base.players[byeCandidates.first()].hadBye && level < 2)
                continue;
            // Each attempt starts from a fresh copy with its own node count and budget; totalNodes
            // adds up the failed attempts too.
            Search s = base;
            s.hardColours = level == 0;
            // At this last level no pair is refused, so the first candidate is taken at each step
            // and the search uses one node per pair without backtracking.
            s.allowRepeats = level == 2;
            QList<int> unpaired;
            for (int i = 0; i < n; ++i)
                if (i != candidate)
                    unpaired.append(i);
            ok = s.run(unpaired);
            totalNodes += s.nodes;
            if (ok) {
                found = s;
                bye = candidate;
                if (diag) {
                    diag->relaxedColours = level >= 1;
                    diag->repeatedPairs = level == 2;
                }
                break;
            }
        }
    }
    if (diag)
        diag->nodes = totalNodes;

    TournamentRound round;
    // The bye comes first in the round and leaves black empty. Its key takes the number of the
    // round being built, so after three stored rounds it is "R4B".
    if (bye >= 0) {
        TournamentPairing p;
        p.white = base.players[bye].id;
        p.result = QStringLiteral("1-0");
        p.bye = true;
        p.key = QStringLiteral("R%1B").arg(roundNumber);
        round.append(p);
    }
    // Boards in ranking order of their higher-ranked player.
    std::sort(found.pairs.begin(), found.pairs.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    for (int board = 0; board < found.pairs.size(); ++board) {
        const auto [a, b] = found.pairs[board];
        // Colours are worked out again with the strictness that succeeded. The first index of a
        // pair is the higher-ranked player, as colourFor() expects, and the board parity decides
        // when neither has a wish.
        const Colour ca = found.colourFor(a, b, board, found.hardColours);
        TournamentPairing p;
        p.white = ca == Black ? found.players[b].id : found.players[a].id;
        p.black = ca == Black ? found.players[a].id : found.players[b].id;
        round.append(p);
    }
    return round;
}
