// The review state machine on the fake clock against the scripted engine: phases and
// their timing, retries, classes, best lines, cancelling, a dying or silent engine and
// node-limited searches.
#include "analysis/gamereview.h"
#include "scriptedengineclient.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Answers the review's analysis requests with a snapshot chosen by the position.
using Oracle = std::function<std::optional<AnalysisInfo>(const QString &fen)>;

// Time moves only when a test advances the clock, so no event loop or real waiting is involved.
// The callbacks capture this, so a Rig must not be copied or moved.
struct Rig {
    FakeClockSource clock;
    ScriptedEngineClient engine{&clock};
    GameReview review{&clock, &engine};
    Rig()
    {
        engine.start();
        engine.setAnalysisCallback([this](AnalysisInfo i) { review.handle_analysis_update(i); });
        engine.setGuiCallback([this](int job, std::optional<QString> m, AnalysisInfo i) {
            review.handle_search_result(job, m, i);
        });
    }
    // Runs the review to its end: every new analysis request is answered by the oracle
    // shortly after it is sent, then time moves to the next timer.
    void run(const Oracle &oracle, int maxSteps = 1000)
    {
        // Index of the first request not yet handled. The engine keeps cancelled requests in its
        // list, so the index only grows and no request is answered twice.
        std::size_t answered = 0;
        for (int step = 0; step < maxSteps && review.isActive(); ++step) {
            const auto &reqs = engine.requests();
            for (; answered < reqs.size(); ++answered) {
                const auto &r = reqs[answered];
                // A request cancelled before its turn gets no answer, and neither does one for
                // which the oracle returns nothing; the review then sees a silent engine. The 10
                // ms must stay shorter than a phase.
                if (r.kind == ScriptedEngineClient::Request::Analysis && !r.cancelled) {
                    clock.advance(10);
                    if (auto info = oracle(r.fen))
                        engine.emitAnalysis(*info);
                }
            }
            // A negative value means no timer is pending. Nothing could move the review on, so the
            // loop ends and the test's own checks show the unfinished state.
            const qint64 due = clock.next_due();
            if (due < 0)
                break;
            // Jumps exactly to the next timer, so a phase of 3 s costs one step and maxSteps only
            // stops a review that never ends.
            clock.advance(due - clock.now_ms());
        }
    }
};

// The score is from the side to move, as engines report it: cp(-30) with Black to move means +30
// for White. An empty pv leaves the key out altogether.
AnalysisInfo cp(int sideToMoveCp, const QString &pv = {}, int depth = 12)
{
    AnalysisInfo i{{"score_type", "cp"}, {"score_val", QString::number(sideToMoveCp)}, {"depth", QString::number(depth)}};
    if (!pv.isEmpty())
        i.insert("pv", pv);
    return i;
}

const QStringList kGame = {"e2e4", "e7e5", "g1f3", "b8c6"};

// White-view evaluations by position (0 = start, i = after ply i) and the PV there.
struct Line {
    int whiteCp;
    QString pv;
};

// Needs one more line than there are moves: lines[0] for the start and lines[i] for the position
// after ply i. Both lists are captured by value, so the oracle may outlive the arguments. An
// unknown position gets no answer.
Oracle byPosition(const std::vector<ReviewPosition> &list, const std::vector<Line> &lines)
{
    return [list, lines](const QString &fen) -> std::optional<AnalysisInfo> {
        for (std::size_t i = 0; i <= list.size(); ++i) {
            const QString f = i == 0 ? list[0].before_fen : list[i - 1].after_fen;
            if (f == fen) {
                // The second FEN field is the side to move. After 1.e4 a White view of 25 is sent
                // as -25, and the review has to turn it back.
                const bool black = fen.section(' ', 1, 1) == "b";
                return cp(black ? -lines[i].whiteCp : lines[i].whiteCp, lines[i].pv);
            }
        }
        return std::nullopt;
    };
}

}  // namespace

class TstGameReview : public QObject {
    Q_OBJECT
private slots:
    void fullReviewClassifiesEveryMove();
    void phasesFollowTheClock();
    void retryOnceThenScoreZero();
    void lateScoreAfterRetryIsUsed();
    void checkmatingMoveIsBest();
    void gameEndingInMateKeepsAccuracy();
    void quickReviewAnalysesEachPositionOnce();
    // QtTest pairs this slot with timeLeft by the _data suffix and runs timeLeft once for each
    // row.
    void timeLeft_data();
    void timeLeft();
    void cancelHalfWayKeepsRecords();
    void engineDeathEndsReviewKeepingRecords();
    void silentEngineEndsReview();
    void nodeLimitedSearches();
    void nodeLimitedSearchWithoutAnswer();
    void refusals();
    void boardFollowsTheReview();
    void newContextClearsEverything();
    void autoReviewConditions();
    void autoReviewWaitsForTheResultWindow();
};

