// zel-tournament as engine testers drive it: every option a bad value of which is refused
// with the option named, the SPRT (stopping at its bound, its LLR recomputed apart from
// the runner from the games written), resign and draw adjudication by score, and the
// opening order with a seed.

#include "competitions/customtournament.h"
#include "competitions/scoreadjudication.h"
#include "competitions/sprt.h"
#include "competitions/tournamentcli.h"
#include "competitions/tournamentshards.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Tests the tournament runner on two levels. Some tests call the option parser, the SPRT, the pair
// statistics, the adjudicator and the opening assignment directly; the others start the program at
// RUNNER_PATH and judge it by its exit status, its output, the PGN and report files and the logs
// its engines write, and they are skipped when RUNNER_PATH is not defined. The tests that play
// games use fake_mover as the engine and a temporary folder for the state. Command lines mostly go
// through words(), which cuts at every space and knows no quotes, so a path or value in them must
// not contain one.
QStringList words(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The beginning shared by the parser's lines: two engines and a time control. It ends in a space
// so that an option can be appended directly. The commands are not started, as these lines are
// just parsed or refused.
const QString TWO = QStringLiteral("-engine cmd=/a -engine cmd=/b -tc 1 ");

// A fake_mover talk file: per process, in the order they started, the lines it received.
QList<QStringList> processesOf(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty list, so the caller's count of processes fails.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Maps a process id to its place in out. With the lines "12 started", "15 started", "12
    // isready" the result is two lists, the first holding "isready" and the second empty.
    QMap<QString, int> index;
    QList<QStringList> out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QString pid = line.section(' ', 0, 0), text = line.section(' ', 1);
        if (text == QLatin1String("started")) {
            // If the system gives an id out again, the new "started" replaces the old place, and
            // later lines go to the new process.
            index.insert(pid, int(out.size()));
            out.append(QStringList());
        } else if (index.contains(pid)) {
            out[index.value(pid)] << text;
        }
    }
    return out;
}

}  // namespace

// Slots run in the order declared here, and each _data table feeds the slot of the same name. The
// class has no fields, so no slot relies on what another one left behind.
class TstTournamentRunner : public QObject {
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void badOptionExitsWithStatus2();
    void sprtBoundsAndCounts();
    void pairStatistics();
    void scoreAdjudication_data();
    void scoreAdjudication();
    void openingOrder();
    void sprtStopsAtTheBound();
    void fixedLimitsReachTheEngines();
    void enginesKeptBetweenGames_data();
    void enginesKeptBetweenGames();
    void eventsKeepTheirOwnFiles();
    void shardsMergeIntoOneEvent();
};

