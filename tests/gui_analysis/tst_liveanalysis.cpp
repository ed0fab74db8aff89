// Live analysis and advice on the fake clock with the scripted engine: switching on and
// its refusals, restarts, the coalescing buffer, the bar, arrows, live classes, the
// information box, visibility, advice and clearing for a new context.
#include "analysis/gamereview.h"
#include "analysis/liveanalysis.h"
#include "scriptedengineclient.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// "#aarrggbb" (or "#rrggbb", opaque): its alpha and its colour.
int alphaOf(const QString &c)
{
    // Nine characters mean the form with alpha: the two digits after the hash are the alpha in
    // hex, so "#805dade2" gives 128. Any other length counts as opaque, 255.
    return c.size() == 9 ? c.mid(1, 2).toInt(nullptr, 16) : 255;
}
QString rgbOf(const QString &c)
{
    // Skipping three characters removes the hash and both alpha digits, so "#805dade2" becomes
    // "#5dade2" and can be compared with a plain fill colour.
    return c.size() == 9 ? QStringLiteral("#") + c.mid(3) : c;
}

// The controller learns about the game through this host. A test changes ctx between calls to put
// the game into another state, and reads the counters and lists afterwards to see what the
// controller asked for, in what order and how often.
class FakeHost : public AnalysisHost {
public:
    AnalysisContext ctx;
    QStringList talk;
    int unrated = 0, drawOfferRefreshes = 0, advicePrepared = 0;
    QString source;
    bool resignMonitoring = false;
    QList<QPair<int, int>> resignScores;
    QList<QPair<int, AnalysisInfo>> stored;

    AnalysisContext analysis_context() const override { return ctx; }
    void make_game_unrated() override
    {
        ++unrated;
        // Clearing the flag as well as counting matters: when the controller asks for the context
        // again it must see an unrated game, or the rules for rated games would still apply.
        ctx.rated = false;
    }
    void show_talk_message(const QString &key, const QString &prefix) override { talk << prefix + key; }
    QString analysis_source_name() const override { return source; }
    bool resign_monitoring_allowed() const override { return resignMonitoring; }
    void resign_monitor_score(int cp, int depth) override { resignScores << qMakePair(cp, depth); }
    // The side is stored as an int, so the tests compare it with int(zel::BLACK) and
    // int(zel::WHITE).
    void store_match_engine_info(zel::Color side, const AnalysisInfo &info) override { stored << qMakePair(int(side), info); }
    void refresh_draw_offer() override { ++drawOfferRefreshes; }
    void prepare_advice_engine() override { ++advicePrepared; }
    QStringList hints;
    void show_hint(const QString &san, const QString &score) override { hints << san + " " + score; }
};

// One complete set of objects per test. Members are built in the order of declaration and
// destroyed in reverse, so the clock has to come first and the controller last: engine, review and
// controller hold pointers to members above them, and these must outlive them.
struct Rig {
    FakeClockSource clock;
    ScriptedEngineClient engine{&clock};
    BoardModel board;
    FakeHost host;
    GameReview review{&clock, &engine};
    LiveAnalysisController live{&clock, &engine, &board, &host};
    Rig()
    {
        // Without a started engine toggle_analysis() refuses with "analysis_unavailable", so the
        // rig starts it for every test.
        engine.start();
        live.attachReview(&review);
    }
    // Counts cancelled requests too, because the engine keeps them in its list. A restart
    // therefore raises the number by one, although only the newest search is still of interest.
    int analysisRequests() const
    {
        int n = 0;
        for (const auto &r : engine.requests())
            n += r.kind == ScriptedEngineClient::Request::Analysis;
        return n;
    }
    void play(const QString &uci)
    {
        // The move is made on a copy, which then replaces the shown board. The controller is not
        // told: a test that needs a reaction calls move_played(), restart_for_current_position()
        // or position_changed() itself. QVERIFY leaves only this helper when the move is illegal,
        // with the board unchanged and the test marked as failed.
        ChessBoard b = board.board();
        QVERIFY(b.pushUci(uci));
        board.setBoard(b);
    }
};