void TstGameReview::fullReviewClassifiesEveryMove()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    // Ply 2 (Black) loses 125: a mistake; the engine wanted Nf6 and answers e5 with Nxe5.
    const std::vector<Line> lines = {{20, "e2e4 e7e5"},
                                     {25, "g8f6 b1c3 b8c6"},
                                     {150, "g1f3 b8c6 f3e5 c6e5 d2d4"},
                                     {160, "b8c6 f1b5"},
                                     {-100, "f1c4"}};
    // The spies are set up before start() so that no signal is missed.
    QSignalSpy finished(&rig.review, &GameReview::finished);
    QSignalSpy made(&rig.review, &GameReview::recordMade);
    QVERIFY(rig.review.start(list));
    rig.run(byPosition(list, lines));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(made.count(), 4);
    const ReviewRecords &r = rig.review.records();
    QCOMPARE(r.size(), 4);
    // Ply 1 goes from 20 to 25 and is the first move of the PV at the start position, so it loses
    // nothing and counts as best.
    QCOMPARE(r[1].tag, QString("review_best"));
    QCOMPARE(r[1].best_move, std::optional<QString>("e2e4"));
    QCOMPARE(r[1].evaluation_cp, std::optional<int>(25));
    QCOMPARE(r[2].tag, QString("review_mistake"));
    // The White view rises from 25 to 150 on Black's move, so Black loses 125. The gain below is
    // the same number with the sign turned, seen from the mover.
    QCOMPARE(r[2].loss, 125);
    QCOMPARE(r[2].best_san, std::optional<QString>("Nf6"));
    // The best line is the PV of the position before the move, the refutation the PV of the
    // position after it, both turned from UCI into SAN.
    QCOMPARE(r[2].best_line, QStringList({"Nf6", "Nc3", "Nc6"}));
    QCOMPARE(r[2].refutation, QStringList({"Nf3", "Nc6", "Nxe5", "Nxe5", "d4"}));
    QCOMPARE(r[2].gain_cp, std::optional<int>(-125));
    QCOMPARE(r[3].tag, QString("review_best"));
    QVERIFY(r[3].best_line.isEmpty());  // lines only for doubtful moves
    // Black's last move swings 260 its way without loss: brilliant.
    QCOMPARE(r[4].tag, QString("review_brilliant"));
    // From 160 to -100 in White's view is 260 in Black's favour.
    QCOMPARE(r[4].gain_cp, std::optional<int>(260));
    QCOMPARE(r[4].loss, 0);
    QCOMPARE(summarize_side(r, zel::WHITE).accuracy, 100.0);
    // Black lost 125 over two moves, 62.5 on average, and 93.75 is 100 less a tenth of that. White
    // lost nothing and stays at 100.
    QCOMPARE(summarize_side(r, zel::BLACK).accuracy, 93.75);
    QVERIFY(!rig.review.isActive());
    // A timer left behind would fire into a review that has already ended.
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
}

// Timeline of one move: "before" is analysed from 0 to 2000 ms, a pause lasts until 2500, "after"
// is analysed until 4500, and then the record is made. Stepping 1 ms short of each limit pins it
// exactly.
void TstGameReview::phasesFollowTheClock()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    ReviewTiming t;
    t.phase_ms = 2000;
    QVERIFY(rig.review.start(list, t));
    // Phase "before" of ply 1: the start position is analysed.
    QCOMPARE(rig.engine.requests().size(), std::size_t(1));
    QCOMPARE(rig.engine.requests()[0].fen, list[0].before_fen);
    QCOMPARE(rig.review.phase(), QString("before"));
    rig.engine.emitAnalysis(cp(30, "e2e4"));
    rig.clock.advance(1999);
    QCOMPARE(rig.engine.requests().size(), std::size_t(1));
    rig.clock.advance(1);  // capture: switch to "after"
    QCOMPARE(rig.review.phase(), QString("after"));
    // The analysis stops at the capture and not when the next one is sent, so the engine is idle
    // during the pause.
    QVERIFY(rig.engine.requests()[0].cancelled);  // analysis stopped
    rig.clock.advance(499);
    QCOMPARE(rig.engine.requests().size(), std::size_t(1));
    rig.clock.advance(1);  // 500 ms later the position after the move
    QCOMPARE(rig.engine.requests().size(), std::size_t(2));
    QCOMPARE(rig.engine.requests()[1].fen, list[0].after_fen);
    rig.engine.emitAnalysis(cp(-30));
    rig.clock.advance(2000);
    QCOMPARE(rig.review.records().size(), 1);
    // The index already points to the next move while the pause runs, so it equals the number of
    // moves done.
    QCOMPARE(rig.review.index(), 1);
    QCOMPARE(rig.review.phase(), QString("before"));
    QCOMPARE(rig.clock.pending_count(), std::size_t(1));  // exactly one review timer
}

