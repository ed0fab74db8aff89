// Interface themes, column order, the program log and the memory diagnostic.
#include "base/boundedlogqueue.h"
#include "persistence/programlog.h"
#include "shell/apppaths.h"
#include "persistence/columnorder.h"
#include "persistence/interfacethemes.h"
#include "platform/threadpriority.h"

#include <QtTest>

#include <thread>

class TstShellLogic : public QObject {
    Q_OBJECT
private slots:
    void themes();
    void columnOrder();
    void programLogDrainAndRotation();
    void memoryDiagnostic();
    void basePathFallsBackWhenReadOnly();
    void eventThreadPriorityMatchesTheEngines();
};

void TstShellLogic::themes()
{
    QCOMPARE(InterfaceThemes::all().size(), 15);
    QCOMPARE(InterfaceThemes::defaultKey(), QString("graphite"));
    // An unknown key gives "zel_neon", not the default "graphite": byKey and defaultKey have
    // different fallbacks.
    QCOMPARE(InterfaceThemes::byKey("nonsense").key, QString("zel_neon"));
    const InterfaceTheme &ocean = InterfaceThemes::byKey("ocean");
    QCOMPARE(ocean.panel, QString("#213b4d"));
    // The default palette's colours and the legacy extras map onto the theme's roles.
    QCOMPARE(*InterfaceThemes::recolour("#1a1a2e", ocean), ocean.panel);
    // Case does not matter in the lookup: this colour is given in capitals.
    QCOMPARE(*InterfaceThemes::recolour("#2A2A4E", ocean), ocean.button);
    QCOMPARE(*InterfaceThemes::recolour("#3a3a6e", ocean), ocean.hover);
    QCOMPARE(*InterfaceThemes::recolour("#e94560", ocean), ocean.accent);
    QCOMPARE(*InterfaceThemes::recolour("#30304d", ocean), ocean.border);
    // Several source colours may share a role: "#555555" and "#2a2a4e" both become the button
    // colour, so the mapping cannot be reversed.
    QCOMPARE(*InterfaceThemes::recolour("#555555", ocean), ocean.button);
    QCOMPARE(*InterfaceThemes::recolour("#34345d", ocean), ocean.hover);
    // Colours of another theme are recognised too, so themes can be switched repeatedly.
    QCOMPARE(*InterfaceThemes::recolour(InterfaceThemes::byKey("amber").panel, ocean), ocean.panel);
    // A colour without a role gives no value instead of a guess, so the caller can tell it from a
    // mapped one. The dereferences above depend on a match.
    QVERIFY(!InterfaceThemes::recolour("#0d0d1a", ocean));
    QVERIFY(!InterfaceThemes::recolour("#123456", ocean));
}

void TstShellLogic::columnOrder()
{
    const QStringList def = ColumnOrder::defaultOrder();
    QCOMPARE(def, QStringList({"board", "information", "controls"}));
    QCOMPARE(ColumnOrder::moveTo(def, "information", 0), QStringList({"information", "board", "controls"}));
    // The index is the place in the finished list, counted after the column has been taken out, so
    // 2 puts the board last.
    QCOMPARE(ColumnOrder::moveTo(def, "board", 2), QStringList({"information", "controls", "board"}));
    // An order that is not valid is replaced by the default before the move, so {"x", "y"} gives
    // the three real columns with "controls" in front.
    QCOMPARE(ColumnOrder::moveTo({"x", "y"}, "controls", 0), QStringList({"controls", "board", "information"}));
    // The length is right, but "board" occurs twice and "information" is missing.
    QVERIFY(!ColumnOrder::isValid({"board", "board", "controls"}));
    // The distances from 620 are 520, 120 and 280, so index 1 is nearest.
    QCOMPARE(ColumnOrder::nearestColumn({100, 500, 900}, 620), 1);
    // Each axis is measured alone: 9 and -9 do not make a drag although the diagonal is about
    // 12.7, while 10 on one axis is enough.
    QVERIFY(!ColumnOrder::isDrag(9, -9));
    QVERIFY(ColumnOrder::isDrag(10, 0));
}