// Builds an update as text fields, as an engine reports it: the score is seen from the side to
// move, so with Black to move cp(60) means -60 for White. The default line has five moves, one
// more than the four arrows that are drawn.
AnalysisInfo cp(int v, int depth = 10, const QString &pv = "e2e4 e7e5 g1f3 b8c6 f1b5")
{
    return {{"score_type", "cp"}, {"score_val", QString::number(v)}, {"depth", QString::number(depth)}, {"pv", pv}};
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for the slot of the same name without that ending. Each test builds its own Rig, so no
// clock time, request or board position carries over from one to the next.
class TstLiveAnalysis : public QObject {
    Q_OBJECT
private slots:
    void refusedDuringRatedGameAllowedAfterwardsMakesUnrated();
    void refusalsOutsideAGame();
    void computerMatchesFollowTheSetting();
    void switchingOffClearsArrowsAndBox();
    void restartsOnEveryShownPosition();
    void updatesOutsideAGameAreHandledAtOnce();
    void coalescingKeepsNewestUpdate_data();
    void coalescingKeepsNewestUpdate();
    void mateForBlackToMoveShowsWhiteMates();
    void fourNumberedArrows();
    void liveBadgeNeedsDepthAndTime();
    void liveBadgeWaitsEighteenHundredthsOfASecond();
    void liveRecordsInComputerMatchStayInSummary();
    void moveWithoutKnownEvaluationClearsBadge();
    void infoBoxThrottle();
    void infoBoxHideAndShow();
    void pondererNeverReachesTheBox();
    void customTournamentStoresEveryUpdate();
    void adviceArrowForFiveSeconds();
    void visibilityRules_data();
    void visibilityRules();
    void evaluationForTheShownView();
    void reviewReceivesSnapshots();
    void newContextClearsEverything();
};

void TstLiveAnalysis::refusedDuringRatedGameAllowedAfterwardsMakesUnrated()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.player_in_game = true;
    rig.host.ctx.rated = true;
    // The refusal in a running rated game is silent: no request reaches the engine and the talk
    // panel stays empty, unlike the refusal without a game, which gives a message.
    QVERIFY(!rig.live.toggle_analysis());
    QCOMPARE(rig.analysisRequests(), 0);
    QVERIFY(rig.host.talk.isEmpty());
    // A rated tournament game stays closed even when the Rated choice is off.
    rig.host.ctx.rated = false;
    rig.host.ctx.rated_tournament_entered = true;
    QVERIFY(!rig.live.toggle_analysis());
    QCOMPARE(rig.analysisRequests(), 0);
    // The player's own unrated game: analysis on request, its updates buffered as in games.
    rig.host.ctx.rated_tournament_entered = false;
    QVERIFY(rig.live.toggle_analysis());
    QCOMPARE(rig.analysisRequests(), 1);
    QVERIFY(rig.live.engine_info_allowed());
    QVERIFY(rig.live.evaluation_bar_allowed());
    // With a game running the update goes into the buffer first. The clock is not advanced here,
    // so it is still waiting at the next check.
    rig.engine.emitAnalysis(cp(40, 8, "e2e4"));
    QVERIFY(rig.live.bufferPending());
    // False here means switched off, not refused: the call returns the new state. Analysis has to
    // be off before the next part can show that switching on after a rated game makes it unrated.
    QVERIFY(!rig.live.toggle_analysis());
    rig.host.ctx.rated = true;
    rig.host.ctx.game_running = false;
    rig.host.ctx.game_finished = true;
    // Created only now, so that the earlier switching on and off is not counted and exactly one
    // signal is expected.
    QSignalSpy on(&rig.live, &LiveAnalysisController::analyzingChanged);
    QVERIFY(rig.live.toggle_analysis());
    QCOMPARE(rig.host.unrated, 1);
    QCOMPARE(on.count(), 1);
    QCOMPARE(rig.analysisRequests(), 2);
    // The second search is for the position on the board, and the box shows that it is calculating
    // until the first update arrives.
    QCOMPARE(rig.engine.requests().back().fen, rig.board.board().fen());
    QCOMPARE(rig.live.info().pv_message, QString("calculation"));
}

void TstLiveAnalysis::refusalsOutsideAGame()
{
    Rig rig;
    QVERIFY(!rig.live.toggle_analysis());
    // With no game running and nothing shown there is no position to analyse, and the player is
    // told so.
    QCOMPARE(rig.host.talk, QStringList({"analysis_restricted"}));
    rig.host.ctx.pgn_game_shown = true;
    // A shown game would now permit analysis, so the stopped engine is the only reason left for
    // the refusal and its own message must be the last one.
    rig.engine.stop();
    QVERIFY(!rig.live.toggle_analysis());
    QCOMPARE(rig.host.talk.last(), QString("analysis_unavailable"));
    rig.engine.start();
    // The flag is cleared again so that the set-up position alone has to permit the analysis.
    rig.host.ctx.pgn_game_shown = false;
    rig.host.ctx.setup_position = true;
    QVERIFY(rig.live.toggle_analysis());
    // Switching on for a set-up position must not touch the rating of a game.
    QCOMPARE(rig.host.unrated, 0);
}

void TstLiveAnalysis::computerMatchesFollowTheSetting()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.computer_match = true;
    // The context stays the same for both attempts, so the setting alone decides between refusal
    // and permission.
    rig.live.setNonhumanMatchLiveAnalysis(false);
    QVERIFY(!rig.live.toggle_analysis());
    rig.live.setNonhumanMatchLiveAnalysis(true);
    QVERIFY(rig.live.toggle_analysis());
}

