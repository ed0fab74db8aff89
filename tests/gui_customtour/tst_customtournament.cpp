// Custom tournaments: pairings of the four formats, the state file and its PGN journal
// (interrupted writes, damaged files), the automatic flow on a fake clock, the command
// line, and zel-tournament against engines that crash, send illegal moves or cannot start.

#include "boardgames/customboardgame.h"
#include "boardgames/customboardmatch.h"
#include "competitions/customtournament.h"
#include "competitions/customtournamentflow.h"
#include "competitions/customtournamentstatus.h"
#include "competitions/participants.h"
#include "competitions/ratings.h"
#include "competitions/tournamentdebug.h"
#include "competitions/tournamentcli.h"
#include "fakeclocksource.h"
#include "persistence/pgnreader.h"

#if ZEL_TOURNAMENT_TABLEBASES
#include "tbadjudication.h"
#endif

#include "../gui_competitions/competitions_fixture.h"
#include "../gui_game/gametestsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds the roster the tests use most. Each id doubles as the display name, and all ratings start
// at 1500, so no player is seeded above another. The human flag is set only for
// HUMAN_PARTICIPANT_ID, and the flow tests rely on that to split pairings into the player's and
// the engines'.
QList<CustomTournament::Player> players(const QStringList &ids)
{
    QList<CustomTournament::Player> out;
    for (const QString &id : ids)
        out << CustomTournament::Player{id, id, 1500, id == HUMAN_PARTICIPANT_ID, false, {}};
    return out;
}

// Counts the games to be played, not the entries of the rounds: a bye takes up a place in its
// round but adds 0. That makes the sum comparable with customTournamentGameCount, which works from
// the numbers alone.
int gameCount(const QList<TournamentRound> &rounds)
{
    int n = 0;
    for (const auto &r : rounds)
        for (const auto &p : r)
            n += p.bye ? 0 : 1;
    return n;
}

// A finished game of two half-moves with whatever result the caller asks for; the moves need not
// lead to it. The journal test depends on the exact figures: 1900 ms left on the clock becomes
// [%clk 0:00:01.9], and a score of 30 at depth 12 becomes [%eval 0.30,12].
EngineGameResult fakeGame(const QString &result)
{
    EngineGameResult g;
    g.result = result;
    g.termination = QStringLiteral("checkmate");
    g.startFen = ChessBoard::StartFen;
    PlyRecord a{QStringLiteral("e2e4"), QStringLiteral("e4"), 1900, 30, {}, 12, 100, false};
    PlyRecord b{QStringLiteral("e7e5"), QStringLiteral("e5"), 1800, -20, {}, 11, 200, false};
    g.plies << a << b;
    return g;
}

// Plays no chess: it keeps the callback it is given, and the test decides when, how often and with
// what result a game ends by calling pending itself. The public counters and switches are read and
// set directly by the tests.
class FakeLauncher : public CustomGameLauncher {
public:
    // The request is noted and the callback stored even when the start is refused, so started
    // counts attempts, not running games. The return value alone tells the flow whether a game is
    // under way.
    bool play(const CustomTournament &, CustomPairingRef ref, Done done) override
    {
        started << ref;
        pending = std::move(done);
        return !refuse;
    }
    // Drops the callback without calling it, so an aborted game reports no result. A test that
    // wants to send a late notification has to copy pending before it stops the game.
    void abort() override
    {
        pending = nullptr;
        ++aborted;
    }
    // As a real game: done follows with the moves so far and the adjudication.
    bool adjudicate(const QString &result) override
    {
        // Returning false tells the flow that the game could not be ended in place, either because
        // the test switched that off or because no game was handed over. The flow must then record
        // the assigned result without the moves.
        if (!canAdjudicate || !pending)
            return false;
        EngineGameResult g = fakeGame(result);
        g.termination = QStringLiteral("adjudication");
        // Called through a copy, so that anything the callback sets off which overwrites pending,
        // such as the next play() or abort(), cannot destroy the function while it is still
        // running. The member itself is left as it was.
        const Done done = pending;
        done(g);
        return true;
    }
    QList<CustomPairingRef> started;
    Done pending;
    // When true, play() reports that the game could not be started, as with an engine that will
    // not run.
    bool refuse = false;
    // When false, adjudicate() declines, and the flow has to fall back to abort() and a game
    // record without moves.
    bool canAdjudicate = true;
    int aborted = 0;
};

}  // namespace

// Qt Test keeps the cells of a data table as QVariant, so a struct used as a column type has to be
// known to the meta-type system. The macro must stand outside any namespace and before the first
// addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(CustomTournamentStatus::Commands)

class TstCustomTournament : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // is not a test of its own: it fills the table for the slot of the same name, which then runs
    // once for each row.
    void pairingsOfTheFormats_data();
    void pairingsOfTheFormats();
    void swissRoundsAndByes();
    void timeControlText_data();
    void timeControlText();
    void eventDelaysReachTheEngineGames();
    void commandLine_data();
    void commandLine();
    void openingsFromEpd();
    void journalCutsUnrecordedGameAndNeverCountsTwice();
    void damagedStateIsReportedAndKept();
    void automaticFlowWaitsCountsDownAndResumes();
    void stopRunningGameWithAssignedResult_data();
    void stopRunningGameWithAssignedResult();
    void realEngineGameStoppedWithAResult();
    void playerGameOnTheBoard();
    void computerGamesWatchedOnTheBoard();
    void eventsOfOneNameKeepTheirFolders();
    void statusDecidesLineAndCommands_data();
    void statusDecidesLineAndCommands();
    void playersFromTheForm();
    void followsTheProfilesStateFile();
    void playerGameContinuesAfterTimeForfeit();
    void savedPlayerGameRestoresOnce();
    void ratedEventChangesRatingsOnce();
    void runnerSurvivesBadEngines();
    void tablebaseAdjudication_data();
    void tablebaseAdjudication();
    void runnerAdjudicatesByTablebases();
    void transcriptFromManyThreads();
};

// Worked totals: 4 engines meet once in 3 rounds of 2 games, so 6 games; both colours make 12, and
// 2 repetitions make 24 games in 12 rounds. Five engines need 5 rounds for their 10 meetings, one
// sitting out each time. In the gauntlet 4 opponents times 2 games give 8, one round for each
// repetition.
void TstCustomTournament::pairingsOfTheFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("participants");
    QTest::addColumn<int>("games");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("total");
    QTest::newRow("double round robin, 4 engines, 2 games") << FORMAT_DOUBLE_ROUND_ROBIN << 4 << 2 << 12 << 24;
    QTest::newRow("round robin, 5 engines") << FORMAT_ROUND_ROBIN << 5 << 1 << 5 << 10;
    QTest::newRow("gauntlet, 5 engines, 2 games") << FORMAT_GAUNTLET << 5 << 2 << 2 << 8;
}

void TstCustomTournament::pairingsOfTheFormats()
{
    QFETCH(QString, format);
    QFETCH(int, participants);
    QFETCH(int, games);
    QFETCH(int, rounds);
    QFETCH(int, total);
    QStringList ids;
    for (int i = 0; i < participants; ++i)
        ids << QStringLiteral("P%1").arg(i + 1);
    // The last argument names the participant who meets all the others in a gauntlet. The first id
    // is passed for the other formats too, so that one call serves the whole table.
    const auto event = _custom_pairings(ids, format, games, ids[0]);
    QCOMPARE(event.size(), rounds);
    QCOMPARE(gameCount(event), total);
    // The count worked out from the numbers alone has to agree with the pairings really made; a
    // change to one of the two functions without the other shows up here.
    QCOMPARE(customTournamentGameCount(format, participants, games), total);
    // A set, so two pairings sharing a key would leave it smaller than the total. It takes in byes
    // as well: for 5 engines it would exceed 10 if the one sitting out were listed with a key of
    // its own in each round.
    QSet<QString> keys;
    for (const auto &r : event)
        for (const auto &p : r)
            keys.insert(p.key);
    QCOMPARE(keys.size(), total);  // every pairing has its own key
    // The first id is White in the first repetition and Black in the second, so colours alternate
    // from round to round of a gauntlet. black is an optional value, which is why it is
    // dereferenced before the comparison.
    if (format == FORMAT_GAUNTLET) {
        QCOMPARE(event[0][0].white, QStringLiteral("P1"));
        QCOMPARE(*event[1][0].black, QStringLiteral("P1"));
        QCOMPARE(event[0][0].key, QStringLiteral("G1-1"));
    }
    if (format == FORMAT_DOUBLE_ROUND_ROBIN) {
        // The same meeting comes back with the colours reversed in the next repetition.
        const int base = ids.size() - 1;
        // With 4 players one cycle takes 4 - 1 = 3 rounds, so event[3] opens the second cycle with
        // the first meeting of event[0]. The index holds for an even number of players only; an
        // odd number needs one round more for a cycle.
        QCOMPARE(event[base][0].white, *event[0][0].black);
        QCOMPARE(event[0][0].key, QStringLiteral("R1M1"));
    }
}

// Plays a Swiss event to its end with nothing but draws, once with an even and once with an odd
// number of players. No flow is involved: commitGame alone must bring on the following rounds and
// complete the event.
void TstCustomTournament::swissRoundsAndByes()
{
    QTemporaryDir dir;
    for (int n : {4, 5}) {
        CustomTournament t(dir.filePath(QStringLiteral("s%1.json").arg(n)));
        CustomTournament::CreateOptions o;
        o.name = QStringLiteral("Swiss %1").arg(n);
        o.format = FORMAT_SWISS;
        o.players = players(QStringList{"A", "B", "C", "D", "E"}.mid(0, n));
        o.outputFolder = dir.path();
        QVERIFY(t.create(o));
        // No number of rounds is asked for, so the event picks it. The expected values are the
        // smallest r with 2^r at least n: 2^2 = 4 covers four players, while five need 2^3 = 8.
        QCOMPARE(t.state().base.round_limit, n == 4 ? 2 : 3);
        int games = 0;
        // The list is fetched again on each pass because the games of a later round become
        // playable only once earlier ones are recorded. An empty list before the end would make
        // the loop endless, hence the check inside it.
        while (!t.finished()) {
            const auto playable = t.playablePairings();
            QVERIFY(!playable.isEmpty());
            for (const auto &ref : playable) {
                // The two texts are the entries for the event's PGN file and for its live copy.
                // Their content does not matter here; what counts is that the result is accepted
                // for each playable pairing.
                QVERIFY(t.commitGame(ref, "1/2-1/2", "[Event \"x\"]\n\n*\n", "[Event \"x\"]\n\n*\n"));
                ++games;
            }
        }
        // For 4 players this is 2 rounds of 2 games, 4 in all; for 5 players 3 rounds of 2 games,
        // 6 in all, as the bye is not a game.
        QCOMPARE(games, customTournamentGameCount(FORMAT_SWISS, n, 1));
        // The first two characters of a key hold the round for limits of one digit: "R2" for 4
        // players and "R3" for 5. This shows that the last round in the list is the one the limit
        // allows, with no round beyond it.
        QCOMPARE(t.state().base.rounds.last().first().key.left(2), QStringLiteral("R%1").arg(t.state().base.round_limit));
        // Five players leave one over, so each round has to hold exactly one bye. Four players
        // pair off evenly, and the check is not made for them.
        if (n == 5)
            for (const auto &r : t.state().base.rounds)
                QCOMPARE(std::count_if(r.begin(), r.end(), [](const auto &p) { return p.bye; }), 1);
        QCOMPARE(t.state().runtime_state, CustomPhase::Completed);
    }
}

