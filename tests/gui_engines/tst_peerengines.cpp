// The engine clients against Debian's chess engines: probing finds each one's protocol,
// name and options; the WinBoard client plays moves with each WinBoard engine; and the
// own engine plays whole games against a WinBoard engine and a UCI engine. A peer that
// is not installed is skipped (and says so).
#include "headlessgame.h"

#include "engines/engineeventhub.h"
#include "engines/enginemanager.h"
#include "engines/externalengineclients.h"
#include "engines/winboardenginemanager.h"

#include <QtTest>

#include <csignal>

namespace {

QString peer(const QString &name)
{
    const QString path = "/usr/games/" + name;
    return QFileInfo(path).isExecutable() ? path : QString();
}

QString ownEngine()
{
    const QString path = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
    return QFileInfo(path).isExecutable() ? path : QString();
}

QStringList optionNames(const std::vector<UciOption> &options)
{
    QStringList out;
    for (const UciOption &o : options)
        out << o.name;
    return out;
}

}  // namespace

class TstPeerEngines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void probePeers_data();
    void probePeers();
    void probeInWorker();
    void winBoardPeersPlay_data();
    void winBoardPeersPlay();
    void gameAgainstWinBoardEngine();
    void gameAgainstUciEngine();

private:
    QTemporaryDir m_dataHome;
};

void TstPeerEngines::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
}

void TstPeerEngines::probePeers_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("name");     // contained in the reported name
    QTest::addColumn<QString>("option");   // one option it declares (empty: none expected)
    QTest::newRow("stockfish") << "stockfish" << "" << "UCI" << "Stockfish" << "Hash";
    QTest::newRow("ethereal") << "ethereal-chess" << "" << "UCI" << "Ethereal" << "Hash";
    QTest::newRow("glaurung") << "glaurung" << "" << "UCI" << "Glaurung" << "Hash";
    QTest::newRow("toga2") << "toga2" << "" << "UCI" << "Toga" << "Hash";
    QTest::newRow("fairymax") << "fairymax" << "" << "WB2" << "Fairy-Max" << "Resign Threshold";
    QTest::newRow("phalanx") << "phalanx" << "" << "WB2" << "Phalanx" << "";
    QTest::newRow("hoichess") << "hoichess" << "" << "WB2" << "HoiChess" << "verbose";
    // GNU Chess 6.2.7 in xboard mode over pipes stalls until its next input line: its reader
    // thread keeps a lock while it waits on standard input, so its answers come out late
    // or only at "quit" (strace shows it). Its UCI mode does not have that fault.
    QTest::newRow("gnuchess") << "gnuchess" << "--uci" << "UCI" << "GNU Chess" << "Hash";
}

void TstPeerEngines::probePeers()
{
    QFETCH(QString, engine);
    QFETCH(QString, parameters);
    const QString path = peer(engine);
    if (path.isEmpty())
        QSKIP(qPrintable(engine + " is not installed"));
    // A WinBoard engine first fails the UCI handshake: a short time-out keeps this quick.
    QFETCH(QString, protocol);
    const EngineProbeResult r = probe_external_engine_details(path, parameters, nullptr, 3.0);
    QCOMPARE(r.protocol, protocol);
    QFETCH(QString, name);
    QVERIFY2(r.name.contains(name), qPrintable(r.name));
    QFETCH(QString, option);
    if (!option.isEmpty())
        QVERIFY2(optionNames(r.options).contains(option), qPrintable(optionNames(r.options).join(", ")));
    qInfo("%s: %s \"%s\" by \"%s\", %d options", qPrintable(engine), qPrintable(r.protocol), qPrintable(r.name),
          qPrintable(r.author), int(r.options.size()));
}

void TstPeerEngines::probeInWorker()
{
    const QString path = peer("fairymax");
    if (path.isEmpty())
        QSKIP("fairymax is not installed");
    // The probe runs on a worker; the event loop stays free and the answer arrives on it.
    EngineProbe probe;
    QSignalSpy done(&probe, &EngineProbe::finished);
    QVERIFY(probe.start(path, {}, 3.0));
    QVERIFY(!probe.start(path, {}, 3.0));  // one at a time
    int turns = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(done.size() == 1, 20000);
    QVERIFY(turns > 5);
    const auto r = done[0][0].value<EngineProbeResult>();
    QCOMPARE(r.protocol, QString("WB2"));
    QVERIFY(!probe.running());
    // Probing a file that is no engine finds nothing and says why.
    QTemporaryDir dir;
    const QString notEngine = dir.filePath("notes.txt");
    QFile f(notEngine);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello\n");
    f.close();
    const EngineProbeResult none = probe_external_engine_details(notEngine, {}, nullptr, 1.0);
    QVERIFY(!none.found());
    QVERIFY(!none.note.isEmpty());
}

