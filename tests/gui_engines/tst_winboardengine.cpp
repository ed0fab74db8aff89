// WinBoardEngineManager against the scripted fake WinBoard engine: the feature handshake
// (versions 1 and 2), position sync with and without setboard, usermove and SAN, level
// and clocks, thinking output, the engine's game lines, analysis, options, "?" and its
// watchdog, crashes and the stop sequence.
#include "winboardrig.h"

#include "fakeclocksource.h"
#include "rules/chessboard.h"

#include <QtTest>

#include <csignal>

namespace {

// Ends the feature line with done=1, which tells the client that no more features follow. The
// closing newline lets callers append further script lines directly.
QString v2(const QString &features)
{
    return "expect xboard\nexpect protover 2\nsend feature " + features + " done=1\n";
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that ended but was
// not waited for still exists, so this also shows that it was reaped. Zero and negative ids
// address process groups and are ruled out first.
bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

// Plays the moves on the program's own board, so move counters and castling rights in the expected
// FEN come out as that board writes them.
QString fenAfter(const QStringList &moves, const QString &start = ChessBoard::StartFen, bool chess960 = false)
{
    auto b = ChessBoard::fromFen(start, chess960);
    for (const QString &m : moves)
        b->pushUci(m);
    return b->fen();
}

}  // namespace

// Each slot scripts the engine's side and drives the client through rig.mgr. Moves and analyses
// arrive through the event loop, so they are awaited with the QTRY macros. Scripts that wait for
// "quit" can only finish once the client is stopped, so there stop() comes before the check of the
// report.
class TstWinBoardEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void handshakeAndMoveSearch();
    void positionSync_data();
    void positionSync();
    void gameLines();
    void analysisAndOptions();
    void moveNowAndWatchdog();
    void crashMidSearch();
    void diesDuringHandshake();

private:
    // Must outlive every slot, since the folder XDG_DATA_HOME names is deleted together with this
    // member.
    QTemporaryDir m_dataHome;
};

void TstWinBoardEngine::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
}

void TstWinBoardEngine::handshakeAndMoveSearch()
{
    // "level 0 5 3" is the base time of 300000 ms as 5 minutes and White's increment of 3000 ms as
    // 3 seconds. "time" and "otim" count hundredths of a second: 290000 ms gives 29000, and 9 ms
    // must come out as 1, not 0.
    WinBoardRig rig(v2("myname=\"Fake WB 2\" usermove=1 setboard=1 "
                       "option=\"Style -combo Solid /// Risky\" option=\"Skill -spin 5 1 10\"")
                    + "expect force\n"
                      "expect setboard *\n"
                      "expect level 0 5 3\n"
                      "expect computer\n"
                      "expect post\n"
                      "expect easy\n"
                      "expect time 29000\n"
                      "expect otim 1\n"
                      "expect go\n"
                      "send 12 35 150 300000 Nf3 Nc6 Bb5\n"
                      "send move Nf3\n"
                      "skip-until quit\n");
    // The base time in "level" comes from here and not from the running clock, which stands at 290
    // s, so it has to be set before the search.
    rig.mgr->setTimeControl({false, 0, 0, 300000});
    QVERIFY(rig.mgr->start());
    QCOMPARE(rig.mgr->wb_protocol(), QString("WB2"));
    QCOMPARE(rig.mgr->engine_id_name(), QString("Fake WB 2"));
    QCOMPARE(rig.mgr->uci_options().size(), std::size_t(2));
    // Three slashes separate the choices of a combo option and must not end up among them.
    QCOMPARE(rig.mgr->uci_options()[0].vars, QStringList({"Solid", "Risky"}));
    // "done" comes last in the feature line, so once its answer is there the loop below can check
    // the others without waiting.
    QTRY_VERIFY(rig.sentLines().contains("accepted done"));
    for (const char *key : {"myname", "usermove", "setboard", "option"})
        QVERIFY2(rig.sentLines().contains(QString("accepted ") + key), key);

    // White to move after 1.e4 e5; white has 290 s, black 9 ms.
    QCOMPARE(rig.mgr->make_move({"e2e4", "e7e5"}, 290000, 9, 3000, 2500), 1);
    QTRY_COMPARE(rig.moves.size(), 1);
    const auto &[job, move, info] = rig.moves[0];
    QCOMPARE(job, 1);
    // The engine answered in SAN. The client resolves Nf3 on the current position and hands on
    // coordinates, while the line of play in the info stays as the engine wrote it.
    QCOMPARE(*move, QString("g1f3"));
    QCOMPARE(info.value("depth"), QString("12"));
    // The engine reports no speed; it is worked out from 300000 nodes in 150 hundredths of a
    // second, or 1.5 s.
    QCOMPARE(info.value("nps"), QString("200000"));
    QCOMPARE(info.value("pv"), QString("Nf3 Nc6 Bb5"));
    QCOMPARE(info.value("time_cs"), QString("150"));
    QVERIFY(rig.commands().contains("setboard " + fenAfter({"e2e4", "e7e5"})));
    // Job number 0 means that no search is open; delivering the move closed it.
    QCOMPARE(rig.mgr->currentJobId(), 0);
    const qint64 pid = rig.mgr->processId();
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
    QVERIFY(processGone(pid));
}

