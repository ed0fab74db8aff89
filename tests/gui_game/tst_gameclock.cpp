// Clock rules on the fake clock: increments, phases, grace, warnings, display texts.

#include "game/gameclock.h"
#include "game/timecontrolform.h"
#include "fakeclocksource.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// Clock time moves here just by advance on the fake source, so the tests can expect exact
// milliseconds without waiting. Each clock test builds its own source and clock and shares nothing
// with the others.
class TestGameClock : public QObject {
    Q_OBJECT
private slots:
    void phasesAddTimeAndStopSendingMovesToGo()
    {
        FakeClockSource fake;
        GameClock c(fake);
        // A phase is given as moves and minutes. The first five minutes are on the clock at once:
        // 5 x 60000 = 300000 ms.
        c.set_phased_time_control({TimePhase{40, 5}, TimePhase{40, 5}, TimePhase{0, 5}});
        QCOMPARE(c.time_ms(Side::White), 300000);
        QCOMPARE(c.moves_to_go_for_color(Side::White), std::optional<int>(40));
        // After 39 of 40 moves one is left to go and no time has been added yet; the bonus belongs
        // to the completed 40th move.
        for (int i = 0; i < 39; ++i)
            c.complete_clock_move(Side::White);
        QCOMPARE(c.moves_to_go_for_color(Side::White), std::optional<int>(1));
        QCOMPARE(c.time_ms(Side::White), 300000);
        c.complete_clock_move(Side::White);  // the 40th move
        // The new phase adds its time to what is left: 300000 + 300000 = 600000. Another 40 moves
        // bring the third phase and 900000.
        QCOMPARE(c.time_ms(Side::White), 600000);
        QCOMPARE(c.phase_state()[0].phase, 1);
        QCOMPARE(c.moves_to_go_for_color(Side::White), std::optional<int>(40));
        for (int i = 0; i < 40; ++i)
            c.complete_clock_move(Side::White);
        QCOMPARE(c.time_ms(Side::White), 900000);
        QCOMPARE(c.phase_state()[0].phase, 2);
        QCOMPARE(c.moves_to_go_for_color(Side::White), std::nullopt);  // final phase: no movestogo
        // Phases are counted for each side separately: White's 80 moves leave Black's time
        // untouched.
        QCOMPARE(c.time_ms(Side::Black), 300000);
        QCOMPARE(c.describe_time_control_value(), QStringLiteral("40/5 - 40/5 - 0/5"));
    }

    void simpleIncrementAndDescription()
    {
        FakeClockSource fake;
        GameClock c(fake);
        c.set_simple_time_control(3, 2);
        c.complete_clock_move(Side::Black);
        // Three minutes and one increment: 180000 + 2000. The clock never ran, so nothing is taken
        // off.
        QCOMPARE(c.time_ms(Side::Black), 182000);
        QCOMPARE(c.moves_to_go_for_color(Side::Black), std::nullopt);
        QCOMPARE(c.describe_time_control_value(), QStringLiteral("3+2"));
    }

    void graceIsNotChargedAndTickCharges()
    {
        FakeClockSource fake;
        GameClock c(fake);
        c.set_simple_time_control(1, 0);
        c.set_turn_tolerance_ms(1000);
        c.start_ticking();
        c.arm_after_turn_tolerance();
        fake.advance(900);  // answered within the grace: nothing charged
        QCOMPARE(c.time_ms(Side::White), 60000);
        // Cancelling within the grace drops the pending start, so the next five seconds cost
        // nothing either.
        c.cancel_clock_start();
        fake.advance(5000);
        QCOMPARE(c.time_ms(Side::White), 60000);
        c.arm_after_turn_tolerance();
        // The first 1000 ms are grace and 2500 are charged: 60000 - 2500 = 57500. The check allows
        // 100 ms either way, as the start may fall on a tick.
        fake.advance(1000 + 2500);
        QVERIFY(c.time_ms(Side::White) <= 57600 && c.time_ms(Side::White) >= 57400);
    }

    void warningsSoundOnceEachEvenInOneJump()
    {
        FakeClockSource fake;
        GameClock c(fake);
        c.set_simple_time_control(1, 0);
        // Starts above the highest warning mark. The jump of 26 s leads from 35 s to 9 s and
        // passes all three marks before a single tick.
        c.set_time_ms(Side::White, 35000);
        QSignalSpy warnings(&c, &GameClock::lowTimeWarning);
        c.start_now();
        fake.advance(26000);
        c.tick();
        QCOMPARE(warnings.count(), 3);  // 30, 20 and 10 in one tick
        c.tick();
        // At 8 s the time is still below all the marks, but each has already been reported and
        // must not sound again.
        fake.advance(1000);
        c.tick();
        QCOMPARE(warnings.count(), 3);
    }

    void expiryReportsTheSideWithoutTime()
    {
        FakeClockSource fake;
        GameClock c(fake);
        c.set_simple_time_control(1, 0);
        // The first callback names the side to move. Clocks in this class without a turn source
        // charge White, so Black has to be named here.
        c.set_turn_source([] { return Side::Black; }, [] { return true; });
        QSignalSpy expired(&c, &GameClock::timeExpired);
        c.start_ticking();
        c.start_now();
        fake.advance(61000);
        // The signal may come more than once, as ticking goes on during the jump; what matters is
        // the side named first.
        QVERIFY(expired.count() >= 1);
        QCOMPARE(expired.first().first().value<Side>(), Side::Black);
        // The 61 s overrun a clock of 60 s, yet the time stops at 0 instead of going to -1000.
        QCOMPARE(c.time_ms(Side::Black), 0);
    }