// The texts give seconds and the columns milliseconds, so "2+0.05" is 2000 and 50. A delay goes
// into delayMs and leaves the increment at 0. The zeros in the refused rows are only there to fill
// the columns; the test returns before it reads them.
void TstCustomTournament::timeControlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("moves");
    QTest::addColumn<qint64>("baseMs");
    QTest::addColumn<qint64>("incMs");
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<QString>("pgn");
    QTest::newRow("fischer") << "2+0.05" << true << 0 << qint64(2000) << qint64(50) << qint64(0) << "2+0.05";
    QTest::newRow("moves") << "40/60" << true << 40 << qint64(60000) << qint64(0) << qint64(0) << "40/60";
    QTest::newRow("both") << "40/90+1" << true << 40 << qint64(90000) << qint64(1000) << qint64(0) << "40/90+1";
    QTest::newRow("bare") << "10" << true << 0 << qint64(10000) << qint64(0) << qint64(0) << "10";
    // The PGN form marks the kind of delay with a letter, d for a simple delay and b for
    // Bronstein. The zero increment of "60+0" is left out of it.
    QTest::newRow("simple delay") << "60+0 delay=2" << true << 0 << qint64(60000) << qint64(0) << qint64(2000) << "60d2";
    QTest::newRow("Bronstein") << "60 bronstein=1.5" << true << 0 << qint64(60000) << qint64(0) << qint64(1500) << "60b1.5";
    // A text is refused as a whole, not read in part: a delay cannot be joined to a control of
    // moves per period, and a base time of zero is refused even when an increment follows it.
    QTest::newRow("delay with periods") << "40/60 delay=2" << false << 0 << qint64(0) << qint64(0) << qint64(0) << "";
    QTest::newRow("bad delay") << "60+0 delay=soon" << false << 0 << qint64(0) << qint64(0) << qint64(0) << "";
    QTest::newRow("garbage") << "fast" << false << 0 << qint64(0) << qint64(0) << qint64(0) << "";
    QTest::newRow("zero") << "0+1" << false << 0 << qint64(0) << qint64(0) << qint64(0) << "";
}

// Checks the parsed fields and the PGN form, then sends the value through text() and parse() once
// more, so that what one function writes the other can read back.
void TstCustomTournament::timeControlText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const auto tc = TimeControlSpec::parse(text);
    QCOMPARE(tc.has_value(), ok);
    // A refused text has no value to look into; reading tc after this point would be undefined
    // behaviour.
    if (!ok)
        return;
    QFETCH(int, moves);
    QFETCH(qint64, baseMs);
    QFETCH(qint64, incMs);
    QCOMPARE(tc->moves, moves);
    QCOMPARE(tc->baseMs, baseMs);
    QCOMPARE(tc->incrementMs, incMs);
    QFETCH(qint64, delayMs);
    QFETCH(QString, pgn);
    QCOMPARE(tc->delayMs, delayMs);
    QCOMPARE(tc->pgnHeader(), pgn);
    const auto again = TimeControlSpec::parse(tc->text());
    QVERIFY2(again, qPrintable(tc->text()));
    QCOMPARE(again->baseMs, baseMs);
    // Comparing the whole control catches what the base time cannot: a simple delay and a
    // Bronstein delay of the same length have equal numbers but are different controls.
    QCOMPARE(again->control(), tc->control());
}

// An event stores its time control in minutes with a mode name, while the engines get a
// TimeControl in milliseconds. Each row passes through JSON, as it does when an event is saved and
// loaded, and must still reach the engine as the same kind of control.
void TstCustomTournament::eventDelaysReachTheEngineGames()
{
    // The texts here count the base in minutes: "10+0" means 600000 ms. TimeControlSpec::parse
    // counts in seconds, where "10" is 10000 ms, so the two forms must not be mixed up.
    const struct {
        const char *mode;
        QString text;
        TimeControl control;
    } rows[] = {{"Delay", "10+0 delay=2", TimeControl::delay(600000, 2000)},
                {"Bronstein", "10+0 bronstein=2", TimeControl::bronstein(600000, 2000)},
                {"Fischer", "10+2", TimeControl::fischer(600000, 2000)}};
    for (const auto &row : rows) {
        CustomTimeControl tc;
        tc.mode = row.mode;
        tc.minutes = 10;
        tc.increment = 2;
        const CustomTimeControl again = CustomTimeControl::fromJson(tc.toJson());
        QCOMPARE(again.mode, tc.mode);
        QCOMPARE(again.text(), row.text);
        // The one field increment holds either the increment or the delay, depending on the mode.
        // For the delayed modes incrementSeconds() has to give 0, or the 2 seconds would be added
        // to the clock on top of the delay.
        QCOMPARE(again.incrementSeconds(), tc.delayed() ? 0 : 2);
        QCOMPARE(again.engineSpec().control(), row.control);
    }
}

// The second column is a piece of the expected message, not the whole of it, so the wording around
// it may change. An empty text means that the line must be accepted.
void TstCustomTournament::commandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("match") << "-engine name=A cmd=/bin/a option.Hash=16 -engine cmd=/bin/b -each tc=1+0.1 option.Hash=32 -games 4"
                           << "";
    QTest::newRow("personalities swiss") << "-engine personality=Velmar -engine personality=Pip -tc 40/60 -tournament swiss -rounds 3 -concurrency 2"
                                         << "";
    QTest::newRow("delay") << "-engine cmd=/a -engine cmd=/b -each tc=60+0 delay=2" << "";
    QTest::newRow("Bronstein for one") << "-engine cmd=/a tc=60+0 bronstein=2 -engine cmd=/b -tc 60" << "";
    // A delay belongs to the tc= before it in the same engine's group. The general -tc at the end
    // of the line does not make up for the missing one.
    QTest::newRow("delay without tc") << "-engine cmd=/a delay=2 -engine cmd=/b -tc 60" << "needs a tc=";
    QTest::newRow("no tc") << "-engine cmd=/a -engine cmd=/b" << "no time control";
    QTest::newRow("one engine") << "-engine cmd=/a -tc 1" << "at least two";
    // An engine without name= takes its name from the file name of its command, so /x/a and /y/a
    // both become "a" and clash although the programs differ.
    QTest::newRow("same names") << "-engine cmd=/x/a -engine cmd=/y/a -tc 1" << "two engines are named";
    QTest::newRow("bad key") << "-engine cmd=/a speed=9 -engine cmd=/b -tc 1" << "unknown engine key";
    QTest::newRow("bad proto") << "-engine cmd=/a proto=ucx -engine cmd=/b -tc 1" << "proto";
    QTest::newRow("bad number") << "-engine cmd=/a -engine cmd=/b -tc 1 -games many" << "not a number";
    QTest::newRow("bad tournament") << "-engine cmd=/a -engine cmd=/b -tc 1 -tournament knockout" << "unknown tournament";
    QTest::newRow("unknown option") << "-engine cmd=/a -engine cmd=/b -tc 1 -bogus" << "unknown option";
    QTest::newRow("no cmd") << "-engine name=A -engine cmd=/b -tc 1" << "neither cmd";
}

void TstCustomTournament::commandLine()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QString why;
    // The line is cut at spaces, so no value in the table may contain one. "tc=60+0 delay=2"
    // therefore arrives as two arguments, as it would from a shell.
    const auto c = parseTournamentCli(line.split(' ', Qt::SkipEmptyParts), &why);
    QCOMPARE(c.has_value(), error.isEmpty());
    if (!c) {
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    // The accepted rows differ in what is worth checking, so they are told apart by their tag. A
    // newly accepted row needs a branch of its own: without one it falls into the last branch,
    // which expects the Swiss event.
    if (QTest::currentDataTag() == QLatin1String("delay")) {
        // What stands after -each has to reach both engines, each with a time control of its own
        // that includes the delay.
        for (const EngineSpec &e : c->engines)
            QCOMPARE(e.timeControl->control(), TimeControl::delay(60000, 2000));
        return;
    }
    if (QTest::currentDataTag() == QLatin1String("Bronstein for one")) {
        QCOMPARE(c->engines[0].timeControl->control(), TimeControl::bronstein(60000, 2000));
        // An engine without its own tc= keeps an empty time control. The general value from -tc
        // stays in the configuration and is not copied into the engine's entry.
        QVERIFY(!c->engines[1].timeControl);
        return;
    }
    if (QTest::currentDataTag() == QLatin1String("match")) {
        QCOMPARE(c->engines[0].name, QStringLiteral("A"));
        QCOMPARE(c->engines[1].name, QStringLiteral("b"));
        // The engine's own value wins over -each.
        QCOMPARE(c->engines[0].options, (QList<QPair<QString, QString>>{{"Hash", "16"}}));
        QCOMPARE(c->engines[1].options, (QList<QPair<QString, QString>>{{"Hash", "32"}}));
        QCOMPARE(c->engines[1].timeControl->incrementMs, 100);
        QCOMPARE(c->gamesPerPair(), 4);
        // The event file form gives the same.
        const QJsonObject file{{"engines", QJsonArray{QJsonObject{{"name", "A"}, {"cmd", "/bin/a"}, {"options", QJsonObject{{"Hash", 16}}}},
                                                      QJsonObject{{"cmd", "/bin/b"}}}},
                               {"each", QJsonObject{{"tc", "1+0.1"}, {"options", QJsonObject{{"Hash", 32}}}}},
                               {"games", 4}};
        // The same match described as JSON must give the same options. There Hash is a number, 16
        // or 32, and has to come out as the text "16" or "32" for the comparison with the command
        // line to hold.
        const auto fromFile = parseTournamentEvent(file, &why);
        QVERIFY2(fromFile, qPrintable(why));
        QCOMPARE(fromFile->engines[0].options, c->engines[0].options);
        QCOMPARE(fromFile->engines[1].options, c->engines[1].options);
    } else {
        QCOMPARE(c->format, FORMAT_SWISS);
        QCOMPARE(c->engines[0].personality, QStringLiteral("Velmar"));
        QCOMPARE(c->timeControl->moves, 40);
        QCOMPARE(c->concurrency, 2);
    }
}

// A line that cannot be used as an opening is skipped and counted without spoiling the rest of the
// file: two openings are read and one is left out.
void TstCustomTournament::openingsFromEpd()
{
    QString error;
    int skipped = 0;
    const auto list = readOpenings(QStringLiteral(ZEL_SOURCE_DIR "/tests/data/customtour/openings.epd"), &error, &skipped);
    QCOMPARE(list.size(), 2);
    QCOMPARE(skipped, 1);
    QVERIFY(list[0].fen.startsWith(QLatin1String("rnbqkbnr/pppp1ppp/8/4p3/4P3")));
    // The last two fields of a FEN are the half-move clock and the move number, here 2 and 3, so
    // these values must be those of the opening and not a fixed start such as 0 and 1.
    QVERIFY(list[1].fen.endsWith(QLatin1String(" 2 3")));
}

