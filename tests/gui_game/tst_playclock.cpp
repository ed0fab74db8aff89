// What a move costs and gives under every kind of time control, charged at once (as the
// engine games charge) and by the main board's 100 ms ticks: both must agree.

#include "game/gameclock.h"
#include "play/timecontrol.h"

#include "fakeclocksource.h"

#include <QTest>

// Time control arithmetic is checked here on clocks that never wait for real time. Each row of a
// shared table goes through one PlayClock in a single charge, through a second in slices, and,
// where the row names a board mode, through a GameClock whose time is moved by a fake source.
// Separate tests cover the note beside a clock, controls made of several periods, and the tag text
// and engine increment of each control. The metatype declaration lets a TimeControl be a test data
// column.
Q_DECLARE_METATYPE(TimeControl)

namespace {

// One move by White from a fresh clock, all times in milliseconds. whileThinking and mover differ
// only where completing the move gives time back: Bronstein after 3500 ms stands at 56500, then
// 58500 with the 2000 returned.
struct Charge {
    const char *name;
    TimeControl control;
    QString boardMode;       // the main board's mode for the same control ("" : none)
    qint64 thinkMs;
    // May be negative: 1700 ms against 1000 with a 500 delay costs 1200 and leaves -200.
    qint64 whileThinking;    // the mover's time just before the move is completed
    qint64 mover, opponent;  // both times after the move
};

// The table is built once, on the first call, so the references and names taken from it stay valid
// for the whole run.
const QList<Charge> &charges()
{
    static const QList<Charge> table = {
        {"delay: a move faster than the delay is free", TimeControl::delay(60000, 2000), "delay", 1500, 60000, 60000, 60000},
        {"delay: a move exactly at the delay is free", TimeControl::delay(60000, 2000), "delay", 2000, 60000, 60000, 60000},
        {"delay: a slower move pays what passed the delay", TimeControl::delay(60000, 2000), "delay", 3500, 58500, 58500, 60000},
        {"Bronstein: a faster move gets all it used back", TimeControl::bronstein(60000, 2000), "bronstein", 1500, 58500, 60000, 60000},
        {"Bronstein: a move exactly at the delay gets it all back", TimeControl::bronstein(60000, 2000), "bronstein", 2000, 58000, 60000, 60000},
        {"Bronstein: a slower move gets the delay back", TimeControl::bronstein(60000, 2000), "bronstein", 3500, 56500, 58500, 60000},
        {"hourglass: what one side uses, the other gains", TimeControl::hourglass(60000), "hourglass", 3500, 56500, 56500, 63500},
        {"Fischer: the increment after the move", TimeControl::fischer(60000, 1000), "simple", 3500, 56500, 57500, 60000},
        {"fixed time per move: back to the full time", TimeControl::perMove(5000), "", 3500, 1500, 5000, 5000},
        {"a move past a simple delay's time runs the clock out", TimeControl::delay(1000, 500), "", 1700, -200, -200, 1000},
    };
    return table;
}

}  // namespace

class TestPlayClock : public QObject {
    Q_OBJECT
private slots:
    void chargesAtOnceAndByTicksAgree_data()
    {
        // Only the row's index travels through the test data, so Charge needs no metatype of its
        // own.
        QTest::addColumn<int>("index");
        for (int i = 0; i < charges().size(); ++i)
            QTest::newRow(charges()[i].name) << i;
    }
    void chargesAtOnceAndByTicksAgree()
    {
        QFETCH(int, index);
        const Charge &c = charges()[index];

        PlayClock once(c.control);
        once.think(Side::White, 0, c.thinkMs);
        QCOMPARE(once.remaining(Side::White), c.whileThinking);
        // Completion is told the whole thinking time because a Bronstein refund depends on it:
        // 1500 ms used gives back 1500, 3500 gives back only the 2000 delay.
        once.completeMove(Side::White, c.thinkMs);
        QCOMPARE(once.remaining(Side::White), c.mover);
        QCOMPARE(once.remaining(Side::Black), c.opponent);

        PlayClock ticked(c.control);
        // Each slice passes the move's elapsed time at its start and end, so the clock can tell
        // which part lies inside the delay. With a 2000 delay the slice 1900 to 2000 is free and
        // 2000 to 2100 costs 100. The min keeps the last slice from passing thinkMs.
        for (qint64 t = 0; t < c.thinkMs; t += 100)
            ticked.think(Side::White, t, std::min(t + 100, c.thinkMs));
        ticked.completeMove(Side::White, c.thinkMs);
        QCOMPARE(ticked.remaining(Side::White), c.mover);
        QCOMPARE(ticked.remaining(Side::Black), c.opponent);

        if (c.boardMode.isEmpty())
            return;
        // The main board: its clock runs on the tick and is completed when the move lands.
        FakeClockSource fake;
        GameClock board(fake);
        // With no tolerance the whole of thinkMs counts, as it does for PlayClock.
        board.set_turn_tolerance_ms(0);
        if (c.boardMode == QLatin1String("simple"))
            board.choose_simple_control(c.control.baseMs, c.control.incrementMs);
        else
            board.choose_delay_control(c.boardMode, c.control.baseMs, c.control.delayMs);
        board.reset_for_new_game();
        board.start_ticking();
        board.arm_after_turn_tolerance();
        fake.advance(c.thinkMs);
        // Read before the move is completed, while any refund or increment is still outstanding.
        QCOMPARE(board.time_ms(Side::White), std::max<qint64>(0, c.whileThinking));
        board.stop();
        board.complete_clock_move(Side::White);
        QCOMPARE(board.time_ms(Side::White), c.mover);
        QCOMPARE(board.time_ms(Side::Black), c.opponent);
        // The control read back from the board must equal the one its settings came from.
        QCOMPARE(board.time_control(), c.control);
    }

