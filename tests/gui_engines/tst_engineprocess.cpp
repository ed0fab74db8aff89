// Starting and stopping engine processes: what a start failure says, an engine started
// from a short-lived worker thread outliving that thread, parameters holding an
// apostrophe, and the session stopping all its engines side by side.
#include "engines/engineeventhub.h"
#include "engines/enginemanager.h"
#include "engines/engineshutdown.h"
#include "scriptedengineclient.h"
#include "base/clocksource.h"
#include "game/gamesession.h"
#include "platform/childprocess.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const char *kScript = "expect uci\nsend id name Fake\nsend uciok\nexpect isready\nsend readyok\n"
                      "expect position startpos moves \nexpect go*\nsend bestmove e2e4\nexpect quit\n";

QString writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions perms)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    f.setPermissions(perms);
    return path;
}

// Its stop waits until all of its kind are stopping at once (or gives up after 10 s):
// stops run one after another never get there.
class BarrierClient : public ScriptedEngineClient {
public:
    struct Barrier {
        std::mutex m;
        std::condition_variable cv;
        int arrived = 0;
        int expected = 0;
        std::atomic<int> timedOut{0};
    };
    explicit BarrierClient(Barrier &b) : m_barrier(b) { start(); }
    void stop() override
    {
        std::unique_lock lock(m_barrier.m);
        ++m_barrier.arrived;
        m_barrier.cv.notify_all();
        if (!m_barrier.cv.wait_for(lock, std::chrono::seconds(10),
                                   [this] { return m_barrier.arrived >= m_barrier.expected; }))
            ++m_barrier.timedOut;
        lock.unlock();
        ScriptedEngineClient::stop();
    }

private:
    Barrier &m_barrier;
};

}  // namespace

class TstEngineProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startFailuresSayWhy_data();
    void startFailuresSayWhy();
    void engineOutlivesStartingThread();
    void apostropheInParameters();
    void sessionStopsEnginesSideBySide();

private:
    QTemporaryDir m_dataHome;
};

void TstEngineProcess::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
}

void TstEngineProcess::startFailuresSayWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "engine file not found";
    QTest::newRow("folder") << "folder" << "is a folder, not a program";
    QTest::newRow("not executable") << "noexec" << "engine file is not executable (Permission denied)";
    QTest::newRow("not a program") << "text" << "not a program for this system";
}

void TstEngineProcess::startFailuresSayWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
    QString path = dir.filePath("engine");
    if (kind == "folder")
        QDir(dir.path()).mkdir("engine");
    else if (kind == "noexec")
        writeFile(path, "#!/bin/sh\necho hi\n", rw);
    else if (kind == "text")
        writeFile(path, "this is not a program\n", rw | QFile::ExeOwner);

    ChildProcess proc;
    QString error;
    QVERIFY(!proc.start(path, {}, dir.path(), false, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));

    if (kind == "noexec" || kind == "text") {
        // The client passes the reason on instead of a bare exit code.
        EngineEventHub hub;
        EngineManager mgr(path, {}, &hub, {}, &hub.logQueue());
        QVERIFY(!mgr.start(1.0));
        const auto lines = hub.logQueue().takeAll();
        const QString log = QStringList(lines.begin(), lines.end()).join('\n');
        QVERIFY2(log.contains(" Errore avvio: ") && log.contains(reason), qPrintable(log.right(1500)));
        QVERIFY(!log.contains("exit_code=127"));
    }
}

void TstEngineProcess::engineOutlivesStartingThread()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("s.txt"), kScript, QFile::ReadOwner | QFile::WriteOwner);
    EngineEventHub hub;
    hub.startTimers();
    QList<QString> moves;
    EngineManager mgr(FAKE_ENGINE_PATH, {}, &hub,
                      [&](int, std::optional<QString> m, AnalysisInfo) { moves << m.value_or("none"); },
                      &hub.logQueue(), {}, {}, "Worker", dir.filePath("s.txt"));
    bool started = false;
    std::thread worker([&] { started = mgr.start(); });
    worker.join();  // the thread that started the engine is gone
    QVERIFY(started);
    // A parent-death signal tied to the thread was sent when it ended: the engine would
    // never answer.
    mgr.make_move({}, 1000, 1000);
    QTRY_COMPARE(moves, QList<QString>({"e2e4"}));
    QVERIFY(mgr.isRunning());
    mgr.stop();
}

void TstEngineProcess::apostropheInParameters()
{
    QString error;
    QCOMPARE(splitCommandLineParameters("--name=O'Brien -x \"a b\"", &error),
             QStringList({"--name=O'Brien", "-x", "\"a b\""}));
    QVERIFY(error.isEmpty());

    // End to end: the fake engine's script lives in a folder whose name holds an apostrophe.
    QTemporaryDir dir(QDir::tempPath() + "/zel_o'brien_XXXXXX");
    writeFile(dir.filePath("s.txt"), kScript, QFile::ReadOwner | QFile::WriteOwner);
    EngineEventHub hub;
    EngineManager mgr(FAKE_ENGINE_PATH, {}, &hub, {}, &hub.logQueue(), {}, {}, "Quote", dir.filePath("s.txt"));
    QVERIFY(mgr.start(2.0));
    QCOMPARE(mgr.engine_id_name(), QString("Fake"));
    mgr.stop();
}

void TstEngineProcess::sessionStopsEnginesSideBySide()
{
    QTemporaryDir dir;
    FakeClockSource clock;
    BarrierClient::Barrier barrier;
    barrier.expected = 3;
    {
        GameSession session(dir.path(), dir.filePath("zel_settings.json"), clock);
        session.setPlaying(std::make_unique<BarrierClient>(barrier));
        session.setAnalysis(std::make_unique<BarrierClient>(barrier));
        session.setSecond(std::make_unique<BarrierClient>(barrier));
        session.stop_engines();
        QCOMPARE(barrier.arrived, 3);
        QCOMPARE(barrier.timedOut.load(), 0);
        QVERIFY(!session.playing()->isRunning() && !session.analysis()->isRunning() && !session.second()->isRunning());
    }
    // The same for clients the window holds itself.
    BarrierClient::Barrier loose;
    loose.expected = 2;
    BarrierClient a(loose), b(loose);
    stop_clients_in_parallel({&a, nullptr, &b});
    QCOMPARE(loose.arrived, 2);
    QCOMPARE(loose.timedOut.load(), 0);
}

QTEST_GUILESS_MAIN(TstEngineProcess)
#include "tst_engineprocess.moc"