// The saved state is the authority on what has been played, and the PGN file has to follow it. The
// test records one game, leaves a torn entry behind it as a sudden end of the program would, and
// checks that a fresh load brings both files back into step.
void TstCustomTournament::journalCutsUnrecordedGameAndNeverCountsTwice()
{
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    CustomTournament t(stateFile);
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Journal: test?");
    o.players = players({"A", "B", "C"});
    o.outputFolder = dir.path();
    QVERIFY(t.create(o));
    // The colon and the question mark are not allowed in file names on Windows, so they are
    // dropped from the name of the PGN file; the event itself keeps its name.
    QCOMPARE(QFileInfo(t.state().pgn_file).fileName(), QStringLiteral("Journal test.pgn"));
    const CustomPairingRef first = t.currentMatch();
    const QString pgn = customGamePgn("Journal", t.pairing(first)->key, "A", "B", fakeGame("1-0"), "2+0.05", "2026.01.01");
    QVERIFY(pgn.contains("[%clk 0:00:01.9]"));
    QVERIFY(pgn.contains("[%eval 0.30,12]"));
    // The last argument false makes the live copy, which carries no engine evaluations. The event
    // copy made above from the same game has them.
    const QString live = customGamePgn("Journal", t.pairing(first)->key, "A", "B", fakeGame("1-0"), "2+0.05", "2026.01.01", false);
    QVERIFY(!live.contains("%eval"));
    QVERIFY(t.commitGame(first, "1-0", pgn, live));
    // The pairing's recorded state decides, not the content of the game: even with another result
    // the second call is refused, and the first result stands.
    QVERIFY(!t.commitGame(first, "0-1", pgn, live));  // the same pairing twice: refused
    // The length of the event's PGN file as the state knows it after the last commit. Loading
    // compares the file with this figure and cuts off whatever lies beyond it.
    const qint64 committed = t.state().pgn_size;
    // Killed after the next game's PGN was written but before its state was saved.
    {
        // The inner block closes the file and so writes out its buffer before the second object
        // loads the event. Without it the torn entry might not be on disk yet.
        QFile f(t.state().pgn_file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("[Event \"half-written");
    }
    // A second object reads the same file, as a restarted program would. The first one is still
    // used below, but only to look up the key of the first pairing.
    CustomTournament again(stateFile);
    QVERIFY(again.load());
    QCOMPARE(again.state().runtime_state, CustomPhase::Stopped);  // it was running: now it waits
    QCOMPARE(QFileInfo(again.state().pgn_file).size(), committed);
    QCOMPARE(again.state().recorded_matches, QStringList{t.pairing(first)->key});
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(again.state().pgn_file, &read, &ioError));
    // One readable game and no errors: the torn entry has gone completely, and the game committed
    // before it has lost nothing.
    QCOMPARE(read.games.size(), std::size_t(1));
    QVERIFY(read.errors.empty());
    QCOMPARE(read.games[0].mainLineUci(), (QStringList{"e2e4", "e7e5"}));
    QVERIFY(QFileInfo::exists(again.state().base.report_file));
    QVERIFY(QFileInfo::exists(again.state().base.html_report_file));
}

// Runs through two kinds of damage: text that is not JSON at all, and proper JSON that describes
// no event because it has neither players nor rounds. In both cases the bytes must stay on disk
// until the caller asks for the file to be set aside.
void TstCustomTournament::damagedStateIsReportedAndKept()
{
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    for (const QByteArray &bytes : {QByteArray("{\"players\": [ broken"), QByteArray("{\"players\": [], \"rounds\": []}")}) {
        {
            // Truncating matters on the second pass, when the file already holds the event created
            // at the end of the first one.
            QFile f(stateFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QStringList log;
        // The second constructor argument receives the log lines, which is how the test sees that
        // the damage was reported and not passed over in silence.
        CustomTournament t(stateFile, [&](const QString &l) { log << l; });
        QVERIFY(!t.load());
        QVERIFY(t.damaged());
        QVERIFY(log.join('\n').contains("damaged"));
        CustomTournament::CreateOptions o;
        o.players = players({"A", "B"});
        o.outputFolder = dir.path();
        QVERIFY(!t.create(o));  // refuses to save over it
        QFile f(stateFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        // Closed before the file is set aside, since Windows can refuse to rename a file that is
        // still open.
        f.close();
        // Only this explicit call clears the way for a new event. The old file is renamed with
        // ".damaged-" and a suffix, so its content can still be looked at afterwards.
        QVERIFY(t.setDamagedFileAside());
        QVERIFY(t.create(o));
        QDir d(dir.path());
        QVERIFY(!d.entryList({"custom_tournament_state.json.damaged-*"}).isEmpty());
        // The renamed files are removed so that the second pass finds only its own and cannot pass
        // its check on what the first one left.
        for (const QString &aside : d.entryList({"custom_tournament_state.json.damaged-*"}))
            QFile::remove(d.filePath(aside));
    }
}

// Follows one event of three games through the flow: start, pause, automatic start, stop, restart
// and completion. Time moves only when the test advances the fake clock, so pauses of many seconds
// take no real time.
void TstCustomTournament::automaticFlowWaitsCountsDownAndResumes()
{
    QTemporaryDir dir;
    FakeClockSource clock;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    CustomTournament t(stateFile);
    CustomTournament::CreateOptions o;
    o.players = players({"A", "B", "C"});
    o.outputFolder = dir.path();
    o.pauseSeconds = 5;  // raised to the least pause, 10 s
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, clock);
    // The end of the pause is kept as wall-clock time in seconds, while the timers run on the
    // clock source. Both are taken from the same fake clock here; otherwise the remaining time
    // would drift away from the advances below.
    flow.setWallClock([&] { return clock.now_ms() / 1000.0; });
    FakeLauncher launcher;
    flow.setLauncher(&launcher);
    QList<int> ticks;
    connect(&flow, &CustomTournamentFlow::countdown, this, [&](int r) { ticks << r; });

    flow.startNextGame();
    QCOMPARE(launcher.started.size(), 1);
    QCOMPARE(t.state().runtime_state, CustomPhase::Playing);
    flow.startNextGame();  // a game is running: nothing new
    QCOMPARE(launcher.started.size(), 1);

    // A copy, so that the same game can be reported twice and the callback outlives whatever the
    // launcher does with its member.
    const auto done = launcher.pending;
    done(fakeGame("1-0"));
    done(fakeGame("1-0"));  // a second notification of the same game
    QCOMPARE(t.state().recorded_matches.size(), 1);
    QCOMPARE(t.state().runtime_state, CustomPhase::WaitingNextGame);
    QVERIFY(t.state().pause_until.has_value());
    QCOMPARE(flow.remainingSeconds(), 10);
    clock.advance(3000);
    // The countdown reports its full length at once and then once a second: 10 at the start, then
    // 9, 8 and 7 within the 3000 ms.
    QCOMPARE(ticks.mid(0, 4), (QList<int>{10, 9, 8, 7}));
    QCOMPARE(launcher.started.size(), 1);
    // 3000 + 7000 ms make up the 10 seconds of the pause exactly, so the next game has to start at
    // its end and not a tick later.
    clock.advance(7000);
    QCOMPARE(launcher.started.size(), 2);  // the pause is over: the next game started by itself

    // Stopped during a game: the game's result still counts, then the event waits.
    flow.stopEvent();
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);
    launcher.pending(fakeGame("0-1"));
    QCOMPARE(t.state().recorded_matches.size(), 2);
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);
    // Sixty seconds are well past the 10-second pause, so a countdown still running after the stop
    // would have started a game by now.
    clock.advance(60000);
    QCOMPARE(launcher.started.size(), 2);

    // A program that ends here finds the event stopped and continues with resume.
    CustomTournament reloaded(stateFile);
    QVERIFY(reloaded.load());
    QCOMPARE(reloaded.state().runtime_state, CustomPhase::Stopped);
    CustomTournamentFlow flow2(reloaded, clock);
    FakeLauncher launcher2;
    flow2.setLauncher(&launcher2);
    // resumeEvent() lifts the stop that loading put on the event, and it starts the waiting game
    // at once instead of going through a pause first.
    flow2.resumeEvent();
    QCOMPARE(launcher2.started.size(), 1);
    launcher2.pending(fakeGame("1/2-1/2"));
    // Three players make three games. Two were recorded before the restart, so this one completes
    // the event.
    QVERIFY(reloaded.finished());
    QCOMPARE(reloaded.state().runtime_state, CustomPhase::Completed);
    QCOMPARE(reloaded.state().recorded_matches.size(), 3);

    // An engine that cannot start sends the flow back to Idle.
    CustomTournament t3(dir.filePath("other.json"));
    o.name = QStringLiteral("Other");
    QVERIFY(t3.create(o));
    CustomTournamentFlow flow3(t3, clock);
    FakeLauncher refusing;
    refusing.refuse = true;
    flow3.setLauncher(&refusing);
    // Watches the signal from before the attempt, as the failure is reported during
    // startNextGame() itself.
    QSignalSpy failed(&flow3, &CustomTournamentFlow::gameStartFailed);
    flow3.startNextGame();
    // A refused start must leave no half-begun game behind: the phase returns to Idle, no game
    // counts as running, and the pairing is free for another attempt.
    QCOMPARE(t3.state().runtime_state, CustomPhase::Idle);
    QVERIFY(!flow3.gameRunning());
    QCOMPARE(failed.size(), 1);
    // The window's resume tries the waiting pairing again.
    refusing.refuse = false;
    flow3.resume();
    QVERIFY(flow3.gameRunning());
    QCOMPARE(t3.state().runtime_state, CustomPhase::Playing);
}

// Three games are in the event, so playedBefore = 2 makes the stopped game the last one. An empty
// result means that the game is dropped and its pairing stays unplayed.
void TstCustomTournament::stopRunningGameWithAssignedResult_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("inPlace");   // the launcher ends the game itself (moves kept)
    QTest::addColumn<int>("playedBefore");
    QTest::newRow("white wins") << "1-0" << true << 0;
    QTest::newRow("black wins") << "0-1" << true << 1;
    QTest::newRow("draw") << "1/2-1/2" << true << 0;
    QTest::newRow("draw, game not ended in place") << "1/2-1/2" << false << 0;
    QTest::newRow("last game") << "0-1" << true << 2;
    QTest::newRow("no result") << "" << true << 1;
}

