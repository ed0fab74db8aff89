// Crash safety of a running event: the headless runner plays a simulated round robin and
// is killed with SIGKILL at random moments up to 20 times, restarted after each kill. Every
// restart must find a readable state that never lost a finished game, and the event it
// finally completes must equal an uninterrupted run of the same event: the same games
// and results, the same ratings in the personality files, one history line.

#include "competitions_fixture.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

namespace {

const QStringList ROSTER{"Ada", "Bea", "Cyd", "Dov", "Eli", "Fay", "Gus", "Hal"};

QStringList driverArgs(const QString &root)
{
    return {"--data", root + "/data", "--personalities", root + "/personality", "--simulate", "--delay-ms", "25",
            "--format", "Round Robin", "--games-per-pair", "2", "--ids", ROSTER.join(','), "--seed", "4242"};
}

void prepare(const QString &root)
{
    for (int i = 0; i < ROSTER.size(); ++i)
        writeFile(root + "/personality/" + ROSTER[i] + ".epr", personalityText(ROSTER[i], 1300 + 50 * i));
}

QJsonObject stateOf(const QString &root)
{
    return QJsonDocument::fromJson(readFile(root + "/data/zeldb/tournament_state.json")).object();
}

int gamesIn(const QJsonObject &state)
{
    int n = 0;
    for (const QJsonValue &r : state.value("rounds").toArray())
        for (const QJsonValue &p : r.toArray())
            n += p.toObject().value("result").isString() && !p.toObject().value("bye").toBool();
    return n;
}

// The results of every pairing, in order.
QStringList resultsOf(const QJsonObject &state)
{
    QStringList out;
    for (const QJsonValue &r : state.value("rounds").toArray())
        for (const QJsonValue &p : r.toArray()) {
            const QJsonObject o = p.toObject();
            out << o.value("white").toString() + "-" + o.value("black").toString() + " " + o.value("result").toString();
        }
    return out;
}

}  // namespace

class TstTournamentCrash : public QObject {
    Q_OBJECT
private slots:
    void killedTwentyTimes();
};

void TstTournamentCrash::killedTwentyTimes()
{
    QTemporaryDir clean, crashed;
    prepare(clean.path());
    prepare(crashed.path());

    QProcess reference;
    reference.start(DRIVER_PATH, driverArgs(clean.path()));
    QVERIFY(reference.waitForFinished(60000));
    QCOMPARE(reference.exitCode(), 0);
    const QJsonObject expected = stateOf(clean.path());
    QCOMPARE(expected.value("active").toBool(), false);
    QCOMPARE(gamesIn(expected), 56);

    std::mt19937 rng(QRandomGenerator::global()->generate());
    int kills = 0, starts = 0, lastGames = 0;
    QStringList savedAtKill;
    int midEvent = 0;
    while (true) {
        QProcess p;
        p.start(DRIVER_PATH, driverArgs(crashed.path()));
        QVERIFY(p.waitForStarted());
        ++starts;
        if (kills < 20) {
            // A random moment once the event is under way (its first line, "created" or
            // "resumed", is out): a game in progress, a result being saved, a personality
            // file or a report being rewritten. Every fourth kill falls in the start-up.
            if (kills % 4 != 3)
                while (!p.canReadLine() && p.state() == QProcess::Running)
                    p.waitForReadyRead(1000);
            const int ms = std::uniform_int_distribution<int>(0, 150)(rng);
            if (!p.waitForFinished(ms)) {
                p.kill();  // SIGKILL
                p.waitForFinished();
                ++kills;
                // Whatever the moment, the saved state is whole and lost no finished game.
                const QJsonObject now = stateOf(crashed.path());
                if (!now.isEmpty()) {
                    QVERIFY(gamesIn(now) >= lastGames);
                    lastGames = gamesIn(now);
                    midEvent += now.value("active").toBool() ? 1 : 0;
                    savedAtKill << QString::number(lastGames);
                } else {
                    QCOMPARE(lastGames, 0);  // killed before the event was first saved
                    savedAtKill << "-";
                }
                continue;
            }
        } else {
            QVERIFY(p.waitForFinished(60000));
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        break;
    }
    // A run may finish the event inside its random moment before the twentieth kill (the
    // last games of a simulated event take a few milliseconds): then the event ended
    // normally, and the kills before it must still have been many.
    QVERIFY2(kills >= 15, qPrintable(QStringLiteral("only %1 kills before the event ended").arg(kills)));
    QVERIFY2(midEvent >= 10, "most kills must hit a running event");
    qInfo("%d starts, %d kills; games saved at each kill: %s", starts, kills, qPrintable(savedAtKill.join(' ')));

    const QJsonObject got = stateOf(crashed.path());
    QCOMPARE(got.value("active").toBool(), false);
    QCOMPARE(gamesIn(got), gamesIn(expected));
    QCOMPARE(resultsOf(got), resultsOf(expected));
    QCOMPARE(got.value("players"), expected.value("players"));
    QVERIFY(got.value("pending_ratings").toObject().isEmpty());
    for (const QString &id : ROSTER)
        QCOMPARE(readFile(crashed.path() + "/personality/" + id + ".epr"),
                 readFile(clean.path() + "/personality/" + id + ".epr"));
    QCOMPARE(readFile(crashed.path() + "/data/zeldb/rating_games.json"),
             readFile(clean.path() + "/data/zeldb/rating_games.json"));
    QCOMPARE(readFile(crashed.path() + "/data/zeldb/tournament_history.jsonl").count('\n'), 1);
    const QString report = "/data/tournaments/Rising Knights Cup/Rising Knights Cup.txt";
    QCOMPARE(readFile(crashed.path() + report), readFile(clean.path() + report));
}

QTEST_GUILESS_MAIN(TstTournamentCrash)
#include "tst_tournamentcrash.moc"