void TstPeerEngines::winBoardPeersPlay_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("analyses");
    QTest::newRow("fairymax") << "fairymax" << "" << false;
    QTest::newRow("phalanx") << "phalanx" << "" << true;
    QTest::newRow("hoichess") << "hoichess" << "" << true;
}

void TstPeerEngines::winBoardPeersPlay()
{
    QFETCH(QString, engine);
    QFETCH(QString, parameters);
    QFETCH(bool, analyses);
    const QString path = peer(engine);
    if (path.isEmpty())
        QSKIP(qPrintable(engine + " is not installed"));
    EngineEventHub hub;
    hub.startTimers();
    QList<std::pair<int, QString>> moves;
    QList<AnalysisInfo> infos;
    WinBoardEngineManager wb(
        path, &hub, [&](int job, std::optional<QString> m, AnalysisInfo) { moves.append({job, m.value_or("none")}); },
        &hub.logQueue(), [&](AnalysisInfo i) { infos << i; }, {}, "Peer WB", parameters);
    QVERIFY(wb.start());
    QTRY_COMPARE_WITH_TIMEOUT(wb.wb_protocol(), QStringLiteral("WB2"), 10000);
    // Black to move after 1.e4 e5 2.Nf3; then White in a position with castling possible.
    const QList<QStringList> games = {{"e2e4", "e7e5", "g1f3"}, {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}};
    for (const QStringList &game : games) {
        const int job = wb.make_move(game, 2000, 2000, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!moves.isEmpty() && moves.last().first == job, 20000);
        ChessBoard board;
        for (const QString &m : game)
            QVERIFY(board.pushUci(m));
        QVERIFY2(board.parseUci(moves.last().second), qPrintable(engine + " played " + moves.last().second));
    }
    const qint64 pid = wb.processId();
    if (analyses) {
        const int job = wb.update_analysis_position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
        QVERIFY(job > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!infos.isEmpty() && infos.last().contains("depth"), 20000);
        wb.stop_analysis();
    } else {
        QCOMPARE(wb.update_analysis_position(ChessBoard::StartFen), 0);  // fairymax cannot set up a position
    }
    wb.stop();
    QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
}

void TstPeerEngines::gameAgainstWinBoardEngine()
{
    const QString own = ownEngine(), other = peer("fairymax");
    if (own.isEmpty() || other.isEmpty())
        QSKIP("needs the staged ZEL_26.7 and fairymax");
    EngineEventHub hub;
    hub.startTimers();
    EngineManager zel(own, {}, &hub, {}, &hub.logQueue(), {}, {}, "White");
    WinBoardEngineManager wb(other, &hub, {}, &hub.logQueue(), {}, {}, "Black");
    QVERIFY(zel.start());
    QVERIFY(wb.start());
    zel.set_option("Hash", "16");
    const HeadlessGameResult r = playHeadlessGame(&zel, &wb, 4000, 50);
    qInfo("ZEL_26.7 - fairymax: %s (%s) after %d plies", qPrintable(r.result), qPrintable(r.reason),
          int(r.moves.size()));
    QVERIFY(r.result != "*");
    QVERIFY2(!r.reason.startsWith("illegal"), qPrintable(r.reason));
    QVERIFY(r.reason != "engine failure");
    zel.stop();
    wb.stop();
}

void TstPeerEngines::gameAgainstUciEngine()
{
    const QString own = ownEngine(), other = peer("stockfish");
    if (own.isEmpty() || other.isEmpty())
        QSKIP("needs the staged ZEL_26.7 and stockfish");
    EngineEventHub hub;
    hub.startTimers();
    EngineManager zel(own, {}, &hub, {}, &hub.logQueue(), {}, {}, "Black");
    EngineManager sf(other, {}, &hub, {}, &hub.logQueue(), {}, {}, "White", {}, true);
    QVERIFY(zel.start());
    QVERIFY(sf.start());
    zel.set_option("Hash", "16");
    sf.set_option("Hash", "16");
    const HeadlessGameResult r = playHeadlessGame(&sf, &zel, 4000, 50);
    qInfo("stockfish - ZEL_26.7: %s (%s) after %d plies", qPrintable(r.result), qPrintable(r.reason),
          int(r.moves.size()));
    QVERIFY(r.result != "*");
    QVERIFY2(!r.reason.startsWith("illegal"), qPrintable(r.reason));
    QVERIFY(r.reason != "engine failure");
    zel.stop();
    sf.stop();
}

QTEST_GUILESS_MAIN(TstPeerEngines)
#include "tst_peerengines.moc"