// Stops a running game in each way the table lists and checks the three places that must agree
// afterwards: the state in memory, the event's PGN file and the saved state as a restart reads it.
void TstCustomTournament::stopRunningGameWithAssignedResult()
{
    QFETCH(QString, result);
    QFETCH(bool, inPlace);
    QFETCH(int, playedBefore);
    QTemporaryDir dir;
    FakeClockSource clock;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    CustomTournament t(stateFile);
    CustomTournament::CreateOptions o;
    o.players = players({"A", "B", "C"});  // three games
    o.outputFolder = dir.path();
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, clock);
    flow.setWallClock([&] { return clock.now_ms() / 1000.0; });
    FakeLauncher launcher;
    launcher.canAdjudicate = inPlace;
    flow.setLauncher(&launcher);
    QVERIFY(!flow.stopRunningGame("1-0"));  // no game runs
    // After the first pass the next game is already running when startNextGame() is called,
    // because the 300 seconds carried the clock past the pause; that call then changes nothing.
    // For the same reason the game to be stopped has already begun when playedBefore is above 0.
    for (int i = 0; i < playedBefore; ++i) {
        flow.startNextGame();
        launcher.pending(fakeGame("1-0"));
        clock.advance(300000);  // the next game starts by itself after the pause
    }
    if (!flow.gameRunning())
        flow.startNextGame();
    QVERIFY(flow.computerGameRunning());
    const CustomPairingRef ref = flow.pendingPairing();
    // Copied before the stop, because abort() clears the launcher's member and the late
    // notification below could not be sent any more.
    const CustomGameLauncher::Done done = launcher.pending;

    QVERIFY(flow.stopRunningGame(result));
    QVERIFY(!flow.gameRunning());
    if (done)
        done(fakeGame("1-0"));  // a late notification of the same game changes nothing
    // Only a result for the third game completes the event. If that game were dropped, its pairing
    // would still be open and the event would merely stop.
    const bool last = playedBefore == 2 && !result.isEmpty();
    // An assigned result adds exactly one recorded game, and a dropped game adds none. With
    // playedBefore = 1 that makes 2 for "black wins" and 1 for "no result".
    QCOMPARE(int(t.state().recorded_matches.size()), playedBefore + (result.isEmpty() ? 0 : 1));
    QCOMPARE(t.pairing(ref)->result.value_or(QString()), result);
    QCOMPARE(t.state().runtime_state, last ? CustomPhase::Completed : CustomPhase::Stopped);
    QCOMPARE(t.state().stopped, !last);
    QVERIFY(!t.state().base.active);
    // The launcher is told to abort in two cases only: when the game is dropped, and when it could
    // not end the game itself. A game ended in place has finished by then and needs no abort.
    QCOMPARE(launcher.aborted, result.isEmpty() || !inPlace ? 1 : 0);

    // The event copy: one game more, ended by adjudication with its moves when kept.
    QFile pgn(t.state().pgn_file);
    QVERIFY(pgn.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(pgn.readAll());
    // One Result tag for each recorded game. A dropped game must leave no trace in the file, and
    // the late notification must not add an entry.
    QCOMPARE(int(text.count(QStringLiteral("[Result "))), int(t.state().recorded_matches.size()));
    QCOMPARE(int(text.count(QStringLiteral("[Termination \"adjudication\"]"))), result.isEmpty() ? 0 : 1);
    // A game ended in place keeps its moves. Otherwise the flow records the assigned result as a
    // game without moves, which shows as a PlyCount of 0.
    if (!result.isEmpty())
        QCOMPARE(text.contains(QStringLiteral("[PlyCount \"0\"]")), !inPlace);
    clock.advance(120000);
    // Two minutes later the count is still that of the games played before plus the stopped one: a
    // stop with a result must not set off the usual pause and automatic start.
    QCOMPARE(launcher.started.size(), playedBefore + 1);  // nothing starts by itself

    // The saved state is the same after a restart; resume plays the unplayed pairing.
    CustomTournament reloaded(stateFile);
    QVERIFY(reloaded.load());
    QCOMPARE(reloaded.state().recorded_matches.size(), t.state().recorded_matches.size());
    if (last)
        return;
    QCOMPARE(reloaded.state().runtime_state, CustomPhase::Stopped);
    flow.resumeEvent();
    QCOMPARE(launcher.started.size(), playedBefore + 2);
    // After a dropped game the same pairing is due again; after an assigned result it counts as
    // played, and the event moves on to the next one.
    if (result.isEmpty())
        QVERIFY(launcher.started.last() == ref);  // the dropped pairing is played again
    else
        QVERIFY(!(launcher.started.last() == ref));
}

void TstCustomTournament::realEngineGameStoppedWithAResult()
{
    // Two personalities of the own engine at 10 minutes a game, headless on their thread:
    // stopped with a draw, the game ends by adjudication with the moves it had.
    const QString engine = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
    // The test needs the built engine. Where that is not staged it is skipped instead of failing,
    // so the other tests can run without it.
    if (!QFileInfo(engine).isFile())
        QSKIP("the own engine is not staged");
    QTemporaryDir dir;
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(QStringLiteral(ZEL_SOURCE_DIR "/data/engines/ZEL_26.7/personality"));
    const QStringList ids = catalogue.match_participant_ids().mid(0, 2);
    QCOMPARE(ids.size(), 2);
    // Only the flow runs on the fake clock. The engines play in real time on their own thread,
    // which is why the test below waits with the event loop running.
    FakeClockSource clock;
    CustomTournament t(dir.filePath("custom_tournament_state.json"));
    CustomTournament::CreateOptions o;
    o.players = players(ids);
    o.outputFolder = dir.path();
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, clock);
    EngineGameLauncher launcher(catalogue, engine);
    flow.setLauncher(&launcher);
    flow.startNextGame();
    QVERIFY(flow.computerGameRunning());
    QTest::qWait(1500);  // a few moves (or none): either way the game ends as stopped
    QVERIFY(flow.stopRunningGame("1/2-1/2"));
    // stopRunningGame() only asks the game's thread to finish. The result comes back later through
    // the event loop, so the record is waited for, up to 30 seconds, and not read straight away.
    QTRY_COMPARE_WITH_TIMEOUT(int(t.state().recorded_matches.size()), 1, 30000);
    QVERIFY(!flow.gameRunning());
    QCOMPARE(t.state().runtime_state, CustomPhase::Completed);  // its only game
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(t.state().pgn_file, &read, &ioError));
    QCOMPARE(int(read.games.size()), 1);
    QVERIFY(read.errors.empty());
    const QByteArray text = readFile(t.state().pgn_file);
    QVERIFY(text.contains("[Result \"1/2-1/2\"]"));
    QVERIFY(text.contains("[Termination \"adjudication\"]"));
}

// Four players make six games: three among the engines, which the fake launcher ends as draws, and
// three of the player. Two of those are really played on the board; the one against the registered
// engine is recorded by hand because that engine cannot start.
void TstCustomTournament::playerGameOnTheBoard()
{
    // A rated round robin of the player, two personalities and a registered engine. The
    // player's pairings are played on the controller against a scripted engine (fool's
    // mate: 0-1 whichever colour the player has), the others by a fake launcher.
    QTemporaryDir dir;
    const QString personalities = dir.filePath("personality");
    writeFile(personalities + "/Ann.epr", personalityText("Ann", 1500));
    writeFile(personalities + "/Bob.epr", personalityText("Bob", 1600));
    GameFixture fx(personalities);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    fx.engine->setResponder([line](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        // The number of moves already made is the index of the reply, so one script serves either
        // colour: after f2f3 e7e5 the count is 2, and the answer is g2g4.
        reply.move = line.value(int(r.moves.size()));
        reply.delayMs = 50;
        return reply;
    });
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(personalities);
    RatingStore store(catalogue);
    store.setPlayerElo(1500);
    CustomTournament t(dir.filePath("custom_tournament_state.json"));
    t.ratingStore = [&] { return &store; };
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Board Cup");
    o.players = players({HUMAN_PARTICIPANT_ID, "Ann", "Bob"});
    o.players[0].name = QStringLiteral("Me");
    o.players << CustomTournament::Player{"ext:far", "Far Engine", 2000, false, true, {}};
    o.outputFolder = dir.path();
    o.rated = true;
    o.timeControl.minutes = 3;
    o.timeControl.increment = 2;
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, fx.clock);
    flow.setWallClock([&] { return fx.clock.now_ms() / 1000.0; });
    FakeLauncher launcher;
    flow.setLauncher(&launcher);
    QList<std::tuple<int, int, int>> recorded;  // before, after of the player; calls
    int records = 0;
    // Takes over the rating of finished games from the controller with a fixed step of 16 points,
    // so the figures stored in the pairing can be foretold. The comparison of two truth values
    // covers both colours: with Black and 0-1 both sides are false, which makes it a win.
    fx.game->hooks().record_finished_game.own([&](const FinishedGame &g) -> std::optional<QJsonObject> {
        ++records;
        const bool won = (g.whiteId == HUMAN_PARTICIPANT_ID) == (g.result == "1-0");
        const int after = 1500 + (won ? 16 : -16);
        return QJsonObject{{"before", 1500}, {"after", after}, {"delta", after - 1500}};
    });
    QStringList opponents;
    CustomBoardGame::Context bc;
    bc.controller = fx.game.get();
    bc.event = &t;
    bc.flow = &flow;
    // The board asks for the opponent before it starts the game, and a false answer makes start()
    // fail. The list keeps each request with its "rated" mark, including the refused one.
    bc.chooseOpponent = [&](const QString &id, bool rated) {
        opponents << id + (rated ? " rated" : "");
        if (id.startsWith("ext:"))
            return false;  // the registered engine cannot start
        fx.game->on_personality_changed(id);
        return true;
    };
    CustomBoardGame board(bc);
    board.installInto(fx.game->hooks());
    int completed = 0;
    connect(&board, &CustomBoardGame::completed, this, [&] { ++completed; });

    int playerGames = 0;
    // The bound ends the test if the event stops making progress; six passes are enough when each
    // pairing is settled once.
    for (int guard = 0; guard < 20 && !t.finished(); ++guard) {
        const TournamentPairing *p = t.pairing(t.currentMatch());
        QVERIFY(p);
        if (!p->involves(HUMAN_PARTICIPANT_ID)) {
            flow.startNextGame();
            QVERIFY(launcher.pending);
            // Takes the callback out and leaves the member empty, so the check before it can only
            // succeed if the flow has handed over a new game in this pass.
            auto done = std::exchange(launcher.pending, nullptr);
            done(fakeGame("1/2-1/2"));
            continue;
        }
        const QString opponent = p->white == HUMAN_PARTICIPANT_ID ? *p->black : p->white;
        if (opponent.startsWith("ext:")) {
            // The opponent cannot play: the pairing stays, nothing is pending, a message says why.
            QVERIFY(!board.start());
            QCOMPARE(board.errorKey(), QString("custom_tournament_opponent_failed"));
            QCOMPARE(board.errorDetail(), QString("Far Engine"));
            QVERIFY(!flow.gameRunning());
            QCOMPARE(t.state().runtime_state, CustomPhase::Idle);
            QVERIFY(!fx.game->state().tournament_game_pending);
            // Recorded by hand (the assigned result of a stopped game) so that the event goes on.
            QVERIFY(flow.beginPlayerGame(t.currentMatch()));
            flow.playerGameFinished(t.currentMatch(), "1/2-1/2", "[Event \"x\"]\n\n1/2-1/2\n", "[Event \"x\"]\n\n1/2-1/2\n", {}, false);
            continue;
        }
        const bool white = p->white == HUMAN_PARTICIPANT_ID;
        // Copied now, because p points into the event's state, and that state changes when the
        // game is recorded. The pairing is looked up again by this key afterwards.
        const QString key = p->key;
        QVERIFY(board.start());
        QVERIFY(board.pending());
        QCOMPARE(board.eventAndRound()->first, QString("Board Cup"));
        QCOMPARE(board.eventAndRound()->second, key);
        QCOMPARE(fx.game->state().human_side, white ? QString("white") : QString("black"));
        QVERIFY(fx.game->state().rated_game);
        // The event's 3 minutes and 2 seconds arrive on the board's clock as 180000 and 2000 ms,
        // replacing the user's own control while the game lasts.
        QCOMPARE(fx.game->clock().base_white_time_ms(), 180000);
        QCOMPARE(fx.game->clock().base_increment_ms(), 2000);
        QCOMPARE(fx.game->state().current_personality.name, opponent);
        QCOMPARE(t.state().runtime_state, CustomPhase::Playing);
        QVERIFY(!board.start());  // one game at a time
        // Steps of 100 ms are longer than the engine's 50 ms of thinking, so each one lets a reply
        // arrive. The 200 steps are an upper limit for a game of four half-moves.
        for (int step = 0; step < 200 && !fx.game->state().game_finished; ++step) {
            if (fx.game->state().game_active && fx.game->is_person_turn())
                QVERIFY(fx.play(line[fx.game->state().move_history.size()]));
            else
                fx.clock.advance(100);
        }
        QVERIFY(fx.game->state().game_finished);
        QCOMPARE(fx.game->state().last_game_result, QString("0-1"));
        ++playerGames;
        QVERIFY(!board.pending());
        QVERIFY(!fx.game->state().tournament_game_pending);
        QVERIFY(t.state().recorded_matches.contains(key));
        const TournamentPairing *done = nullptr;
        for (const auto &r : t.state().base.rounds)
            for (const auto &q : r)
                if (q.key == key)
                    done = &q;
        QVERIFY(done && done->result == QString("0-1"));
        // Fool's mate is won by Black, so the player loses 16 points with White and gains 16 with
        // Black. The pairing must hold the figures that the rating hook returned.
        QCOMPARE(done->rating_delta.value(HUMAN_PARTICIPANT_ID), white ? -16 : 16);
        QCOMPARE(done->rating_before.value(HUMAN_PARTICIPANT_ID), 1500);
    }
    QVERIFY(t.finished());
    QCOMPARE(playerGames, 2);
    QCOMPARE(records, 2);
    QCOMPARE(completed, 2);
    // Three requests for an opponent against two games played: the refused one was asked for as
    // well and must not have started anything.
    QCOMPARE(opponents.size(), 3);
    QVERIFY(opponents.contains("Ann rated") && opponents.contains("ext:far rated"));
    QCOMPARE(fx.game->clock().base_white_time_ms(), 600000);  // the clock as it was before

    // The PGN files: Event and Round of every game; the player's games with clocks in both
    // copies and names from the event.
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(t.state().pgn_file, &read, &ioError));
    QCOMPARE(int(read.games.size()), 6);
    QVERIFY(read.errors.empty());
    const QByteArray eventText = readFile(t.state().pgn_file), liveText = readFile(t.state().live_pgn_file);
    // The games recorded by the flow and the board carry the event's name, while the one entered
    // by hand has "x". Together they must cover the six games of the file.
    QCOMPARE(eventText.count("[Event \"Board Cup\"]") + eventText.count("[Event \"x\"]"), 6);
    QVERIFY(eventText.contains("[White \"Me\"]") || eventText.contains("[Black \"Me\"]"));
    QVERIFY(eventText.contains("[%clk "));
    QVERIFY(liveText.contains("[%clk "));
    QVERIFY(eventText.contains("[TimeControl \"180+2\"]"));
    QVERIFY(eventText.contains("[WhiteElo \"1500\"]"));
}