// A phase that ends without a score is extended once by 120 ms. If there is still none, the score
// counts as 0 and the review goes on.
void TstGameReview::retryOnceThenScoreZero()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), {"e2e4"});
    ReviewTiming t;
    t.phase_ms = 1000;
    t.silent_limit = 99;  // this test is about the retry, not about a hanging engine
    QVERIFY(rig.review.start(list, t));
    rig.engine.emitAnalysis({{"depth", "3"}, {"pv", "d2d4"}});  // a snapshot without a score
    rig.clock.advance(1000);
    QCOMPARE(rig.review.phase(), QString("before"));  // waiting 120 ms more
    rig.clock.advance(120);
    QCOMPARE(rig.review.phase(), QString("after"));
    rig.clock.advance(500);
    rig.engine.emitAnalysis(cp(-80));  // Black to move: White +80
    // Long enough for the 1000 ms phase and a 500 ms pause after it.
    rig.clock.advance(1500);
    QVERIFY(!rig.review.isActive());
    const ReviewRecord r = rig.review.records().value(1);
    // The before score counted 0, so White "gained" 80: perfect.
    QCOMPARE(r.evaluation_cp, std::optional<int>(80));
    QCOMPARE(r.tag, QString("review_perfect"));
    // The PV of the snapshot without a score is still used: d2d4 stays the best move although the
    // evaluation had to be taken as 0.
    QCOMPARE(r.best_move, std::optional<QString>("d2d4"));
}

void TstGameReview::lateScoreAfterRetryIsUsed()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), {"e2e4"});
    ReviewTiming t;
    t.phase_ms = 1000;
    QVERIFY(rig.review.start(list, t));
    rig.clock.advance(1000);
    // Sent after the phase's 1000 ms but within the 120 ms of grace, so it must replace the
    // missing score.
    rig.engine.emitAnalysis(cp(40, "e2e4"));  // arrives during the retry wait
    rig.clock.advance(120);
    QCOMPARE(rig.review.phase(), QString("after"));
    rig.clock.advance(500);
    rig.engine.emitAnalysis(cp(-20));
    rig.clock.advance(1000);
    // 40 before and 20 after make a loss of 20. Had the late score been dropped, the count would
    // start from 0 and show a gain. The move equals the engine's choice and is still only good,
    // not best.
    QCOMPARE(rig.review.records().value(1).loss, 20);
    QCOMPARE(rig.review.records().value(1).tag, QString("review_good"));
}

void TstGameReview::checkmatingMoveIsBest()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), {"f2f3", "e7e5", "g2g4", "d8h4"});
    // The engine, oddly, claims the mating move throws everything away.
    const std::vector<Line> lines = {{0, "e2e4"}, {-50, "e7e5"}, {-60, "g2g4"}, {-99900, "d8h4"}, {5000, ""}};
    // By the oracle's numbers White's view jumps from -99900 to 5000 on Black's last move. The
    // mate on the board must outweigh that, so loss and gain both have to come out as 0.
    QVERIFY(rig.review.start(list));
    rig.run(byPosition(list, lines));
    const ReviewRecord mate = rig.review.records().value(4);
    QCOMPARE(mate.tag, QString("review_best"));
    QCOMPARE(mate.loss, 0);
    QCOMPARE(mate.gain_cp, std::optional<int>(0));
    // White's view falls from -60 to -99900 on this move.
    QCOMPARE(rig.review.records().value(3).tag, QString("review_blunder"));  // g4?? lets mate in
    // The mate is Black's on the chart, whatever the engine said about the mated position.
    QCOMPARE(mate.evaluation_cp, std::optional<int>(-MATE_SCORE_BASE));
}