// Refused rows add a bad option, key or value to TWO, and error is a fragment of the expected
// message, not the whole. The one accepted row is tied to the numbers checked in options(): its
// values and those checks must change together.
void TstTournamentRunner::options_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("every tester option") << TWO + "-openings file=o.epd format=epd order=random plies=8 start=3 -srand 42 "
                                                  "-sprt elo0=0 elo1=5 alpha=0.05 beta=0.05 model=logistic "
                                                  "-resign movecount=3 score=600 twosided=true "
                                                  "-draw movenumber=40 movecount=8 score=10 -repeat 2 -noswap -reverse "
                                                  "-wait 50 -pgnout out.pgn min fi -epdout out.epd -recover -maxmoves 80 -variant fischerandom "
                                                  "-each restart=off"
                                         << "";
    QTest::newRow("unknown option") << TWO + "-bogus" << "unknown option \"-bogus\"";
    QTest::newRow("unknown openings key") << TWO + "-openings file=o.epd sort=random" << "-openings: unknown key \"sort\"";
    QTest::newRow("bad order") << TWO + "-openings file=o.epd order=shuffled" << "-openings order: bad value \"shuffled\"";
    QTest::newRow("bad plies") << TWO + "-openings file=o.epd plies=x" << "-openings plies: bad value";
    QTest::newRow("openings without a file") << TWO + "-openings order=random" << "-openings needs file=";
    QTest::newRow("unknown pgnout flag") << TWO + "-pgnout a.pgn max" << "-pgnout: unknown flag \"max\"";
    QTest::newRow("sprt key") << TWO + "-sprt elo0=0 elo1=5 gamma=1" << "-sprt: unknown key \"gamma\"";
    QTest::newRow("sprt alpha") << TWO + "-sprt elo0=0 elo1=5 alpha=0.7" << "-sprt alpha=\"0.7\"";
    QTest::newRow("sprt model") << TWO + "-sprt elo0=0 elo1=5 model=bayes" << "-sprt model=\"bayes\"";
    QTest::newRow("sprt without elo1") << TWO + "-sprt elo0=0" << "needs elo0= and elo1=";
    QTest::newRow("sprt elo order") << TWO + "-sprt elo0=5 elo1=0" << "elo1 must be above elo0";
    // TWO already has two engines, so this one is the third.
    QTest::newRow("sprt of three") << TWO + "-engine cmd=/c -sprt elo0=0 elo1=5" << "exactly two -engine";
    QTest::newRow("resign key") << TWO + "-resign movecount=3 cp=600" << "-resign: unknown key \"cp\"";
    QTest::newRow("resign twosided") << TWO + "-resign movecount=3 score=600 twosided=yes" << "-resign twosided=\"yes\"";
    QTest::newRow("resign incomplete") << TWO + "-resign movecount=3" << "-resign needs movecount= and score=";
    QTest::newRow("draw value") << TWO + "-draw movenumber=x movecount=8 score=10" << "-draw movenumber=\"x\"";
    QTest::newRow("srand") << TWO + "-srand -5" << "-srand: \"-5\"";
    QTest::newRow("srand text") << TWO + "-srand seed" << "-srand: \"seed\"";
    QTest::newRow("noswap in a swiss") << TWO + "-tournament swiss -noswap" << "do not apply to a Swiss";
    QTest::newRow("depth") << TWO + "-each depth=0" << "depth=\"0\": a whole number above 0";
    QTest::newRow("nodes") << TWO + "-each nodes=1.5" << "nodes=\"1.5\"";
    // Without a clock nothing would end a search, so one of the fixed limits has to be given.
    QTest::newRow("tc=inf without a limit") << TWO + "-each tc=inf" << "tc=inf needs depth=, nodes= or st=";
    QTest::newRow("nodes for WinBoard") << TWO + "-each proto=xboard nodes=100" << "nodes= needs a UCI engine";
    QTest::newRow("restart value") << TWO + "-each restart=sometimes" << "restart=\"sometimes\": on or off";
    QTest::newRow("variant") << TWO + "-variant crazyhouse" << "-variant \"crazyhouse\": standard or fischerandom";
    QTest::newRow("repeat zero") << TWO + "-repeat 0" << "-repeat: \"0\"";
}

void TstTournamentRunner::options()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QString got;
    // The result is false when the line is refused, and got then holds the reason. On success it
    // can be read through the arrow like a pointer.
    const auto c = parseTournamentCli(words(line), &got);
    if (error.isEmpty()) {
        QVERIFY2(c, qPrintable(got));
        QVERIFY(c->sprt && c->sprt->model == SprtParameters::Model::Logistic && c->sprt->elo1 == 5);
        QCOMPARE(c->adjudication.resignMoveCount, 3);
        QVERIFY(c->adjudication.resignTwoSided);
        QCOMPARE(c->adjudication.drawMoveNumber, 40);
        // start=3 stays 3 here, counted from 1 as on the command line. assignOpenings counts from
        // 0, as openingOrder() shows with 7 for start=8.
        QVERIFY(c->randomOrder && c->seed == 42u && c->openingPlies == 8 && c->openingStart == 3);
        QVERIFY(c->noSwap && c->reverse && c->pgnMinimal && c->waitMs == 50);
        QCOMPARE(c->epdOut, QString("out.epd"));
        // -maxmoves counts full moves and the field counts plies: 80 x 2 = 160.
        QCOMPARE(c->maxPlies, 160);
        QVERIFY(c->chess960);
        // The option was given once under -each and has to reach both engines.
        QVERIFY(c->engines[0].keepsProcess() && c->engines[1].keepsProcess());
        // What the state keeps survives a resume.
        const QJsonObject saved = c->toJson();
        QCOMPARE(SprtParameters::fromJson(saved.value("sprt").toObject())->elo1, 5.0);
        QCOMPARE(ScoreAdjudicationRules::fromJson(saved.value("adjudication").toObject()).drawScore, 10);
        QVERIFY(EngineSpec::fromJson(saved.value("engines").toArray().at(1).toObject()).keepsProcess());
        // The same as an event file.
        const QJsonObject event = QJsonDocument::fromJson(R"({"engines": [{"cmd": "/a"}, {"cmd": "/b"}], "tc": "1",
            "sprt": {"elo0": 0, "elo1": 5, "model": "logistic"}, "resign": {"movecount": 3, "score": 600},
            "openings": {"file": "o.epd", "order": "random"}, "srand": 42, "noswap": true})").object();
        const auto e = parseTournamentEvent(event, &got);
        QVERIFY2(e, qPrintable(got));
        QVERIFY(e->sprt && e->sprt->model == SprtParameters::Model::Logistic && e->adjudication.resignScore == 600);
        QVERIFY(e->randomOrder && e->seed == 42u && e->noSwap && e->openings == "o.epd");
    } else {
        QVERIFY(!c);
        QVERIFY2(got.contains(error), qPrintable(got));
    }
}