void TstLiveAnalysis::switchingOffClearsArrowsAndBox()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.engine.emitAnalysis(cp(30));
    // The default line has five moves, but arrows are drawn for the first four only.
    QCOMPARE(rig.board.analysisArrows().size(), 4);
    QVERIFY(!rig.live.toggle_analysis());
    QVERIFY(rig.board.analysisArrows().isEmpty());
    // Switching off must also cancel the search itself, not just clear what is shown, or the
    // engine would go on working.
    QVERIFY(rig.engine.requests().back().cancelled);
    QCOMPARE(rig.live.info().score, QString("-"));
    QCOMPARE(rig.live.info().pv, QString("-"));
    rig.engine.emitAnalysis(cp(50));  // a late update changes nothing
    QVERIFY(rig.board.analysisArrows().isEmpty());
}

void TstLiveAnalysis::restartsOnEveryShownPosition()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    rig.live.restart_for_current_position();  // off: nothing
    QCOMPARE(rig.analysisRequests(), 0);
    QVERIFY(rig.live.toggle_analysis());
    rig.engine.emitAnalysis(cp(30));
    // The board has to change before the restart, because the new request takes its position from
    // the board.
    rig.play("e2e4");
    rig.live.restart_for_current_position();
    QCOMPARE(rig.analysisRequests(), 2);
    QCOMPARE(rig.engine.requests().back().fen, rig.board.board().fen());
    // The search for the old position is cancelled, so that its results cannot be taken for those
    // of the new one.
    QVERIFY(rig.engine.requests().front().cancelled);
    // The old arrows go at once, without waiting for the first update on the new position, whose
    // moves could differ.
    QVERIFY(rig.board.analysisArrows().isEmpty());
    QCOMPARE(rig.live.info().pv_message, QString("calculation"));
}

void TstLiveAnalysis::updatesOutsideAGameAreHandledAtOnce()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.engine.emitAnalysis(cp(42));
    // White is to move in the starting position, so the score keeps its sign, and it is on the
    // board without any advance of the clock.
    QCOMPARE(rig.board.evaluation(), std::optional<int>(42));
    QVERIFY(!rig.live.bufferPending());
    // Every analysis score also goes to the resign monitor, with its depth.
    QCOMPARE(rig.host.resignScores, (QList<QPair<int, int>>{{42, 10}}));
}

void TstLiveAnalysis::coalescingKeepsNewestUpdate_data()
{
    QTest::addColumn<bool>("computerMatch");
    QTest::addColumn<int>("delay");
    // The waiting time in milliseconds, counted from the first update that enters an empty buffer:
    // 500 in a game, 750 in a computer match.
    QTest::newRow("game") << false << 500;
    QTest::newRow("computer match") << true << 750;
}

void TstLiveAnalysis::coalescingKeepsNewestUpdate()
{
    QFETCH(bool, computerMatch);
    QFETCH(int, delay);
    Rig rig;
    // Analysis is switched on from a set-up position and the game starts afterwards, so the rules
    // for switching on during a game play no part. The buffering must then follow the context as
    // it is when an update arrives.
    rig.host.ctx.setup_position = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.host.ctx.game_running = true;  // a game is now under way
    rig.host.ctx.computer_match = computerMatch;
    rig.engine.emitAnalysis(cp(10));
    rig.clock.advance(100);
    rig.engine.emitAnalysis(cp(20));
    rig.engine.emitAnalysis(cp(30));
    QVERIFY(!rig.board.evaluation());
    // 100 ms have passed since the first update. In a game another 399 ms lead to 499, one short
    // of the delay; in a computer match 649 lead to 749. The updates at 100 ms must not have
    // started the period again.
    rig.clock.advance(delay - 101);
    QVERIFY(!rig.board.evaluation());
    rig.clock.advance(1);  // delay after the first buffered update
    // Only the newest value is handled: 30 has replaced 10 and 20.
    QCOMPARE(rig.board.evaluation(), std::optional<int>(30));
    // The buffer empties; a later update starts a new period.
    rig.engine.emitAnalysis(cp(40));
    QVERIFY(rig.live.bufferPending());
    // Switching off drops what waits.
    rig.live.toggle_analysis();
    QVERIFY(!rig.live.bufferPending());
    rig.clock.advance(2000);
    // The 40 that was waiting must not appear later, however far the clock runs, so the last
    // handled value remains.
    QCOMPARE(rig.board.evaluation(), std::optional<int>(30));
}

void TstLiveAnalysis::mateForBlackToMoveShowsWhiteMates()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    rig.play("e2e4");  // Black to move
    QVERIFY(rig.live.toggle_analysis());
    // Black is to move and reports -3, so Black is mated in three. From White's view that is a
    // win: 100000 - 3 * 100 = 99700, with the text "M+3".
    rig.engine.emitAnalysis({{"score_type", "mate"}, {"score_val", "-3"}, {"depth", "20"}, {"pv", "e7e5"}});
    QCOMPARE(rig.board.evaluationText(), QString("M+3"));
    QCOMPARE(rig.board.evaluation(), std::optional<int>(99700));
    // A centipawn score after a mate has to replace the mate text too, or the label would still
    // show the old mate.
    rig.engine.emitAnalysis(cp(55, 21, "e7e5"));  // Black +0.55: White -0.55
    QCOMPARE(BoardModel::evaluationLabel(rig.board.evaluation(), rig.board.evaluationText()), QString("-0.55"));
}