void TstCustomTournament::computerGamesWatchedOnTheBoard()
{
    // A 1+0 round robin of three personalities played on the controller as matches: both
    // scripted engines play fool's mate, so Black wins every game. The board shows the
    // event's clock during a game and its own control again after it; a game stopped
    // without a result leaves its pairing unplayed and the event stopped, and resuming
    // plays that pairing on the board again.
    QTemporaryDir dir;
    const QString personalities = dir.filePath("personality");
    for (const char *name : {"Ann", "Bob", "Cid"})
        writeFile(personalities + "/" + name + ".epr", personalityText(name, 1500));
    GameFixture fx(personalities);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    auto responder = [line](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = line.value(int(r.moves.size()));
        reply.delayMs = 50;
        return reply;
    };
    fx.engine->setResponder(responder);
    fx.second->setResponder(responder);
    // Set to something other than the event's 1+0 beforehand, so that the checks after the game
    // can tell whether the board's control was really put back.
    fx.game->clock().choose_simple_control(300000, 3000);  // the board's own control
    CustomTournament t(dir.filePath("custom_tournament_state.json"));
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Watched Cup");
    o.players = players({"Ann", "Bob", "Cid"});
    o.outputFolder = dir.path();
    o.timeControl.minutes = 1;
    o.timeControl.increment = 0;
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, fx.clock);
    flow.setWallClock([&] { return fx.clock.now_ms() / 1000.0; });
    int restored = 0, transcribing = 0;
    CustomBoardMatch::Context mc;
    mc.controller = fx.game.get();
    mc.session = fx.session.get();
    mc.restoreEngines = [&] { ++restored; };
    // Kept as a balance: 1 while a transcript is being written, 0 once each switch-on has been
    // matched by a switch-off, and negative if it were switched off once too often.
    mc.transcribe = [&](bool on) { transcribing += on ? 1 : -1; };
    CustomBoardMatch match(mc);
    flow.setLauncher(&match);
    // Runs the current game to its end on the fake clock, for at most 200 steps of 100 ms, or 20
    // seconds. It returns at once when no game is running.
    auto playOut = [&] {
        for (int step = 0; step < 200 && match.running(); ++step)
            fx.clock.advance(100);
    };

    // The first game: on the board, with the event's clock.
    const CustomPairingRef first = t.currentMatch();
    // The key is copied so that it can still be searched for in the records and the PGN text after
    // the state has changed.
    const QString firstKey = t.pairing(first)->key;
    flow.startNextGame();
    QVERIFY(match.running());
    QCOMPARE(t.state().runtime_state, CustomPhase::Playing);
    QCOMPARE(fx.game->state().game_mode, QString("personality_match"));
    QVERIFY(fx.game->state().tournament_game);
    // The first entry is White and the second Black. They have to follow the pairing's colours, or
    // the result would be credited to the wrong player.
    QCOMPARE(fx.game->state().match_personalities[0], t.pairing(first)->white);
    QCOMPARE(fx.game->state().match_personalities[1], *t.pairing(first)->black);
    QCOMPARE(fx.game->clock().base_white_time_ms(), 60000);
    QCOMPARE(fx.game->clock().base_increment_ms(), 0);
    QCOMPARE(transcribing, 1);
    playOut();
    QVERIFY(!match.running());
    QVERIFY(fx.game->state().game_finished);
    QVERIFY(t.state().recorded_matches.contains(firstKey));
    QCOMPARE(t.pairing(first)->result, QString("0-1"));
    QCOMPARE(t.state().runtime_state, CustomPhase::WaitingNextGame);
    QVERIFY(!fx.game->state().tournament_game);
    QCOMPARE(fx.game->clock().base_white_time_ms(), 300000);  // the board's control is back
    QCOMPARE(fx.game->clock().base_increment_ms(), 3000);
    QCOMPARE(restored, 1);
    QCOMPARE(transcribing, 0);
    const QByteArray eventText = readFile(t.state().pgn_file), liveText = readFile(t.state().live_pgn_file);
    QVERIFY(eventText.contains("[Event \"Watched Cup\"]"));
    QVERIFY(eventText.contains("[Round \"" + firstKey.toUtf8() + "\"]"));
    QVERIFY(eventText.contains("[TimeControl \"60\"]") || eventText.contains("[TimeControl \"60+0\"]"));
    QVERIFY(eventText.contains("[%clk "));
    QVERIFY(liveText.contains("[%clk "));
    QVERIFY(eventText.contains("[Termination"));
    QVERIFY(eventText.contains("4. ") == false);  // fool's mate: two moves each

    // The second game, stopped mid-game without a result.
    for (int step = 0; step < 700 && !match.running(); ++step)
        fx.clock.advance(100);  // the pause is over: it starts by itself
    QVERIFY(match.running());
    const CustomPairingRef second = t.currentMatch();
    QVERIFY(!(second == first));
    // Just over the 50 ms a scripted reply takes and well short of two replies, so the game is
    // stopped after one move, with Black to answer.
    fx.clock.advance(60);  // White's first move
    QVERIFY(fx.game->state().game_active && !fx.game->state().game_finished);
    // An empty result drops the game: the pairing stays open, nothing goes into the PGN file, and
    // the board gets its own control back as after a finished game.
    QVERIFY(flow.stopRunningGame(QString()));
    QVERIFY(!match.running());
    QVERIFY(!fx.game->state().game_active || fx.game->state().game_finished);
    QVERIFY(t.state().stopped);
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);
    QVERIFY(!t.pairing(second)->finished());
    QCOMPARE(fx.game->clock().base_white_time_ms(), 300000);
    fx.clock.advance(5000);
    QVERIFY(!match.running());  // nothing starts by itself while stopped

    // Resumed: the unplayed pairing comes back to the board; the rest follow by themselves.
    flow.resumeEvent();
    QVERIFY(match.running());
    QVERIFY(t.currentMatch() == second);
    // Each pass plays the running game to its end and then advances 61 seconds, past the pause, so
    // that the next game starts by itself.
    for (int guard = 0; guard < 10 && !t.finished(); ++guard) {
        playOut();
        fx.clock.advance(61000);
    }
    QVERIFY(t.finished());
    QCOMPARE(t.state().runtime_state, CustomPhase::Completed);
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(t.state().pgn_file, &read, &ioError));
    QCOMPARE(int(read.games.size()), 3);  // each pairing once, the stopped game not at all
    QCOMPARE(restored, 4);  // after each game, the stopped one too
}

void TstCustomTournament::eventsOfOneNameKeepTheirFolders()
{
    // Three events named alike: each gets its own folder, the earlier reports and games stay.
    QTemporaryDir dir;
    // The folder inside makes "Spring Cup (2)" a folder in use, although no event has been created
    // in it. Its number has to be passed over.
    QDir(dir.path()).mkpath("Spring Cup (2)/empty");  // a folder that holds something
    QStringList folders;
    for (int i = 0; i < 3; ++i) {
        CustomTournament t(dir.filePath(QStringLiteral("state%1.json").arg(i)));
        CustomTournament::CreateOptions o;
        o.name = QStringLiteral("Spring Cup");
        o.players = players({"A", "B"});
        o.outputFolder = dir.path();
        QVERIFY(t.create(o));
        // The number in the text ties each game to its event, so the last check can tell whether a
        // later event wrote into an earlier one's folder.
        t.commitGame(t.playablePairings().first(), "1-0", QStringLiteral("[Event \"Spring Cup %1\"]\n\n1-0\n").arg(i),
                     "[Event \"x\"]\n\n1-0\n");
        folders << QFileInfo(t.state().base.output_dir).fileName();
        QCOMPARE(QFileInfo(t.state().pgn_file).fileName(), QString("Spring Cup.pgn"));
    }
    // The first event takes the plain name. The second finds that taken and (2) in use, so it gets
    // (3), and the third goes on to (4).
    QCOMPARE(folders, (QStringList{"Spring Cup", "Spring Cup (3)", "Spring Cup (4)"}));
    for (int i = 0; i < 3; ++i)
        QVERIFY(readFile(dir.filePath(folders[i] + "/Spring Cup.pgn")).contains(QStringLiteral("Spring Cup %1").arg(i).toUtf8()));
}

