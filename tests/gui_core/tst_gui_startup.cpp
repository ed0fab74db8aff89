// The GUI program end to end: start-up into the main window with both engines, a
// missing or dying engine, settings and profiles across runs, no engine left behind.
#include <QtTest>

#include <csignal>

namespace {

const QString kFake = QStringLiteral(FAKE_ENGINE_PATH);
const QString kScript = QStringLiteral(ZEL_SOURCE_DIR "/tests/fake_engine/scripts/handshake.txt");

// The exit code stays -1 unless the program ended normally, so comparing it with 0 also catches a
// crash or a kill after the time limit.
struct Run {
    int exitCode = -1;
    QString out, log;
};

// Runs the GUI program as a child process against a temporary base directory. Settings and
// profiles stay there between calls of run() on the same rig, which is how a restart is tested,
// while the log is removed after each run.
class GuiRig {
public:
    // The tests judge a run mostly by its log, so the rig switches logging on before the first
    // start.
    GuiRig() { writeSettings({{"program_log_enabled", true}}); }

    // Replaces the whole file instead of merging, so a test that calls this again must repeat
    // program_log_enabled. A failed QVERIFY leaves only this helper, not the test that called it.
    void writeSettings(const QJsonObject &o)
    {
        QFile f(m_base.filePath("zel_settings.json"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(o).toJson());
    }
    // Reads what the last run left on disk. A missing or unparsable file gives an empty object,
    // and lookups in it then yield defaults such as 0 or an empty string.
    QJsonObject settings() const
    {
        QFile f(m_base.filePath("zel_settings.json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QString base() const { return m_base.path(); }

    // Blocks until the child has ended, so the log and the settings file can be read without
    // racing the program.
    Run run(const QStringList &extra, const QString &platform = QStringLiteral("offscreen"))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        // Points the per-user data location into the temporary directory, keeping whatever is
        // looked up there apart from the account running the tests.
        env.insert("XDG_DATA_HOME", m_base.filePath("xdg"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(GUI_PATH), QStringList{"--base-dir", m_base.path(), "--startup-report"} + extra);
        Run r;
        if (!p.waitForFinished(30000)) {
            // The second wait reaps the killed child and updates its exit status; a kill counts as
            // a crash exit, so the code below reports -1.
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        QFile log(m_base.filePath("zelgui.log"));
        if (log.open(QIODevice::ReadOnly))
            r.log = QString::fromUtf8(log.readAll());
        // Without this, a second run on the same rig could see the first run's lines, and counts
        // of handshakes or process ids would be wrong.
        log.remove();
        return r;
    }

    // Collects the ids in log order, one for each start, so "process_started pid=4121" yields
    // 4121. An engine started twice would appear as two entries.
    static QList<qint64> enginePids(const QString &log)
    {
        QList<qint64> pids;
        static const QRegularExpression re("process_started pid=(\\d+)");
        for (auto it = re.globalMatch(log); it.hasNext();)
            pids << it.next().captured(1).toLongLong();
        return pids;
    }

private:
    QTemporaryDir m_base;
};

// Signal 0 delivers nothing and only asks whether the process can be signalled. An exited child
// that has not been reaped yet still counts as present.
bool gone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0;
}

}  // namespace

class TstGuiStartup : public QObject {
    Q_OBJECT
private slots:
    void startsWithBothEngines();
    void startsUnderXvfb();
    void missingEngineGivesClearMessage();
    void engineDyingAfterStartKeepsGuiRunning();
    void settingsAndProfilesSurviveRestart();
    void realEngineWhenStaged();
};

// Both roles run the same fake engine with the same script, so a complete start shows every
// handshake reply twice.
void TstGuiStartup::startsWithBothEngines()
{
    GuiRig rig;
    const Run r = rig.run({"--engine", kFake, "--engine-args", kScript, "--player", "Tester", "--quit-after-ms", "200"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("playing_engine=1 analysis_engine=1"), qPrintable(r.out));
    QVERIFY(r.log.contains("[Startup] main window shown"));
    // The digit before the arrows and the newline after the word tie the match to a whole received
    // line, so a longer text that merely contains uciok is not counted.
    QCOMPARE(r.log.count(QRegularExpression("\\d <<< uciok\n")), 2);
    QCOMPARE(r.log.count(QRegularExpression("\\d <<< readyok\n")), 2);
    // The rig wrote no hash setting, so 128 is the value the program uses by itself; the settings
    // test below stores 64 and expects that instead.
    QVERIFY(r.log.contains(">>> setoption name Hash value 128"));
    const auto pids = GuiRig::enginePids(r.log);
    QCOMPARE(pids.size(), 2);
    // run() has returned, so the GUI has already ended and an engine still alive here would be
    // left behind.
    for (qint64 pid : pids)
        QVERIFY2(gone(pid), "an engine process outlived the GUI");
    QVERIFY(r.log.contains(" Motore terminato."));
}

// Starts the program through xvfb-run instead of GuiRig::run(), which would select the offscreen
// platform. The rig only supplies the directory and the settings.
void TstGuiStartup::startsUnderXvfb()
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty())
        QSKIP("xvfb-run is not installed");
    GuiRig rig;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited value would override the platform choice, and the window might never reach the
    // virtual X display.
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_DATA_HOME", rig.base() + "/xdg");
    p.setProcessEnvironment(env);
    p.start("xvfb-run", {"-a", "-s", "-screen 0 1600x1000x24", GUI_PATH, "--base-dir", rig.base(), "--startup-report",
                         "--engine", kFake, "--engine-args", kScript, "--player", "Tester", "--quit-after-ms", "200"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(QString::fromUtf8(p.readAllStandardOutput()).contains("playing_engine=1 analysis_engine=1"),
             qPrintable(QString::fromUtf8(p.readAllStandardError())));
}

// The path lies inside the fresh temporary directory, where nothing creates an engine. The window
// must still open and the exit code stay 0, with the failure reported in the log.
void TstGuiStartup::missingEngineGivesClearMessage()
{
    GuiRig rig;
    const Run r = rig.run({"--engine", rig.base() + "/engines/ZEL_26.7/ZEL_26.7", "--player", "Tester", "--quit-after-ms", "300"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("playing_engine=0 analysis_engine=0"));
    QVERIFY(r.log.contains(" ERRORE: File non trovato: " + rig.base() + "/engines/ZEL_26.7/ZEL_26.7"));
    QVERIFY2(r.log.contains(" [Engine] The chess engine was not found at"), qPrintable(r.log.right(3000)));
    QVERIFY(r.log.contains("[Startup] main window shown"));
}

// The script answers the handshake, waits 100 ms and crashes. Quitting after 1500 ms leaves the
// GUI time to notice the death while it is still running.
void TstGuiStartup::engineDyingAfterStartKeepsGuiRunning()
{
    GuiRig rig;
    QTemporaryDir dir;
    QFile script(dir.filePath("dies.txt"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("expect uci\nsend uciok\nexpect isready\nsend readyok\nsleep 100\ncrash\n");
    // Closing flushes the buffered text, so the fake engine finds the complete script when it
    // opens the file.
    script.close();
    const Run r = rig.run({"--engine", kFake, "--engine-args", script.fileName(), "--player", "Tester", "--quit-after-ms",
                           "1500"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.log.contains("Motore terminato inaspettatamente"));
    QVERIFY(r.log.contains("stopped unexpectedly"));
    QVERIFY(r.log.contains("[Startup] main window shown"));
}

// Mixes valid values with one of the wrong type, a text for threads. The bad one must be reported
// by its key while the others take effect and are saved again.
void TstGuiStartup::settingsAndProfilesSurviveRestart()
{
    GuiRig rig;
    rig.writeSettings({{"program_log_enabled", true},
                       {"appearance_defaults_override", 2},
                       {"interface_theme", "ocean"},
                       {"panel_layout_order", QJsonArray{"information", "board", "controls"}},
                       {"hash", 64},
                       {"threads", "lots"}});
    Run r = rig.run({"--engine", kFake, "--engine-args", kScript, "--player", "Ada", "--quit-after-ms", "100"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.log.contains(" Impossibile caricare le impostazioni: threads: "));
    QVERIFY(r.log.contains(">>> setoption name Hash value 64"));
    QJsonObject s = rig.settings();
    QCOMPARE(s.value("interface_theme").toString(), QString("ocean"));
    QCOMPARE(s.value("panel_layout_order").toArray(), (QJsonArray{"information", "board", "controls"}));
    QCOMPARE(s.value("hash").toInt(), 64);
    QCOMPARE(s.value("active_profile_id").toString(), QString("ada"));
    QVERIFY(QFile::exists(rig.base() + "/zeldb/profiles/ada/profile.json"));

    // The second run keeps the profile and values; "--player" creates nothing new.
    r = rig.run({"--engine", kFake, "--engine-args", kScript, "--player", "Bob", "--quit-after-ms", "100"});
    QCOMPARE(r.exitCode, 0);
    s = rig.settings();
    QCOMPARE(s.value("profiles").toArray().size(), 1);
    QCOMPARE(s.value("player_name").toString(), QString("Ada"));
    QCOMPARE(s.value("panel_layout_order").toArray(), (QJsonArray{"information", "board", "controls"}));
    // toInt() gives 0 for a text, so 1 shows that the stored "lots" was replaced by a real number.
    QCOMPARE(s.value("threads").toInt(), 1);
}

// No engine path is passed, so the program has to find the staged engine itself. The test is
// skipped when that file is absent or not executable.
void TstGuiStartup::realEngineWhenStaged()
{
    const QString engine = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
    if (!QFileInfo(engine).isExecutable())
        QSKIP("the engine is not staged in this build");
    GuiRig rig;
    const Run r = rig.run({"--player", "Tester", "--quit-after-ms", "200"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("playing_engine=1 analysis_engine=1"), qPrintable(r.log.right(3000)));
    for (qint64 pid : GuiRig::enginePids(r.log))
        QVERIFY(gone(pid));
}

// The windows live in the child process, so the test itself needs no GUI application object and no
// display.
QTEST_GUILESS_MAIN(TstGuiStartup)
#include "tst_gui_startup.moc"