void TstLiveAnalysis::fourNumberedArrows()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    rig.live.setArrowFill("#5dade2");
    QVERIFY(rig.live.toggle_analysis());
    // Six moves arrive, two more than are drawn.
    rig.engine.emitAnalysis(cp(30, 12, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"));
    const auto arrows = rig.board.analysisArrows();
    QCOMPARE(arrows.size(), 4);
    // The side to move's moves in the fill colour, the replies in their own; each later
    // move fainter and no wider than the one before, the first the strongest.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(arrows[i].number, i + 1);
        // The alpha is removed before comparing, because it differs from arrow to arrow. Even
        // indexes are moves of the side to move, odd ones the replies.
        QCOMPARE(rgbOf(arrows[i].color), QString(i % 2 == 0 ? "#5dade2" : ANALYSIS_REPLY_ARROW));
        if (i > 0) {
            // The alpha must fall with each arrow, while the width may stay the same from one to
            // the next.
            QVERIFY(alphaOf(arrows[i].color) < alphaOf(arrows[i - 1].color));
            QVERIFY(arrows[i].width <= arrows[i - 1].width);
        }
    }
    QCOMPARE(alphaOf(arrows[0].color), 255);
    // Files and ranks count from 0, so (6, 0) is g1 and (5, 2) is f3: the third move of the line,
    // g1f3.
    QCOMPARE(arrows[2].from, makeSquare(6, 0));
    QCOMPARE(arrows[2].to, makeSquare(5, 2));
    // Unreadable moves are skipped.
    rig.engine.emitAnalysis(cp(30, 13, "e2e4 xx e7e5"));
    QCOMPARE(rig.board.analysisArrows().size(), 2);
    QCOMPARE(rig.live.pvMoves().size(), 3);
    // The other lines of a MultiPV search add their first moves as thin arrows.
    AnalysisInfo multi = cp(30, 14, "e2e4 e7e5");
    for (const char *line : {"info depth 14 multipv 2 score cp 20 pv d2d4 d7d5", "info depth 14 multipv 3 score cp 10 pv e2e4 c7c5",
                             "info depth 14 multipv 4 score cp 5 pv g1f3"})
        mergeInfoLine(multi, parseInfoLine(QString::fromLatin1(line)));
    rig.engine.emitAnalysis(multi);
    const auto withLines = rig.board.analysisArrows();
    QCOMPARE(withLines.size(), 4);  // e4, e5, then d4 and Nf3 (line 3 starts with e4 as well)
    QCOMPARE(squareName(withLines[2].from) + squareName(withLines[2].to), QString("d2d4"));
    QCOMPARE(squareName(withLines[3].from) + squareName(withLines[3].to), QString("g1f3"));
    for (int i = 2; i < 4; ++i) {
        // Number 0 marks the arrows of the other lines. Thinner than the second arrow of the main
        // line and partly transparent, they stay apart from the numbered moves.
        QCOMPARE(withLines[i].number, 0);
        QVERIFY(withLines[i].width < withLines[1].width);
        QVERIFY(alphaOf(withLines[i].color) < 255);
    }
}

void TstLiveAnalysis::liveBadgeNeedsDepthAndTime()
{
    Rig rig;
    rig.host.ctx.setup_position = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.host.ctx.game_running = true;
    rig.host.ctx.player_in_game = true;
    // Gives the value before the move. It is buffered because a game is running, so it becomes the
    // last live evaluation only after the 500 ms below.
    rig.engine.emitAnalysis(cp(40, 15, "d2d4 d7d5"));
    rig.clock.advance(500);
    QCOMPARE(rig.live.lastLiveEvaluation(), std::optional<int>(40));
    // The position must be saved before the board changes: move_played() compares it with the
    // position the known evaluation belongs to.
    const QString before = rig.board.board().fen();
    rig.play("a2a3");
    rig.live.move_played(zel::WHITE, 1, "a2a3", before);
    rig.live.restart_for_current_position();
    // The move waits for an evaluation of the new position, and the restart above must not drop
    // it.
    QVERIFY(rig.live.hasPendingMove());
    QSignalSpy made(&rig.live, &LiveAnalysisController::liveRecordMade);
    // Depth 1: too shallow.
    rig.engine.emitAnalysis(cp(60, 1, "d7d5"));
    rig.clock.advance(500);
    QCOMPARE(made.count(), 0);
    QVERIFY(rig.live.hasPendingMove());
    rig.engine.emitAnalysis(cp(60, 2, "d7d5"));  // Black to move: White -60
    rig.clock.advance(500);
    QCOMPARE(made.count(), 1);
    QVERIFY(!rig.live.hasPendingMove());
    // The record is the second argument of the first signal received.
    const ReviewRecord r = made.at(0).at(1).value<ReviewRecord>();
    QCOMPARE(r.tag, QString("review_mistake"));  // 40 - (-60) = 100
    QCOMPARE(r.loss, 100);
    QCOMPARE(r.played_move, QString("a2a3"));
    QCOMPARE(r.best_move, std::optional<QString>("d2d4"));
    QCOMPARE(r.evaluation_cp, std::optional<int>(60 * -1));
    // The same result in the form of comment commands: evaluation, class and best move, ready to
    // be written into the game.
    QCOMPARE(r.annotations, QStringList({"[%eval -0.60]", "[%zelclass review_mistake]", "[%zelbest d2d4]"}));
    QCOMPARE(rig.live.liveSummaryResults().size(), 1);
    QCOMPARE(rig.live.liveMatchAnalysisInfo().size(), 1);
    // The review holds the same record under ply 1, so a move classed live appears there without a
    // separate review.
    QCOMPARE(rig.review.records().value(1).tag, QString("review_mistake"));
    QVERIFY(rig.board.badge());
    QCOMPARE(rig.board.badge()->text, QString("?"));
    // (0, 2) is a3, the square the moved pawn arrived on.
    QCOMPARE(rig.board.badge()->square, makeSquare(0, 2));
    QCOMPARE(rig.live.liveBadge()->loss, 100);
}