void TstGameReview::gameEndingInMateKeepsAccuracy()
{
    // Scholar's mate: Black's Nf6?? lets the mate in; White's moves were all fine.
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"});
    // The flag is set while the list is built, from the position alone, before any engine is
    // asked.
    QVERIFY(list.back().is_checkmate);
    const std::vector<Line> lines = {{20, "e2e4"}, {20, "e7e5"}, {25, "f1c4"}, {20, "b8c6"},
                                     {30, "d1h5"}, {40, "d8e7"},  {99900, "h5f7"}, {0, ""}};
    QVERIFY(rig.review.start(list));
    rig.run(byPosition(list, lines));
    const ReviewRecords &r = rig.review.records();
    QCOMPARE(r.size(), 7);
    QCOMPARE(r[6].tag, QString("review_blunder"));
    // The mate score is cut to the cap before the 40 is taken off, so the loss is the cap less 40
    // and not the cap itself.
    QCOMPARE(r[6].loss, MATE_LOSS_CAP - 40);  // from +0.40 to being mated, counted up to the cap
    QCOMPARE(r[7].tag, QString("review_best"));
    // The oracle gives 0 for the mated position; the record must show the mate for White all the
    // same.
    QCOMPARE(r[7].evaluation_cp, std::optional<int>(MATE_SCORE_BASE));
    // White's only loss is 5, on ply 3, where the score goes from 25 to 20.
    QVERIFY(summarize_side(r, zel::WHITE).accuracy > 99.0);
    const double black = summarize_side(r, zel::BLACK).accuracy;
    QVERIFY2(black > 20 && black < 50, qPrintable(QString::number(black)));  // one blunder in three moves
    // Apart from the mate scores no evaluation here goes above 40.
    QCOMPARE(chart_scale(r), 100);  // the mate sets no scale
}

void TstGameReview::quickReviewAnalysesEachPositionOnce()
{
    // The same oracle gives the same records whether each position is analysed once or twice.
    const auto list = build_review_positions(ChessBoard(), kGame);
    const std::vector<Line> lines = {{20, "e2e4 e7e5"}, {25, "g8f6 b1c3 b8c6"}, {150, "g1f3 b8c6 f3e5 c6e5 d2d4"},
                                     {160, "b8c6 f1b5"}, {-100, "f1c4"}};
    // Two separate rigs, so each review has its own clock and request list and the two can be
    // compared afterwards.
    Rig full, quick;
    QVERIFY(full.review.start(list));
    full.run(byPosition(list, lines));
    const ReviewTiming timing = review_timing(3000, true);
    // The 3000 ms asked for gives way to the fixed quick phase time.
    QCOMPARE(timing.phase_ms, GAME_REVIEW_QUICK_PHASE_MS);
    QVERIFY(timing.share_positions);
    QVERIFY(quick.review.start(list, timing));
    const qint64 started = quick.clock.now_ms();
    QCOMPARE(quick.review.timeLeftMs(), review_time_left_ms(timing, 0, 4));
    quick.run(byPosition(list, lines));
    QCOMPARE(quick.review.records(), full.review.records());
    // The full review searches before and after each of the 4 moves, 8 in all. The quick one uses
    // the position after a move also as the one before the next, so 4 + 1 searches are enough.
    QCOMPARE(full.engine.requests().size(), std::size_t(8));
    QCOMPARE(quick.engine.requests().size(), std::size_t(5));  // the start and the position after each move
    for (std::size_t i = 0; i < quick.engine.requests().size(); ++i)
        QCOMPARE(quick.engine.requests()[i].fen, i == 0 ? list[0].before_fen : list[i - 1].after_fen);
    // The estimate covers what the review took (the answers come 10 ms into each phase).
    QVERIFY(qAbs((quick.clock.now_ms() - started) - review_time_left_ms(timing, 0, 4)) <= 200);
    QCOMPARE(quick.review.timeLeftMs(), 0);
}