void TstShellLogic::programLogDrainAndRotation()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zelgui.log");
    // Room for three lines, so putting four drops "one" before the log sees it.
    BoundedLogQueue queue(3);
    ProgramLog log(path, &queue);
    QSignalSpy drained(&log, &ProgramLog::linesDrained);
    for (const char *l : {"one", "two", "three", "four"})
        queue.put(l);
    log._poll_uci_log();  // disabled: lines go to the view only
    // The whole batch arrives in one signal, not in one per line.
    QCOMPARE(drained.size(), 1);
    QCOMPARE(drained.first().first().toStringList(), QStringList({"two", "three", "four"}));
    QVERIFY(!QFile::exists(path));
    log.setEnabled(true);
    queue.put("five");
    log._poll_uci_log();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file gets a time stamp with milliseconds before the text. Only "five" may be there: the
    // lines drained while writing was off are not added later.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} five\\n$").match(f.readAll()).hasMatch());
    f.close();
    log.setEnabled(false);
    // A log of 11 MB with a limit of 10 MB is deleted at the next start.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(11 * 1024 * 1024, 'x'));
    f.close();
    log.setMaxMb(10);
    // Called directly, since the size is compared with the limit here and not while lines are
    // written.
    log._rotate_program_log_at_startup();
    QVERIFY(!QFile::exists(path));
    log.setMaxMb(0);
    // A limit of zero is raised to 1 MB.
    QCOMPARE(log.maxMb(), 1);
}

void TstShellLogic::memoryDiagnostic()
{
    // The value is trimmed and compared without regard to case, so " Yes" switches the diagnostic
    // on.
    qputenv("ZEL_MEMORY_DIAGNOSTICS", " Yes");
    QVERIFY(MemoryDiagnostic::enabledByEnvironment());
    qputenv("ZEL_MEMORY_DIAGNOSTICS", "0");
    QVERIFY(!MemoryDiagnostic::enabledByEnvironment());
    MemoryDiagnostic::Counters c;
    c.queue = 3;
    c.engines = 2;
    const QString line = MemoryDiagnostic::line(c);
    // Memory and thread count vary from run to run and are matched as digits; the counters that
    // were not set must print as 0.
    QVERIFY2(QRegularExpression("^ \\[MemoryDiagnostic\\] RAM=\\d+\\.\\dMB threads=\\d+ queue=3 callbacks=coalesced "
                                "engines=2 snapshots=0/0 log_lines=0 pgn_moves=0 review_positions=0$")
                 .match(line)
                 .hasMatch(),
             qPrintable(line));
}

void TstShellLogic::basePathFallsBackWhenReadOnly()
{
    QTemporaryDir exe, data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCOMPARE(AppPaths::resolve(exe.path()).baseDir, exe.path());
    if (::geteuid() != 0) {  // root may write anywhere
        QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(AppPaths::resolve(exe.path()).baseDir, data.path() + "/ZEL_Tavrel_Chess");
        QFile::setPermissions(exe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QCOMPARE(AppPaths::resolve(exe.path(), data.filePath("x")).baseDir, data.filePath("x"));
    QCOMPARE(AppPaths::resolve(exe.path()).ownEnginePath(), exe.path() + "/engines/ZEL_26.7/ZEL_26.7");
    QVERIFY(!AppPaths::resolve(exe.path()).systemInstall);
    QCOMPARE(AppPaths::resolve(exe.path()).bookOutputDir(), exe.path() + "/engines/ZEL_26.7/personality/books");

    // A system installation is never written, even where it could be (root): settings,
    // profiles, logs and converted books go to the user's folder.
    QFile marker(exe.filePath("system-install"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    const AppPaths installed = AppPaths::resolve(exe.path());
    QVERIFY(installed.systemInstall);
    QCOMPARE(installed.baseDir, data.path() + "/ZEL_Tavrel_Chess");
    QCOMPARE(installed.resourceDir, exe.path());
    QCOMPARE(installed.bookOutputDir(), data.path() + "/ZEL_Tavrel_Chess/books");
    QCOMPARE(installed.personalityDir(), exe.path() + "/engines/ZEL_26.7/personality");
    QCOMPARE(AppPaths::resolve(exe.path(), data.filePath("x")).baseDir, data.filePath("x"));
}

void TstShellLogic::eventThreadPriorityMatchesTheEngines()
{
    // On a thread of its own: the priority belongs to the calling thread, and the thread
    // it starts afterwards inherits it; the test's own thread keeps its priority.
    const int before = ThreadPriority::currentNice();
    int raisedNice = 99, childNice = 99;
    bool raised = false, again = false;
    std::thread worker([&] {
        raised = ThreadPriority::raiseToEngineLevel();
        raisedNice = ThreadPriority::currentNice();
        again = ThreadPriority::raiseToEngineLevel();
        std::thread child([&] { childNice = ThreadPriority::currentNice(); });
        child.join();
    });
    worker.join();
    QCOMPARE(ThreadPriority::currentNice(), before);
    if (raised) {
        // Allowed (root, or a nice allowance): at the engines' level, and asking again is a no-op.
        QVERIFY(raisedNice <= ThreadPriority::kEngineNice);
        QVERIFY(again);
    } else {
        // Not allowed: nothing changed and nothing failed.
        QCOMPARE(raisedNice, before);
        QVERIFY(!again);
    }
    QCOMPARE(childNice, raisedNice);
}

QTEST_GUILESS_MAIN(TstShellLogic)
#include "tst_shelllogic.moc"
