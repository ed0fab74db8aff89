// Custom tournaments: pairings of the four formats, the state file and its PGN journal
// (interrupted writes, damaged files), the automatic flow on a fake clock, the command
// line, and zel-tournament against engines that crash, send illegal moves or cannot start.

#include "competitions/customtournament.h"
#include "competitions/customtournamentflow.h"
#include "competitions/tournamentcli.h"
#include "game/clocksource.h"
#include "persistence/pgnreader.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The id also serves as the name, and everyone gets the same 1500, so the tests can compare ids
// directly and no player stands out by the number.
QList<CustomTournament::Player> players(const QStringList &ids)
{
    QList<CustomTournament::Player> out;
    for (const QString &id : ids)
        out << CustomTournament::Player{id, id, 1500, id == HUMAN_PARTICIPANT_ID, false, {}};
    return out;
}

// A bye is stored in its round like a pairing but is not a game, so it is left out of the count.
int gameCount(const QList<TournamentRound> &rounds)
{
    int n = 0;
    for (const auto &r : rounds)
        for (const auto &p : r)
            n += p.bye ? 0 : 1;
    return n;
}

// Builds the shortest useful game: two plies with clock times, evaluations and depths. The journal
// test looks for the first ply's values in the PGN: 1900 becomes "0:00:01.9", and 30 with 12
// becomes "0.30,12". The termination is "checkmate" whatever result is asked for.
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

// Stands in for the engines: it notes each start and keeps the callback, so a test decides when a
// game ends and with what result.
class FakeLauncher : public CustomGameLauncher {
public:
    bool play(const CustomTournament &, CustomPairingRef ref, Done done) override
    {
        started << ref;
        // The callback is stored before the answer is given, so it is set even when the start is
        // refused. A later start replaces it.
        pending = std::move(done);
        return !refuse;
    }
    // Drops the callback without calling it, so an aborted game reports no result.
    void abort() override { pending = nullptr; }
    QList<CustomPairingRef> started;
    Done pending;
    bool refuse = false;
};

}  // namespace

class TstCustomTournament : public QObject {
    Q_OBJECT
private slots:
    void pairingsOfTheFormats_data();
    void pairingsOfTheFormats();
    void swissRoundsAndByes();
    void timeControlText_data();
    void timeControlText();
    void commandLine_data();
    void commandLine();
    void openingsFromEpd();
    void journalCutsUnrecordedGameAndNeverCountsTwice();
    void damagedStateIsReportedAndKept();
    void automaticFlowWaitsCountsDownAndResumes();
    void runnerSurvivesBadEngines();
};

void TstCustomTournament::pairingsOfTheFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("participants");
    QTest::addColumn<int>("games");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("total");
    // Four players make 6 pairs; doubled and played twice that is 24 games. Each round holds 2 of
    // them, hence 12 rounds.
    QTest::newRow("double round robin, 4 engines, 2 games") << FORMAT_DOUBLE_ROUND_ROBIN << 4 << 2 << 12 << 24;
    // With an odd number one player rests in each round: 10 pairs at 2 games a round take 5
    // rounds.
    QTest::newRow("round robin, 5 engines") << FORMAT_ROUND_ROBIN << 5 << 1 << 5 << 10;
    // One player meets the 4 others twice, 8 games in all. A round is one pass through the
    // opponents, so there are only 2.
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
    // The last argument names the player whom the gauntlet is built around; here that is P1.
    const auto event = _custom_pairings(ids, format, games, ids[0]);
    QCOMPARE(event.size(), rounds);
    QCOMPARE(gameCount(event), total);
    // The count worked out from the numbers alone must agree with the pairings really made.
    QCOMPARE(customTournamentGameCount(format, participants, games), total);
    QSet<QString> keys;
    for (const auto &r : event)
        for (const auto &p : r)
            keys.insert(p.key);
    QCOMPARE(keys.size(), total);  // every pairing has its own key
    if (format == FORMAT_GAUNTLET) {
        // P1 has White in the first pass and Black in the second. black is optional, hence the
        // dereference.
        QCOMPARE(event[0][0].white, QStringLiteral("P1"));
        QCOMPARE(*event[1][0].black, QStringLiteral("P1"));
        QCOMPARE(event[0][0].key, QStringLiteral("G1-1"));
    }
    if (format == FORMAT_DOUBLE_ROUND_ROBIN) {
        // The same meeting comes back with the colours reversed in the next repetition.
        const int base = ids.size() - 1;
        QCOMPARE(event[base][0].white, *event[0][0].black);
        QCOMPARE(event[0][0].key, QStringLiteral("R1M1"));
    }
}