void TstTournamentRunner::badOptionExitsWithStatus2()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    // "min" is a flag of -pgnout and no key of -openings, so the first line tests that a flag is
    // not accepted by the wrong option. The second has an alpha out of range.
    for (const QString &line : {TWO + "-openings file=o.epd plies=8 min", TWO + "-sprt elo0=0 elo1=5 alpha=1"}) {
        QProcess p;
        p.start(QStringLiteral(RUNNER_PATH), words(line));
        QVERIFY(p.waitForFinished(10000));
        // Status 2 stands for a command line that is refused, apart from the 1 that an incomplete
        // merge returns.
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The word "min" occurs in the first line only, so it tells which message to expect.
        QVERIFY2(err.contains(line.contains("min") ? "-openings: unknown key \"min\"" : "-sprt alpha"), qPrintable(err));
    }
#endif
}

void TstTournamentRunner::sprtBoundsAndCounts()
{
    SprtParameters p;
    // The bounds are ln(beta / (1 - alpha)) and ln((1 - beta) / alpha). With the defaults of 0.05
    // for both this is ln(0.05 / 0.95) = -2.944 and its mirror image.
    QCOMPARE(QString::number(p.lowerBound(), 'f', 3), QString("-2.944"));
    QCOMPARE(QString::number(p.upperBound(), 'f', 3), QString("2.944"));
    SprtCounts none;
    // No games must give exactly 0, with no division by an empty count.
    QCOMPARE(sprtLlr(p, none), 0.0);
    // Only wins: the counts' floor gives the test a variance, and it ends for H1.
    SprtCounts wins;
    // The index is the pair's score in half points, so 4 is a pair won 2-0.
    wins.pairs[4] = 20;
    QCOMPARE(sprtDecision(p, sprtLlr(p, wins)), SprtDecision::H1);
    // Even pairs at elo0 = 0: the evidence points to H0 as it grows.
    SprtCounts even;
    even.pairs = {10, 40, 100, 40, 10};
    const double small = sprtLlr(p, even);
    // The same proportions with a hundred times the pairs: the ratio has to move further from
    // zero, far enough to cross the lower bound.
    even.pairs = {1000, 4000, 10000, 4000, 1000};
    QVERIFY(sprtLlr(p, even) < small && small < 0);
    QCOMPARE(sprtDecision(p, sprtLlr(p, even)), SprtDecision::H0);
    // Games outside pairs: trinomial.
    SprtCounts single;
    // The order is losses, draws, wins, the reverse of the text checked below. The score is (30 +
    // 10) / 60 = 0.667, well above even, hence a positive ratio.
    single.games = {10, 20, 30};
    QVERIFY(sprtLlr(p, single) > 0);
    QVERIFY(sprtText(p, single).contains("60 games: 30 W 20 D 10 L"));
}

void TstTournamentRunner::pairStatistics()
{
    // Six games of A and B, colours alternating; the pairs (games 1-2, 3-4, 5-6) give A
    // 2, 1 and 1½ points.
    TournamentState s;
    const char *results[] = {"1-0", "0-1", "1/2-1/2", "1/2-1/2", "1-0", "1/2-1/2"};
    for (int g = 0; g < 6; ++g) {
        TournamentPairing p;
        p.key = QStringLiteral("R%1M1").arg(g + 1);
        // A has White in games 1, 3 and 5. "0-1" in game 2 is therefore another win for A, and A
        // ends with 3 wins, 3 draws and no loss.
        p.white = g % 2 ? "B" : "A";
        p.black = g % 2 ? "A" : "B";
        p.result = results[g];
        s.rounds << TournamentRound{p};
    }
    const QString text = pairStatisticsText(s, true);
    // 4.5 points of 6 are 0.750, and 400 x log10(0.75 / 0.25) = 190.8 Elo.
    QVERIFY2(text.startsWith("A vs B: 3 - 0 - 3  [0.750] 6  Elo 190.8 +/- "), qPrintable(text));
    // The five counts stand for pairs worth 0, ½, 1, 1½ and 2 points. The pairs here gave 2, 1 and
    // 1½, so the last three places hold one each.
    QVERIFY2(text.contains("Ptnml(0-2) [0, 0, 1, 1, 1]"), qPrintable(text));
    // Pairs 0.5, 0.75, 1 (on 0..1): mean 0.75, one game's variance 2 × 1/24.
    const double nelo = 0.25 / std::sqrt(2.0 / 24.0) * 800 / std::log(10.0);
    QVERIFY2(text.contains(QStringLiteral("nElo %1 +/-").arg(nelo, 0, 'f', 1)), qPrintable(text));
    QVERIFY(!pairStatisticsText(s, false).contains("Ptnml"));
}

