// EngineManager against the scripted fake engine: handshake and its failures, option
// declarations, job scheduling and "stop", telemetry coalescing, talk, crashes and the
// stop sequence.
#include "engines/engineeventhub.h"
#include "base/enginediagnosticlog.h"
#include "engines/enginemanager.h"

#include <QtTest>

#include <csignal>
#include <mutex>

namespace {

// In these scripts "expect" names a line the client must send and "send" a line the engine answers
// with. Tests append their own steps, or replace the "send uciok" line to slip option declarations
// in before it.
const char *kHandshake = "expect uci\n"
                         "send id name Fake Engine 1.0\n"
                         "send id author Test Team\n"
                         "send uciok\n"
                         "expect isready\n"
                         "send readyok\n";

// Signal 0 delivers nothing and merely asks whether the process can be signalled. A child that has
// ended but was not yet reaped still counts as present, so true also means it was reaped. The test
// for pid > 0 matters because kill() takes zero and negative numbers as process groups. Callers
// read the pid while the engine runs, before stop().
bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) != 0;
}

// One fake engine with its script, report file and the lines the client sent.
struct Rig {
    QTemporaryDir dir;
    EngineEventHub hub;
    // Guards sent and received, which the line callback fills and the tests read while the engine
    // is running. The moves and analyses lists are filled without it; those callbacks are
    // delivered through the hub, by its timers or by a poll from the test.
    std::mutex mutex;
    QStringList sent, received;
    QList<std::tuple<int, std::optional<QString>, AnalysisInfo>> moves;
    QList<AnalysisInfo> analyses;
    // Declared last, so it is destroyed first, while the hub, the mutex and the lists used by its
    // callbacks still exist.
    std::unique_ptr<EngineManager> mgr;