// One row for each way of bringing the engine to the position. "sync" must match the commands
// directly before "level"; "reply" is the engine's raw answer and "uci" the move the client must
// make of it.
void TstWinBoardEngine::positionSync_data()
{
    QTest::addColumn<QString>("handshake");
    QTest::addColumn<bool>("chess960");
    QTest::addColumn<QStringList>("sync");  // what the client sends before "level"
    QTest::addColumn<bool>("computer");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("uci");
    QTest::addColumn<QString>("start");  // an opening position; empty: the standard start
    QTest::newRow("usermove") << v2("usermove=1") << false
                              << QStringList({"new", "force", "usermove e2e4", "usermove e7e5", "usermove g1f3",
                                              "usermove b8c6", "usermove f1c4", "usermove g8f6"})
                              << true << "move O-O" << "e1g1" << "";
    QTest::newRow("coordinates") << v2("setboard=0") << false
                                 << QStringList({"new", "force", "e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}) << true
                                 << "d2d3" << "d2d3" << "";
    // The feature line does not ask for SAN; the engine's name alone makes the client send it.
    QTest::newRow("san for crafty") << v2("myname=\"Crafty-25.2\"") << false
                                    << QStringList({"new", "force", "e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"}) << true
                                    << "move Ng5" << "f3g5" << "";
    // This engine ignores "protover" and answers the ping with an error, which the client must
    // take as a finished version 1 handshake. No "computer" is sent then, and the move comes in
    // the older "My move is:" form.
    QTest::newRow("version 1") << "expect xboard\nignore-protover\nexpect ping 1\nsend Error (unknown command): ping\n"
                               << false
                               << QStringList({"new", "force", "e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}) << false
                               << "My move is: Nc3" << "b1c3" << "";
    // FEN960 is replaced in positionSync by the actual start position. The variant has to be
    // chosen before "setboard", so that the position is read under its rules.
    QTest::newRow("chess960 setboard") << v2("setboard=1 variants=\"normal,fischerandom\"") << true
                                       << QStringList({"force", "variant fischerandom", "setboard FEN960"}) << true
                                       << "move a2a3" << "a2a3" << "";
    // Without setboard an opening position is set up in edit mode; Black to move after a
    // first move from the start, as edit mode keeps the side to move.
    QTest::newRow("edit mode, Black to move")
        << v2("setboard=0") << false
        << QStringList({"new", "force", "a2a3", "edit", "#", "Pe4", "Ke1", "c", "Ke8", "Pe5", ".", "e8d7"}) << true
        << "e1d2" << "e1d2" << "4k3/8/8/4p3/4P3/8/8/4K3 b - - 0 1";
    // White is to move after "new", so no preliminary move is needed here. "#" clears the board,
    // pieces before "c" are White's and those after it Black's, and "." leaves edit mode. After
    // e1f2 and e8f7 the king stands on f2, so Kg3 becomes f2g3.
    QTest::newRow("edit mode, usermove, White to move")
        << v2("usermove=1") << false
        << QStringList({"new", "force", "edit", "#", "Ke1", "c", "Qd8", "Ke8", ".", "usermove e1f2", "usermove e8f7"})
        << true << "move Kg3" << "f2g3" << "3qk3/8/8/8/8/8/8/4K3 w - - 0 1";
}

void TstWinBoardEngine::positionSync()
{
    QFETCH(QString, handshake);
    QFETCH(bool, chess960);
    QFETCH(QStringList, sync);
    QFETCH(bool, computer);
    QFETCH(QString, reply);
    QFETCH(QString, uci);
    QFETCH(QString, start);
    // Ends with White to move and free to castle, so the replies O-O, d2d3, Ng5 and Nc3 are all
    // legal after this one game.
    const QStringList game = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"};
    const QString start960 = ChessBoard::chess960Fen(0);
    QStringList moves = chess960 ? QStringList() : game;
    // Rows with an opening position take their game from the expected commands. With Black to move
    // the first match is the preliminary a2a3, which is not part of the game: a2a3 and e8d7 are
    // found, and only e8d7 is kept.
    if (!start.isEmpty())
        moves = sync.filter(QRegularExpression("^(usermove )?[a-h][1-8][a-h][1-8]$")).mid(start.contains(" b ") ? 1 : 0)
                    .replaceInStrings("usermove ", "");
    sync.replaceInStrings("FEN960", start960);
    // The script skips everything up to "go", so a wrong sync does not stall the engine and shows
    // up in the command comparison below instead.
    WinBoardRig rig(handshake + "skip-until go\nsend " + reply + "\nskip-until quit\n");
    QVERIFY(rig.mgr->start());
    // Standard rows pass the Chess960 position as well, with the flag off; it must then have no
    // effect on what is sent.
    rig.mgr->set_chess960_position(chess960, start960);
    rig.mgr->set_start_fen(start);
    const int job = rig.mgr->make_move(moves, 60000, 60000);
    QTRY_COMPARE(rig.moves.size(), 1);
    QCOMPARE(std::get<0>(rig.moves[0]), job);
    QCOMPARE(*std::get<1>(rig.moves[0]), uci);
    const QStringList cmds = rig.commands();
    const qsizetype level = cmds.indexOf(QRegularExpression("^level .*"));
    // indexOf gives -1 when no "level" was sent, which would make the slice below meaningless.
    QVERIFY(level > 0);
    QCOMPARE(cmds.mid(level - sync.size(), sync.size()), sync);
    QCOMPARE(cmds.contains("computer"), computer);
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
}

// Four searches, each ended by a different kind of line: a move after a draw offer, a resignation
// after a refused move, a move that cannot be read, and a move followed by a game result.
void TstWinBoardEngine::gameLines()
{
    WinBoardRig rig(v2("setboard=1") +
                    "skip-until go\n"
                    "send offer draw\n"
                    "send move e7e5\n"
                    "skip-until go\n"
                    "send Illegal move: e2e4\n"
                    "send resign\n"
                    "skip-until go\n"
                    "send move Zz9\n"
                    "skip-until go\n"
                    "send telluser Good luck\n"
                    "send move e7e6\n"
                    "send 1-0 {White mates}\n"
                    "skip-until quit\n");
    // Attached before the start, so that no claim can slip by unseen.
    QSignalSpy claims(rig.mgr.get(), &EngineClient::engineClaim);
    QVERIFY(rig.mgr->start());
    rig.mgr->make_move({"e2e4"}, 60000, 60000);
    QTRY_COMPARE(rig.moves.size(), 1);
    QCOMPARE(*std::get<1>(rig.moves[0]), QString("e7e5"));
    rig.mgr->make_move({"e2e4"}, 60000, 60000);
    // The draw offer, the refused move and the resignation make three.
    QTRY_COMPARE(claims.size(), 3);
    QCOMPARE(rig.mgr->currentJobId(), 0);  // a resigning engine's search is over
    rig.mgr->make_move({"e2e4"}, 60000, 60000);
    QTRY_COMPARE(claims.size(), 4);
    // The illegal coordinates are handed on: the game decides what an illegal move costs.
    const int last = rig.mgr->make_move({"d2d4"}, 60000, 60000);
    QTRY_COMPARE(claims.size(), 5);
    // Only the first and the last of the four searches gave a move. The resignation and the
    // unreadable Zz9 are reported as claims and add nothing here.
    QCOMPARE(rig.moves.size(), 2);
    QCOMPARE(std::get<0>(rig.moves[1]), last);
    QCOMPARE(*std::get<1>(rig.moves[1]), QString("e7e6"));
    QStringList kinds;
    for (const auto &c : claims)
        kinds << c[0].toString() + ":" + c[1].toString();
    // The claims keep the order of the engine's lines, each with its detail after the colon. The
    // "telluser" text is not among them and goes to the info strings.
    QCOMPARE(kinds, QStringList({"offer_draw:", "refused:e2e4", "resign:", "bad_move:Zz9", "result:1-0 {White mates}"}));
    QCOMPARE(rig.mgr->get_info_strings(), QStringList({"Good luck"}));
    const QString log = rig.log();
    QVERIFY(log.contains(" WB move parse error: Zz9"));
    QVERIFY(log.contains(" WB engine refused a move as illegal: e2e4"));
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
}

void TstWinBoardEngine::analysisAndOptions()
{
    const QString fen = "8/8/8/8/8/4k3/8/4K2R w K - 0 1";
    // The "expect" lines follow each other directly, so an extra command for the dropped Threads
    // option would show up as a mismatch. "hard" is how WinBoard switches pondering on, "skill" is
    // sent in the engine's spelling, and "true" becomes 1 for a check option.
    WinBoardRig rig(v2("setboard=1 analyze=1 option=\"Skill -spin 5 1 10\" option=\"Resign -check 0\"") +
                    "expect hard\n"
                    "expect option Skill=7\n"
                    "expect option Resign=1\n"
                    "expect force\n"
                    "expect setboard " + fen + "\n"
                    "expect analyze\n"
                    "flood 5000 5 10 100 1000 Rh3+\n"
                    "send 6 20 200 4000 Rh3+ Kd4\n"
                    "expect exit\n"
                    "expect force\n"
                    "skip-until quit\n");
    QVERIFY(rig.mgr->start());
    rig.mgr->set_option("Ponder", true);
    rig.mgr->set_option("skill", "7");
    rig.mgr->set_option("Threads", "2");  // not a WinBoard option: dropped
    rig.mgr->set_option("Resign", "true");
    QVERIFY(rig.mgr->update_analysis_position(fen) > 0);
    // Depth 6 is sent after the whole flood, so reaching it shows that the flood has been read and
    // that merging deliveries did not lose the final line.
    QTRY_VERIFY(!rig.analyses.isEmpty() && rig.analyses.last().value("depth") == "6");
    QVERIFY2(rig.analyses.size() < 2000, "telemetry deliveries are coalesced");
    // 4000 nodes in 200 hundredths of a second, or 2 s.
    QCOMPARE(rig.analyses.last().value("nps"), QString("2000"));
    rig.mgr->stop_analysis();
    // The job is closed on the client's side at once, without waiting for the engine to react to
    // "exit".
    QCOMPARE(rig.mgr->currentJobId(), 0);
    QTRY_VERIFY(rig.sentLines().contains("exit"));
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));

    // Without setboard a position cannot be set up: nothing is sent, no job.
    WinBoardRig plain(v2("setboard=0") + "skip-until quit\n");
    QVERIFY(plain.mgr->start());
    QCOMPARE(plain.mgr->update_analysis_position(fen), 0);
    plain.mgr->stop();
    QCOMPARE(plain.report(), QString("ok"));
}

// The fake clock moves only when told to, so the watchdog can be tested to the millisecond without
// waiting for real time.
void TstWinBoardEngine::moveNowAndWatchdog()
{
    // An engine that answers "?" keeps running; its move is dropped.
    {
        FakeClockSource clock;  // outlives the client, which may still hold a timer on it
        WinBoardRig rig(v2("setboard=1") + "skip-until go\nexpect ?\nsend move e7e5\nskip-until quit\n");
        // Set before the search, so that the watchdog timer is started on this clock and not on
        // the real one.
        rig.mgr->setClockSource(&clock);
        QVERIFY(rig.mgr->start());
        rig.mgr->make_move({"e2e4"}, 60000, 60000);
        QTRY_VERIFY(rig.sentLines().contains("go"));
        rig.mgr->cancel_pending();
        QTRY_VERIFY(!rig.mgr->stopping());  // the move answering "?" ended the stop
        // With the stop already answered the watchdog must be disarmed; a timer still pending
        // would fire here and kill the engine.
        clock.advance(WinBoardEngineManager::StopWatchdogMs);
        QVERIFY(rig.mgr->isRunning());
        // Gives a move still waiting in the queue the chance to arrive, otherwise the empty list
        // would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(rig.moves.isEmpty());
        rig.mgr->stop();
        QCOMPARE(rig.report(), QString("ok"));
    }
    // One that ignores it is killed when the watchdog fires.
    FakeClockSource clock;
    WinBoardRig rig(v2("setboard=1") + "skip-until go\nexpect ?\nhang\n");
    rig.mgr->setClockSource(&clock);
    QVERIFY(rig.mgr->start());
    rig.mgr->make_move({"e2e4"}, 60000, 60000);
    rig.mgr->cancel_pending();
    QTRY_COMPARE(rig.report(), QString("ok"));  // the engine read "?" and hangs
    // Read while the process is still running, as it is needed after the kill.
    const qint64 pid = rig.mgr->processId();
    // Pins the limit exactly: one millisecond short of it the engine still runs, and the next one
    // ends it.
    clock.advance(WinBoardEngineManager::StopWatchdogMs - 1);
    QVERIFY(rig.mgr->isRunning());
    clock.advance(1);
    QVERIFY(!rig.mgr->isRunning());
    QTRY_VERIFY(processGone(pid));
    QVERIFY(rig.log().contains("did not answer \"?\""));
    rig.mgr->send_command("go");  // goes nowhere, harmlessly
}

void TstWinBoardEngine::crashMidSearch()
{
    // The engine sends one line of thinking and then aborts, so the search is open and has no move
    // when the process ends.
    WinBoardRig rig(v2("setboard=1") + "skip-until go\nsend 1 5 1 10 e5\ncrash\n");
    QSignalSpy ended(rig.mgr.get(), &EngineClient::processEnded);
    QVERIFY(rig.mgr->start());
    rig.mgr->make_move({"e2e4"}, 60000, 60000);
    QTRY_COMPARE(ended.size(), 1);
    // Death by a signal is reported as the negative signal number, which keeps it apart from
    // ordinary exit codes.
    QCOMPARE(ended[0][0].toString(), QString::number(-SIGABRT));
    // The crash must close the job without delivering a move, or the caller would go on waiting or
    // play something the engine never chose.
    QCOMPARE(rig.mgr->currentJobId(), 0);
    QVERIFY(rig.moves.isEmpty());
    QVERIFY(rig.log().contains("Motore terminato inaspettatamente"));
}

void TstWinBoardEngine::diesDuringHandshake()
{
    // The process ends after the first command, before any feature line. start() has to return
    // false, and the script's exit code 5 has to reach the log.
    WinBoardRig rig("expect xboard\nexit 5\n");
    QVERIFY(!rig.mgr->start(2.0));
    QVERIFY(!rig.mgr->isRunning());
    QVERIFY2(rig.log().contains("exit_code=5"), "the reason is reported");
}

// Provides a QCoreApplication, whose event loop the timers and deliveries need, without requiring
// a display.
QTEST_GUILESS_MAIN(TstWinBoardEngine)
#include "tst_winboardengine.moc"