// Each score is from the view of the side that moved, so a lost position for Black is a negative
// score on Black's own move.
void TstTournamentRunner::scoreAdjudication_data()
{
    QTest::addColumn<QString>("rules");  // "-resign ..." / "-draw ..." words
    QTest::addColumn<QString>("moves");  // side:score:move ... ("-" for no score)
    QTest::addColumn<int>("at");         // the move that decides (0-based), -1: none
    QTest::addColumn<QString>("result");
    // White plays its moves at even indexes, Black at odd ones.
    QTest::newRow("black resigns after three low scores")
        << "-resign movecount=3 score=500" << "0:600:1 1:-600:1 0:600:2 1:-600:2 0:600:3 1:-600:3" << 5 << "1-0";
    // The -100 at index 3 starts Black's count afresh, and a single low score follows it.
    QTest::newRow("a better move breaks the run")
        << "-resign movecount=3 score=500" << "0:600:1 1:-600:1 0:600:2 1:-100:2 0:600:3 1:-600:3" << -1 << "";
    // Black's two scores of -900 would be enough, but White's move at index 2, between them, has
    // no score. Such a move ends the run even when the other side made it.
    QTest::newRow("a move without a score breaks the run")
        << "-resign movecount=2 score=500" << "0:0:1 1:-900:1 0:-:2 1:-900:2 0:0:3" << -1 << "";
    // The limit itself counts: -300 is the first low score and -301 the second, both on White's
    // moves.
    QTest::newRow("white resigns, its own view")
        << "-resign movecount=2 score=300" << "0:-300:1 1:300:1 0:-301:2" << 2 << "0-1";
    // White has its two low scores at index 2, but Black's first agreeing score comes at index 3
    // and the second at index 5. The next row has the same beginning without twosided and ends at
    // index 2.
    QTest::newRow("two-sided waits for the winner's agreement")
        << "-resign movecount=2 score=500 twosided=true" << "0:-600:1 1:100:1 0:-600:2 1:600:2 0:-600:3 1:600:3"
        << 5 << "0-1";
    QTest::newRow("one-sided does not wait")
        << "-resign movecount=2 score=500" << "0:-600:1 1:100:1 0:-600:2" << 2 << "0-1";
    // By index 3 both sides have two level scores, but that is still move 2. Index 4 is the first
    // ply of move 3. The scores of 10 and -10 show that the band includes its edges.
    QTest::newRow("draw once both sides stay level")
        << "-draw movenumber=3 movecount=2 score=10" << "0:5:1 1:-5:1 0:10:2 1:0:2 0:-10:3" << 4 << "1/2-1/2";
    // One level score would do, but the last move given is 9, one short of 10.
    QTest::newRow("no draw before the move number")
        << "-draw movenumber=10 movecount=1 score=10" << "0:0:8 1:0:8 0:0:9 1:0:9" << -1 << "";
    // White stays level throughout; Black's 50 alone prevents the draw.
    QTest::newRow("a side outside the band")
        << "-draw movenumber=0 movecount=2 score=10" << "0:0:1 1:50:1 0:0:2 1:50:2 0:0:3" << -1 << "";
    // A mate score is treated like any other low number, so it passes the limit of 1000.
    QTest::newRow("mate scores resign") << "-resign movecount=1 score=1000" << "0:20:1 1:-99900:1" << 1 << "1-0";
}

void TstTournamentRunner::scoreAdjudication()
{
    QFETCH(QString, rules);
    QFETCH(QString, moves);
    QFETCH(int, at);
    ScoreAdjudicationRules r;
    QString error;
    const QStringList w = words(rules);
    // The first word picks the parser and is cut off, as the parsers take just the words that
    // follow the option.
    QVERIFY2(w[0] == "-resign" ? r.parseResign(w.mid(1), &error) : r.parseDraw(w.mid(1), &error), qPrintable(error));
    ScoreAdjudicator judge(r);
    int decided = -1;
    QString result;
    const QStringList list = words(moves);
    // Stops at the first verdict, so decided is the earliest ply at which the rules apply.
    for (int i = 0; i < list.size() && decided < 0; ++i) {
        const QStringList f = list[i].split(':');
        // "-" becomes no score at all, which differs from 0: a 0 is a level score and counts
        // towards a draw.
        const std::optional<int> score = f[1] == "-" ? std::nullopt : std::optional<int>(f[1].toInt());
        if (const auto v = judge.add(f[0].toInt(), score, f[2].toInt())) {
            decided = i;
            result = v->result;
        }
    }
    QCOMPARE(decided, at);
    QTEST(result, "result");
}