    // The script has to be written and closed before an engine starts, because the fake engine
    // gets its path as an argument, followed by the path of the report it writes.
    explicit Rig(const QString &script, bool withAnalysisCallback = true)
    {
        QFile f(dir.filePath("script.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        f.close();
        mgr = std::make_unique<EngineManager>(
            FAKE_ENGINE_PATH, QString(), &hub,
            [this](int job, std::optional<QString> move, AnalysisInfo info) { moves.append({job, move, info}); },
            &hub.logQueue(), EngineManager::AnalysisCallback(),
            [this](const QString &, const QString &dirn, const QString &line) {
                // The direction ">" marks lines to the engine; any other direction counts as
                // received.
                std::lock_guard lock(mutex);
                (dirn == ">" ? sent : received) << line;
            },
            "Test UCI", dir.filePath("script.txt") + " " + dir.filePath("report.txt"));
        if (withAnalysisCallback)
            mgr->setAnalysisCallback([this](AnalysisInfo info) { analyses.append(info); });
    }
    // Returns a copy made under the lock, so the caller can search it while more lines arrive.
    QStringList receivedLines()
    {
        std::lock_guard lock(mutex);
        return received;
    }
    // Gives the same manager a different script for its next start: the path in its arguments
    // stays the same and just the content changes. The file is closed when f goes out of scope, so
    // it is complete on return.
    void rewriteScript(const QString &script)
    {
        QFile f(dir.filePath("script.txt"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(script.toUtf8());
    }
    QStringList sentLines()
    {
        std::lock_guard lock(mutex);
        return sent;
    }
    // Yields an empty string while the report doesn't exist yet, so tests can poll it until it
    // reads "ok". The scripts ending in "hang" report "ok" with the engine still alive, which
    // makes it a sign that the hang was reached.
    QString report() const
    {
        QFile f(dir.filePath("report.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).trimmed();
    }
    // Takes the lines out of the queue, so a second call returns just what was logged since the
    // first.
    QString log()
    {
        QStringList out;
        for (const QString &l : hub.logQueue().takeAll())
            out << l;
        return out.join('\n');
    }
};

}  // namespace

// Runs an EngineManager against a fake engine that follows a script, one Rig per test in most
// cases. A test lists the exact exchange it expects, drives the manager, and then checks the
// callbacks, the recorded lines and the log; a final report of "ok" confirms the exchange from the
// engine's side. Tests that need move callbacks start the hub's timers, while those that check
// what is queued leave them off and poll by hand. The last test uses the real engine if it is
// present.
class TstEngineManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void handshakeAndOptions();
    void startFailures_data();
    void startFailures();
    void missingExecutable();
    void threeJobsOnlyFirstAndLastSent();
    void bestmoveTexts();
    void stopAnalysisLeavesMoveSearch();
    void coalescedTelemetry();
    void talkAndFloodStayBounded();
    void crashMidSearch();
    void stalledEngineNeverBlocksTheCaller();
    void stopKillsEngineIgnoringQuit();
    void diagnosticLogRollsOver();
    void realEngine();

private:
    QTemporaryDir m_dataHome;
};

void TstEngineManager::initTestCase()
{
    // Set before any test runs, so that the diagnostic log lands in the temporary folder;
    // diagnosticLogRollsOver() checks that its path starts there.
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
    qRegisterMetaType<EngineManager *>();
}

void TstEngineManager::handshakeAndOptions()
{
    Rig rig(QString(kHandshake).replace("send uciok\n",
                                        "send option name Hash type spin default 16 min 1 max 1024\n"
                                        "send option name Ponder type check default false\n"
                                        "send option name Style type combo default Normal var Solid var Normal var Risky\n"
                                        "send option name Clear Hash type button\n"
                                        "send option name SyzygyPath type string default <empty>\n"
                                        "send option name Hash type spin default 32 min 1 max 2048\n"
                                        "send uciok\n")
            + "expect setoption name Threads value 2\nexpect setoption name UCI_Chess960 value true\nexpect quit\n");
    QVERIFY(rig.mgr->start());
    QCOMPARE(rig.mgr->engine_id_name(), QString("Fake Engine 1.0"));
    QCOMPARE(rig.mgr->engine_id_author(), QString("Test Team"));
    const auto options = rig.mgr->uci_options();
    // Six declarations arrive, but Hash comes twice, which leaves five. The repeated one moves to
    // the end instead of keeping its first place, hence back().
    QCOMPARE(options.size(), std::size_t(5));
    QCOMPARE(options.back().name, QString("Hash"));  // the repeated declaration replaced the first
    QCOMPARE(*options.back().max, 2048);
    // The values keep their declared order; the default, Normal, is not moved to the front.
    QCOMPARE(rig.mgr->uci_option("Style")->vars, QStringList({"Solid", "Normal", "Risky"}));
    QCOMPARE(rig.mgr->uci_option("Clear Hash")->type, QString("button"));
    QCOMPARE(rig.mgr->uci_option("Ponder")->type, QString("check"));
    QCOMPARE(rig.mgr->uci_option("SyzygyPath")->defaultValue, QString("<empty>"));
    // A second start reuses the healthy process.
    const qint64 pid = rig.mgr->processId();
    QVERIFY(rig.mgr->start());
    QCOMPARE(rig.mgr->processId(), pid);
    rig.mgr->set_option("Threads", "2");
    // Sends the option alone: the script's next expected line is "quit", so a position sent here
    // would spoil the report.
    rig.mgr->set_chess960_position(true, "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
    QVERIFY(processGone(pid));
    QVERIFY(rig.log().contains(" Motore terminato."));
}

void TstEngineManager::startFailures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    // Here the process ends before the handshake, and the message carries its exit code. The last
    // row crashes 50 ms after reading "uci" and gets the same message as an engine that stays
    // silent.
    QTest::newRow("exits at once") << "exit 3\n" << "Il motore si è chiuso prima dell'handshake UCI (exit_code=3)";
    QTest::newRow("never uciok") << "expect uci\nsilence\n" << "Il motore non ha risposto a 'uci'";
    QTest::newRow("never readyok") << "expect uci\nsend uciok\nexpect isready\nsilence\n"
                                   << "Il motore non ha risposto a 'isready'";
    QTest::newRow("dies during handshake") << "expect uci\nsleep 50\ncrash\n" << "Il motore non ha risposto a 'uci'";
}

void TstEngineManager::startFailures()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    Rig rig(script);
    QElapsedTimer t;
    t.start();
    QVERIFY(!rig.mgr->start(1.0));
    // The silent scripts never answer, so start() has to give up by itself; the ceiling leaves
    // slack above the 1.0 passed to it.
    QVERIFY(t.elapsed() < 4000);
    const QString log = rig.log();
    QVERIFY2(log.contains(" Errore avvio: " + message), qPrintable(log.right(2000)));
    QVERIFY(!rig.mgr->isRunning());
}

void TstEngineManager::missingExecutable()
{
    EngineEventHub hub;
    EngineManager mgr("/nonexistent/ZEL_26.7", {}, &hub, {}, &hub.logQueue());
    QVERIFY(!mgr.start());
    const auto lines = hub.logQueue().takeAll();
    // This compares whole log entries, not parts of them, so the leading space and the path must
    // match exactly.
    QVERIFY(QStringList(lines.begin(), lines.end()).contains(" ERRORE: File non trovato: /nonexistent/ZEL_26.7"));
}

// Job 1 is searching when jobs 2 and 3 arrive. It gets one "stop", and job 3 overwrites job 2 in
// the single waiting place. The script answers the stop after 30 ms, and then job 3 is sent. Job
// 2's position must never reach the engine.
void TstEngineManager::threeJobsOnlyFirstAndLastSent()
{
    Rig rig(QString(kHandshake)
            + "expect position startpos moves \n"
              "expect go wtime 100 btime 5000 winc 0 binc 0\n"
              "send info depth 1 score cp 5 pv e2e4\n"
              "expect stop\n"
              "sleep 30\n"
              "send bestmove e2e4\n"
              "expect position startpos moves e2e4 e7e5 g1f3\n"
              "expect go wtime 3000 btime 3000 winc 100 binc 100 movestogo 20\n"
              "send info depth 9 seldepth 12 score cp 40 nodes 777 nps 1000 pv b8c6 f1b5\n"
              "send bestmove b8c6 ponder f1b5\n"
              "expect quit\n");
    rig.hub.startTimers();
    QVERIFY(rig.mgr->start());
    // White's 50 ms go out as "wtime 100", as the script expects: so short a clock is raised. No
    // movestogo is sent, since none was given.
    QCOMPARE(rig.mgr->make_move({}, 50, 5000), 1);
    QCOMPARE(rig.mgr->make_move({"e2e4"}, 4000, 4000), 2);
    QCOMPARE(rig.mgr->make_move({"e2e4", "e7e5", "g1f3"}, 3000, 3000, 100, 100, 20), 3);
    QCOMPARE(rig.mgr->queuedJobId(), 3);
    // The engine answers twice, but the e2e4 of the replaced job 1 is dropped, so the one callback
    // carries job 3.
    QTRY_COMPARE(rig.moves.size(), 1);
    const auto &[job, move, info] = rig.moves.first();
    QCOMPARE(job, 3);
    QCOMPARE(*move, QString("b8c6"));
    QCOMPARE(info.value("depth"), QString("9"));
    QCOMPARE(info.value("pv"), QString("b8c6 f1b5"));
    // The snapshot of the finished search can still be read after its bestmove.
    QCOMPARE(rig.mgr->last_completed_analysis_snapshot().value("nodes"), QString("777"));
    const QStringList sent = rig.sentLines();
    QCOMPARE(sent.count("stop"), 1);
    QVERIFY(!sent.contains("position startpos moves e2e4"));
    // Zero means that no search is running.
    QCOMPARE(rig.mgr->currentJobId(), 0);
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
}

// Covers a bestmove without a usable move. The text "(none)" is passed on as it stands, while a
// bare "bestmove" gives an empty optional. Both end their job, or the second search could not
// start and the last callback would not come.
void TstEngineManager::bestmoveTexts()
{
    Rig rig(QString(kHandshake) + "expect position*\nexpect go*\nsend bestmove (none)\n"
                                  "expect position*\nexpect go*\nsend bestmove\nexpect quit\n");
    rig.hub.startTimers();
    QVERIFY(rig.mgr->start());
    rig.mgr->make_move({}, 1000, 1000);
    QTRY_COMPARE(rig.moves.size(), 1);
    QCOMPARE(*std::get<1>(rig.moves[0]), QString("(none)"));
    rig.mgr->make_move({}, 1000, 1000);
    QTRY_COMPARE(rig.moves.size(), 2);
    QVERIFY(!std::get<1>(rig.moves[1]).has_value());
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
}

void TstEngineManager::stopAnalysisLeavesMoveSearch()
{
    Rig rig(QString(kHandshake) + "expect position startpos moves \nexpect go*\nexpect isready\nsend readyok\n"
                                  "send bestmove e2e4\nexpect quit\n");
    rig.hub.startTimers();
    QVERIFY(rig.mgr->start());
    rig.mgr->make_move({}, 1000, 1000);
    // The running job is a move search, so this call must leave it alone; its bestmove still has
    // to arrive as a callback.
    rig.mgr->stop_analysis();
    rig.mgr->send_command("isready");  // the script fails if "stop" arrives here instead
    QTRY_COMPARE(rig.moves.size(), 1);
    QCOMPARE(rig.sentLines().count("stop"), 0);
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
}

void TstEngineManager::coalescedTelemetry()
{
    Rig rig(QString(kHandshake)
            + "expect position fen 8/8/8/8/8/8/8/K6k w - - 0 1\nexpect go infinite\n"
              "flood 500 info depth 7 score cp 12 upperbound nodes 100 pv a1a2\n"
              "send info depth 8 score cp 15\n"
              "send info nodes 999\n"
              "expect stop\nsend bestmove a1a2\nexpect quit\n");
    // The hub's timers are not started, so a queued delivery stays put until the test polls. With
    // them running, the count of pending callbacks could change before it is checked.
    QVERIFY(rig.mgr->start());
    rig.mgr->update_analysis_position("8/8/8/8/8/8/8/K6k w - - 0 1");
    // The 999 comes in the last info line, so once it shows, the flood of 500 and the line after
    // it have been taken in too.
    QTRY_COMPARE(rig.mgr->analysis_snapshot().value("nodes"), QString("999"));
    // However many lines arrived, at most one delivery waits in the GUI queue.
    QCOMPARE(rig.hub.pendingCallbacks(), std::size_t(1));
    rig.hub._poll_engine_gui_callbacks();
    QCOMPARE(rig.analyses.size(), 1);
    // The one delivery holds the merged state: depth 8 and score 15 from the second-last line,
    // nodes 999 from the last, and the pv from the flood, as no later line had one.
    const AnalysisInfo info = rig.analyses.first();
    QCOMPARE(info.value("depth"), QString("8"));
    QCOMPARE(info.value("score_val"), QString("15"));
    QCOMPARE(info.value("score_bound"), QString());  // a new score clears the bound
    QCOMPARE(info.value("pv"), QString("a1a2"));     // kept from the earlier lines
    // Ends the endless search: the script waits for "stop" and then sends a bestmove, which brings
    // the current job back to 0.
    rig.mgr->cancel_pending();
    QTRY_COMPARE(rig.mgr->currentJobId(), 0);
    rig.hub._poll_engine_gui_callbacks();
    QVERIFY(rig.moves.isEmpty());  // analysis jobs never reach the move callback
    rig.mgr->stop();
    QCOMPARE(rig.report(), QString("ok"));
}

void TstEngineManager::talkAndFloodStayBounded()
{
    Rig rig(QString(kHandshake) + "junk\nflood 5000 info string hello there\nsend info string last words\n"
                                  "expect isready\nsend readyok\n");
    // No timers run here, so talk messages pile up in the hub until the poll below, and the spy
    // sees them in one batch.
    QSignalSpy talk(&rig.hub, &EngineEventHub::engineTalkMessage);
    QVERIFY(rig.mgr->start());
    rig.mgr->send_command("isready");
    // The handshake brought the first "readyok". The script sends the second after the junk and
    // the flood, so a count of 2 means all of that was read.
    QTRY_COMPARE(rig.receivedLines().count("readyok"), 2);
    const QStringList infos = rig.mgr->get_info_strings();
    // 5001 strings were sent, the flood and the closing one, so 3001 of them were dropped.
    QCOMPARE(infos.size(), 2000);  // the store keeps the newest 2000
    QCOMPARE(infos.last(), QString("last words"));
    // Reading the strings empties the store.
    QVERIFY(rig.mgr->get_info_strings().isEmpty());
    // Bytes that are not valid UTF-8 show up as replacement characters, and the line is kept.
    QVERIFY(rig.receivedLines().contains(QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd garbage \xef\xbf\xbd(")));
    rig.hub._poll_engine_talk_messages();
    QCOMPARE(talk.size(), int(EngineEventHub::TalkCapacity));  // bounded: the oldest were dropped
    QCOMPARE(talk.last().at(0).toString(), QString("last words"));
    QVERIFY(rig.mgr->isRunning());
    rig.mgr->stop();
}

void TstEngineManager::crashMidSearch()
{
    Rig rig(QString(kHandshake) + "expect position*\nexpect go*\nsend info depth 3 score cp 1 pv e2e4\nsleep 20\ncrash\n");
    rig.hub.startTimers();
    QSignalSpy ended(rig.mgr.get(), &EngineManager::processEnded);
    QVERIFY(rig.mgr->start());
    // Read before the crash, since the last check needs the number of a process that is gone by
    // then.
    const qint64 pid = rig.mgr->processId();
    rig.mgr->make_move({}, 1000, 1000);
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!rig.mgr->isRunning());
    QCOMPARE(rig.mgr->currentJobId(), 0);  // the dead engine's search is dropped, not kept waiting
    QVERIFY(rig.log().contains("Motore terminato inaspettatamente"));
    rig.mgr->make_move({"e2e4"}, 1000, 1000);  // writing to the dead engine is skipped
    QTest::qWait(100);
    QVERIFY(rig.moves.isEmpty());
    rig.mgr->stop();
    QVERIFY(processGone(pid));
}

void TstEngineManager::stalledEngineNeverBlocksTheCaller()
{
    // An engine that stops reading: far more than a pipe holds is sent, and every call
    // returns (a blocking write would hang this test until its time-out).
    Rig rig(QString(kHandshake) + "hang\n");
    QVERIFY(rig.mgr->start());
    // Waits until the engine has reached "hang"; before that it might still read some of what is
    // sent.
    QTRY_COMPARE(rig.report(), QString("ok"));
    const QString value(500, QLatin1Char('x'));
    // Each line is over 500 bytes, so 2000 of them make more than 1 MB, against the 64 KiB a Linux
    // pipe usually holds.
    for (int i = 0; i < 2000; ++i)
        rig.mgr->set_option(QStringLiteral("Filler"), value);
    const int job = rig.mgr->make_move({}, 1000, 1000);
    QVERIFY(job > 0);
    // Shows that the rest really is held back in the manager. stop() must then end the engine
    // without waiting for this queue to drain.
    QVERIFY(rig.mgr->pendingWrites() > 0);
    rig.mgr->stop();
    QVERIFY(!rig.mgr->isRunning());
}

void TstEngineManager::stopKillsEngineIgnoringQuit()
{
    Rig rig(QString(kHandshake) + "hang\n");
    QVERIFY(rig.mgr->start());
    const qint64 pid = rig.mgr->processId();
    // Without this wait "quit" could arrive before the hang, and the test would not show that a
    // deaf engine gets killed.
    QTRY_COMPARE(rig.report(), QString("ok"));
    rig.mgr->stop();
    QVERIFY(processGone(pid));
    QVERIFY(!rig.mgr->isRunning());
    // The instance can be started again after a stop.
    rig.rewriteScript(QString(kHandshake));
    QVERIFY(rig.mgr->start());
    QVERIFY(rig.mgr->processId() != pid);
    rig.mgr->stop();
}

// Checks that an oversized log is moved to ".1" at the next write. The first entry creates the
// file, the block pads it past the limit, and the next entry must land alone in a new file.
void TstEngineManager::diagnosticLogRollsOver()
{
    const QString path = EngineDiagnosticLog::filePath();
    QVERIFY(path.startsWith(m_dataHome.path() + "/ZEL26/"));
    EngineDiagnosticLog::engine_diagnostic_log("", "first");
    {
        // The inner scope closes this handle, which puts the padding on disk before the log looks
        // at the file's size.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write(QByteArray(EngineDiagnosticLog::RolloverBytes + 1, 'x'));
    }
    EngineDiagnosticLog::engine_diagnostic_log("Lbl", "after rollover");
    QVERIFY(QFileInfo(path + ".1").size() > EngineDiagnosticLog::RolloverBytes);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The pattern is anchored at both ends, so the new file must hold this one entry and nothing
    // from before.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[Lbl\\] after rollover\\n$")
                .match(text)
                .hasMatch());
}

void TstEngineManager::realEngine()
{
    const QString path = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
    if (!QFileInfo(path).isExecutable())
        QSKIP("ZEL_26.7 is not staged in this build");
    EngineEventHub hub;
    hub.startTimers();
    QList<std::optional<QString>> moves;
    EngineManager mgr(path, {}, &hub, [&](int, std::optional<QString> m, AnalysisInfo) { moves << m; }, &hub.logQueue(),
                      [](AnalysisInfo) {}, {}, "Game UCI");
    QVERIFY(mgr.start());
    QVERIFY(!mgr.engine_id_name().isEmpty());
    QVERIFY(mgr.uci_option("Hash"));
    QCOMPARE(mgr.uci_option("Clear Hash")->type, QString("button"));
    mgr.set_option("Hash", "32");
    const qint64 pid = mgr.processId();
    mgr.make_move({"e2e4", "e7e5"}, 1000, 1000);
    // An engine that gives no move within 4 seconds leads to a skip, not a failure, but it is
    // stopped first and must be gone.
    if (!QTest::qWaitFor([&] { return !moves.isEmpty(); }, 4000)) {
        mgr.stop();
        QVERIFY(processGone(pid));
        QSKIP("the staged engine does not answer \"go\" yet");
    }
    // The shortest move text has four characters, such as g1f3; a promotion has five.
    QVERIFY(moves.first().has_value() && moves.first()->size() >= 4);
    // A second search replaces the first: one "stop", one callback for the newer job.
    // The first position is in no book, so the engine cannot answer it at once, before
    // the second search arrives.
    mgr.make_move({"a2a4", "h7h5", "h2h4"}, 60000, 60000);
    const int second = mgr.make_move({"d2d4"}, 300, 300);
    // Two in total: one from the first search above and one for the newer job here. The replaced
    // search had 60 seconds on its clock, far more than the 8 allowed, so it has to be stopped for
    // the second to finish in time.
    QTRY_COMPARE_WITH_TIMEOUT(moves.size(), 2, 8000);
    QVERIFY(second > 0);
    mgr.stop();
    QVERIFY(processGone(pid));
}

QTEST_GUILESS_MAIN(TstEngineManager)
#include "tst_enginemanager.moc"