void TstGameReview::timeLeft_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("ms");
    // By default a move costs two phases of 3000 ms, each with a 500 ms pause, so 60 moves take 60
    // × 2 × 3500 = 420000 ms.
    QTest::newRow("default, start of 60") << false << 0 << 60 << qint64(60 * 2 * 3500);
    QTest::newRow("default, half way") << false << 30 << 60 << qint64(30 * 2 * 3500);
    // The start position needs a search of its own, hence 61 for 60 moves. Once moves are done it
    // is behind the review, and 10 moves left cost just 10 × 1100 = 11000 ms.
    QTest::newRow("quick, start of 60") << true << 0 << 60 << qint64(61 * 1100);
    QTest::newRow("quick, 10 left") << true << 50 << 60 << qint64(10 * 1100);
    QTest::newRow("done") << false << 60 << 60 << qint64(0);
    // More moves done than there are in total must give 0 and not a negative time.
    QTest::newRow("past the end") << true << 70 << 60 << qint64(0);
}

void TstGameReview::timeLeft()
{
    QFETCH(bool, quick);
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(qint64, ms);
    // A plain calculation that needs no rig. A quick review replaces the 3000 ms phase, so the
    // argument matters only for the default rows.
    QCOMPARE(review_time_left_ms(review_timing(3000, quick), done, total), ms);
}

void TstGameReview::cancelHalfWayKeepsRecords()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    QSignalSpy cancelled(&rig.review, &GameReview::cancelled);
    QSignalSpy made(&rig.review, &GameReview::recordMade);
    QVERIFY(rig.review.start(list));
    const auto oracle = byPosition(list, {{20, "e2e4"}, {25, "e7e5"}, {30, "g1f3"}, {35, "b8c6"}, {30, ""}});
    // Stepped by hand because rig.run() would go on to the end. Two moves take 2 × 7000 ms, so 200
    // steps of 100 ms are enough, and the limit keeps a stuck review from looping for ever.
    for (int i = 0; i < 200 && made.count() < 2; ++i) {
        const auto &r = rig.engine.requests().back();
        if (!r.cancelled)
            if (auto info = oracle(r.fen))
                rig.engine.emitAnalysis(*info);
        rig.clock.advance(100);
    }
    QCOMPARE(made.count(), 2);
    // The second record was made in the last step, so the cancel falls into the pause after it,
    // and the pause timer has to go too.
    rig.review.cancel();
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!rig.review.isActive());
    // Cancelling keeps what was already reviewed; clear() is the call that drops it.
    QCOMPARE(rig.review.records().size(), 2);
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
    QVERIFY(rig.engine.requests().back().cancelled);
    // Late snapshots and time change nothing.
    rig.engine.emitAnalysis(cp(999));
    rig.clock.advance(10000);
    QCOMPARE(rig.review.records().size(), 2);
    rig.review.cancel();  // a second cancel is harmless
    QCOMPARE(cancelled.count(), 1);
}

void TstGameReview::engineDeathEndsReviewKeepingRecords()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    QSignalSpy failed(&rig.review, &GameReview::failed);
    QVERIFY(rig.review.start(list));
    rig.engine.emitAnalysis(cp(20, "e2e4"));
    // One default phase and the pause after it, which brings the review to its next analysis.
    rig.clock.advance(3000 + 500);
    rig.engine.emitAnalysis(cp(-20));
    rig.clock.advance(3000 + 500);
    QCOMPARE(rig.review.records().size(), 1);
    // The second move's first analysis is running here. The failure must be reported at once,
    // without the clock moving.
    rig.engine.crash();
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("review_engine_failed"));
    QVERIFY(!rig.review.isActive());
    QCOMPARE(rig.review.records().size(), 1);
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
}

void TstGameReview::silentEngineEndsReview()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    QSignalSpy failed(&rig.review, &GameReview::failed);
    QVERIFY(rig.review.start(list));
    rig.engine.emitAnalysis(cp(20, "e2e4"));
    rig.clock.advance(3000 + 500);
    rig.engine.emitAnalysis(cp(-20));
    rig.clock.advance(3000 + 500);
    // From here the engine says nothing at all.
    rig.clock.advance(60000);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("review_engine_no_answer"));
    QCOMPARE(rig.review.failure(), QString("review_engine_no_answer"));
    QCOMPARE(rig.review.records().size(), 1);
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
}