void TstTournamentRunner::openingOrder()
{
    QTemporaryDir dir;
    // Builds a new event for each call and returns the opening index of each game in playing
    // order. The openings are assigned on a copy of the state, so nothing carries over between
    // calls.
    auto indexes = [&](int repeat, int start, bool random, quint64 seed) {
        CustomTournament t(dir.filePath("t.json"));
        CustomTournament::CreateOptions o;
        o.name = "order";
        o.format = FORMAT_ROUND_ROBIN;
        for (const char *id : {"A", "B", "C"})
            o.players << CustomTournament::Player{id, id, 1500, false, false, {}};
        o.gamesPerPair = 4;
        o.outputFolder = dir.path();
        // QVERIFY contains a plain return, which does not compile in a lambda that returns a list.
        // The inner lambda returns nothing and so can hold it.
        [&] { QVERIFY(t.create(o)); }();
        CustomTournamentState s = t.state();
        assignOpenings(s, 50, repeat, start, random, seed);
        QList<int> out;
        for (const auto &round : s.base.rounds)
            for (const auto &p : round)
                if (!p.bye)
                    out << p.extra.value("opening").toInt();
        return out;
    };
    const QList<int> sequential = indexes(2, 0, false, 0);
    // Three pairs of players with four games each.
    QCOMPARE(sequential.size(), 12);
    QCOMPARE(sequential.mid(0, 3), QList<int>({0, 1, 2}));  // three meetings of round 1, new lines
    QCOMPARE(QSet<int>(sequential.begin(), sequential.end()).size(), 6);  // two games per line
    // The start given to assignOpenings counts from 0, so 7 is the eighth line.
    QCOMPARE(indexes(2, 7, false, 0).first(), 7);                         // start=8
    const QList<int> single = indexes(1, 0, false, 0);  // -repeat 1: a line per game
    QCOMPARE(QSet<int>(single.begin(), single.end()).size(), 12);
    const QList<int> seeded = indexes(2, 0, true, 42);
    QCOMPARE(indexes(2, 0, true, 42), seeded);  // -srand repeats the order
    QVERIFY(indexes(2, 0, true, 43) != seeded);
    QVERIFY(seeded != sequential);
    // The shuffle changes which lines are taken, not how they are shared: 12 games at two per line
    // still use 6.
    QCOMPARE(QSet<int>(seeded.begin(), seeded.end()).size(), 6);
}

void TstTournamentRunner::sprtStopsAtTheBound()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    // A failure rather than a skip, because the comparison with the script is what this test is
    // for.
    if (QStandardPaths::findExecutable("python3").isEmpty())
        QFAIL("python3 is needed for the independent LLR");
    QTemporaryDir dir;
    const QString pgn = dir.filePath("sprt.pgn");
    // Edge sees every position 300 cp better than Plain: with these rules the openings
    // give pairs of 1 or 1½ points to Edge (see fake_mover), decided in a few moves.
    const QStringList args = words(
        "-engine name=Edge cmd=" FAKE_MOVER_PATH " arg=edge=300 -engine name=Plain cmd=" FAKE_MOVER_PATH " arg=edge=-300 "
        "-tc 10+0.1 -games 400 -concurrency 2 -maxplies 60 -quiet "
        "-resign movecount=2 score=500 -draw movenumber=1 movecount=2 score=300 "
        "-sprt elo0=0 elo1=60 alpha=0.1 beta=0.1 model=normalized "
        "-openings file=" ZEL_SOURCE_DIR "/bench/search_openings.epd order=random -srand 7 -state "
        + dir.filePath("st.json") + " -pgnout " + pgn);
    QProcess p;
    p.start(QStringLiteral(RUNNER_PATH), args);
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(out + p.readAllStandardError()));
    // Captures the ratio, the lower bound, the upper bound and the number of pairs. The end of the
    // pattern demands H1, so a test that ended for H0 or did not end fails here.
    const auto m = QRegularExpression(R"(SPRT: LLR (-?[\d.]+) \(([-\d.]+), ([-\d.]+)\).*?, (\d+) pairs.* - H1 accepted)").match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    const double llr = m.captured(1).toDouble();
    QVERIFY(llr >= m.captured(3).toDouble());
    const int pairs = m.captured(4).toInt();
    // 400 games are 200 pairs, so fewer than 200 means that the bound ended the event and not the
    // schedule.
    QVERIFY(pairs > 3 && pairs < 200);  // stopped early, well before the 400 games
    // The games were decided by the scores, not played out.
    QFile f(pgn);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains("resigns by score") && text.contains("draw by score"));
    QProcess py;
    // The player and the three SPRT values repeat those of the command line above and must change
    // with them.
    py.start("python3", {ZEL_SOURCE_DIR "/tests/gui_customtour/sprt_llr.py", pgn, "Edge", "0", "60", "normalized"});
    QVERIFY(py.waitForFinished(30000));
    // The script prints two fields, the ratio and the number of pairs.
    const QStringList ref = QString::fromUtf8(py.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    QVERIFY2(ref.size() == 2, qPrintable(py.readAllStandardError()));
    QCOMPARE(ref[1].trimmed().toInt(), pairs);
    // Both ratios were read from printed text, so a small difference is allowed.
    QVERIFY2(std::abs(ref[0].toDouble() - llr) < 0.0015, qPrintable(ref[0] + " vs " + m.captured(1)));
    // A resume after the decision plays nothing.
    QProcess again;
    // Names nothing but the state file: the engines, the rules and the decision have to come from
    // it.
    again.start(QStringLiteral(RUNNER_PATH), {"-resume", "-state", dir.filePath("st.json")});
    QVERIFY(again.waitForFinished(20000));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(QString::fromUtf8(again.readAllStandardOutput()).contains("The SPRT already decided"));
#endif
}