void TstCustomTournament::swissRoundsAndByes()
{
    QTemporaryDir dir;
    // An even and an odd field, because only the odd one needs byes.
    for (int n : {4, 5}) {
        CustomTournament t(dir.filePath(QStringLiteral("s%1.json").arg(n)));
        CustomTournament::CreateOptions o;
        o.name = QStringLiteral("Swiss %1").arg(n);
        o.format = FORMAT_SWISS;
        o.players = players(QStringList{"A", "B", "C", "D", "E"}.mid(0, n));
        o.outputFolder = dir.path();
        QVERIFY(t.create(o));
        // The limit is the number of doublings needed to reach the field: 4 players need 2 rounds,
        // and 5 already need 3.
        QCOMPARE(t.state().base.round_limit, n == 4 ? 2 : 3);
        int games = 0;
        while (!t.finished()) {
            // Asked again on each pass, since later Swiss rounds are paired only while the event
            // goes on. The list is a copy taken before the commits, which change the state. An
            // empty list in an unfinished event would loop forever, so the next check stops the
            // test.
            const auto playable = t.playablePairings();
            QVERIFY(!playable.isEmpty());
            for (const auto &ref : playable) {
                QVERIFY(t.commitGame(ref, "1/2-1/2", "[Event \"x\"]\n\n*\n", "[Event \"x\"]\n\n*\n"));
                ++games;
            }
        }
        // Both fields have 2 games a round: 4 in all for four players and 6 for five.
        QCOMPARE(games, customTournamentGameCount(FORMAT_SWISS, n, 1));
        // Keys start with the round number, so the last round's first key shows that the limit was
        // reached.
        QCOMPARE(t.state().base.rounds.last().first().key.left(2), QStringLiteral("R%1").arg(t.state().base.round_limit));
        // Five players leave exactly one without an opponent in every round.
        if (n == 5)
            for (const auto &r : t.state().base.rounds)
                QCOMPARE(std::count_if(r.begin(), r.end(), [](const auto &p) { return p.bye; }), 1);
        QCOMPARE(t.state().runtime_state, CustomPhase::Completed);
    }
}

void TstCustomTournament::timeControlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("moves");
    QTest::addColumn<qint64>("baseMs");
    QTest::addColumn<qint64>("incMs");
    QTest::newRow("fischer") << "2+0.05" << true << 0 << qint64(2000) << qint64(50);
    // Times are given in seconds and kept in milliseconds: "40/60" means 40 moves in 60 s, thus
    // 60000. Without a move count, moves is 0.
    QTest::newRow("moves") << "40/60" << true << 40 << qint64(60000) << qint64(0);
    QTest::newRow("both") << "40/90+1" << true << 40 << qint64(90000) << qint64(1000);
    QTest::newRow("bare") << "10" << true << 0 << qint64(10000) << qint64(0);
    QTest::newRow("garbage") << "fast" << false << 0 << qint64(0) << qint64(0);
    // A base time of zero is refused even though there is an increment.
    QTest::newRow("zero") << "0+1" << false << 0 << qint64(0) << qint64(0);
}

void TstCustomTournament::timeControlText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const auto tc = TimeControlSpec::parse(text);
    QCOMPARE(tc.has_value(), ok);
    // A refused text has no value to look into, so the other columns of these rows are not read.
    if (!ok)
        return;
    QFETCH(int, moves);
    QFETCH(qint64, baseMs);
    QFETCH(qint64, incMs);
    QCOMPARE(tc->moves, moves);
    QCOMPARE(tc->baseMs, baseMs);
    QCOMPARE(tc->incrementMs, incMs);
    // The text form has to be readable again with the same base time.
    QCOMPARE(TimeControlSpec::parse(tc->text())->baseMs, baseMs);
}

