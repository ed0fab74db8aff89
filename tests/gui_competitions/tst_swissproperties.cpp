// The Swiss pairing checked against its rules on 1,000 random events of 5 to 40 players
// with random results: nobody meets the same opponent twice, nobody gets a second bye,
// colours never differ by more than two or repeat three times in a row, every round pairs
// everyone once, and the first round sets the top half against the bottom half.

#include "competitions/pairing.h"
#include "competitions/standings.h"

#include <QtTest>

#include <random>

class TstSwissProperties : public QObject {
    Q_OBJECT
private slots:
    void randomEvents();
};

void TstSwissProperties::randomEvents()
{
    std::mt19937_64 rng(20260214);
    int relaxed = 0, repeated = 0, events = 0, rounds = 0;
    qint64 maxNodes = 0;
    for (int e = 0; e < 1000; ++e) {
        const int n = std::uniform_int_distribution<int>(5, 40)(rng);
        TournamentState s;
        s.format = FORMAT_SWISS;
        s.round_limit = swissRoundLimit(n);
        for (int i = 0; i < n; ++i) {
            TournamentPlayer p;
            p.id = QStringLiteral("p%1").arg(i);
            p.name = p.id;
            p.rating = std::uniform_int_distribution<int>(800, 2800)(rng);
            s.players.append(p);
        }
        QSet<QString> met;
        QMap<QString, QString> colours;  // id -> "WBW..." over games
        for (int r = 0; r < s.round_limit; ++r) {
            SwissDiagnostics diag;
            TournamentRound round = _new_swiss_round(s, &diag);
            relaxed += diag.relaxedColours;
            repeated += diag.repeatedPairs;
            maxNodes = std::max<qint64>(maxNodes, diag.nodes);
            const QList<TournamentPlayer> order = _state_standings(s);
            QSet<QString> seen;
            for (const TournamentPairing &p : round) {
                QVERIFY2(!seen.contains(p.white), "paired twice in a round");
                seen << p.white;
                if (p.bye) {
                    QVERIFY2(!s.player(p.white)->swiss_bye, "second bye");
                    s.player(p.white)->swiss_bye = true;
                    s.player(p.white)->points += 1;
                    continue;
                }
                const QString b = *p.black;
                QVERIFY(!seen.contains(b));
                seen << b;
                const QString key = p.white < b ? p.white + "|" + b : b + "|" + p.white;
                QVERIFY2(!met.contains(key), qPrintable("repeat pairing " + key));
                met << key;
                colours[p.white] += 'W';
                colours[b] += 'B';
            }
            QCOMPARE(seen.size(), n);
            QCOMPARE(round.size(), (n + 1) / 2);
            if (r == 0) {
                // All level: the i-th of the top half meets the i-th of the bottom half.
                const int paired = n - (n % 2);
                for (int i = 0; i < paired / 2; ++i) {
                    const TournamentPairing &p = round[i + (n % 2)];
                    const QSet<QString> pair{p.white, *p.black};
                    QCOMPARE(pair, (QSet<QString>{order[i].id, order[i + paired / 2].id}));
                }
            }
            for (auto it = colours.begin(); it != colours.end(); ++it) {
                const QString &c = it.value();
                QVERIFY2(qAbs(c.count('W') - c.count('B')) <= 2, qPrintable(it.key() + " " + c));
                QVERIFY2(!c.contains("WWW") && !c.contains("BBB"), qPrintable(it.key() + " " + c));
            }
            // Random results.
            for (TournamentPairing &p : round) {
                if (p.bye)
                    continue;
                const int x = std::uniform_int_distribution<int>(0, 2)(rng);
                p.result = x == 0 ? "1-0" : x == 1 ? "0-1" : "1/2-1/2";
                const double ws = _rating_score(*p.result, true);
                s.player(p.white)->points += ws;
                s.player(*p.black)->points += 1 - ws;
            }
            s.rounds.append(round);
            ++rounds;
        }
        ++events;
    }
    QCOMPARE(events, 1000);
    QCOMPARE(repeated, 0);
    QCOMPARE(relaxed, 0);
    qInfo("%d events, %d rounds, largest search %lld steps", events, rounds, maxNodes);
}

QTEST_GUILESS_MAIN(TstSwissProperties)
#include "tst_swissproperties.moc"
