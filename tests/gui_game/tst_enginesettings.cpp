// The settings window's engine tab without the widget (EngineSettings): the typed
// resignation values read with their ranges, the options every running engine is sent on
// "Apply" (the own engine also its talk and PV options), and the tablebase choice.
#include "game/enginesettings.h"
#include "scriptedengineclient.h"
#include "fakeclocksource.h"

#include <QtTest>

// Calls the static EngineSettings functions on a plain Settings object and looks at both ends: the
// values stored, and the options that the scripted clients received.
class TstEngineSettings : public QObject {
    Q_OBJECT
private slots:
    void typedResignation_data();
    void typedResignation();
    void applyAndTablebaseReachTheRunningEngines();
};

void TstEngineSettings::typedResignation_data()
{
    // The first two columns are the text as typed, the last two what must be stored after
    // applyTabValues.
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<double>("storedThreshold");
    QTest::addColumn<int>("storedMoves");
    QTest::newRow("in range") << "-7.5" << "4" << -7.5 << 4;
    // A comma counts as the decimal point and blanks at the ends are ignored.
    QTest::newRow("decimal comma, blanks") << " -6,5 " << " 5 " << -6.5 << 5;
    // Values out of range are moved to the nearest limit, not refused. This row and the next show
    // the limits: -15 to -3 for the threshold and 3 to 5 for the moves.
    QTest::newRow("too low, too many") << "-40" << "9" << -15.0 << 5;
    QTest::newRow("above the highest, too few") << "-1" << "1" << -3.0 << 3;
    // Text that holds no number gives a fixed value inside the range, here -5, instead of a limit.
    QTest::newRow("not numbers") << "resign" << "" << -5.0 << 3;
}

void TstEngineSettings::typedResignation()
{
    QFETCH(QString, threshold);
    QFETCH(QString, moves);
    QFETCH(double, storedThreshold);
    QFETCH(int, storedMoves);
    Settings s;
    EngineTabValues v;
    v.resign_threshold = threshold;
    v.resign_after_moves = moves;
    EngineSettings::applyTabValues(s, v);
    QCOMPARE(s.engine_resign_threshold, storedThreshold);
    QCOMPARE(s.engine_resign_after_moves, storedMoves);
}

void TstEngineSettings::applyAndTablebaseReachTheRunningEngines()
{
    FakeClockSource clock;
    // The third client is never started. It and the null entry in the list below check that both
    // are passed over without harm to the others.
    ScriptedEngineClient own(&clock, "ZEL 26.7"), other(&clock, "Other"), stopped(&clock, "Stopped");
    own.setOwnEngine(true);
    other.setOwnEngine(false);
    own.start();
    other.start();
    Settings s;
    EngineTabValues v;
    v.threads = 4;
    v.hash = 256;
    v.ponder = true;
    v.show_pv = false;
    const QString line = EngineSettings::applyToEngines(s, v, {&own, &other, &stopped, nullptr});
    QCOMPARE(s.threads, 4);
    QCOMPARE(s.hash, 256);
    QVERIFY2(line.contains("Threads=4 Hash=256 Ponder=1 ShowPV=0"), qPrintable(line));
    for (ScriptedEngineClient *c : {&own, &other}) {
        QCOMPARE(c->optionValue("Threads"), QString("4"));
        QCOMPARE(c->optionValue("Hash"), QString("256"));
    }
    QCOMPARE(own.optionValue("Show PV"), QString("false"));
    QVERIFY(other.optionValue("Show PV").isEmpty());  // the own engine's option only
    // The new value is stored in the settings all the same; a stopped engine is just not sent it.
    QVERIFY(stopped.optionValue("Threads").isEmpty());

    // Blanks around the path are removed both in the settings and in what the engine gets, and a
    // depth of 0 is raised to 1.
    EngineSettings::setTablebase(s, "  /data/syzygy  ", 0, {&own, &stopped});
    QCOMPARE(s.tablebase_path, QString("/data/syzygy"));
    QCOMPARE(s.syzygy_probe_depth, 1);
    QCOMPARE(own.optionValue("SyzygyPath"), QString("/data/syzygy"));
    QCOMPARE(own.optionValue("SyzygyProbeDepth"), QString("1"));
    // The upper limit of the depth: 300 is sent as 100.
    EngineSettings::setTablebase(s, "", 300, {&own});
    QCOMPARE(own.optionValue("SyzygyPath"), QString("<empty>"));
    QCOMPARE(own.optionValue("SyzygyProbeDepth"), QString("100"));
}

QTEST_MAIN(TstEngineSettings)
#include "tst_enginesettings.moc"