void TstTournamentRunner::fixedLimitsReachTheEngines()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    QTemporaryDir dir;
    // One engine per kind of limit; each writes down the "go" lines it receives.
    const struct {
        const char *name, *keys, *go;
    } rows[] = {
        {"Depth", "tc=inf depth=3", "^go depth 3$"},
        {"Nodes", "tc=inf nodes=500", "^go nodes 500$"},
        {"Clock", "nodes=700", "^go wtime \\d+ btime \\d+ winc \\d+ binc \\d+ nodes 700$"},
        {"Moves", "st=0.25", "^go movetime 250$"},
    };
    // The common time control applies where an engine's own keys do not replace it, as tc=inf does
    // for the first two.
    QStringList args{"-tc", "10+0.1", "-maxplies", "12", "-quiet", "-state", dir.filePath("st.json"), "-pgnout",
                     dir.filePath("g.pgn")};
    for (const auto &r : rows)
        args << "-engine" << QStringLiteral("name=%1").arg(r.name) << "cmd=" FAKE_MOVER_PATH
             << "arg=log=" + dir.filePath(r.name) << words(r.keys);
    QProcess p;
    p.start(QStringLiteral(RUNNER_PATH), args);
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, qPrintable(p.readAllStandardOutput() + p.readAllStandardError()));
    for (const auto &r : rows) {
        QFile f(dir.filePath(r.name));
        QVERIFY2(f.open(QIODevice::ReadOnly), r.name);
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        // Ensures that the loop below has lines to check; an empty log would pass it unnoticed.
        QVERIFY(lines.size() >= 3);
        for (const QString &line : lines)
            QVERIFY2(QRegularExpression(r.go).match(line).hasMatch(), qPrintable(QString(r.name) + ": " + line));
    }
    // No clock was lost on: every game ended by the rules or the ply limit.
    QFile pgn(dir.filePath("g.pgn"));
    QVERIFY(pgn.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(pgn.readAll());
    // Four engines meeting once each make 4 x 3 / 2 = 6 games.
    QCOMPARE(text.count("[Event "), 6);
    QVERIFY(!text.contains("time forfeit"));
#endif
}

// The start counts are the processes expected over the whole event, and crashes is the number of
// games that end by one.
void TstTournamentRunner::enginesKeptBetweenGames_data()
{
    QTest::addColumn<QString>("keysA");  // A's own keys
    QTest::addColumn<QString>("keys");   // the rest of the command line
    QTest::addColumn<int>("startsA");
    QTest::addColumn<int>("startsB");
    QTest::addColumn<int>("crashes");
    // 12 plies: each engine searches 6 times a game.
    QTest::newRow("restart=off: one process each") << "" << "-each restart=off -games 4" << 1 << 1 << 0;
    // A process per game gives as many starts as games, four for each engine.
    QTest::newRow("restart=on: a process per game") << "" << "-each restart=on -games 4" << 4 << 4 << 0;
    // A's first process dies at its ninth search (in game 2), the second likewise in game 4.
    QTest::newRow("crash: a fresh process next game") << "restart=off arg=crash=9" << "-games 4" << 2 << 4 << 2;
    // Two games at once need two processes of each, never one in two games.
    QTest::newRow("two at once") << "" << "-each restart=off -games 6 -concurrency 2 -repeat 1 -openings file=" ZEL_SOURCE_DIR
                                          "/bench/search_openings.epd"
                                 << 2 << 2 << 0;
}