void TstGameReview::nodeLimitedSearches()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    // Every search is answered after 50 ms with an even White view of 10, so no move loses
    // anything. The answer's move a2a3 differs from the PV on purpose.
    rig.engine.setResponder([&](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        const bool black = r.fen.section(' ', 1, 1) == "b";
        return ScriptedEngineClient::Reply{QString("a2a3"), cp(black ? -10 : 10, "e2e4"), 50, {}};
    });
    ReviewTiming t;
    t.nodes = 20000;
    t.pause_ms = 0;
    t.clear_hash = true;
    QSignalSpy finished(&rig.review, &GameReview::finished);
    QVERIFY(rig.review.start(list, t));
    // Checked right after start(), so the hash is cleared without waiting for any time to pass.
    QCOMPARE(rig.engine.commands(), QStringList({"setoption name Clear Hash"}));
    // The step equals the reply delay and there is no pause, so each step completes one search.
    for (int i = 0; i < 100 && rig.review.isActive(); ++i)
        rig.clock.advance(50);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rig.engine.requests().size(), std::size_t(8));
    for (const auto &r : rig.engine.requests()) {
        QCOMPARE(r.nodes, qint64(20000));
        // A node limit is sent as a move search with a job number, not as an open analysis; the
        // answer itself ends the phase.
        QCOMPARE(r.kind, ScriptedEngineClient::Request::Move);
    }
    QCOMPARE(rig.review.records().size(), 4);
    // Ply 1 is e2e4, so it is best only if the best move comes from the PV and not from the a2a3
    // of the answer.
    QCOMPARE(rig.review.records().value(1).tag, QString("review_best"));
    // The fake clock starts at 1,000,000 ms. Eight searches of 50 ms make 400 ms in all.
    QCOMPARE(rig.clock.now_ms() - 1'000'000, qint64(8 * 50));  // no fixed phase time
}

void TstGameReview::nodeLimitedSearchWithoutAnswer()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    ReviewTiming t;
    t.nodes = 1000;
    t.search_timeout_ms = 5000;
    QSignalSpy failed(&rig.review, &GameReview::failed);
    QVERIFY(rig.review.start(list, t));
    // The first answer comes; then nothing.
    rig.engine.answer(rig.engine.requests().back().job, QString("e2e4"), cp(20, "e2e4"));
    // The default pause passes and the second search goes out; its 5000 ms timeout counts from
    // this moment.
    rig.clock.advance(500);
    rig.clock.advance(4999);
    QCOMPARE(failed.count(), 0);
    rig.clock.advance(1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("review_engine_no_answer"));
    QVERIFY(rig.engine.requests().back().cancelled);
    // A stale answer after the end is ignored.
    rig.engine.answer(rig.engine.requests().back().job, QString("e7e5"), cp(0));
    QVERIFY(!rig.review.isActive());
}

// start() returns false, and sends no request, when it cannot run a review.
void TstGameReview::refusals()
{
    Rig rig;
    QVERIFY(!rig.review.start({}));  // a game without moves
    const auto list = build_review_positions(ChessBoard(), kGame);
    QVERIFY(rig.review.start(list));
    QVERIFY(!rig.review.start(list));  // already running
    // Cancelled first, so that the last refusal comes from the stopped engine and not from a
    // review still running.
    rig.review.cancel();
    rig.engine.stop();
    QVERIFY(!rig.review.start(list));  // no engine
}

void TstGameReview::boardFollowsTheReview()
{
    Rig rig;
    BoardModel board;
    rig.review.setBoardModel(&board);
    const auto list = build_review_positions(ChessBoard(), {"e2e4", "d7d5"});
    QSignalSpy shown(&rig.review, &GameReview::positionShown);
    QVERIFY(rig.review.start(list));
    // The first position is shown by start() itself, before any time has passed.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(board.board().fen(), list[0].after_fen);
    // File and rank count from 0, so makeSquare(4, 3) is e4, where the pawn landed.
    QCOMPARE(board.lastTo(), std::optional<int>(makeSquare(4, 3)));
    rig.engine.emitAnalysis(cp(30, "d2d4"));
    // A phase of 3000 ms and the pause of 500 lead into the "after" analysis; the board must not
    // change between the two.
    rig.clock.advance(3500);
    QCOMPARE(board.board().fen(), list[0].after_fen);  // still the position after the move
    rig.engine.emitAnalysis(cp(-90));
    // Stops short of the pause, so the finished move is still on the board with its evaluation,
    // badge and arrow.
    rig.clock.advance(3000);
    // -90 with Black to move is +90 for White, and the board takes White's view.
    QCOMPARE(board.evaluation(), std::optional<int>(90));
    QVERIFY(board.badge());
    QCOMPARE(board.badge()->square, makeSquare(4, 3));
    QCOMPARE(board.reviewArrows().size(), 1);  // the engine preferred d4
    // The pause after the record ends here, and only then does the board go on to the next move.
    rig.clock.advance(500);
    QCOMPARE(shown.count(), 2);
    QCOMPARE(board.board().fen(), list[1].after_fen);
}