void TstLiveAnalysis::liveBadgeWaitsEighteenHundredthsOfASecond()
{
    // Outside a running game updates are not buffered, so the 0.18 s rule alone decides.
    Rig rig;
    rig.host.ctx.setup_position = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.engine.emitAnalysis(cp(10, 12, "e2e4"));
    const QString before = rig.board.board().fen();
    rig.play("e2e4");
    rig.live.move_played(zel::WHITE, 1, "e2e4", before);
    rig.live.restart_for_current_position();
    // One millisecond short of the limit. Depth 5 is more than enough, so the age alone keeps the
    // move pending.
    rig.clock.advance(179);
    rig.engine.emitAnalysis(cp(-10, 5, "e7e5"));
    QVERIFY(rig.live.hasPendingMove());
    rig.clock.advance(1);
    // Now 180 ms after the move the same update settles it. Black reports -10, so White stands at
    // +10 as before, the loss is 10 - 10 = 0 and the class is best.
    rig.engine.emitAnalysis(cp(-10, 5, "e7e5"));
    QVERIFY(!rig.live.hasPendingMove());
    QCOMPARE(rig.live.liveBadge()->tag, QString("review_best"));
    QCOMPARE(rig.board.badge()->text, QString("!"));
}

void TstLiveAnalysis::liveRecordsInComputerMatchStayInSummary()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.computer_match = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.engine.emitAnalysis(cp(20, 10, "e2e4"));
    // The buffer of a computer match needs 750 ms. Without this wait no evaluation would be known
    // before the move, and the move could not be classed.
    rig.clock.advance(750);
    const QString before = rig.board.board().fen();
    rig.play("e2e4");
    rig.live.move_played(zel::WHITE, 1, "e2e4", before);
    rig.live.restart_for_current_position();
    // Arrives 100 ms after the move, handled 750 ms later: old enough then.
    rig.clock.advance(100);
    rig.engine.emitAnalysis(cp(-25, 8, "e7e5"));
    rig.clock.advance(750);
    QCOMPARE(rig.live.liveSummaryResults().size(), 1);
    // Black reports -25, which is +25 for White. The loss is 20 - 25 = -5, and a move that loses
    // nothing counts as best.
    QCOMPARE(rig.live.liveSummaryResults().value(1).tag, QString("review_best"));
    // A record made in a computer match must not reach the match information or the review; only
    // the summary keeps it.
    QVERIFY(rig.live.liveMatchAnalysisInfo().isEmpty());
    QVERIFY(rig.review.records().isEmpty());
}

void TstLiveAnalysis::moveWithoutKnownEvaluationClearsBadge()
{
    Rig rig;
    rig.host.ctx.setup_position = true;
    // With the setting off a move is not classed, even though the evaluation before it is known.
    rig.live.setShowLiveMoveClassification(false);
    QVERIFY(rig.live.toggle_analysis());
    rig.engine.emitAnalysis(cp(10));
    // A badge left from an earlier move. It has to go when the next move is played, or it would
    // seem to judge that one.
    rig.board.setBadge(BoardBadge{3, "?", "#f2994a"});
    const QString before = rig.board.board().fen();
    rig.live.move_played(zel::WHITE, 1, "e2e4", before);
    QVERIFY(!rig.live.hasPendingMove());
    QVERIFY(!rig.board.badge());
    // Setting on, but the evaluation belongs to another position.
    rig.live.setShowLiveMoveClassification(true);
    // The analysed position was the starting position, this one has only the two kings. An
    // evaluation of another position says nothing about the move, so nothing is left pending.
    rig.live.move_played(zel::WHITE, 1, "e2e4", "8/8/8/8/8/8/8/K6k w - - 0 1");
    QVERIFY(!rig.live.hasPendingMove());
}