void TstCustomTournament::statusDecidesLineAndCommands_data()
{
    // A 1+0 round robin of the player and two personalities (three games, one of each
    // round the player's), shown at several moments.
    using C = CustomTournamentStatus::Commands;
    // The name of a moment also steers the test: its beginning tells whose pairing must be due,
    // and an ending of "game" means that a game is running.
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("roundStatus");  // before "Round <current> of 3" (or the whole text)
    QTest::addColumn<bool>("next");
    QTest::addColumn<C>("commands");
    //                                                       stop  game   resume play   new    cancel
    QTest::newRow("computer pairing next") << "computer next" << "" << true << C{true, false, true, false, false, true};
    QTest::newRow("computer game running") << "computer game" << "" << true << C{true, true, false, false, false, true};
    QTest::newRow("the player's pairing next") << "player next" << "" << true << C{true, false, false, true, false, true};
    QTest::newRow("the player's game running") << "player game" << "" << true << C{true, false, false, false, false, true};
    QTest::newRow("stopped, games left") << "stopped" << "Stopped \u00B7 " << true << C{false, false, true, false, false, true};
    // A completed event has no next pairing, so the status text stands alone without a round, and
    // creating a new event is the one command left.
    QTest::newRow("completed") << "completed" << "Completed" << false << C{false, false, false, false, true, false};
}

// Brings the event to the moment named in the row and compares what customTournamentStatus makes
// of it. The function gets the state and two flags for the running game, so neither a flow nor a
// board is needed.
void TstCustomTournament::statusDecidesLineAndCommands()
{
    QFETCH(QString, moment);
    QFETCH(QString, roundStatus);
    QFETCH(bool, next);
    using C = CustomTournamentStatus::Commands;
    QFETCH(C, commands);
    QTemporaryDir dir;
    CustomTournament t(dir.filePath("state.json"));
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Status Cup");
    o.players = players({"A", HUMAN_PARTICIPANT_ID, "B"});
    o.outputFolder = dir.path();
    o.timeControl.mode = QStringLiteral("Fixed");
    o.timeControl.minutes = 1;
    QVERIFY(t.create(o));
    // Records a win for White in the first playable pairing of the wanted kind and leaves the loop
    // at once, since the list was made before that commit. It returns false if no such pairing is
    // open.
    auto record = [&](bool player) {
        for (const CustomPairingRef ref : t.playablePairings())
            if (t.pairing(ref)->involves(HUMAN_PARTICIPANT_ID) == player) {
                t.commitGame(ref, "1-0", "[Event \"x\"]\n\n1-0\n", "[Event \"x\"]\n\n1-0\n");
                return true;
            }
        return false;
    };
    // Play until the next pairing is of the wanted kind.
    const bool wantPlayer = moment.startsWith("player") || moment == "stopped";
    for (int guard = 0; guard < 4 && moment != "completed"; ++guard) {
        const TournamentPairing *p = t.pairing(t.currentMatch());
        QVERIFY(p);
        // For the player's moments and the stopped one, the search also goes past the first round,
        // so the round shown is not simply the initial value. For the computer's moments the first
        // fitting pairing will do.
        if (p->involves(HUMAN_PARTICIPANT_ID) == wantPlayer && (!wantPlayer || t.state().base.current_round > 0))
            break;
        QVERIFY(record(p->involves(HUMAN_PARTICIPANT_ID)));
    }
    if (moment == "completed")
        while (!t.finished())
            QVERIFY(record(t.pairing(t.currentMatch())->involves(HUMAN_PARTICIPANT_ID)));
    if (moment == "stopped")
        t.stop();
    // The phase in the state is left alone; whether a game is running comes in as an argument. The
    // last one says whether it is a computer game, the kind that may be stopped on its own.
    const bool running = moment.endsWith("game");
    const CustomTournamentStatus st = customTournamentStatus(t.state(), running, moment == "computer game");
    QCOMPARE(st.timeText, QString("1+0"));
    // current_round counts from 0 and the text from 1, so a current_round of 1 has to read "Round
    // 2 of 3".
    QCOMPARE(st.roundStatus, next ? roundStatus + QString("Round %1 of 3").arg(t.state().base.current_round + 1) : roundStatus);
    QCOMPARE(bool(st.next), next);
    QCOMPARE(st.finished, moment == "completed");
    QVERIFY(st.commands == commands);
}

void TstCustomTournament::playersFromTheForm()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("personality/Ann.epr"), personalityText("Ann", 1450));
    writeFile(dir.filePath("personality/Bob.epr"), personalityText("Bob", 450));
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(dir.filePath("personality"));
    // Bob is named before Ann on purpose: the order of the list has to survive and must not become
    // alphabetical. The ratings come from the personality files, the player's from the last
    // argument.
    const QList<CustomTournament::Player> joined = customTournamentPlayers(catalogue, {"Bob", "Ann"}, true, "Ada", 1333);
    QCOMPARE(joined.size(), 3);
    QCOMPARE(joined[0].id, HUMAN_PARTICIPANT_ID);  // the player first
    QCOMPARE(joined[0].name, QString("Ada"));
    QCOMPARE(joined[0].rating, 1333);
    QVERIFY(joined[0].human);
    QCOMPARE(joined[1].id, QString("Bob"));  // then in the list's order
    QCOMPARE(joined[1].rating, 450);
    QCOMPARE(joined[2].rating, 1450);
    // An id the catalogue does not know is kept and given the default rating, not dropped. With
    // the player not taking part, the empty name and the rating of 0 go unused.
    const QList<CustomTournament::Player> alone = customTournamentPlayers(catalogue, {"Ann", "ghost"}, false, {}, 0);
    QCOMPARE(alone.size(), 2);
    QCOMPARE(alone[0].id, QString("Ann"));
    QCOMPARE(alone[1].rating, CSR_DEFAULT_RATING);  // no rating known
}

void TstCustomTournament::followsTheProfilesStateFile()
{
    // Two profiles' state files: the second holds an event that was running when the
    // program ended. A game of the first keeps the event where it is; after it the flow
    // reads the second, stopped.
    QTemporaryDir dir;
    const QString first = dir.filePath("one/custom_tournament_state.json"), second = dir.filePath("two/custom_tournament_state.json");
    CustomTournament::CreateOptions o;
    o.players = players({"A", "B", "C"});
    o.outputFolder = dir.path();
    {
        // The block ends the first owner of this file before the flow reads it. The phase is set
        // and saved by hand to leave the state that a program ending in mid-game would leave.
        CustomTournament other(second);
        o.name = QStringLiteral("Second");
        QVERIFY(other.create(o));
        other.setPhase(CustomPhase::Playing);
        QVERIFY(other.save());
    }
    FakeClockSource clock;
    CustomTournament t(first);
    o.name = QStringLiteral("First");
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, clock);
    FakeLauncher launcher;
    flow.setLauncher(&launcher);
    // Being asked for the file already in use must change nothing; in particular it must not
    // reload the event.
    QCOMPARE(flow.followStateFile(first), CustomTournamentFlow::Follow::Same);
    flow.startNextGame();
    QVERIFY(flow.gameRunning());
    // The running game has to be recorded in the event it belongs to, so the change of file is put
    // off. The flow does not catch up by itself here: the caller asks again once the game has
    // ended.
    QCOMPARE(flow.followStateFile(second), CustomTournamentFlow::Follow::KeptDuringGame);
    QCOMPARE(t.state().base.name, QString("First"));
    launcher.pending(fakeGame("1-0"));
    // The second argument reports a player's game that the launcher knows nothing about. It holds
    // the change back just as a computer game does.
    QCOMPARE(flow.followStateFile(second, true), CustomTournamentFlow::Follow::KeptDuringGame);  // the player's game
    QCOMPARE(flow.followStateFile(second), CustomTournamentFlow::Follow::Moved);
    QCOMPARE(t.state().base.name, QString("Second"));
    QVERIFY(t.state().stopped);
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);
    // The stop is written back to the second file too, so another restart would not find the event
    // marked as playing.
    QVERIFY(readFile(second).contains("\"runtime_state\": \"Stopped\""));
    clock.advance(120000);
    QCOMPARE(launcher.started.size(), 1);  // nothing of the first event's countdown starts
    QCOMPARE(flow.followStateFile(second), CustomTournamentFlow::Follow::Same);
}

void TstCustomTournament::savedPlayerGameRestoresOnce()
{
    // The player against Ann (one game, fool's mate: 0-1). The game is saved while it runs,
    // the program "restarts" and loads it: the event takes the game back and records its
    // end once; loading the same save again is refused.
    QTemporaryDir dir;
    const QString personalities = dir.filePath("personality");
    writeFile(personalities + "/Ann.epr", personalityText("Ann", 1500));
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    // Gives a fixture the same scripted engine. It is a function of its own because the game
    // before the restart and the one after it run on separate fixtures.
    auto script = [line](GameFixture &fx) {
        fx.engine->setResponder([line](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
            ScriptedEngineClient::Reply reply;
            reply.move = line.value(int(r.moves.size()));
            reply.delayMs = 50;
            return reply;
        });
    };
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(personalities);
    RatingStore store(catalogue);
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Saved Cup");
    o.players = players({HUMAN_PARTICIPANT_ID, "Ann"});
    o.outputFolder = dir.path();
    o.timeControl.minutes = 3;
    o.timeControl.increment = 2;
    QJsonObject stateCopy, pendingCopy;
    QString key;
    {
        GameFixture fx(personalities);
        script(fx);
        CustomTournament t(stateFile);
        QVERIFY(t.create(o));
        CustomTournamentFlow flow(t, fx.clock);
        // The optional callbacks are left empty, so the board has to manage without a function for
        // choosing the opponent, unlike in the test of the rated event.
        CustomBoardGame::Context bc{fx.game.get(), &t, &flow, {}, {}, {}, {}};
        CustomBoardGame board(bc);
        board.installInto(fx.game->hooks());
        QVERIFY(!board.savedCopies());  // nothing pending yet
        QVERIFY(board.start());
        key = t.pairing(t.currentMatch())->key;
        // Two parts go into a saved game: the whole event, and a note on which of its pairings is
        // being played. Without a pending game there is nothing to save, as the check before the
        // start shows.
        const auto copies = board.savedCopies();
        QVERIFY(copies);
        pendingCopy = copies->pending;
        QCOMPARE(pendingCopy.value("kind").toString(), QString("player"));
        QCOMPARE(pendingCopy.value("key").toString(), key);
        // Saved games carry no ratings.
        stateCopy = copies->state;
        QJsonObject base = stateCopy;
        QJsonArray plist = base.value("players").toArray();
        for (int i = 0; i < plist.size(); ++i) {
            // Qt's JSON containers hand out copies, so each changed player has to be put back into
            // the array, and the array back into the object. Left out, the ratings would silently
            // stay in the copy.
            QJsonObject pl = plist[i].toObject();
            pl.remove("rating");
            plist[i] = pl;
        }
        base["players"] = plist;
        stateCopy = base;
    }  // the program ends with the game running

    GameFixture fx(personalities);
    script(fx);
    CustomTournament t(stateFile);
    t.ratingStore = [&] { return &store; };
    QVERIFY(t.load());
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);  // found running
    CustomTournamentFlow flow(t, fx.clock);
    CustomBoardGame::Context bc{fx.game.get(), &t, &flow, {}, {}, {}, {}};
    CustomBoardGame board(bc);
    board.installInto(fx.game->hooks());
    // The saved game comes back on the board (as the controller's restore does)...
    const bool white = t.pairing(t.currentMatch())->white == HUMAN_PARTICIPANT_ID;
    // restoreSaved() ties an event to a game that is already on the board; it does not set one up.
    // The side and the game therefore have to be in place first.
    fx.game->set_human_side(white ? QStringLiteral("white") : QStringLiteral("black"));
    fx.game->start_new_game();
    QString error;
    // The file on disk still has this pairing open, so the event continues from there. Restoring
    // also lifts the stop that loading had put on it.
    QVERIFY2(board.restoreSaved(stateCopy, pendingCopy, &store, &error), qPrintable(error));
    QVERIFY(board.pending());
    QVERIFY(fx.game->state().tournament_game_pending);
    QCOMPARE(t.state().runtime_state, CustomPhase::Playing);
    QVERIFY(!t.state().stopped);
    QCOMPARE(board.eventAndRound()->second, key);
    QVERIFY(!board.restoreSaved(stateCopy, pendingCopy, &store, &error));  // one pending game at a time
    // ...and its end is recorded once.
    for (int step = 0; step < 200 && !fx.game->state().game_finished; ++step) {
        if (fx.game->state().game_active && fx.game->is_person_turn())
            QVERIFY(fx.play(line[fx.game->state().move_history.size()]));
        else
            fx.clock.advance(100);
    }
    QVERIFY(fx.game->state().game_finished);
    QCOMPARE(t.state().recorded_matches, QStringList{key});
    QVERIFY(t.finished());
    QVERIFY(!board.pending());
    QCOMPARE(int(readFile(t.state().pgn_file).count("[Result \"0-1\"]")), 1);

    // Played since the save: loading it again is refused and nothing counts twice.
    error.clear();
    // The pairing has a result on disk by now, and that outweighs the older copy in the save.
    // Accepting the copy would take the event back and allow the game to be counted a second time.
    QVERIFY(!board.restoreSaved(stateCopy, pendingCopy, &store, &error));
    QCOMPARE(error, QString("Tournament game already played"));
    QVERIFY(!board.pending());
    QCOMPARE(int(t.state().recorded_matches.size()), 1);

    // Another event on disk: the copy replaces it, the players' ratings from the store.
    QTemporaryDir other;
    GameFixture fx3(personalities);
    CustomTournament t3(other.filePath("custom_tournament_state.json"));
    CustomTournamentFlow flow3(t3, fx3.clock);
    CustomBoardGame::Context bc3{fx3.game.get(), &t3, &flow3, {}, {}, {}, {}};
    CustomBoardGame board3(bc3);
    QVERIFY2(board3.restoreSaved(stateCopy, pendingCopy, &store, &error), qPrintable(error));
    QVERIFY(board3.pending());
    // The copy had its ratings removed above, so the figure can only come from the store.
    QCOMPARE(t3.state().base.player("Ann")->rating, store._participant_rating("Ann"));
    QCOMPARE(t3.state().runtime_state, CustomPhase::Playing);
    // Read by a separate object, which proves that the adopted event was written to disk during
    // the restore and does not exist in memory alone.
    CustomTournament t3disk(other.filePath("custom_tournament_state.json"));
    QVERIFY(t3disk.load());
    QCOMPARE(t3disk.state().base.name, QString("Saved Cup"));
    // Letting go of the game records no result: the phase returns to Idle, and the pairing can be
    // played again later.
    board3.drop();  // a casual game loaded instead: the pairing stays unplayed
    QVERIFY(!board3.pending());
    QVERIFY(!flow3.gameRunning());
    QCOMPARE(t3.state().runtime_state, CustomPhase::Idle);
    QVERIFY(t3.state().recorded_matches.isEmpty());
}