void TstGameReview::newContextClearsEverything()
{
    Rig rig;
    const auto list = build_review_positions(ChessBoard(), kGame);
    QVERIFY(rig.review.start(list));
    rig.engine.emitAnalysis(cp(20));
    rig.clock.advance(3500);
    rig.engine.emitAnalysis(cp(-20));
    // The first record exists and the pause timer is still pending, so clear() has both data and a
    // timer to remove.
    rig.clock.advance(3000);
    QCOMPARE(rig.review.records().size(), 1);
    rig.review.clear();
    QVERIFY(!rig.review.isActive());
    QVERIFY(rig.review.records().isEmpty());
    // Unlike cancel(), clear() also forgets the list of moves.
    QCOMPARE(rig.review.total(), 0);
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
}

void TstGameReview::autoReviewConditions()
{
    AutoReviewConditions c;
    c.setting_on = true;
    c.game_mode = "human_vs_zel";
    c.game_finished = true;
    c.pgn_game_exists = true;
    c.engine_available = true;
    QVERIFY(auto_review_allowed(c));
    // Changes one condition on a copy, so each check shows that this condition alone decides the
    // result while c stays allowed.
    auto without = [&](auto change) {
        AutoReviewConditions d = c;
        change(d);
        return auto_review_allowed(d);
    };
    QVERIFY(!without([](AutoReviewConditions &d) { d.setting_on = false; }));
    QVERIFY(!without([](AutoReviewConditions &d) { d.game_mode = "personality_match"; }));
    QVERIFY(!without([](AutoReviewConditions &d) { d.game_running = true; }));
    QVERIFY(!without([](AutoReviewConditions &d) { d.pgn_game_exists = false; }));
    QVERIFY(!without([](AutoReviewConditions &d) { d.engine_available = false; }));
    QVERIFY(!without([](AutoReviewConditions &d) { d.review_running = true; }));
    // A game lost on time is not reviewed by itself, while any such check must leave an ordinary
    // ending like "checkmate" allowed.
    QVERIFY(!without([](AutoReviewConditions &d) { d.termination = "time forfeit"; }));
    QVERIFY(!without([](AutoReviewConditions &d) { d.continued_after_time_forfeit = true; }));
    QVERIFY(without([](AutoReviewConditions &d) { d.termination = "checkmate"; }));
}

void TstGameReview::autoReviewWaitsForTheResultWindow()
{
    FakeClockSource clock;
    AutoReviewConditions c;
    c.setting_on = true;
    c.game_mode = "human_vs_zel";
    c.game_finished = true;
    c.pgn_game_exists = true;
    c.engine_available = true;
    int started = 0;
    // Both lambdas capture by reference, so the scheduler reads the conditions as they are when it
    // asks, and the changes to c below take effect.
    AutoReviewScheduler auto_(&clock, [&] { return c; }, [&] { ++started; });
    // Any QObject serves as the window, because the scheduler waits for its destruction.
    auto *window = new QObject;
    auto_.schedule(window);
    clock.advance(10000);
    QCOMPARE(started, 0);  // the result window is still open
    delete window;
    QVERIFY(auto_.isPending());
    // The 150 ms count from the closing of the window, not from schedule(), however long the
    // window was open.
    clock.advance(149);
    QCOMPARE(started, 0);
    clock.advance(1);
    QCOMPARE(started, 1);
    // Without a window: at once plus 150 ms; a change in the meantime stops it.
    auto_.schedule();
    // Changed after scheduling: the conditions are checked again when the timer fires, so a review
    // begun in the meantime prevents a second one.
    c.review_running = true;
    clock.advance(150);
    QCOMPARE(started, 1);
    c.review_running = false;
    auto_.schedule();
    // The conditions would allow a start again, so only the cancel keeps the counter at 1.
    auto_.cancel();
    clock.advance(1000);
    QCOMPARE(started, 1);
    QVERIFY(!auto_.isPending());
}

QTEST_GUILESS_MAIN(TstGameReview)
#include "tst_gamereview.moc"