void TstLiveAnalysis::infoBoxThrottle()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.player_in_game = true;
    QSignalSpy changed(&rig.live, &LiveAnalysisController::infoChanged);
    rig.live.on_playing_engine_update({{"depth", "5"}, {"score_type", "cp"}, {"score_val", "35"}, {"nodes", "1000"}});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rig.live.info().score, QString("+0.35"));
    QCOMPARE(rig.live.info().caption, QString("Depth:"));
    // No nps value was sent, and the box shows a dash instead of working one out from the nodes.
    QCOMPARE(rig.live.info().nps, QString("-"));
    rig.clock.advance(50);
    rig.live.on_playing_engine_update({{"depth", "5"}, {"score_type", "cp"}, {"score_val", "40"}});
    QCOMPARE(changed.count(), 1);  // same depth within 0.12 s
    rig.live.on_playing_engine_update({{"depth", "6"}, {"score_type", "mate"}, {"score_val", "4"}});
    QCOMPARE(changed.count(), 2);  // a new depth shows at once
    QCOMPARE(rig.live.info().score, QString("Mate in 4"));
    // 120 ms after the last change the same depth may be shown again, so the next update with
    // depth 6 redraws the box.
    rig.clock.advance(120);
    rig.host.source = "ZEL Tavrel the Magnificent";
    // The bound belongs to the score (UCI "score cp 20 upperbound").
    rig.live.on_playing_engine_update({{"depth", "6"}, {"seldepth", "9"}, {"score_type", "cp"}, {"score_val", "20"},
                                       {"score_bound", "upper"}, {"pv", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"}});
    QCOMPARE(changed.count(), 3);
    // The caption takes the first 15 characters of the name, here including the blank after "the".
    QCOMPARE(rig.live.info().caption, QString("ZEL Tavrel the "));
    // Depth and selective depth are joined by a slash, and the plus sign stands for an upper
    // bound.
    QCOMPARE(rig.live.info().depth, QString("(6/9+)"));
    QCOMPARE(rig.live.info().pv, QString("PV: e2e4 e7e5 g1f3 [...]"));
    // Each of the four updates refreshes the draw offer, also the one the box skipped: the
    // throttle limits the drawing, not the handling.
    QCOMPARE(rig.host.drawOfferRefreshes, 4);
}

void TstLiveAnalysis::infoBoxHideAndShow()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.player_in_game = true;
    rig.live.on_playing_engine_update({{"depth", "7"}, {"score_type", "cp"}, {"score_val", "-5"}});
    QVERIFY(!rig.live.showClockSummary());
    rig.live.toggle_analysis_info();
    QVERIFY(rig.live.isInfoHidden());
    QVERIFY(rig.live.showClockSummary());
    // While hidden the box holds only this message; the score is emptied rather than set to a
    // dash.
    QCOMPARE(rig.live.info().pv_message, QString("info_hidden"));
    QVERIFY(rig.live.info().score.isEmpty());
    rig.live.on_playing_engine_update({{"depth", "8"}, {"score_type", "cp"}, {"score_val", "12"}});
    QVERIFY(rig.live.info().score.isEmpty());  // stays hidden
    rig.live.toggle_analysis_info();
    // The update with 12 arrived while the box was hidden. It was kept without being drawn, so
    // showing the box again gives this value and not the older -5.
    QCOMPARE(rig.live.info().score, QString("+0.12"));  // redrawn from the last information
    QVERIFY(rig.live.info().pv_message.isEmpty());
    // Not allowed (rated game): the button does nothing and the summary shows.
    rig.host.ctx.rated = true;
    rig.live.toggle_analysis_info();
    QVERIFY(!rig.live.isInfoHidden());
    QVERIFY(rig.live.showClockSummary());
}

void TstLiveAnalysis::pondererNeverReachesTheBox()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.computer_match = true;
    rig.host.ctx.game_turn = zel::WHITE;
    // White is to move, so Black's engine is thinking on its opponent's time. Its update is
    // dropped before it is even kept as the last playing information.
    rig.live.on_match_playing_engine_update(zel::BLACK, {{"depth", "30"}, {"score_type", "cp"}, {"score_val", "999"}});
    QVERIFY(!rig.live.lastPlayingInfo());
    QCOMPARE(rig.live.info().score, QString("-"));
    rig.live.on_match_playing_engine_update(zel::WHITE, {{"depth", "3"}, {"score_type", "cp"}, {"score_val", "10"}});
    QCOMPARE(rig.live.info().score, QString("+0.10"));
}

