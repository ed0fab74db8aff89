// The game runner with players that are not engines: a person who answers when the test
// lets time pass, and the GUI book in front of a person. Rows: what each answer costs, how a game
// ends on a bad answer, a resignation, the grace and the hang allowance, a player's own
// measure of its thinking, adjudication and the ply cap; then the main board's running clock
// as the runner's clock (the same charges, its own flag); the person at the main board
// (moves and premoves through the board's gestures, take back and redo with their clocks);
// what a request tells the player, that stale answers are ignored, a side of the main board
// that is a person or an engine as each request finds it, and the book in front of a person.

#include "fakeclocksource.h"
#include "scriptedengineclient.h"

#include "game/boardinput.h"
#include "game/boardpersonplayer.h"
#include "game/boardsideplayer.h"
#include "game/gameclock.h"
#include "play/bookplayer.h"
#include "play/gamerunner.h"

#include <QtTest>

namespace {

// A person at the board: holds the request until the test answers it.
struct Person : GamePlayer {
    GamePlayer::Answer pending;
    QList<MoveRequest> requests;
    void requestMove(const MoveRequest &r, Answer answer) override
    {
        MoveRequest copy = r;
        // The kept copies outlive the call while the game moves on, so the pointer to the board is
        // dropped instead of being read later by mistake.
        copy.board = nullptr;
        requests << copy;
        pending = std::move(answer);
    }
    void cancelRequest() override { pending = nullptr; }
};

struct Step {
    int waitMs = 0;             // time passes before the answer
    QString move;               // empty: no move; "-": no answer (the game must still run)
    // Set with an empty move this is a resignation; an empty move without it is a fault of the
    // player.
    bool resigned = false;
    // In microseconds, while the clocks count in milliseconds: 1200000 is charged as 1200 ms.
    qint64 thinkUs = -1;        // >= 0: the player's own measure
};

// A script with the outcome it must have. An empty result means that the game must still be
// running after the last step; the clocks list the mover's time after each accepted move.
struct Row {
    const char *name;
    TimeControl white, black;
    // The grace is how far an answer may run over the time and still count; the hang allowance is
    // added to it when no answer comes at all.
    qint64 graceMs = 100, hangMs = 0;
    int maxPlies = 600;
    bool adjudicateAfterTwo = false;
    QList<Step> steps;
    QStringList moves;
    QList<qint64> clocks;
    QString result, termination, detail;
    // 0 is White and 1 is Black. It is filled for losses by fault or time; the resignation row
    // keeps -1 although one side loses.
    int loser = -1;
};

// In the first row White ends its moves at 60000 - 1500 + 2000 = 60500 and 60500 - 500 + 2000 =
// 62000. Black's delay makes the first 1000 ms of a move free: 2500 ms cost 1500 and leave 28500,
// and 800 ms cost nothing.
const QList<Row> &rows()
{
    // In the time rows 1050 ms against 1000 is 50 over, inside the grace of 100, and leaves 0
    // instead of a negative time; 1200 ms is 200 over and loses. The silent Black has 1000 ms, a
    // delay of 500, the grace of 100 and the hang allowance of 400, together 2000, so the game
    // still runs at 1999 ms and ends with the next one.
    static const QList<Row> table = {
        {"moves charge the mover's own control", TimeControl::fischer(60000, 2000), TimeControl::delay(30000, 1000), 100, 0,
         600, false,
         {{1500, "e2e4"}, {2500, "e7e5"}, {500, "g1f3"}, {800, "b8c6"}},
         {"e2e4", "e7e5", "g1f3", "b8c6"},
         {60500, 28500, 62000, 28500},
         QString(), QString(), QString(), -1},
        {"an illegal move loses with the move as detail", TimeControl::fischer(60000, 0), TimeControl::fischer(60000, 0), 100,
         0, 600, false,
         {{100, "e2e4"}, {100, "e7e4"}},
         {"e2e4"},
         {59900},
         "1-0", "illegal move", "e7e4", 1},
        {"no move without resigning is a fault", TimeControl::fischer(60000, 0), TimeControl::fischer(60000, 0), 100, 0, 600,
         false,
         {{100, QString()}},
         {},
         {},
         "0-1", "illegal move", "no move", 0},
        {"a resignation is no fault", TimeControl::fischer(60000, 0), TimeControl::fischer(60000, 0), 100, 0, 600, false,
         {{100, "e2e4"}, {100, QString(), true}},
         {"e2e4"},
         {59900},
         "1-0", "resignation", QString(), -1},
        {"an answer within the grace counts", TimeControl::fischer(1000, 0), TimeControl::fischer(1000, 0), 100, 0, 600, false,
         {{1050, "e2e4"}},
         {"e2e4"},
         {0},
         QString(), QString(), QString(), -1},
        {"an answer past the grace loses on time", TimeControl::fischer(1000, 0), TimeControl::fischer(1000, 0), 100, 5000,
         600, false,
         {{1200, "e2e4"}},
         {},
         {},
         "0-1", "time forfeit", "200 ms over", 0},
        {"a silent side loses after its time, the grace and the hang allowance", TimeControl::fischer(1000, 0),
         TimeControl::delay(1000, 500), 100, 400, 600, false,
         {{0, "e2e4"}, {1999, "-"}, {1, "-"}},
         {"e2e4"},
         {1000},
         "1-0", "time forfeit", "no answer", 1},
        {"the player's own measure is charged", TimeControl::fischer(60000, 0), TimeControl::fischer(60000, 0), 100, 0, 600,
         false,
         {{3000, "e2e4", false, 1200000}},
         {"e2e4"},
         {58800},
         QString(), QString(), QString(), -1},
        {"adjudication after a move", TimeControl::fischer(60000, 0), TimeControl::fischer(60000, 0), 100, 0, 600, true,
         {{0, "e2e4"}, {0, "e7e5"}},
         {"e2e4", "e7e5"},
         {60000, 60000},
         "1/2-1/2", "adjudication", "agreed", -1},
        {"the ply cap is a draw by adjudication", TimeControl::fischer(60000, 0), TimeControl::fischer(60000, 0), 100, 0, 3,
         false,
         {{0, "e2e4"}, {0, "e7e5"}, {0, "g1f3"}},
         {"e2e4", "e7e5", "g1f3"},
         {60000, 60000, 60000},
         "1/2-1/2", "adjudication", "move limit", -1},
    };
    return table;
}

// One control for both sides, played once on the runner's own clocks and once on the main
// board's running GameClock: the charges must agree.
struct ClockRow {
    const char *name;
    TimeControl control;
    QList<Step> steps;
    QList<qint64> clocks;
};

const QList<ClockRow> &clockRows()
{
    // White thinks 1500 and 500 ms, Black 2500 and 850. Fischer for Black: 60000 - 2500 + 2000 =
    // 59500, then 59500 - 850 + 2000 = 60650. The simple delay frees 1000 ms a move, so White's
    // 1500 cost 500 and both second moves nothing. Bronstein gives back the time used up to 2000
    // ms: White gets all of it back, Black loses 500.
    static const QList<Step> script = {{1500, "e2e4"}, {2500, "e7e5"}, {500, "g1f3"}, {850, "b8c6"}};
    static const QList<ClockRow> table = {
        {"Fischer increment", TimeControl::fischer(60000, 2000), script, {60500, 59500, 62000, 60650}},
        {"simple delay", TimeControl::delay(30000, 1000), script, {29500, 28500, 29500, 28500}},
        {"Bronstein delay", TimeControl::bronstein(20000, 2000), script, {20000, 19500, 20000, 19500}},
    };
    return table;
}

// The main board's clock set to a control of the runner's kinds, running on the clock source.
void chooseOnGameClock(GameClock &c, const TimeControl &t)
{
    if (t.kind == TimeControlKind::Delay || t.kind == TimeControlKind::Bronstein)
        c.choose_delay_control(t.kind == TimeControlKind::Delay ? QStringLiteral("delay") : QStringLiteral("bronstein"),
                               t.baseMs, t.delayMs);
    else
        c.choose_simple_control(t.baseMs, t.incrementMs);
    // With no tolerance the board's clock can be compared with the runner's own to the
    // millisecond. The reset follows the choice of the control, so that both sides start from its
    // times.
    c.set_turn_tolerance_ms(0);
    c.reset_for_new_game();
    c.start_ticking();
}

// The board's host for a person playing White through the board: moves go to the player
// while it is asked, premoves are entered while the other side thinks.
struct PersonHost : BoardInputHost {
    // Not owned, and read by both input checks, so it must be set before the first click.
    BoardPersonPlayer *person = nullptr;
    bool board_locked() const override { return false; }
    // This and the premove check are exact opposites here: a gesture is a move while the person is
    // asked and a premove while it is not, and no state allows both.
    bool engine_blocks_input() const override { return !person->awaiting(); }
    bool premove_allowed() const override { return !person->awaiting(); }
    zel::Color person_color() const override { return zel::WHITE; }
    void commit_move(ChessMove move, bool) override { person->play(move); }
    void request_promotion(ChessMove, bool) override {}
};

// The person answers its open request with a move.
void say(Person &p, const char *move)
{
    // The callback is taken out and pending cleared before the call, since answering can bring a
    // new request to the same person within the call; clearing afterwards would erase it. The
    // explicit null is needed because moving from a callable does not promise to leave it empty.
    auto answer = std::move(p.pending);
    p.pending = nullptr;
    answer(MoveAnswer{QString::fromLatin1(move), false, std::nullopt, {}});
}

// Counts from a1 = 0 along the ranks: "e2" gives 1 * 8 + 4 = 12 and "h8" gives 63. The name has to
// be a lower-case square.
int square(const char *name)
{
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

void click(BoardInput &input, const char *from, const char *to)
{
    for (const char *sq : {from, to}) {
        input.left_press(square(sq));
        input.left_release(square(sq));
    }
}

}  // namespace

class TestGameRunner : public QObject {
    Q_OBJECT
private slots:
    void answersChargeAndEndTheGame_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].name) << i;
    }
    void answersChargeAndEndTheGame()
    {
        QFETCH(int, index);
        const Row &row = rows()[index];
        FakeClockSource clock;
        GameRunner::Options o;
        o.control[0] = row.white;
        o.control[1] = row.black;
        o.graceMs = row.graceMs;
        o.hangMs = row.hangMs;
        o.maxPlies = row.maxPlies;
        o.clock = &clock;
        if (row.adjudicateAfterTwo)
            o.adjudicate = [](const ChessBoard &b) -> std::optional<GameRunner::Options::Adjudication> {
                // The prefix covers ranks 8 to 4 after e2e4 e7e5. After e2e4 alone Black's pawn is
                // still on e7 and the text differs, so the draw comes after the second ply and not
                // the first.
                if (b.fen().startsWith(QLatin1String("rnbqkbnr/pppp1ppp/8/4p3/4P3/")))
                    return GameRunner::Options::Adjudication{QStringLiteral("1/2-1/2"), QStringLiteral("agreed")};
                return std::nullopt;
            };
        GameRunner runner(o);
        QStringList moves;
        QList<qint64> clocks;
        std::optional<GameRunner::End> end;
        runner.onPly = [&](const RunnerPly &p) {
            moves << p.uci;
            clocks << p.clockMs;
        };
        runner.onEnd = [&](const GameRunner::End &e) { end = e; };
        Person white, black;
        runner.start(ChessBoard(), {}, &white, &black);
        for (const Step &s : row.steps) {
            if (end)
                break;
            Person &mover = runner.board().turn() == zel::WHITE ? white : black;
            clock.advance(s.waitMs);
            // Letting time pass can itself end the game, so the end is checked again before the
            // answer; the silent side's last millisecond leaves the loop here.
            if (end || !mover.pending)
                break;
            if (s.move == QLatin1String("-")) {
                QVERIFY2(runner.running(), "the silent side lost too early");
                continue;
            }
            MoveAnswer a;
            // An empty text in the row leaves the optional unset, which is "no move" and not a
            // move with an empty name.
            if (!s.move.isEmpty())
                a.move = s.move;
            a.resigned = s.resigned;
            // Without an own measure the field stays unset and the runner charges the time that
            // passed on its clock; with it the row waits 3000 ms and pays 1200, leaving 58800.
            if (s.thinkUs >= 0)
                a.thinkUs = s.thinkUs;
            auto answer = std::move(mover.pending);
            mover.pending = nullptr;
            answer(a);
        }
        QCOMPARE(moves, row.moves);
        QCOMPARE(clocks, row.clocks);
        QCOMPARE(end.has_value(), !row.result.isEmpty());
        if (end) {
            QCOMPARE(end->result, row.result);
            QCOMPARE(end->termination, row.termination);
            QCOMPARE(end->detail, row.detail);
            QCOMPARE(end->loserSide, row.loser);
            QVERIFY(!runner.running());
        }
    }

    void theMainBoardsRunningClockChargesAsTheRunnersOwn_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("running");
        for (int i = 0; i < clockRows().size(); ++i) {
            QTest::newRow(qPrintable(QStringLiteral("%1 / charged per move").arg(clockRows()[i].name))) << i << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 / running clock").arg(clockRows()[i].name))) << i << true;
        }
    }
    void theMainBoardsRunningClockChargesAsTheRunnersOwn()
    {
        QFETCH(int, index);
        QFETCH(bool, running);
        const ClockRow &row = clockRows()[index];
        FakeClockSource source;
        GameClock boardClock(source);
        GameRunner::Options o;
        o.control[0] = o.control[1] = row.control;
        o.clock = &source;
        if (running) {
            chooseOnGameClock(boardClock, row.control);
            o.clocks = &boardClock;
        }
        GameRunner runner(o);
        // Given after the runner is built, because both functions read it: the first tells whose
        // time runs, the second whether a game is on at all.
        boardClock.set_turn_source([&] { return runner.board().turn() == zel::WHITE ? Side::White : Side::Black; },
                                   [&] { return runner.running(); });
        QList<qint64> clocks;
        runner.onPly = [&](const RunnerPly &p) { clocks << p.clockMs; };
        Person white, black;
        runner.start(ChessBoard(), {}, &white, &black);
        for (const Step &s : row.steps) {
            Person &mover = runner.board().turn() == zel::WHITE ? white : black;
            QVERIFY(mover.pending);
            // In the other variant the board's clock was never started, so it must stand still
            // even though the runner reports a running game.
            QCOMPARE(boardClock.running(), running);  // the mover's clock runs while it thinks
            source.advance(s.waitMs);
            auto answer = std::move(mover.pending);
            mover.pending = nullptr;
            answer(MoveAnswer{s.move, false, std::nullopt, {}});
        }
        QCOMPARE(clocks, row.clocks);
        QCOMPARE(runner.clocks().remaining(Side::Black), row.clocks.last());
    }

    void theRunningClocksFlagEndsASilentSide()
    {
        FakeClockSource source;
        GameClock boardClock(source);
        // The 1000 ms come from the board's clock; the runner's own controls are left as they are,
        // since it plays on the clock handed to it.
        chooseOnGameClock(boardClock, TimeControl::fischer(1000, 0));
        GameRunner::Options o;
        o.clock = &source;
        o.clocks = &boardClock;
        GameRunner runner(o);
        boardClock.set_turn_source([&] { return runner.board().turn() == zel::WHITE ? Side::White : Side::Black; },
                                   [&] { return runner.running(); });
        std::optional<GameRunner::End> end;
        runner.onEnd = [&](const GameRunner::End &e) { end = e; };
        Person white, black;
        runner.start(ChessBoard(), {}, &white, &black);
        // At 999 ms the clock will show 100: the last tick was at 900 ms, and the 99 ms since are
        // not yet taken off.
        source.advance(999);
        QVERIFY(runner.running());
        QCOMPARE(boardClock.time_ms(Side::White), qint64(100));  // charged at the last tick
        source.advance(1);
        QVERIFY(end);
        QCOMPARE(end->result, QStringLiteral("0-1"));
        QCOMPARE(end->termination, QStringLiteral("time forfeit"));
        QCOMPARE(end->loserSide, 0);
        QVERIFY(!white.pending);
        QVERIFY(!boardClock.running());
        // A late answer changes nothing, and the clock stays stopped.
        source.advance(5000);
        QCOMPARE(boardClock.time_ms(Side::Black), qint64(1000));
    }

    void thePersonAtTheBoardMovesPremovesTakesBackAndRedoes()
    {
        FakeClockSource source;
        GameClock boardClock(source);
        chooseOnGameClock(boardClock, TimeControl::fischer(60000, 1000));
        GameRunner::Options o;
        o.clock = &source;
        o.clocks = &boardClock;
        o.rules = EndRules::MainBoard;
        GameRunner runner(o);
        boardClock.set_turn_source([&] { return runner.board().turn() == zel::WHITE ? Side::White : Side::Black; },
                                   [&] { return runner.running(); });
        BoardModel model;
        BoardPersonPlayer white(&model);
        PersonHost host;
        host.person = &white;
        BoardInput input(&model, &host);
        Person black;
        // The clicks are read against the model, so it has to follow the runner's board after each
        // ply; otherwise the next gesture would meet an old position.
        runner.onPly = [&](const RunnerPly &) { model.setBoard(runner.board()); };
        runner.start(ChessBoard(), {}, &white, &black);
        QVERIFY(white.awaiting());

        // White moves on the board after 1.5 s; Black thinks while White queues a premove.
        source.advance(1500);
        click(input, "e2", "e4");
        QCOMPARE(runner.moves(), QStringList{"e2e4"});
        QVERIFY(!white.awaiting() && black.pending);
        click(input, "g1", "f3");  // not a move: Black is to move
        QCOMPARE(runner.moves(), QStringList{"e2e4"});
        QVERIFY(model.premove());
        source.advance(2000);
        // White stood at 60000 - 1500 + 1000 = 59500. The premove takes no time, so White gets the
        // increment on top, 60500, and Black has 60000 - 2000 + 1000 = 59000. All of this happens
        // inside this one call.
        black.pending(MoveAnswer{QStringLiteral("e7e5"), false, std::nullopt, {}});
        // The premove is played at once, free.
        QCOMPARE(runner.moves(), QStringList({"e2e4", "e7e5", "g1f3"}));
        QVERIFY(!model.premove());
        QCOMPARE(boardClock.time_ms(Side::White), qint64(60500));
        QCOMPARE(boardClock.time_ms(Side::Black), qint64(59000));
        source.advance(300);
        // A copy of the request that is open now. The 300 ms before it are Black's thinking on a
        // position that the take back removes.
        auto stale = black.pending;

        // Take back two plies on Black's turn: the times as e7e5 found them, Black asked
        // again and its clock running.
        QCOMPARE(runner.rewind(2), 2);
        QCOMPARE(runner.moves(), QStringList{"e2e4"});
        QCOMPARE(boardClock.time_ms(Side::White), qint64(59500));
        // 58000 is 60000 less the 2000 ms thought on e7e5 and without its increment: the time is
        // put back to the moment the move came in, not to the start of the thinking.
        QCOMPARE(boardClock.time_ms(Side::Black), qint64(58000));
        QVERIFY(black.pending);
        QCOMPARE(black.requests.last().moves, QStringList{"e2e4"});
        stale(MoveAnswer{QStringLiteral("b8c6"), false, std::nullopt, {}});  // the old request: ignored
        QCOMPARE(runner.moves(), QStringList{"e2e4"});
        source.advance(400);
        QVERIFY(boardClock.running());
        QCOMPARE(boardClock.time_ms(Side::Black), qint64(57600));

        // Redo: the plies again with the clocks they were played with; Black's clock runs.
        QCOMPARE(runner.redo(5), 2);
        QCOMPARE(runner.moves(), QStringList({"e2e4", "e7e5", "g1f3"}));
        QList<qint64> clocks;
        for (const RunnerPly &p : runner.plies())
            clocks << p.clockMs;
        QCOMPARE(clocks, QList<qint64>({59500, 59000, 60500}));
        // The times are those after the plies were first played: the 300 and 400 ms that Black
        // spent in between do not count.
        QCOMPARE(boardClock.time_ms(Side::White), qint64(60500));
        QCOMPARE(boardClock.time_ms(Side::Black), qint64(59000));
        source.advance(1000);
        QCOMPARE(boardClock.time_ms(Side::Black), qint64(58000));
        QVERIFY(black.pending && !white.awaiting());

        // A new move forgets what could be redone.
        QCOMPARE(runner.rewind(1), 1);
        // onPly reports plies, not a take back, so the test itself gives the model the position on
        // which b1c3 is clicked.
        model.setBoard(runner.board());
        QVERIFY(white.awaiting());
        click(input, "b1", "c3");
        QCOMPARE(runner.moves(), QStringList({"e2e4", "e7e5", "b1c3"}));
        QCOMPARE(runner.redoable(), 0);
        QCOMPARE(runner.redo(1), 0);
    }

    void aHeldPlyWaitsForTheOwnerBeforeTheEndAndTheNextRequest()
    {
        FakeClockSource clock;
        GameRunner::Options o;
        o.clock = &clock;
        // Splits a ply in two: the answer puts the move on the board and stops there, and proceed
        // judges the position and asks the next side. An owner that does not call proceed leaves
        // the game standing.
        o.holdAfterPly = true;
        GameRunner runner(o);
        std::optional<GameRunner::End> end;
        runner.onEnd = [&](const GameRunner::End &e) { end = e; };
        Person white, black;
        runner.start(ChessBoard(), {}, &white, &black);
        for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
            Person &mover = runner.board().turn() == zel::WHITE ? white : black;
            Person &next = runner.board().turn() == zel::WHITE ? black : white;
            auto answer = std::move(mover.pending);
            mover.pending = nullptr;
            answer(MoveAnswer{QString::fromLatin1(m), false, std::nullopt, {}});
            QVERIFY(runner.holding());
            QVERIFY(!next.pending);  // not asked while the move is shown
            QVERIFY(!end);           // nor judged
            clock.advance(60000);    // no clock runs meanwhile
            QVERIFY(runner.running());
            // For d8h4 this call, and not the answer, brings the end: the mate stands on the board
            // before it, but no end has been reported.
            runner.proceed();
        }
        QVERIFY(end);
        QCOMPARE(end->termination, QStringLiteral("checkmate"));
        // No control was set, so the runner's default of 600000 ms applies. White answered without
        // delay, and the four waits of 60000 ms were not charged.
        QCOMPARE(runner.clocks().remaining(Side::White), qint64(600000));
    }

    void aLossOnTimeMayPlayOnInformally_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("charged per move") << false;
        QTest::newRow("running clock") << true;
    }
    void aLossOnTimeMayPlayOnInformally()
    {
        QFETCH(bool, running);
        FakeClockSource source;
        GameClock boardClock(source);
        GameRunner::Options o;
        o.control[0] = o.control[1] = TimeControl::fischer(1000, 0);
        o.clock = &source;
        o.rules = EndRules::MainBoard;
        if (running) {
            chooseOnGameClock(boardClock, TimeControl::fischer(1000, 0));
            o.clocks = &boardClock;
        }
        // True lets the game go on after the loss. The board's clock is told as well, which
        // matters to the runner in the variant where it plays on that clock.
        o.forfeitContinues = [&](Side loser) {
            boardClock.begin_informal_continuation(loser);
            return loser == Side::White;  // Black's loss would end the game
        };
        GameRunner runner(o);
        boardClock.set_turn_source([&] { return runner.board().turn() == zel::WHITE ? Side::White : Side::Black; },
                                   [&] { return runner.running(); });
        QList<GameRunner::End> official, ends;
        QList<qint64> clocks;
        // The loss on time is reported here and the end of play in onEnd, so the official result
        // stays apart from how the informal game ends.
        runner.onForfeit = [&](const GameRunner::End &e) { official << e; };
        runner.onEnd = [&](const GameRunner::End &e) { ends << e; };
        runner.onPly = [&](const RunnerPly &p) { clocks << p.clockMs; };
        Person white, black;
        runner.start(ChessBoard(), {}, &white, &black);
        source.advance(1500);  // White's flag falls on the way
        QCOMPARE(official.size(), 1);
        QCOMPARE(official[0].result, QStringLiteral("0-1"));
        QCOMPARE(official[0].termination, QStringLiteral("time forfeit"));
        QVERIFY(runner.running() && white.pending);
        QVERIFY(runner.forfeited(Side::White));
        say(white, "f2f3");
        QCOMPARE(clocks, QList<qint64>{-500});  // White plays on below zero
        source.advance(200);
        say(black, "e7e5");
        source.advance(5000);  // White thinks long: it is not asked to forfeit again
        QVERIFY(runner.running());
        say(white, "g2g4");
        say(black, "d8h4");
        QCOMPARE(official.size(), 1);
        QCOMPARE(ends.size(), 1);  // the board ends the informal game
        QCOMPARE(ends[0].termination, QStringLiteral("checkmate"));
        // White goes from -500 by 5000 ms to -5500; Black pays 200 of its 1000 and then moves at
        // once, so 800 stands twice.
        QCOMPARE(clocks, QList<qint64>({-500, 800, -5500, 800}));
    }

    void aFaultMayLeaveTheGameWaitingUntilTheSideIsAskedAgain()
    {
        FakeClockSource source;
        GameClock boardClock(source);
        chooseOnGameClock(boardClock, TimeControl::fischer(60000, 0));
        GameRunner::Options o;
        o.clock = &source;
        o.clocks = &boardClock;
        QStringList faults;
        // False keeps the game alive but opens no new request, so it stands still until askAgain
        // is called.
        o.faultEnds = [&](Side, const QString &detail) {
            faults << detail;
            return false;
        };
        GameRunner runner(o);
        boardClock.set_turn_source([&] { return runner.board().turn() == zel::WHITE ? Side::White : Side::Black; },
                                   [&] { return runner.running(); });
        Person white, black;
        runner.start(ChessBoard(), {}, &white, &black);
        source.advance(1000);
        say(white, "e2e5");
        QCOMPARE(faults, QStringList{"e2e5"});
        QVERIFY(runner.running());
        QVERIFY(!white.pending);
        QVERIFY(!boardClock.running());  // the clocks wait with the game
        source.advance(5000);
        // The 1000 ms before the bad answer stay charged, 60000 - 1000; the 5000 after it are not.
        QCOMPARE(boardClock.time_ms(Side::White), qint64(59000));
        runner.askAgain();
        QVERIFY(white.pending);
        QCOMPARE(white.requests.size(), 2);
        source.advance(500);
        say(white, "e2e4");
        QCOMPARE(runner.moves(), QStringList{"e2e4"});
        QCOMPARE(boardClock.time_ms(Side::White), qint64(58500));
    }

    void requestsTellTheClocksAndStaleAnswersAreIgnored()
    {
        FakeClockSource clock;
        GameRunner::Options o;
        o.control[0] = TimeControl::delay(30000, 2000);
        o.control[1] = TimeControl::bronstein(20000, 3000);
        o.clock = &clock;
        GameRunner runner(o);
        int plies = 0;
        runner.onPly = [&](const RunnerPly &) { ++plies; };
        Person white, black;
        const auto board = ChessBoard::fromFen(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"), false);
        QVERIFY(board);
        // The board is the position to play from, and the moves are the history that the requests
        // carry. They are not played on it: the pawn on e2 would bar e1e2, and e2e4 is legal
        // below.
        runner.start(*board, {QStringLiteral("e1e2"), QStringLiteral("e8e7")}, &white, &black);
        QCOMPARE(white.requests.size(), 1);
        const MoveRequest &r = white.requests.first();
        QVERIFY(r.side == Side::White);
        QCOMPARE(r.moves, QStringList({"e1e2", "e8e7"}));
        QCOMPARE(r.wtime, qint64(32000));  // the time left and the simple delay
        QCOMPARE(r.btime, qint64(20000));
        // White's delay is already in wtime, so naming it as an increment too would count it
        // twice.
        QCOMPARE(r.winc, qint64(0));
        QCOMPARE(r.binc, qint64(3000));  // a Bronstein delay gives back at most this
        // A copy, so that the same request can be answered twice; the second answer names a move
        // that was legal before the first, which shows that the request is closed.
        auto first = white.pending;
        first(MoveAnswer{QStringLiteral("e2e4"), false, std::nullopt, {}});
        first(MoveAnswer{QStringLiteral("e2e3"), false, std::nullopt, {}});  // answered twice: ignored
        QCOMPARE(plies, 1);
        QCOMPARE(runner.moves().last(), QStringLiteral("e2e4"));
        QVERIFY(black.pending);
        auto late = black.pending;
        runner.stop();
        QVERIFY(!black.pending);  // told the request is no longer wanted
        late(MoveAnswer{QStringLiteral("e8d7"), false, std::nullopt, {}});
        QCOMPARE(plies, 1);
        clock.advance(100000);  // no watchdog after a stop
        QVERIFY(!runner.running());
    }

    void aBoardSideAsksWhoPlaysItAtEachRequest()
    {
        // Black is an engine, then another engine, then the person; every move reaches
        // the runner through the board, the engines' answers through their side first.
        FakeClockSource clock;
        GameRunner::Options o;
        o.control[0] = o.control[1] = TimeControl::fischer(60000, 1000);
        o.clock = &clock;
        GameRunner runner(o);
        ScriptedEngineClient first(&clock, QStringLiteral("First")), second(&clock, QStringLiteral("Second"));
        first.start();
        second.start();
        first.setResponder([](const ScriptedEngineClient::Request &r) {
            // One earlier move means that e2e4 has just been played, answered by e7e5 after 300
            // ms. The a7a6 for later positions must not appear: by then the second engine has
            // Black.
            return std::optional<ScriptedEngineClient::Reply>(
                ScriptedEngineClient::Reply{r.moves.size() == 1 ? "e7e5" : "a7a6", {}, 300, {}});
        });
        BoardSidePlayer white, black;
        EngineClient *blackClient = &first;
        white.seat = [](Side) { return BoardSidePlayer::Seat{}; };
        // Reads blackClient by reference at each request, so changing that one variable changes
        // who plays Black from its next move on.
        black.seat = [&](Side) { return BoardSidePlayer::Seat{blackClient != nullptr, blackClient}; };
        // 777 is a mark that no clock here would produce; finding it in the engine's request shows
        // that the owner's change was made before sending.
        black.engine().shapeRequest = [](MoveRequest &r) { r.winc = r.binc = 777; };
        black.onRequest = [&](const MoveRequest &r) {
            if (black.engineTurn())
                black.askEngine(r);
        };
        QStringList answered;
        // An engine's move is handed to the owner, which plays it on the board like a person's
        // move. That play, not the delivery, answers the runner's request.
        black.onEngineAnswer = [&](Side side, const MoveAnswer &a) {
            QVERIFY(side == Side::Black);
            answered << a.move.value_or(QString());
            const auto mv = runner.board().parseUci(*a.move);
            QVERIFY(mv && black.play(*mv));
        };
        // Both engines report to the same place, so the job number is what tells a wanted answer
        // from a late one.
        for (ScriptedEngineClient *c : {&first, &second})
            c->setGuiCallback([&black](int job, std::optional<QString> move, AnalysisInfo info) {
                black.engine().deliver(job, std::move(move), info);
            });
        runner.start(ChessBoard(), {}, &white, &black);
        auto play = [&](BoardSidePlayer &p, const char *uci) {
            const auto mv = runner.board().parseUci(QString::fromLatin1(uci));
            return mv && p.play(*mv);
        };
        QVERIFY(!play(black, "e7e5"));  // not Black's turn
        QVERIFY(play(white, "e2e4"));
        QCOMPARE(first.lastMoveRequest()->winc, qint64(777));  // shaped by its owner
        QCOMPARE(first.lastMoveRequest()->wtime, qint64(61000));
        clock.advance(300);
        QCOMPARE(runner.moves(), (QStringList{"e2e4", "e7e5"}));
        QCOMPARE(runner.clocks().remaining(Side::Black), qint64(60700));

        blackClient = &second;  // swapped during the game
        QVERIFY(play(white, "d2d4"));
        QCOMPARE(first.requests().size(), size_t(1));
        const int job = second.lastMoveRequest()->job;
        QVERIFY(black.engine().job() == job);
        // From here the answer to the old job is stale. Nothing is sent to the engine by this
        // call, as the count of its requests shows further down.
        black.engine().expectJob(job + 9);  // its owner asked again
        second.answer(job, QStringLiteral("d7d5"));
        clock.run_due();
        QCOMPARE(runner.moves().size(), 3);
        QVERIFY(answered.size() == 1);  // the old job is stale
        QVERIFY(black.engine().deliver(job + 9, QStringLiteral("d7d6"), {}));
        QCOMPARE(runner.moves().last(), QStringLiteral("d7d6"));

        blackClient = nullptr;  // the person takes Black over
        QVERIFY(play(white, "g1f3"));
        QVERIFY(!black.engineTurn() && black.awaiting());
        QCOMPARE(second.requests().size(), size_t(1));
        QVERIFY(play(black, "c7c6"));
        QCOMPARE(answered, (QStringList{"e7e5", "d7d6"}));
        QCOMPARE(runner.moves(), (QStringList{"e2e4", "e7e5", "d2d4", "d7d6", "g1f3", "c7c6"}));
    }

    void theBookAnswersFreeUntilItRunsOutThenThePersonBehindIt()
    {
        FakeClockSource clock;
        GuiBook book;
        QVERIFY(book.loadText("e2e4 e7e5 g1f3\ne2e4 e7e5 g1f3\ne2e4 c7c5\n").ok);  // e7e5 the main answer
        GameRunner::Options o;
        o.control[0] = o.control[1] = TimeControl::fischer(60000, 1000);
        o.clock = &clock;
        GameRunner runner(o);
        QList<qint64> clocks;
        runner.onPly = [&](const RunnerPly &p) { clocks << p.clockMs; };
        Person whitePerson, blackPerson;
        // Each book player wraps a person and passes the request on when the book has no move. The
        // persons are declared first because the players are given their addresses.
        BookPlayer white(book, clock, &whitePerson), black(book, clock, &blackPerson);
        runner.start(ChessBoard(), {}, &white, &black);
        for (int i = 0; i < 3; ++i)
            clock.advance(BookPlayer::kMoveDelayMs);  // the book's pauses cost nobody time
        QCOMPARE(runner.moves(), QStringList({"e2e4", "e7e5", "g1f3"}));
        QCOMPARE(white.bookMoves(), 2);
        QCOMPARE(black.bookMoves(), 1);
        QVERIFY(!whitePerson.pending);
        QVERIFY(blackPerson.pending);  // out of book: the person is asked
        clock.advance(9000);
        auto answer = blackPerson.pending;
        answer(MoveAnswer{QStringLiteral("b8c6"), false, std::nullopt, {}});
        // Free book moves still earn the increment: 61000, 61000, then 62000 for White. Black's
        // own move costs 9000, so 61000 - 9000 + 1000 = 53000.
        QCOMPARE(clocks, QList<qint64>({61000, 61000, 62000, 53000}));
        // Stopped during the book's pause: the move never comes.
        GameRunner second(o);
        BookPlayer again(book, clock, &whitePerson);
        second.start(ChessBoard(), {}, &again, &black);
        // The start has opened White's request and the book is waiting to answer it; the stop has
        // to withdraw that waiting move too.
        second.stop();
        clock.advance(1000);
        QVERIFY(second.moves().isEmpty());
        QCOMPARE(again.bookMoves(), 0);
    }
};

QTEST_GUILESS_MAIN(TestGameRunner)
#include "tst_gamerunner.moc"