void TstTournamentRunner::enginesKeptBetweenGames()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    QFETCH(QString, keysA);
    QFETCH(QString, keys);
    QFETCH(int, startsA);
    QFETCH(int, startsB);
    QFETCH(int, crashes);
    QTemporaryDir dir;
    const QString talk[2] = {dir.filePath("A"), dir.filePath("B")};
    // A's extra keys stand before the second -engine, so they apply to A alone, while keys goes
    // behind both engines.
    const QStringList args = QStringList{"-engine", "name=A", "cmd=" FAKE_MOVER_PATH, "arg=talk=" + talk[0]} + words(keysA)
                             + QStringList{"-engine", "name=B", "cmd=" FAKE_MOVER_PATH, "arg=talk=" + talk[1]}
                             + words(keys + " -tc 10+0.1 -maxplies 12 -quiet -state " + dir.filePath("st.json")
                                     + " -pgnout " + dir.filePath("g.pgn"));
    QProcess p;
    p.start(QStringLiteral(RUNNER_PATH), args);
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, qPrintable(p.readAllStandardOutput() + p.readAllStandardError()));
    QFile pgn(dir.filePath("g.pgn"));
    QVERIFY(pgn.open(QIODevice::ReadOnly));
    const QString games = QString::fromUtf8(pgn.readAll());
    const int played = int(games.count("[Event "));
    QCOMPARE(int(games.count("engine crash: exit 3}")), crashes);
    // Tells for each engine whether its process may serve several games: restart=off under -each
    // covers both, among A's own keys just A.
    const bool kept[2] = {keys.contains("restart=off") || keysA.contains("restart=off"), keys.contains("restart=off")};
    const int starts[2] = {startsA, startsB};
    for (int e = 0; e < 2; ++e) {
        const QList<QStringList> processes = processesOf(talk[e]);
        QCOMPARE(int(processes.size()), starts[e]);
        int gamesSeen = 0;
        for (const QStringList &lines : processes) {
            // A game begins with "ucinewgame"; a kept process is asked "isready" after it
            // (its first game follows the start's own handshake); the positions of one game
            // extend each other, so no process serves two games at once.
            QString last;
            int newGames = 0;
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i] == QLatin1String("ucinewgame")) {
                    if (++newGames > 1) {
                        QVERIFY2(kept[e], "a process restarted per game got a second game");
                        // value() gives an empty string past the end, so a log that stops after
                        // "ucinewgame" fails the comparison instead of reading out of range.
                        QCOMPARE(lines.value(i + 1), QString("isready"));
                    }
                    // Every string starts with the empty one, so the first position of the new
                    // game is accepted as it is.
                    last.clear();
                } else if (lines[i].startsWith(QLatin1String("position "))) {
                    QVERIFY2(newGames > 0, "a position before ucinewgame");
                    // Within a game the previous line must be the beginning of the next, as when
                    // one more pair of moves is appended. A position from another game would break
                    // this.
                    QVERIFY2(lines[i].startsWith(last), qPrintable(last + " / " + lines[i]));
                    last = lines[i];
                }
            }
            gamesSeen += newGames;
        }
        // Summed over an engine's processes, the games begun must equal the games written, those
        // ended by a crash included.
        QCOMPARE(gamesSeen, played);
    }
#endif
}