    void platesNoteTheDelayCountingDown()
    {
        FakeClockSource fake;
        GameClock board(fake);
        board.set_turn_tolerance_ms(0);
        QCOMPARE(board.control_note(Side::White), QString());
        board.set_delay_time_control("delay", 1, 2);
        board.start_ticking();
        board.arm_after_turn_tolerance();
        fake.advance(500);
        QCOMPARE(board.control_note(Side::White), QStringLiteral("delay 1.5"));
        // Black is not thinking, so the full delay still stands.
        QCOMPARE(board.control_note(Side::Black), QStringLiteral("delay 2.0"));
        // 2500 ms are now used, more than the delay, and the note stops at zero.
        fake.advance(2000);
        QCOMPARE(board.control_note(Side::White), QStringLiteral("delay 0.0"));
        board.set_delay_time_control("bronstein", 1, 2);
        QCOMPARE(board.control_note(Side::Black), QStringLiteral("Bronstein 2"));
        board.set_delay_time_control("hourglass", 1, 0);
        QCOMPARE(board.control_note(Side::White), QStringLiteral("hourglass"));
    }

    void periodsAddTimeAndCountMovesToGo()
    {
        // A move count of 0 marks a period that lasts for the rest of the game, hence no moves to
        // go once it opens.
        PlayClock clock(TimeControl::phases({{2, 10000}, {0, 5000}}));
        QCOMPARE(clock.movesToGo(Side::White), std::optional<int>(2));
        clock.think(Side::White, 0, 1000);
        clock.completeMove(Side::White, 1000);
        QCOMPARE(clock.movesToGo(Side::White), std::optional<int>(1));
        // The return value is the time added: 10000 - 1000 + 5000 leaves 14000.
        QCOMPARE(clock.completeMove(Side::White, 0), 5000);  // the second move opens the last period
        QCOMPARE(clock.remaining(Side::White), 14000);
        QCOMPARE(clock.movesToGo(Side::White), std::nullopt);
        // A single period with a move count starts again (40 moves in 60 seconds, repeated).
        PlayClock repeating(TimeControl::phases({{1, 60000}}));
        // Each move fills the one-move period and adds another 60000, so two instant moves make
        // 60000 + 2 * 60000 = 180000.
        repeating.completeMove(Side::Black, 0);
        repeating.completeMove(Side::Black, 0);
        QCOMPARE(repeating.remaining(Side::Black), 180000);
    }

    void pgnTagsAndEngineIncrements_data()
    {
        QTest::addColumn<TimeControl>("control");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<qint64>("engineIncrement");
        QTest::newRow("Fischer") << TimeControl::fischer(600000, 5000) << "600+5" << qint64(5000);
        // Tags count in seconds, so 5400000 ms becomes 5400, and the last period is written
        // without a move count.
        QTest::newRow("phases") << TimeControl::phases({{40, 5400000}, {40, 5400000}, {0, 5400000}})
                                << "40/5400:40/5400:5400" << qint64(0);
        QTest::newRow("simple delay") << TimeControl::delay(60000, 2000) << "60d2" << qint64(0);
        // Bronstein reports its delay as an increment, while the simple delay above reports 0:
        // only Bronstein puts time back on the clock after a move.
        QTest::newRow("Bronstein") << TimeControl::bronstein(60000, 2000) << "60b2" << qint64(2000);
        QTest::newRow("hourglass") << TimeControl::hourglass(60000) << "*60" << qint64(0);
        QTest::newRow("per move") << TimeControl::perMove(30000) << "1/30" << qint64(0);
    }
    void pgnTagsAndEngineIncrements()
    {
        QFETCH(TimeControl, control);
        QFETCH(QString, tag);
        QFETCH(qint64, engineIncrement);
        QCOMPARE(control.pgnTag(), tag);
        QCOMPARE(control.engineIncrementMs(), engineIncrement);
    }
};

QTEST_GUILESS_MAIN(TestPlayClock)
#include "tst_playclock.moc"