    void informalContinuationCountsBelowZeroForTheForfeiter()
    {
        FakeClockSource fake;
        GameClock c(fake);
        c.set_simple_time_control(1, 0);
        c.set_time_ms(Side::White, 0);
        // Lifts the stop at zero for the side that has lost on time, so 3 s of further play give 0
        // - 3000 = -3000.
        c.begin_informal_continuation(Side::White);
        c.start_now();
        fake.advance(3000);
        c.tick();
        QCOMPARE(c.time_ms(Side::White), -3000);
        QCOMPARE(GameClock::format_clock(c.time_ms(Side::White)), QStringLiteral("-00:03"));
    }

    void textForms_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("pgn");
        // The plate form has no hours and lets the minutes run on, 5400000 / 60000 = 90, while the
        // PGN form splits them off as 1:30:00.
        QTest::newRow("ninety minutes") << qint64(5400000) << "90:00" << "1:30:00";
        QTest::newRow("five minutes") << qint64(300000) << "05:00" << "0:05:00";
        QTest::newRow("rounding") << qint64(1499) << "00:01" << "0:00:01";
        // The plate shows a time below zero with its sign, -61000 ms as -01:01; the PGN form stops
        // at zero.
        QTest::newRow("negative") << qint64(-61000) << "-01:01" << "0:00:00";
    }
    void textForms()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, plate);
        QFETCH(QString, pgn);
        QCOMPARE(GameClock::format_clock(ms), plate);
        QCOMPARE(GameClock::format_pgn_clock(ms), pgn);
    }

    void savedPhasesMustHaveThreeWholeEntries()
    {
        // Minutes may be saved as text or as a number, and "90" must come back as 90.
        QJsonArray good{QJsonObject{{"moves", 40}, {"minutes", "90"}}, QJsonObject{{"moves", 20}, {"minutes", 30}},
                        QJsonObject{{"moves", 0}, {"minutes", 15}}};
        const auto p = phasesFromJson(good);
        QVERIFY(p.has_value());
        QCOMPARE((*p)[0].minutes, 90);
        QJsonArray two{good.at(0), good.at(1)};
        QVERIFY(!phasesFromJson(two));
        QJsonArray bad = good;
        // One entry with a fractional number of moves makes the whole list invalid, even though
        // the other two are good.
        bad[1] = QJsonObject{{"moves", 1.5}, {"minutes", 30}};
        QVERIFY(!phasesFromJson(bad));
    }

    void timeTabPresetsAndChecks()
    {
        TimeControlFields f;
        QVERIFY(TimeControlForm::apply_preset("Blitz (3+2)", &f));
        QCOMPARE(f.minutes, QStringLiteral("3"));
        QCOMPARE(f.increment, QStringLiteral("2"));
        QVERIFY(!f.phases);
        // Applied to the same fields as the preset before, so it also shows that a preset switches
        // over to phases.
        QVERIFY(TimeControlForm::apply_preset("Tournament (40/20 - 40/20 - 40/0)", &f));
        QVERIFY(f.phases);
        QCOMPARE(f.phaseMoves[2], QStringLiteral("0"));
        QCOMPARE(f.phaseMinutes[2], QStringLiteral("20"));
        // Pins the length of the preset list; adding or removing a preset means changing this
        // number.
        QCOMPARE(TimeControlForm::presets().size(), 18);

        struct Case {
            TimeControlFields fields;
            QString error;
        };
        auto simple = [](QString m, QString i) {
            TimeControlFields x;
            x.minutes = m;
            x.increment = i;
            // Deliberately unreadable. The simple cases thereby show that a bad grace is no error
            // of its own.
            x.tolerance = "abc";
            return x;
        };
        auto phased = [](QString m1, QString m3) {
            TimeControlFields x;
            x.phases = true;
            x.phaseMoves = {m1, "40", m3};
            x.phaseMinutes = {"90", "30", "15"};
            return x;
        };
        // Minutes of 0 and 181 and an increment of 3601 lie outside the ranges. With phases, the
        // first one needs a move count and the last must have 0 moves, as it runs to the end of
        // the game.
        const QList<Case> cases{{simple("5", "3"), {}},           {simple("x", "3"), "time_number_error"},
                                {simple("0", "3"), "time_range_error"}, {simple("181", "0"), "time_range_error"},
                                {simple("5", "3601"), "time_range_error"}, {phased("40", "0"), {}},
                                {phased("0", "0"), "time_phase_error"},  {phased("40", "5"), "time_phase_error"}};
        for (const Case &c : cases) {
            QString error;
            const auto choice = TimeControlForm::read(c.fields, &error);
            // A choice and an error exclude each other: read gives a value exactly when the error
            // text stays empty.
            QCOMPARE(choice.has_value(), c.error.isEmpty());
            QCOMPARE(error, c.error);
            if (choice)
                QCOMPARE(choice->tolerance, 1000);  // unreadable grace
        }
    }
};

QTEST_GUILESS_MAIN(TestGameClock)
#include "tst_gameclock.moc"