void TstTournamentRunner::eventsKeepTheirOwnFiles()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    QTemporaryDir dir;
    const QStringList args = words("-engine name=A cmd=" FAKE_MOVER_PATH " -engine name=B cmd=" FAKE_MOVER_PATH
                                   " -each tc=inf depth=1 -games 2 -maxplies 10 -quiet -state " + dir.filePath("ev.json"));
    // The same command runs twice, with the same state path and no -resume. The second run has to
    // choose the folder "ev 2" and leave the first event's files alone.
    for (const char *folder : {"ev", "ev 2"}) {
        QProcess p;
        p.start(QStringLiteral(RUNNER_PATH), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // Without -name: a folder per event, named after the state file.
        const QDir d(dir.filePath(folder));
        QVERIFY2(d.exists("Live.pgn") && d.exists(QString(folder) + ".txt"), folder);
        QFile report(d.filePath(QString(folder) + ".txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        QVERIFY(text.contains("Completed"));
        // What the run used, not the built-in engine's settings or made-up ratings.
        QVERIFY2(text.contains("Settings: concurrency 1 \u00B7 A: depth 1 \u00B7 B: depth 1") && !text.contains("CSR")
                     && text.contains("Time control: none (fixed limits)"),
                 qPrintable(text));
        QFile html(d.filePath(QString(folder) + ".html"));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        QVERIFY(!page.contains("Threads") && !page.contains("<th>FED</th>") && page.contains("A: depth 1"));
    }
    // Chess960 with an engine that does not declare it: refused with the reason, before a move.
    QProcess c960;
    // Keeps the arguments up to -state, which stands last, and adds the variant and a state file
    // of its own.
    c960.start(QStringLiteral(RUNNER_PATH), args.mid(0, args.indexOf("-state")) + QStringList{"-variant", "fischerandom", "-srand", "3",
                                                                                           "-state", dir.filePath("c960.json")});
    QVERIFY(c960.waitForFinished(30000));
    // The refusal is reported on the error output, while the program still ends with status 0.
    QCOMPARE(c960.exitCode(), 0);
    QVERIFY(QString::fromUtf8(c960.readAllStandardError()).contains("cannot play Chess960: no option UCI_Chess960"));
    QFile first(dir.filePath("ev/Live.pgn"));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll().count("[Event "), 2);  // the second event did not write into it
#endif
}

void TstTournamentRunner::shardsMergeIntoOneEvent()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    QTemporaryDir dir;
    // Runs the program to its end and returns its exit status. Both output channels are joined in
    // out, so a message is found whichever of them it was written to.
    auto run = [](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(RUNNER_PATH), args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    // Three engines make three pairs with four games each, 12 in all. The three shards get the
    // same options and the same name, so that they are parts of one event.
    const QString engines = "-engine name=A cmd=" FAKE_MOVER_PATH " arg=edge=300 -engine name=B cmd=" FAKE_MOVER_PATH
                            " -engine name=C cmd=" FAKE_MOVER_PATH " arg=edge=-300 -each tc=inf depth=1 -games 4 "
                            "-maxplies 30 -resign movecount=2 score=500 -draw movenumber=1 movecount=2 score=300 -quiet "
                            "-openings file=" ZEL_SOURCE_DIR "/bench/search_openings.epd -name Split";
    QSet<QString> keys;
    for (int k = 1; k <= 3; ++k) {
        const QString s = dir.filePath(QStringLiteral("s%1").arg(k));
        // %2 stands twice in the pattern, so one arg(s) fills in both the state and the PGN path.
        QCOMPARE(run(words(engines + QStringLiteral(" -shard %1/3 -state %2.json -pgnout %2.pgn").arg(k).arg(s))), 0);
        QFile pgn(s + ".pgn");
        QVERIFY(pgn.open(QIODevice::ReadOnly));
        const QMap<QString, QString> games = pgnGamesByRound(QString::fromUtf8(pgn.readAll()));
        QCOMPARE(games.size(), 4);  // 12 games, whole couples dealt round three shards
        for (const QString &key : games.keys()) {
            // A key already seen would mean that two shards played the same pairing.
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
        }
    }
    QString out;
    const QString s1 = dir.filePath("s1.json"), s2 = dir.filePath("s2.json"), s3 = dir.filePath("s3.json");
    QCOMPARE(run({"-merge", s1, s2, s3, "-state", dir.filePath("m.json"), "-pgnout", dir.filePath("m.pgn")}, &out), 0);
    QVERIFY2(out.contains("Merged 3 of 3 shards: 12 games of 12 pairings"), qPrintable(out));
    QFile merged(dir.filePath("m.pgn"));
    QVERIFY(merged.open(QIODevice::ReadOnly));
    const QMap<QString, QString> all = pgnGamesByRound(QString::fromUtf8(merged.readAll()));
    // The merged file must hold exactly the keys collected from the shards, none lost and none
    // added.
    QCOMPARE(QSet<QString>(all.keyBegin(), all.keyEnd()), keys);  // every pairing once
    // A shard twice, or one missing: refused, or merged with the gap named.
    QCOMPARE(run({"-merge", s1, s1, "-state", dir.filePath("x.json")}, &out), 1);
    QVERIFY2(out.contains("given twice"), qPrintable(out));
    // Without the second shard 4 + 4 = 8 games remain. The merge still reports what it has, but
    // returns 1 because the event is incomplete.
    QCOMPARE(run({"-merge", s1, s3, "-state", dir.filePath("y.json")}, &out), 1);
    QVERIFY2(out.contains("8 games of 12 pairings") && out.contains("4 pairings not played"), qPrintable(out));
    // A bad option gives status 2 here too, as in badOptionExitsWithStatus2().
    QCOMPARE(run({"-merge", s1, "-bogus"}, &out), 2);
    QVERIFY(out.contains("unknown option \"-bogus\""));
#endif
}

// No widget is used, so an application object without a GUI is enough and the tests need no
// display.
QTEST_GUILESS_MAIN(TstTournamentRunner)
#include "tst_tournamentrunner.moc"