void TstCustomTournament::playerGameContinuesAfterTimeForfeit()
{
    // An event that lets the player continue after losing on time: the loss counts at once,
    // the event waits in "Continuation" while the game goes on, and moves on when it ends.
    QTemporaryDir dir;
    const QString personalities = dir.filePath("personality");
    writeFile(personalities + "/Ann.epr", personalityText("Ann", 1500));
    GameFixture fx(personalities);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    fx.engine->setResponder([line](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = line.value(int(r.moves.size()));
        reply.delayMs = 50;
        return reply;
    });
    CustomTournament t(dir.filePath("custom_tournament_state.json"));
    CustomTournament::CreateOptions o;
    o.players = players({HUMAN_PARTICIPANT_ID, "Ann", "Bob"});
    o.outputFolder = dir.path();
    o.timeControl.minutes = 1;
    o.continueAfterTime = true;
    o.format = FORMAT_DOUBLE_ROUND_ROBIN;  // the player has Black in one of the games
    // With no tolerance for the turn the flag falls as soon as the 60 seconds are used up, so the
    // 61 seconds below are enough to lose on time.
    o.turnToleranceMs = 0;
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, fx.clock);
    flow.setWallClock([&] { return fx.clock.now_ms() / 1000.0; });
    FakeLauncher launcher;
    flow.setLauncher(&launcher);
    CustomBoardGame::Context bc;
    bc.controller = fx.game.get();
    bc.event = &t;
    bc.flow = &flow;
    CustomBoardGame board(bc);
    board.installInto(fx.game->hooks());
    int completed = 0;
    connect(&board, &CustomBoardGame::completed, this, [&] { ++completed; });
    // The other pairings first, until the player's game with Black is due (his clock runs
    // from the engine's first move).
    for (int guard = 0; guard < 6; ++guard) {
        const TournamentPairing *p = t.pairing(t.currentMatch());
        // The player needs Black here: the engine then makes the first move, and he loses by not
        // answering. His games with White are settled by hand as draws to get to that pairing.
        if (p->black == HUMAN_PARTICIPANT_ID)
            break;
        if (p->involves(HUMAN_PARTICIPANT_ID)) {
            QVERIFY(flow.beginPlayerGame(t.currentMatch()));
            flow.playerGameFinished(t.currentMatch(), "1/2-1/2", "[Event \"x\"]\n\n*\n", "[Event \"x\"]\n\n*\n", {}, false);
        } else {
            flow.startNextGame();
            // Takes the callback out of the launcher and calls it in one step, so a stale one
            // cannot be used again in the next pass.
            std::exchange(launcher.pending, nullptr)(fakeGame("1/2-1/2"));
        }
    }
    const CustomPairingRef mine = t.currentMatch();
    QCOMPARE(*t.pairing(mine)->black, HUMAN_PARTICIPANT_ID);
    const QString key = t.pairing(mine)->key;
    QVERIFY(board.start());
    QVERIFY(fx.game->state().continue_after_time);
    fx.clock.advance(500);    // the engine's first move starts the player's clock
    QCOMPARE(fx.game->state().move_history.size(), 1);
    // 61 seconds against a base time of 60 and no move made. The loss is White's point and goes
    // into the event at once, although the board plays on.
    fx.clock.advance(61000);  // the player never answers: Black's flag falls
    QVERIFY(fx.game->state().informal_time_continuation);
    QVERIFY(t.state().recorded_matches.contains(key));
    QCOMPARE(*t.pairing(mine)->result, QString("1-0"));
    QCOMPARE(t.state().runtime_state, CustomPhase::Continuation);
    // completed is held back until the informal game is over, so whoever waits for that signal
    // does not start the next game while the board is still in use.
    QCOMPARE(completed, 0);
    // The informal game goes on to its end; then the event continues.
    for (int step = 0; step < 200 && fx.game->state().informal_time_continuation; ++step) {
        if (fx.game->state().game_active && fx.game->is_person_turn())
            QVERIFY(fx.play(line[fx.game->state().move_history.size()]));
        else
            fx.clock.advance(100);
    }
    QVERIFY(!fx.game->state().informal_time_continuation);
    QCOMPARE(completed, 1);
    QVERIFY(t.state().runtime_state != CustomPhase::Continuation);
    // On the board the player goes on to mate with Black, which would be 0-1. Since that differs
    // from the 1-0 on time, an overwritten official result would show here.
    QCOMPARE(*t.pairing(mine)->result, QString("1-0"));  // the official result stays
    QCOMPARE(t.state().recorded_matches.count(key), 1);
    QVERIFY(!fx.game->state().continue_after_time);  // the program's own setting again
}

void TstCustomTournament::ratedEventChangesRatingsOnce()
{
    // Engine pairings of a rated event change both ratings once (forced, with the snapshot);
    // an unrated event changes nothing.
    QTemporaryDir dir;
    const QString personalities = dir.filePath("personality");
    writeFile(personalities + "/Ann.epr", personalityText("Ann", 1500));
    writeFile(personalities + "/Bob.epr", personalityText("Bob", 1500));
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(personalities);
    RatingStore store(catalogue);
    // Personalities have fixed ratings unless this is switched on; the rated pass expects both to
    // change.
    store.setPersonalityDynamicRating(true);
    for (const bool rated : {true, false}) {
        FakeClockSource clock;
        CustomTournament t(dir.filePath(rated ? "rated.json" : "unrated.json"));
        t.ratingStore = [&] { return &store; };
        CustomTournament::CreateOptions o;
        o.name = rated ? QStringLiteral("Rated") : QStringLiteral("Unrated");
        o.players = players({"Ann", "Bob"});
        o.outputFolder = dir.path();
        o.rated = rated;
        QVERIFY(t.create(o));
        CustomTournamentFlow flow(t, clock);
        FakeLauncher launcher;
        flow.setLauncher(&launcher);
        QList<RatingChanges> signalled;
        connect(&flow, &CustomTournamentFlow::ratingsChanged, this, [&](const RatingChanges &c) { signalled << c; });
        // Read afresh in each pass, because the rated event has already changed the store by the
        // time the unrated one begins.
        const int annBefore = store._participant_rating("Ann"), bobBefore = store._participant_rating("Bob");
        flow.startNextGame();
        auto done = launcher.pending;
        const TournamentPairing *p = t.pairing(t.currentMatch());
        // The names are copied before the game is reported, as p points into the state that the
        // report changes.
        const QString white = p->white, black = *p->black;
        done(fakeGame("1-0"));
        done(fakeGame("1-0"));  // twice: counted once
        const TournamentPairing &q = t.state().base.rounds[0][0];
        // The snapshot from before the game is kept in the unrated event too; only the change is
        // missing there.
        QCOMPARE(q.rating_before.value(white), white == "Ann" ? annBefore : bobBefore);
        if (rated) {
            // Both start at 1500, so each is expected to score one half and the win is worth 16
            // points: 1516 against 1484. A second count would show up as a further change.
            QCOMPARE(q.rating_delta.value(white), 16);
            QCOMPARE(q.rating_delta.value(black), -16);
            QCOMPARE(store._participant_rating(white), q.rating_before.value(white) + 16);
            QCOMPARE(store._participant_rating(black), q.rating_before.value(black) - 16);
            QCOMPARE(store.ratedGames(white), 1);
            QCOMPARE(signalled.size(), 1);
            // The personality file carries the new rating.
            QVERIFY(readFile(personalities + "/" + white + ".epr").contains("Elo = " + QByteArray::number(q.rating_after.value(white))));
            QVERIFY(t.state().base.pending_ratings.isEmpty());
            // A kill between the state's commit and the rating files: the next load stores them, once.
            CustomTournamentState crashed = t.state();
            // The entry holds the new rating and the number of games themselves, not a difference,
            // so storing it again would give the same 1777 and 5 and could not add up.
            crashed.base.pending_ratings.insert(white, QJsonObject{{"rating", 1777}, {"games", 5}});
            writeFile(dir.filePath("crashed.json"), QJsonDocument(crashed.toJson()).toJson());
            CustomTournament reloaded(dir.filePath("crashed.json"));
            reloaded.ratingStore = [&] { return &store; };
            QVERIFY(reloaded.load());
            // load() only reads the waiting entry. It is flushPendingRatings() that hands it to
            // the store, removes it from the state and saves the file, as the checks that follow
            // show.
            QCOMPARE(reloaded.state().base.pending_ratings.size(), 1);
            reloaded.flushPendingRatings();
            QCOMPARE(store._participant_rating(white), 1777);
            QCOMPARE(store.ratedGames(white), 5);
            QVERIFY(reloaded.state().base.pending_ratings.isEmpty());
            QVERIFY(!readFile(dir.filePath("crashed.json")).contains("pending_ratings"));
        } else {
            QVERIFY(q.rating_delta.isEmpty());
            QCOMPARE(store._participant_rating("Ann"), annBefore);
            QCOMPARE(store._participant_rating("Bob"), bobBefore);
            QVERIFY(signalled.isEmpty());
        }
    }
}