void TstLiveAnalysis::customTournamentStoresEveryUpdate()
{
    Rig rig;
    rig.host.ctx.game_running = true;
    rig.host.ctx.computer_match = true;
    rig.host.ctx.custom_tournament_without_player = true;
    rig.host.ctx.game_turn = zel::BLACK;
    // No side is given, so the update is stored for the side to move, Black. In the next call the
    // given side, White, takes precedence over the turn.
    rig.live.on_playing_engine_update({{"depth", "3"}});
    rig.live.on_playing_engine_update({{"depth", "4"}}, zel::WHITE);
    QCOMPARE(rig.host.stored.size(), 2);
    QCOMPARE(rig.host.stored[0].first, int(zel::BLACK));
    QCOMPARE(rig.host.stored[1].first, int(zel::WHITE));
}

void TstLiveAnalysis::adviceArrowForFiveSeconds()
{
    Rig rig;
    rig.live.request_advice();
    QVERIFY(rig.live.isAdviceRunning());
    QCOMPARE(rig.host.advicePrepared, 1);
    QCOMPARE(rig.host.talk, QStringList({"💡 advice_running"}));
    QCOMPARE(rig.analysisRequests(), 1);
    // Three moves arrive, but advice draws just the first.
    rig.engine.emitAnalysis(cp(20, 9, "g1f3 d7d5 d2d4"));
    QCOMPARE(rig.board.analysisArrows().size(), 1);
    QCOMPARE(rig.board.analysisArrows()[0].from, makeSquare(6, 0));
    rig.clock.advance(4999);
    QVERIFY(rig.live.isAdviceRunning());
    QCOMPARE(rig.board.analysisArrows()[0].color, QString(HINT_ARROW));
    rig.clock.advance(1);
    QVERIFY(!rig.live.isAdviceRunning());
    QVERIFY(rig.engine.requests().back().cancelled);
    // The hint stays, in its own colour, and the talk panel names it with its score.
    QCOMPARE(rig.board.analysisArrows().size(), 1);
    // The move is turned into readable notation for the position, and 20 centipawns become
    // "+0.20".
    QCOMPARE(rig.host.hints, QStringList({"Nf3 +0.20"}));
    rig.live.position_changed();  // the same position: still there
    QCOMPARE(rig.board.analysisArrows().size(), 1);
    rig.board.setBoard(*ChessBoard::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    rig.live.position_changed();  // a move was made: the hint goes
    QVERIFY(rig.board.analysisArrows().isEmpty());
    rig.board.setBoard(ChessBoard());
    // A second request stops the first, arrow and timer included.
    rig.live.request_advice();
    rig.engine.emitAnalysis(cp(20, 9, "e2e4"));
    // The first request would end at 5000 ms. The second starts at 3000 and ends at 8000, so at
    // 5500 advice is still running only if the first timer has been cancelled.
    rig.clock.advance(3000);
    rig.live.request_advice();
    QVERIFY(rig.board.analysisArrows().isEmpty());
    rig.clock.advance(2500);
    QVERIFY(rig.live.isAdviceRunning());  // the first timer was cancelled
    rig.live.stop_advice();
    QVERIFY(!rig.live.isAdviceRunning());
    // Stopping advice must leave no timer behind, or it would fire later into another position.
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
}

void TstLiveAnalysis::visibilityRules_data()
{
    // running, match, player, rated, ratedTournament, external, pgn, analysing -> info, bar
    QTest::addColumn<QList<bool>>("flags");
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("bar");
    using L = QList<bool>;
    QTest::newRow("rated game vs engine") << L{1, 0, 1, 1, 0, 0, 0, 0} << false << false;
    QTest::newRow("unrated game vs engine") << L{1, 0, 1, 0, 0, 0, 0, 0} << true << false;
    // The same flags as the row above except for the external engine, which is what permits the
    // bar here.
    QTest::newRow("unrated game vs external") << L{1, 0, 1, 0, 0, 1, 0, 0} << true << true;
    QTest::newRow("rated game vs external") << L{1, 0, 1, 1, 0, 1, 0, 0} << false << false;
    QTest::newRow("rated tournament entered") << L{1, 0, 1, 0, 1, 0, 0, 0} << false << false;
    QTest::newRow("computer match") << L{1, 1, 0, 0, 0, 0, 0, 0} << true << true;
    QTest::newRow("no game, pgn shown") << L{0, 0, 0, 0, 0, 0, 1, 0} << true << true;
    QTest::newRow("no game, nothing shown") << L{0, 0, 0, 0, 0, 0, 0, 0} << true << false;
    // Rated is still set when analysis is switched on; that makes the game unrated, and both
    // displays become visible.
    QTest::newRow("analysing after a game") << L{0, 0, 0, 1, 0, 0, 0, 1} << true << true;
}

void TstLiveAnalysis::visibilityRules()
{
    QFETCH(QList<bool>, flags);
    QFETCH(bool, info);
    QFETCH(bool, bar);
    Rig rig;
    AnalysisContext &c = rig.host.ctx;
    c.game_running = flags[0];
    c.computer_match = flags[1];
    c.player_in_game = flags[2];
    c.rated = flags[3];
    c.rated_tournament_entered = flags[4];
    c.against_external_engine = flags[5];
    c.pgn_game_shown = flags[6];
    // Analysing is not a field of the context. It is reached by switching on, which needs a
    // finished game.
    if (flags[7]) {
        c.game_finished = true;
        QVERIFY(rig.live.toggle_analysis());
    }
    QCOMPARE(rig.live.engine_info_allowed(), info);
    QCOMPARE(rig.live.evaluation_bar_allowed(), bar);
    rig.live.set_evaluation(120);
    QCOMPARE(rig.board.evaluationAllowed(), bar);
    // Where the bar is not allowed, the value must not reach the board at all instead of merely
    // being hidden.
    QCOMPARE(rig.board.evaluation(), bar ? std::optional<int>(120) : std::nullopt);
}

void TstLiveAnalysis::evaluationForTheShownView()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    ReviewRecord r;
    r.evaluation_cp = -75;
    // Record and comment disagree on purpose: -75 from the record takes precedence over 300 from
    // the comment.
    rig.live.refresh_evaluation_for_current_view(r, "[%eval 3.0]");
    QCOMPARE(rig.board.evaluation(), std::optional<int>(-75));
    rig.live.refresh_evaluation_for_current_view(std::nullopt, "{ [%eval 0.17] [%clk 0:00:30] }");
    QCOMPARE(rig.board.evaluation(), std::optional<int>(17));
    rig.live.refresh_evaluation_for_current_view(std::nullopt, "[%eval #-2]");
    QVERIFY(!rig.board.evaluation());
    rig.live.refresh_evaluation_for_current_view(std::nullopt, "nothing");
    QVERIFY(!rig.board.evaluation());
    rig.host.ctx.pgn_game_shown = false;  // not allowed: none
    rig.live.refresh_evaluation_for_current_view(r);
    QVERIFY(!rig.board.evaluation());
    QVERIFY(!rig.board.evaluationAllowed());
}