void TstCustomTournament::commandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("match") << "-engine name=A cmd=/bin/a option.Hash=16 -engine cmd=/bin/b -each tc=1+0.1 option.Hash=32 -games 4"
                           << "";
    QTest::newRow("personalities swiss") << "-engine personality=Velmar -engine personality=Pip -tc 40/60 -tournament swiss -rounds 3 -concurrency 2"
                                         << "";
    // From here each row has one mistake, and the error column holds only a part of the message,
    // so the rest of the wording may change.
    QTest::newRow("no tc") << "-engine cmd=/a -engine cmd=/b" << "no time control";
    QTest::newRow("one engine") << "-engine cmd=/a -tc 1" << "at least two";
    // Neither engine has a name, so both get "a" from the file name of their command and collide,
    // although the folders differ.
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
    // The line is cut at blanks, without quoting, so no value in the rows may contain one.
    const auto c = parseTournamentCli(line.split(' ', Qt::SkipEmptyParts), &why);
    QCOMPARE(c.has_value(), error.isEmpty());
    if (!c) {
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    // There are two accepted rows, and the else branch belongs to the Swiss one. A further
    // accepted row would land there and needs a branch of its own.
    if (QTest::currentDataTag() == QLatin1String("match")) {
        QCOMPARE(c->engines[0].name, QStringLiteral("A"));
        // The second engine has no name of its own and takes it from "/bin/b".
        QCOMPARE(c->engines[1].name, QStringLiteral("b"));
        // The engine's own value wins over -each.
        QCOMPARE(c->engines[0].options, (QList<QPair<QString, QString>>{{"Hash", "16"}}));
        QCOMPARE(c->engines[1].options, (QList<QPair<QString, QString>>{{"Hash", "32"}}));
        // The control comes from "-each", and 0.1 s becomes 100 ms.
        QCOMPARE(c->engines[1].timeControl->incrementMs, 100);
        QCOMPARE(c->gamesPerPair(), 4);
        // The event file form gives the same.
        const QJsonObject file{{"engines", QJsonArray{QJsonObject{{"name", "A"}, {"cmd", "/bin/a"}, {"options", QJsonObject{{"Hash", 16}}}},
                                                      QJsonObject{{"cmd", "/bin/b"}}}},
                               {"each", QJsonObject{{"tc", "1+0.1"}, {"options", QJsonObject{{"Hash", 32}}}}},
                               {"games", 4}};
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

void TstCustomTournament::openingsFromEpd()
{
    QString error;
    int skipped = 0;
    const auto list = readOpenings(QStringLiteral(ZEL_SOURCE_DIR "/tests/data/customtour/openings.epd"), &error, &skipped);
    QCOMPARE(list.size(), 2);
    // A line that cannot be used is counted and passed over, and the openings around it are still
    // returned.
    QCOMPARE(skipped, 1);
    QVERIFY(list[0].fen.startsWith(QLatin1String("rnbqkbnr/pppp1ppp/8/4p3/4P3")));
    // The FEN must be complete up to its last two fields, here halfmove clock 2 and move number 3.
    QVERIFY(list[1].fen.endsWith(QLatin1String(" 2 3")));
}

void TstCustomTournament::journalCutsUnrecordedGameAndNeverCountsTwice()
{
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    CustomTournament t(stateFile);
    CustomTournament::CreateOptions o;
    // The name has characters that some file systems refuse; the PGN file is called "Journal
    // test.pgn" without them.
    o.name = QStringLiteral("Journal: test?");
    o.players = players({"A", "B", "C"});
    o.outputFolder = dir.path();
    QVERIFY(t.create(o));
    QCOMPARE(QFileInfo(t.state().pgn_file).fileName(), QStringLiteral("Journal test.pgn"));
    const CustomPairingRef first = t.currentMatch();
    const QString pgn = customGamePgn("Journal", t.pairing(first)->key, "A", "B", fakeGame("1-0"), "2+0.05", "2026.01.01");
    QVERIFY(pgn.contains("[%clk 0:00:01.9]"));
    QVERIFY(pgn.contains("[%eval 0.30,12]"));
    // The last argument switches the evaluations off, so the live form does not show them.
    const QString live = customGamePgn("Journal", t.pairing(first)->key, "A", "B", fakeGame("1-0"), "2+0.05", "2026.01.01", false);
    QVERIFY(!live.contains("%eval"));
    QVERIFY(t.commitGame(first, "1-0", pgn, live));
    QVERIFY(!t.commitGame(first, "0-1", pgn, live));  // the same pairing twice: refused
    // The state remembers how long the journal was after the last recorded game. This number is
    // what separates finished games from an interrupted write.
    const qint64 committed = t.state().pgn_size;
    // Killed after the next game's PGN was written but before its state was saved.
    {
        QFile f(t.state().pgn_file);
        QVERIFY(f.open(QIODevice::Append));
        f.write("[Event \"half-written");
    }
    // Loading cuts the journal back to the recorded length. Without the cut the broken tag would
    // remain, and the next game would be appended behind it.
    CustomTournament again(stateFile);
    QVERIFY(again.load());
    QCOMPARE(again.state().runtime_state, CustomPhase::Stopped);  // it was running: now it waits
    QCOMPARE(QFileInfo(again.state().pgn_file).size(), committed);
    // The game is listed once: neither the refused second commit nor the reload adds it again.
    QCOMPARE(again.state().recorded_matches, QStringList{t.pairing(first)->key});
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(again.state().pgn_file, &read, &ioError));
    QCOMPARE(read.games.size(), std::size_t(1));
    // Reading without errors shows that the cut fell exactly at the end of the first game.
    QVERIFY(read.errors.empty());
    QCOMPARE(read.games[0].mainLineUci(), (QStringList{"e2e4", "e7e5"}));
    QVERIFY(QFileInfo::exists(again.state().base.report_file));
    QVERIFY(QFileInfo::exists(again.state().base.html_report_file));
}

void TstCustomTournament::damagedStateIsReportedAndKept()
{
    QTemporaryDir dir;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    // Two kinds of damage: text that does not parse, and valid JSON that has no players or rounds.
    // Both must be refused in the same way.
    for (const QByteArray &bytes : {QByteArray("{\"players\": [ broken"), QByteArray("{\"players\": [], \"rounds\": []}")}) {
        {
            // The inner block closes the file, so the bytes are on disk before load reads them.
            QFile f(stateFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QStringList log;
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
        // Neither the failed load nor the refused create has changed a byte, so the user can still
        // recover the file.
        QCOMPARE(f.readAll(), bytes);
        f.close();
        // Moving the file away lifts the block, and the same create that failed above now
        // succeeds.
        QVERIFY(t.setDamagedFileAside());
        QVERIFY(t.create(o));
        QDir d(dir.path());
        QVERIFY(!d.entryList({"custom_tournament_state.json.damaged-*"}).isEmpty());
        // Removed so that the second pass cannot find the first one's copy and pass by mistake.
        for (const QString &aside : d.entryList({"custom_tournament_state.json.damaged-*"}))
            QFile::remove(d.filePath(aside));
    }
}

void TstCustomTournament::automaticFlowWaitsCountsDownAndResumes()
{
    QTemporaryDir dir;
    // Time moves only through advance, so the pauses take no real time and the ticks can be
    // predicted.
    FakeClockSource clock;
    const QString stateFile = dir.filePath("custom_tournament_state.json");
    CustomTournament t(stateFile);
    CustomTournament::CreateOptions o;
    o.players = players({"A", "B", "C"});
    o.outputFolder = dir.path();
    o.pauseSeconds = 5;  // raised to the least pause, 10 s
    QVERIFY(t.create(o));
    CustomTournamentFlow flow(t, clock);
    // The end of the pause is kept as wall-clock time in seconds. It is fed from the same fake
    // clock, divided by 1000, so that both agree.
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

    // A copy is needed: the test calls the same callback twice, and the launcher's own would be
    // replaced at the next start.
    const auto done = launcher.pending;
    done(fakeGame("1-0"));
    done(fakeGame("1-0"));  // a second notification of the same game
    // The second call changes nothing; otherwise one game would count twice or the pause would
    // begin anew.
    QCOMPARE(t.state().recorded_matches.size(), 1);
    QCOMPARE(t.state().runtime_state, CustomPhase::WaitingNextGame);
    QVERIFY(t.state().pause_until.has_value());
    QCOMPARE(flow.remainingSeconds(), 10);
    clock.advance(3000);
    // The first tick comes at once with the full 10 s, then one follows for each second: 9, 8 and
    // 7 after 3000 ms.
    QCOMPARE(ticks.mid(0, 4), (QList<int>{10, 9, 8, 7}));
    QCOMPARE(launcher.started.size(), 1);
    // 3000 and 7000 ms make up the 10 s of the pause exactly.
    clock.advance(7000);
    QCOMPARE(launcher.started.size(), 2);  // the pause is over: the next game started by itself

    // Stopped during a game: the game's result still counts, then the event waits.
    flow.stopEvent();
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);
    launcher.pending(fakeGame("0-1"));
    QCOMPARE(t.state().recorded_matches.size(), 2);
    QCOMPARE(t.state().runtime_state, CustomPhase::Stopped);
    // Far longer than a pause, to show that no countdown is left running after the stop.
    clock.advance(60000);
    QCOMPARE(launcher.started.size(), 2);

    // A program that ends here finds the event stopped and continues with resume.
    CustomTournament reloaded(stateFile);
    QVERIFY(reloaded.load());
    QCOMPARE(reloaded.state().runtime_state, CustomPhase::Stopped);
    CustomTournamentFlow flow2(reloaded, clock);
    FakeLauncher launcher2;
    flow2.setLauncher(&launcher2);
    // Resuming starts the next game at once, without a pause first. Two of the three games of A, B
    // and C are recorded, so this one is the last.
    flow2.resumeEvent();
    QCOMPARE(launcher2.started.size(), 1);
    launcher2.pending(fakeGame("1/2-1/2"));
    QVERIFY(reloaded.finished());
    QCOMPARE(reloaded.state().runtime_state, CustomPhase::Completed);
    QCOMPARE(reloaded.state().recorded_matches.size(), 3);

    // An engine that cannot start sends the flow back to Idle.
    CustomTournament t3(dir.filePath("other.json"));
    // The same options are used again in the same folder, so a new name keeps this event's files
    // apart from the first one's.
    o.name = QStringLiteral("Other");
    QVERIFY(t3.create(o));
    CustomTournamentFlow flow3(t3, clock);
    FakeLauncher refusing;
    refusing.refuse = true;
    flow3.setLauncher(&refusing);
    flow3.startNextGame();
    // The refused start must undo the Playing state, or the flow would wait for a game that never
    // ends.
    QCOMPARE(t3.state().runtime_state, CustomPhase::Idle);
    QVERIFY(!flow3.gameRunning());
}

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
    // Four entrants with one fault each except the first: one crashes, one sends an illegal move
    // and one has no program at all. The scripts for the fake engine are passed as its argument.
    const QStringList args{"-engine", "personality=Velmar",
                           "-engine", "name=Crasher", "cmd=" FAKE_ENGINE_PATH, "arg=" + data + "crash.txt",
                           "-engine", "name=Illegal", "cmd=" FAKE_ENGINE_PATH, "arg=" + data + "illegal.txt",
                           "-engine", "name=Missing", "cmd=/nonexistent/engine",
                           "-tc", "2+0.05", "-concurrency", "2", "-zel", engine, "-quiet",
                           "-state", dir.filePath("st.json"), "-pgnout", dir.filePath("event.pgn")};
    QProcess p;
    p.start(QStringLiteral(RUNNER_PATH), args);
    // Real games are played here, so the limit is generous; it only guards against a hang.
    QVERIFY(p.waitForFinished(120000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Faulty engines cost games, not the event: the program must still end with 0.
    QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(err.contains("Missing could not start"), qPrintable(err));
    for (const char *name : {"Velmar", "Crasher", "Illegal", "Missing"})
        QVERIFY2(out.contains(QLatin1String(name)), qPrintable(out));
    QVERIFY(err.contains("by engine crash"));
    QVERIFY(err.contains("by illegal move (e2e5)"));
    PgnReadResult read;
    QString ioError;
    QVERIFY(pgn::readFile(dir.filePath("event.pgn"), &read, &ioError));
    // Four entrants make 6 pairs. The games of the engine that cannot start are decided and
    // written too, so none is missing.
    QCOMPARE(read.games.size(), std::size_t(6));
    QVERIFY(read.errors.empty());
    const QJsonObject state = QJsonDocument::fromJson([&] {
                                  QFile f(dir.filePath("st.json"));
                                  f.open(QIODevice::ReadOnly);
                                  return f.readAll();
                              }()).object();
    // The state and the PGN have to agree on the number of games.
    QCOMPARE(state.value("recorded_matches").toArray().size(), 6);
    QCOMPARE(state.value("runtime_state").toString(), CustomPhase::Completed);
    // Velmar never faults: three wins.
    for (const auto &pl : state.value("players").toArray())
        if (pl.toObject().value("id").toString() == QLatin1String("Velmar"))
            QCOMPARE(pl.toObject().value("points").toDouble(), 3.0);
    // Asked again without -resume, the completed event may be replaced; with -resume it says so.
    QProcess again;
    // No engines or time control are given: with "-resume" the event comes from the state file
    // alone.
    again.start(QStringLiteral(RUNNER_PATH), {"-state", dir.filePath("st.json"), "-resume"});
    QVERIFY(again.waitForFinished(30000));
    // Finding nothing left to play counts as success, not as an error.
    QCOMPARE(again.exitCode(), 0);
    QVERIFY(QString::fromUtf8(again.readAllStandardOutput()).contains("already complete"));
#endif
}

QTEST_GUILESS_MAIN(TstCustomTournament)
#include "tst_customtournament.moc"