// Runs the real program with one sound engine and three that fail in different ways. Each failure
// must cost the engine its game and not end the event, so the exit code is 0 and the journal is
// complete.
void TstCustomTournament::runnerSurvivesBadEngines()
{
#ifndef RUNNER_PATH
    QSKIP("zel-tournament is not built");
#else
    const QString engine = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
    if (!QFileInfo(engine).isFile())
        QSKIP("the own engine is not staged");
    QTemporaryDir dir;
    const QString data = QStringLiteral(ZEL_SOURCE_DIR "/tests/data/customtour/");
    const QStringList args{"-engine", "personality=Velmar",
                           "-engine", "name=Crasher", "cmd=" FAKE_ENGINE_PATH, "arg=" + data + "crash.txt",
                           "-engine", "name=Illegal", "cmd=" FAKE_ENGINE_PATH, "arg=" + data + "illegal.txt",
                           "-engine", "name=Missing", "cmd=/nonexistent/engine",
                           "-tc", "2+0.05", "-concurrency", "2", "-zel", engine, "-quiet",
                           "-state", dir.filePath("st.json"), "-pgnout", dir.filePath("event.pgn")};
    QProcess p;
    p.start(QStringLiteral(RUNNER_PATH), args);
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(err.contains("Missing could not start"), qPrintable(err));
    for (const char *name : {"Velmar", "Crasher", "Illegal", "Missing"})
        QVERIFY2(out.contains(QLatin1String(name)), qPrintable(out));
    QVERIFY(err.contains("by engine crash"));
    QVERIFY(err.contains("by illegal move (e2e5)"));
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(dir.filePath("event.pgn"), &read, &ioError));
    // Four engines make 4 * 3 / 2 = 6 pairings. The games of the engine that cannot start are in
    // the file as well, so a forfeit leaves an entry like any other game.
    QCOMPARE(read.games.size(), std::size_t(6));
    QVERIFY(read.errors.empty());
    // The function written in place keeps the file open just for the read, while its result goes
    // straight to the JSON parser.
    const QJsonObject state = QJsonDocument::fromJson([&] {
                                  QFile f(dir.filePath("st.json"));
                                  f.open(QIODevice::ReadOnly);
                                  return f.readAll();
                              }()).object();
    QCOMPARE(state.value("recorded_matches").toArray().size(), 6);
    QCOMPARE(state.value("runtime_state").toString(), CustomPhase::Completed);
    // Velmar never faults: three wins.
    for (const auto &pl : state.value("players").toArray())
        if (pl.toObject().value("id").toString() == QLatin1String("Velmar"))
            QCOMPARE(pl.toObject().value("points").toDouble(), 3.0);
    // Asked again without -resume, the completed event may be replaced; with -resume it says so.
    QProcess again;
    // No engines or time control are given here: the state file has to supply everything about the
    // event.
    again.start(QStringLiteral(RUNNER_PATH), {"-state", dir.filePath("st.json"), "-resume"});
    QVERIFY(again.waitForFinished(30000));
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(QString::fromUtf8(again.readAllStandardOutput()).contains("already complete"));
#endif
}

// The limit on pieces is passed to the function, and 0 sets none, which leaves the tables as the
// only bound. The results are from White's point of view whoever is to move, as the second row
// shows with Black to move.
void TstCustomTournament::tablebaseAdjudication_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QString>("result");  // empty: no adjudication
    QTest::addColumn<QString>("detail");
    QTest::newRow("KQvK white to move") << "4k3/8/8/8/8/8/8/4K2Q w - - 0 1" << 0 << "1-0" << "tablebase win";
    QTest::newRow("KQvK black to move") << "4k3/8/8/8/8/8/8/4KQ2 b - - 0 1" << 0 << "1-0" << "tablebase win";
    QTest::newRow("KvKQ black wins") << "4k2q/8/8/8/8/8/8/4K3 b - - 0 1" << 0 << "0-1" << "tablebase win";
    QTest::newRow("KBvKB draw") << "4k3/8/8/3b4/8/8/3B4/4K3 w - - 0 1" << 0 << "1/2-1/2" << "tablebase draw";
    // The same drawn position as in the row before, but a limit of 3 is below its four pieces, so
    // the game has to be played on.
    QTest::newRow("four pieces over the limit") << "4k3/8/8/3b4/8/8/3B4/4K3 w - - 0 1" << 3 << "" << "";
    // Syzygy tables hold no positions with castling rights, so there is no result to go by even
    // though the piece count is small.
    QTest::newRow("castling rights") << "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1" << 0 << "" << "";
    QTest::newRow("more pieces than any table") << "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1" << 0 << "" << "";
    // With the counter at 95 only 5 half-moves are left before it reaches 100. The position is won
    // on the board, but not for certain within that limit, so no win may be declared.
    QTest::newRow("fifty-move counter spoils the win") << "8/8/8/8/8/2k5/8/K6R w - - 95 80" << 0 << "" << "";
}

void TstCustomTournament::tablebaseAdjudication()
{
#if !ZEL_TOURNAMENT_TABLEBASES
    QSKIP("built without the tablebase reader");
#else
    QFETCH(QString, fen);
    QFETCH(int, pieces);
    QFETCH(QString, result);
    QFETCH(QString, detail);
    // The tables have to be opened before the first lookup. The return value must be above 0, or
    // the rows that expect no result would pass for the wrong reason.
    QVERIFY(initTournamentTablebases(QStringLiteral(ZEL_SOURCE_DIR "/tests/data/syzygy")) > 0);
    const auto board = ChessBoard::fromFen(fen);
    QVERIFY(board);
    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the function to be tested.
    const auto a = ::tablebaseAdjudication(*board, pieces);
    QCOMPARE(a.has_value(), !result.isEmpty());
    if (a) {
        QCOMPARE(a->result, result);
        QCOMPARE(a->detail, detail);
    }
#endif
}

void TstCustomTournament::runnerAdjudicatesByTablebases()
{
#if !defined(RUNNER_PATH) || !ZEL_TOURNAMENT_TABLEBASES
    QSKIP("zel-tournament is not built with tablebases");
#else
    const QString engine = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
    if (!QFileInfo(engine).isFile())
        QSKIP("the own engine is not staged");
    // Two games from a won KQvK position: the tables end each after the first move.
    QTemporaryDir dir;
    // EPD lines have the first four FEN fields only; the counters are left out and have to be
    // filled in by the reader.
    writeFile(dir.filePath("kqk.epd"), "4k3/8/8/8/8/8/8/4K2Q w - -\n");
    const QStringList args{"-engine", "personality=Velmar", "-engine", "personality=Greta", "-tc", "5+0.05",
                           "-games", "2", "-openings", dir.filePath("kqk.epd"), "-zel", engine, "-quiet",
                           "-tb", QStringLiteral(ZEL_SOURCE_DIR "/tests/data/syzygy"),
                           "-state", dir.filePath("st.json"), "-pgnout", dir.filePath("event.pgn")};
    QProcess p;
    p.start(QStringLiteral(RUNNER_PATH), args);
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(out));
    QVERIFY2(out.contains("Tablebase adjudication"), qPrintable(out));
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(dir.filePath("event.pgn"), &read, &ioError));
    QCOMPARE(read.games.size(), std::size_t(2));
    const QByteArray text = readFile(dir.filePath("event.pgn"));
    QCOMPARE(text.count("[Termination \"adjudication\"]"), 2);
    // White holds the queen in both games, whichever engine plays that side, so both end 1-0.
    QCOMPARE(text.count("[Result \"1-0\"]"), 2);
    QCOMPARE(text.count("adjudication: tablebase win"), 2);
    // The lookup comes after a move has been made, not on the opening itself, so each game
    // consists of exactly one half-move.
    QCOMPARE(text.count("[PlyCount \"1\"]"), 2);
#endif
}

void TstCustomTournament::transcriptFromManyThreads()
{
    // The engines of custom games write the transcript from their reader and writer
    // threads: four threads of 500 lines each leave 2000 whole lines.
    QTemporaryDir dir;
    TournamentDebugLog log(dir.filePath("zel.debug"));
    log._begin_tournament_debug(true);
    QList<QThread *> threads;
    // The log is captured by reference because the threads must share one object, and the number
    // by value because the loop goes on changing it. The threads are started in a second loop,
    // which lets their writing overlap more.
    for (int t = 0; t < 4; ++t)
        threads << QThread::create([&log, t] {
            for (int i = 0; i < 500; ++i)
                log._write_tournament_debug(t % 2 ? "Black" : "White", i % 2 ? "<" : ">",
                                            QStringLiteral("info depth %1 thread %2 pv e2e4 e7e5 g1f3 b8c6").arg(i).arg(t));
        });
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // A QThread must not be deleted while it is still running, and the file can only be
        // counted once all four have finished writing.
        t->wait();
        delete t;
    }
    const QList<QByteArray> lines = readFile(dir.filePath("zel.debug")).split('\n');
    int entries = 0;
    // Anchored at both ends, so a line with a piece of another one inside it or with its end cut
    // off fails. Sent text, marked ">", appears as "-->", and received text, marked "<", as "<--".
    static const QRegularExpression whole(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (-->|<--) (White|Black): info depth \\d+ thread \\d pv e2e4 e7e5 g1f3 b8c6$"));
    for (const QByteArray &l : lines)
        if (l.contains("info depth")) {
            ++entries;
            QVERIFY2(whole.match(QString::fromUtf8(l)).hasMatch(), l.constData());
        }
    // 4 threads of 500 lines. Together with the match on each line this shows that nothing was
    // lost and nothing was mixed.
    QCOMPARE(entries, 2000);
    // A new event rewrites the file; a resumed one appends.
    log._begin_tournament_debug(true);
    log._write_tournament_debug("White", ">", "uci");
    log._begin_tournament_debug(false);
    log._write_tournament_debug("Black", "<", "uciok");
    const QByteArray again = readFile(dir.filePath("zel.debug"));
    // The 2000 earlier lines are gone after the start with true, while the line written before the
    // start with false is still there next to the new one.
    QCOMPARE(again.count("info depth"), 0);
    QVERIFY(again.contains("--> White: uci\n"));
    QVERIFY(again.contains("<-- Black: uciok\n"));
}

// Runs the tests under a QCoreApplication, so no display is needed, while timers, processes and
// signals between threads still have an event loop.
QTEST_GUILESS_MAIN(TstCustomTournament)
#include "tst_customtournament.moc"