void TstLiveAnalysis::reviewReceivesSnapshots()
{
    Rig rig;
    rig.host.ctx.pgn_game_shown = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.live.request_advice();
    // The review uses the same engine, so live analysis and advice must both end before it starts.
    rig.live.stop_for_review();
    QVERIFY(!rig.live.isAnalyzing());
    QVERIFY(!rig.live.isAdviceRunning());
    const auto list = build_review_positions(ChessBoard(), {"e2e4"});
    QVERIFY(rig.review.start(list));
    QVERIFY(rig.live.evaluation_bar_allowed());
    // The review searches the position before the move first. The update belongs to it, so live
    // analysis draws no arrow.
    rig.engine.emitAnalysis(cp(33, 10, "d2d4"));
    QVERIFY(rig.board.analysisArrows().isEmpty());
    rig.clock.advance(3500);
    // By now the review has gone on to the position after e2e4. Black is to move, so -33 is stored
    // as +33 for White.
    rig.engine.emitAnalysis(cp(-33));
    rig.clock.advance(4000);
    QVERIFY(!rig.review.isActive());
    QCOMPARE(rig.review.records().value(1).best_san, std::optional<QString>("d4"));
    QCOMPARE(rig.review.records().value(1).evaluation_cp, std::optional<int>(33));
}

void TstLiveAnalysis::newContextClearsEverything()
{
    Rig rig;
    rig.host.ctx.setup_position = true;
    QVERIFY(rig.live.toggle_analysis());
    rig.host.ctx.game_running = true;
    rig.engine.emitAnalysis(cp(40));
    rig.clock.advance(500);
    // The evaluation of 40 belongs to this position, so the move becomes pending. With the
    // buffered update, the playing information and the review record below, there is something of
    // each kind to clear.
    rig.live.move_played(zel::WHITE, 1, "e2e4", rig.board.board().fen());
    rig.engine.emitAnalysis(cp(10));  // waits in the buffer
    rig.live.on_playing_engine_update({{"depth", "4"}, {"score_type", "cp"}, {"score_val", "3"}});
    rig.review.setRecords({{1, ReviewRecord{}}});
    // Created after switching on, so it counts only the switching off.
    QSignalSpy off(&rig.live, &LiveAnalysisController::analyzingChanged);
    rig.live.stop_for_new_context();
    QCOMPARE(off.count(), 1);
    QVERIFY(!rig.live.isAnalyzing());
    QVERIFY(!rig.live.bufferPending());
    QVERIFY(!rig.live.hasPendingMove());
    QVERIFY(!rig.live.lastLiveEvaluation());
    QVERIFY(!rig.live.lastPlayingInfo());
    QVERIFY(rig.review.records().isEmpty());
    QVERIFY(rig.board.analysisArrows().isEmpty());
    QVERIFY(!rig.board.evaluation());
    QCOMPARE(rig.live.info().score, QString("-"));
    QCOMPARE(rig.live.info().pv, QString("-"));
    // The update waiting in the buffer had a timer, which has to be cancelled as well.
    QCOMPARE(rig.clock.pending_count(), std::size_t(0));
}

// The tests need an event loop but no window, so they also run without a display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TstLiveAnalysis)
#include "tst_liveanalysis.moc"
