// Scores, move classes, accuracy, comment commands and display texts of analysis and review.
#include "analysis/gamereview.h"
#include "analysis/liveanalysis.h"
#include "analysis/reviewlogic.h"
#include "analysis/reviewtexts.h"
#include "game/boardmodel.h"

#include <QtTest>

// Lets Qt store optional integers in a QVariant, which addColumn and QFETCH need. It has to stand
// outside any function and before the first use.
Q_DECLARE_METATYPE(std::optional<int>)

class TstReviewLogic : public QObject {
    Q_OBJECT
private slots:
    void whiteViewScore_data();
    void whiteViewScore();
    void lossTable_data();
    void lossTable();
    void brilliantAndPerfect_data();
    void brilliantAndPerfect();
    void unknownTagGivesGood();
    void accuracyPerSide();
    void commentEval_data();
    void commentEval();
    void evalNoteReplacesEarlierCommands();
    void mateEvalWrittenAndReadBack_data();
    void mateEvalWrittenAndReadBack();
    void lossWithMateScores_data();
    void lossWithMateScores();
    void chartScaleWithMates();
    void bestMoveNoteWrittenOnce();
    void recordFromComment();
    void unknownClassCommandLoadsAsGood();
    void restoreFromMainLine();
    void pvPreview_data();
    void pvPreview();
    void pvToSanStopsAtIllegalMove();
    void mateTextFromWhitesView();
    void boxTexts();
    void arrowColours();
    void clockRow();
    void chartGeometry();
    void phaseTimeSetting();
    void workList();
    void badgeAndBestMoveArrow();
    void moveListAndTooltip();
    void progressAndSummaryLines();
    void reviewCommentRoundTrip();
};

// A translator that shows the key and its values, so tests see what was asked for.
static QString fakeTr(const QString &key, const TrValues &values)
{
    QStringList parts{key};
    QStringList names = values.keys();
    // Sorting fixes the order of the values, so the expected texts do not depend on how the
    // container orders its keys: "reviewing" gives "reviewing current=21 total=50".
    names.sort();
    for (const QString &n : names)
        parts << n + "=" + values.value(n);
    return parts.join(' ');
}

static AnalysisInfo score(const char *type, const char *value, const char *pv = "")
{
    AnalysisInfo i{{"score_type", type}, {"score_val", value}};
    // The key is left out when no line is given, so the information looks like an update without a
    // pv and not like one with an empty pv.
    if (*pv)
        i.insert("pv", pv);
    return i;
}

void TstReviewLogic::whiteViewScore_data()
{
    QTest::addColumn<AnalysisInfo>("info");
    QTest::addColumn<int>("side");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("cp white") << score("cp", "35") << 0 << std::optional<int>(35);
    QTest::newRow("cp black negated") << score("cp", "35") << 1 << std::optional<int>(-35);
    QTest::newRow("mate 3 white") << score("mate", "3") << 0 << std::optional<int>(99700);
    // Black is to move and is mated in three. For White that is 100000 - 3 * 100 = 99700, the same
    // value as when White to move reports mate 3.
    QTest::newRow("mate -3 black to move: white mates") << score("mate", "-3") << 1 << std::optional<int>(99700);
    QTest::newRow("mate -2 white") << score("mate", "-2") << 0 << std::optional<int>(-99800);
    // The distance is limited to 999, giving 100000 - 99900 = 100. Without the limit 5000 would
    // turn a win for White into a large negative value.
    QTest::newRow("mate distance capped at 999") << score("mate", "5000") << 0 << std::optional<int>(100);
    // "mate 0" comes from a mated position: the side to move has lost.
    QTest::newRow("mate 0, white mated") << score("mate", "0") << 0 << std::optional<int>(-100000);
    QTest::newRow("mate 0, black mated") << score("mate", "0") << 1 << std::optional<int>(100000);
    // A value that is not a whole number gives no score at all; it is not cut down to 3.
    QTest::newRow("not an integer") << score("cp", "3.5") << 0 << std::optional<int>();
    QTest::newRow("unknown type") << score("wdl", "10") << 0 << std::optional<int>();
    QTest::newRow("missing") << AnalysisInfo{} << 0 << std::optional<int>();
}

void TstReviewLogic::whiteViewScore()
{
    QFETCH(AnalysisInfo, info);
    QFETCH(int, side);
    QFETCH(std::optional<int>, expected);
    // 0 stands for White and 1 for Black, as the rows above use them.
    QCOMPARE(review_score_to_white_cp(info, zel::Color(side)), expected);
}

void TstReviewLogic::lossTable_data()
{
    QTest::addColumn<int>("loss");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");
    // A negative loss, where the move turned out better than expected, counts as best. The other
    // rows sit on both sides of each limit: 15, 45, 90 and 180 still belong to the better class.
    QTest::newRow("-40") << -40 << "review_best" << "!" << "best_move";
    QTest::newRow("15") << 15 << "review_best" << "!" << "best_move";
    QTest::newRow("16") << 16 << "review_good" << "+" << "good_move";
    QTest::newRow("45") << 45 << "review_good" << "+" << "good_move";
    QTest::newRow("46") << 46 << "review_inaccuracy" << "?!" << "inaccuracy";
    QTest::newRow("90") << 90 << "review_inaccuracy" << "?!" << "inaccuracy";
    QTest::newRow("91") << 91 << "review_mistake" << "?" << "mistake";
    QTest::newRow("180") << 180 << "review_mistake" << "?" << "mistake";
    QTest::newRow("181") << 181 << "review_blunder" << "??" << "blunder";
}

void TstReviewLogic::lossTable()
{
    QFETCH(int, loss);
    QFETCH(QString, tag);
    QFETCH(QString, icon);
    QFETCH(QString, label);
    const MoveClass c = classify_move_loss(loss);
    QCOMPARE(c.tag, tag);
    QCOMPARE(c.icon, icon);
    QCOMPARE(c.label, label);
    // Looking the class up by its tag must give the same icon and label as the table, because
    // comments store only the tag.
    QCOMPARE(review_display_from_tag(tag), c);
}

void TstReviewLogic::brilliantAndPerfect_data()
{
    QTest::addColumn<std::optional<int>>("loss");
    QTest::addColumn<std::optional<int>>("before");
    QTest::addColumn<std::optional<int>>("after");
    QTest::addColumn<int>("mover");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("gain");
    using O = std::optional<int>;
    QTest::newRow("white gains 120") << O(0) << O(0) << O(120) << 0 << "review_brilliant" << 120;
    // The gain is seen from the mover. For Black it is the fall of White's score: 50 - (-80) =
    // 130. From 120 on such a move is brilliant, provided the loss is small enough.
    QTest::newRow("black gains 130") << O(10) << O(50) << O(-80) << 1 << "review_brilliant" << 130;
    QTest::newRow("gain 119 perfect") << O(15) << O(0) << O(119) << 0 << "review_perfect" << 119;
    // The lower limit of perfect: 50 still counts, while 49 in the next row stays best.
    QTest::newRow("gain 50 perfect") << O(0) << O(0) << O(50) << 0 << "review_perfect" << 50;
    QTest::newRow("gain 49 best") << O(0) << O(0) << O(49) << 0 << "review_best" << 49;
    // A loss above 15 rules out the two top classes whatever the gain. The gain is still reported.
    QTest::newRow("loss 16 never brilliant") << O(16) << O(0) << O(300) << 0 << "review_good" << 300;
    // A mate score on either side rules out the top classes, since the step to or from a mate
    // would look like a huge gain. The difference 99700 - 500 is reported all the same.
    QTest::newRow("mate after: no brilliant") << O(0) << O(500) << O(99700) << 0 << "review_best" << 99200;
    QTest::newRow("mate before: no perfect") << O(0) << O(-99800) << O(-400) << 0 << "review_best" << 99400;
    // With one score missing no gain can be worked out, so it counts as 0 and the loss alone
    // decides.
    QTest::newRow("missing score: gain 0") << O(0) << O() << O(300) << 0 << "review_best" << 0;
    QTest::newRow("missing loss counts 0") << O() << O(0) << O(0) << 0 << "review_best" << 0;
    // The loss is raised to 0 and the class is best. The gain of 20 is too small for perfect.
    QTest::newRow("negative loss clamped") << O(-500) << O(0) << O(20) << 0 << "review_best" << 20;
}

void TstReviewLogic::brilliantAndPerfect()
{
    QFETCH(std::optional<int>, loss);
    QFETCH(std::optional<int>, before);
    QFETCH(std::optional<int>, after);
    QFETCH(int, mover);
    QFETCH(QString, tag);
    QFETCH(int, gain);
    const ReviewClassification c = classify_review_move(loss, before, after, zel::Color(mover));
    QCOMPARE(c.cls.tag, tag);
    QCOMPARE(c.gain_cp, gain);
}

void TstReviewLogic::unknownTagGivesGood()
{
    // A tag the program does not know falls back to good, so a comment with an unfamiliar class
    // can still be shown.
    QCOMPARE(review_display_from_tag("review_fantastic").tag, QString("review_good"));
    QCOMPARE(review_display_from_tag("").icon, QString("+"));
    QCOMPARE(review_badge_color("nonsense"), QString("#777777"));
    QCOMPARE(review_badge_color("review_blunder"), QString("#e94560"));
    QCOMPARE(review_text_color("review_perfect"), QString("#ffffff"));
    QCOMPARE(review_background_color("review_brilliant"), QString("#0d47a1"));
    // Not every class has a background of its own; an empty text means there is none.
    QVERIFY(review_background_color("review_best").isEmpty());
}

void TstReviewLogic::accuracyPerSide()
{
    ReviewRecords records;
    // Records are keyed by ply, starting at 1, so odd plies belong to White and even ones to
    // Black. Only the loss and the tag matter for the summary.
    auto add = [&](int ply, int loss, const char *tag) {
        ReviewRecord r;
        r.loss = loss;
        r.tag = tag;
        records.insert(ply, r);
    };
    add(1, 0, "review_best");
    add(2, 200, "review_blunder");
    add(3, 60, "review_inaccuracy");
    add(4, 2000, "review_blunder");
    add(5, 30, "review_good");
    const SideSummary white = summarize_side(records, zel::WHITE);
    // White made plies 1, 3 and 5 with losses of 0, 60 and 30, a mean of 30.
    QCOMPARE(white.moves, 3);
    QCOMPARE(white.accuracy, 97.0);  // 100 - 30 / 10
    QCOMPARE(white.counts.value("review_inaccuracy"), 1);
    QCOMPARE(white.counts.value("review_best"), 1);
    const SideSummary black = summarize_side(records, zel::BLACK);
    // Black lost 200 and 2000, a mean of 1100. 100 - 1100 / 10 would be -10, so the lower limit of
    // 0 applies.
    QCOMPARE(black.accuracy, 0.0);  // mean 1100 clamps to 0
    QCOMPARE(black.counts.value("review_blunder"), 2);
    // Without moves there is no mean to divide out; the accuracy is then 0 and not 100.
    QCOMPARE(summarize_side({}, zel::WHITE).accuracy, 0.0);
}

void TstReviewLogic::commentEval_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<std::optional<int>>("expected");
    using O = std::optional<int>;
    QTest::newRow("plain") << "[%eval 0.17] [%clk 0:00:30]" << O(17);
    // Pawns become centipawns with rounding: -1.205 is -120.5, which rounds away from zero to
    // -121.
    QTest::newRow("signed") << "good [%eval -1.205]" << O(-121);
    QTest::newRow("plus") << "[%eval +2]" << O(200);
    QTest::newRow("case") << "[%EVAL 0.5]" << O(50);
    QTest::newRow("white mates in 3") << "[%eval #3]" << O(99700);
    QTest::newRow("black mates in 3") << "[%eval #-3]" << O(-99700);
    // The mate distance is coded as in engine scores: 100000 - 12 * 100 = 98800.
    QTest::newRow("plus sign") << "[%eval #+12]" << O(98800);
    QTest::newRow("mated now") << "[%eval #0]" << O(100000);
    // The same limit of 999 moves as for engine scores, so the result is 100.
    QTest::newRow("distance capped") << "[%eval #5000]" << O(100);
    QTest::newRow("bare hash") << "[%eval #]" << O();
    QTest::newRow("signed bare hash") << "[%eval -#]" << O();
    // Anything after the number makes the command unreadable, for a mate as for a plain score. A
    // part of it is not used.
    QTest::newRow("mate with depth") << "[%eval #4,20]" << O();
    QTest::newRow("with depth") << "[%eval 0.25,18]" << O();
    QTest::newRow("garbage") << "[%eval abc]" << O();
    // The first command counts even when it cannot be read. The search does not go on to the valid
    // one behind it.
    QTest::newRow("first decides") << "[%eval x] [%eval 0.3]" << O();
    QTest::newRow("none") << "nothing here" << O();
    // A number too large for an int gives no value instead of an overflowed one.
    QTest::newRow("huge") << "[%eval 99999999999999999999]" << O();
    QTest::newRow("unclosed") << "[%eval 0.3" << O();
}

void TstReviewLogic::commentEval()
{
    QFETCH(QString, comment);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(comment_eval_to_cp(comment), expected);
}

void TstReviewLogic::evalNoteReplacesEarlierCommands()
{
    const QString before = "Nice move [%eval 0.17] [%ZelClass review_good] [%clk 0:00:30]";
    const QString after = apply_eval_note(before, -120, "review_mistake");
    // The earlier evaluation and class are removed wherever they stand and however they are
    // capitalised. The words and the clock command stay, and the new pair goes to the end.
    QCOMPARE(after, QString("Nice move [%clk 0:00:30] [%eval -1.20] [%zelclass review_mistake]"));
    QCOMPARE(apply_eval_note(after, -120, "review_mistake"), after);  // once only
    QCOMPARE(apply_eval_note("", 99700, "review_best"), QString("[%eval #3] [%zelclass review_best]"));
    QCOMPARE(apply_eval_note("", -99700, "review_best"), QString("[%eval #-3] [%zelclass review_best]"));
    // Zero is written with a plus sign, so every plain score carries a sign.
    QCOMPARE(apply_eval_note("", 0, "review_best"), QString("[%eval +0.00] [%zelclass review_best]"));
}

void TstReviewLogic::mateEvalWrittenAndReadBack_data()
{
    QTest::addColumn<int>("whiteCp");
    QTest::addColumn<QString>("written");
    QTest::newRow("white mates in 1") << 99900 << "#1";
    // The distance is worked back from the score: (100000 - 99300) / 100 = 7.
    QTest::newRow("white mates in 7") << 99300 << "#7";
    QTest::newRow("black mates in 2") << -99800 << "#-2";
    QTest::newRow("black mates in 15") << -98500 << "#-15";
    QTest::newRow("white has mated") << 100000 << "#0";
    // Below 90000 a score is written in pawns and not as a mate, however large it is.
    QTest::newRow("just below mate") << 89999 << "+899.99";
    QTest::newRow("pawns") << -35 << "-0.35";
}

void TstReviewLogic::mateEvalWrittenAndReadBack()
{
    QFETCH(int, whiteCp);
    QFETCH(QString, written);
    const QString comment = apply_eval_note("Sharp", whiteCp, "review_best");
    QCOMPARE(comment, QString("Sharp [%eval ") + written + "] [%zelclass review_best]");
    // Reading must give back exactly the value that was written, or a saved review would change
    // each time it is loaded.
    QCOMPARE(comment_eval_to_cp(comment), std::optional<int>(whiteCp));
    QCOMPARE(review_eval_value_text(whiteCp), written);
}

void TstReviewLogic::lossWithMateScores_data()
{
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("mover");
    QTest::addColumn<int>("loss");
    QTest::newRow("no mate: plain difference") << 150 << 20 << 0 << 130;
    // For Black a rise of White's score is the loss: -20 - (-150) = 130.
    QTest::newRow("no mate, black") << -150 << -20 << 1 << 130;
    // Both scores are mates against White, and the expected loss is 0: a move nearer to the same
    // mate costs nothing more.
    QTest::newRow("defender walks on into the same mate") << -99500 << -99600 << 0 << 0;
    QTest::newRow("winner mates one move later") << 99500 << 99400 << 0 << 0;
    // The expected losses treat a mate as 2000 centipawns: 30 - (-2000) = 2030. With the full mate
    // score the loss would be near 100000 and would ruin the accuracy of the whole game.
    QTest::newRow("equal game thrown into a mate") << 30 << -99800 << 0 << 2030;
    // 2000 - 450 = 1550: still a large loss, though the move keeps a winning position.
    QTest::newRow("mate missed, still winning") << 99700 << 450 << 0 << 1550;
    QTest::newRow("black lets white mate") << -40 << 99900 << 1 << 2040;
    // Black goes from -300 to a mate, counted as -2000. The loss is -2000 - (-300) = -1700,
    // negative because the move gained.
    QTest::newRow("black finds the mate") << -300 << -99900 << 1 << -1700;
}

void TstReviewLogic::lossWithMateScores()
{
    QFETCH(int, best);
    QFETCH(int, after);
    QFETCH(int, mover);
    QFETCH(int, loss);
    QCOMPARE(review_move_loss(best, after, zel::Color(mover)), loss);
}

void TstReviewLogic::chartScaleWithMates()
{
    ReviewRecords r;
    r[1].evaluation_cp = 40;
    r[2].evaluation_cp = -260;
    r[3].evaluation_cp = 99800;   // White mates in 2
    r[4].evaluation_cp = -100000; // Black has mated
    // The mates leave the scale to the other moves and sit on the edges of their side.
    const int scale = chart_scale(r);
    // The largest score without a mate, -260, sets the scale. With the mates included the other
    // moves would lie almost flat on the middle line.
    QCOMPARE(scale, 260);
    const int h = 100;
    // Half the height of 100 is 50, and the full scale takes 42 of it, leaving a margin of 8. A
    // mate goes straight to that edge.
    QCOMPARE(chart_point_y(99800, h, scale), 50 - 42.0);
    QCOMPARE(chart_point_y(-100000, h, scale), 50 + 42.0);
    QCOMPARE(chart_point_y(-260, h, scale), 50 + 42.0);
    // 40 / 260 * 42 is about 6.5 from the middle, enough to be seen.
    QVERIFY(std::abs(chart_point_y(40, h, scale) - 50) > 6);  // ordinary moves keep their shape
    ReviewRecords onlyMates;
    onlyMates[1].evaluation_cp = 99900;
    // With nothing but mates no ordinary score is left to set the scale, so it falls back to 100.
    QCOMPARE(chart_scale(onlyMates), 100);
}

void TstReviewLogic::bestMoveNoteWrittenOnce()
{
    const QString note = "Best move was Nf3.";
    // The readable note comes first and the command last. Both follow the commands already
    // present.
    QString c = apply_best_move_note("[%eval 0.10] [%zelclass review_good]", "g1f3", note);
    QCOMPARE(c, QString("[%eval 0.10] [%zelclass review_good] Best move was Nf3. [%zelbest g1f3]"));
    // A second call with the same move and note finds both in place and changes nothing.
    QCOMPARE(apply_best_move_note(c, "g1f3", note), c);
    // A different best move replaces the command; the old note text stays user text.
    QVERIFY(apply_best_move_note(c, "e2e4", note).endsWith("[%zelbest e2e4]"));
    QCOMPARE(apply_best_move_note(c, "e2e4", note).count("[%zelbest"), 1);
}

void TstReviewLogic::recordFromComment()
{
    const ChessBoard start;
    // The class command is read without regard to case, and the tag is stored in lower case.
    auto r = record_from_comment("[%eval 0.35] [%zelclass REVIEW_Mistake] [%zelbest e2e4]", start, "a2a3");
    QVERIFY(r);
    QCOMPARE(r->tag, QString("review_mistake"));
    QCOMPARE(r->icon, QString("?"));
    QCOMPARE(r->best_move, std::optional<QString>("e2e4"));
    // The readable form is made from the position before the move, which is why the board has to
    // be passed in.
    QCOMPARE(r->best_san, std::optional<QString>("e4"));
    QCOMPARE(r->evaluation_cp, std::optional<int>(35));
    // The comment holds no loss, so a record read from it starts at 0 even for a mistake.
    QCOMPARE(r->loss, 0);
    QCOMPARE(r->played_move, QString("a2a3"));

    // The best move alone is enough for a record. Without a class command the class is good.
    auto onlyBest = record_from_comment("[%zelbest g1f3]", start, "e2e4");
    QVERIFY(onlyBest);
    QCOMPARE(onlyBest->tag, QString("review_good"));
    QVERIFY(!onlyBest->evaluation_cp);

    // e2e5 is not legal in the starting position. Only the best move is dropped; class and
    // evaluation stay usable.
    auto illegalBest = record_from_comment("[%zelclass review_best] [%zelbest e2e5] [%eval #3]", start, "e2e4");
    QVERIFY(illegalBest);
    QVERIFY(!illegalBest->best_move && !illegalBest->best_san);
    QCOMPARE(illegalBest->evaluation_cp, std::optional<int>(99700));

    // An evaluation alone does not make a record, since comments from other programs may carry one
    // without any review.
    QVERIFY(!record_from_comment("[%eval 0.3] just words", start, "e2e4"));
    // "e2" is not a complete move, so the command counts as absent and nothing is left to make a
    // record from.
    QVERIFY(!record_from_comment("[%zelbest e2]", start, "e2e4"));
}

void TstReviewLogic::unknownClassCommandLoadsAsGood()
{
    const ChessBoard start;
    auto r = record_from_comment("[%zelclass review_genius] [%eval 1,2]", start, "e2e4");
    QVERIFY(r);
    QCOMPARE(r->tag, QString("review_good"));
    QCOMPARE(r->label, QString("good_move"));
    // "1,2" is not a readable evaluation. The record is still made, only without a value.
    QVERIFY(!r->evaluation_cp);
}

void TstReviewLogic::restoreFromMainLine()
{
    const QList<MainLineMove> line = {{"e2e4", "[%eval 0.30] [%zelclass review_best] [%zelbest e2e4]"},
                                      {"e7e5", "just a comment"},
                                      {"g1f3", "[%zelclass review_blunder] [%zelbest d2d4]"},
                                      {"e7e5", "[%zelclass review_best]"}};  // illegal: the walk stops
    // The walk plays every move on a board, also the one without commands, so that later best
    // moves are checked against the right position.
    const ReviewRecords r = restore_review_records(ChessBoard(), line);
    // The keys are plies counted from 1. Ply 2 has only words and no record, and ply 4 is missing
    // because e7e5 was already played.
    QCOMPARE(r.keys(), QList<int>({1, 3}));
    QCOMPARE(r[1].evaluation_cp, std::optional<int>(30));
    QCOMPARE(r[3].tag, QString("review_blunder"));
    // d2d4 is read in the position after 1. e4 e5, before the move g1f3 that it belongs to.
    QCOMPARE(r[3].best_san, std::optional<QString>("d4"));
    QCOMPARE(r[3].played_move, QString("g1f3"));
    QVERIFY(restore_review_records(ChessBoard(), {}).isEmpty());
}

void TstReviewLogic::pvPreview_data()
{
    QTest::addColumn<QString>("pv");
    QTest::addColumn<QString>("expected");
    // Blanks alone count as an empty line and give a dash.
    QTest::newRow("empty") << "  " << "PV: -";
    // Several blanks between moves are reduced to one.
    QTest::newRow("fits") << "e2e4  e7e5" << "PV: e2e4 e7e5";
    QTest::newRow("exactly 24") << "e2e4 e7e5 g1f3 b" << "PV: e2e4 e7e5 g1f3 b";
    // The text may have 24 characters: 4 for "PV: ", 14 for moves and 6 for the blank and the
    // mark. The first 14 characters end exactly after g1f3.
    QTest::newRow("cut") << "e2e4 e7e5 g1f3 b8c6 f1b5" << "PV: e2e4 e7e5 g1f3 [...]";
    // Here the fourteenth character is a blank. It is removed before the mark is added, or two
    // blanks would stand in a row.
    QTest::newRow("cut, trailing blank removed") << "e2e4 e7e5 g1f b8c6 f1b5" << "PV: e2e4 e7e5 g1f [...]";
}

void TstReviewLogic::pvPreview()
{
    QFETCH(QString, pv);
    QFETCH(QString, expected);
    const QString text = pv_preview_text(pv);
    QCOMPARE(text, expected);
    QVERIFY(text.size() <= 24);
}

void TstReviewLogic::pvToSanStopsAtIllegalMove()
{
    const ChessBoard start;
    // Eight moves are legal, but the result ends after six.
    QCOMPARE(pv_to_san(start, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6"),
             QStringList({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}));
    // The second e2e4 cannot be played, so the list ends there. g1f3 is not tried, because the
    // position it was meant for was not reached.
    QCOMPARE(pv_to_san(start, "e2e4 e2e4 g1f3"), QStringList({"e4"}));
    QVERIFY(pv_to_san(start, "junk").isEmpty());
    // e7e5 is a move for Black, while White is to move.
    QVERIFY(!legal_first_move(start, "e7e5"));
    // Only the first move of the line is read, and it comes with its readable form.
    QCOMPARE(legal_first_move(start, "g1f3 g8f6")->second, QString("Nf3"));
}

void TstReviewLogic::mateTextFromWhitesView()
{
    // Mate in 3 for the side to move (Black) reported as -3: White mates.
    const auto mate = [](const char *value) { return *EngineInfo::fromText(score("mate", value)).score; };
    QCOMPARE(mate_text(mate("-3"), zel::BLACK), QString("M+3"));
    // White to move reports -2, so White is being mated. No sign changes, because the side to move
    // is White.
    QCOMPARE(mate_text(mate("-2"), zel::WHITE), QString("M-2"));
    QCOMPARE(mate_text(mate("4"), zel::WHITE), QString("M+4"));
}

void TstReviewLogic::boxTexts()
{
    // The box reads the typed information the parsers build from the engine's lines.
    const auto typed = [](const AnalysisInfo &text) { return EngineInfo::fromText(text); };
    QCOMPARE(info_score_text(typed(score("cp", "35"))), QString("+0.35"));
    QCOMPARE(info_score_text(typed(score("cp", "-120"))), QString("-1.20"));
    QCOMPARE(info_score_text(typed(score("cp", "0"))), QString("+0.00"));
    // The box keeps the engine's own sign and view, while the bar shows mates from White's view.
    QCOMPARE(info_score_text(typed(score("mate", "-4"))), QString("Mate in -4"));
    QCOMPARE(info_score_text(typed(score("cp", "x"))), QString("-"));
    // Information without any score gives a dash, as does a score that cannot be read.
    QCOMPARE(info_score_text({}), QString("-"));
    const EngineInfo d = parseEngineInfo("info depth 18 seldepth 27 score cp 40 lowerbound nodes 100 pv e2e4");
    QCOMPARE(info_depth_text(d, false), QString("18"));
    // A minus sign stands for a lower bound and a plus sign for an upper one. In the short form
    // above, the selective depth and the bound are both left out.
    QCOMPARE(info_depth_text(d, true), QString("(18/27-)"));
    QCOMPARE(info_depth_text(parseEngineInfo("info depth 9 score mate 3 upperbound"), true), QString("(9+)"));
    QCOMPARE(info_depth_text(parseEngineInfo("info depth 9 score cp 3"), true), QString("(9)"));
    QCOMPARE(info_depth_text({}, true), QString("-"));
    // A score in the mate range without a mate text still gets the mate sign, not a number of
    // pawns.
    QCOMPARE(BoardModel::evaluationLabel(95000, {}), QString("#"));
}

void TstReviewLogic::arrowColours()
{
    QCOMPARE(analysis_arrow_color("#5dade2", 0), QString("#5dade2"));
    QCOMPARE(analysis_arrow_color("#5dade2", 1), QString("#4c8eb9"));  // 93*.82=76.26, 173*.82=141.86, 226*.82=185.32
    // The third arrow is brighter: 93 and 173 grow by about 15 percent to 107 and 199, while 226
    // would pass 255 and is held there.
    QCOMPARE(analysis_arrow_color("#5dade2", 2), QString("#6bc7ff"));  // 255 clamp
    // The fourth is the darkest, about 65 percent of the fill: 93 becomes 60, 173 becomes 112 and
    // 226 becomes 147.
    QCOMPARE(analysis_arrow_color("#5dade2", 3), QString("#3c7093"));
    // A fill that cannot be read is replaced by the default colour, so arrows are still drawn with
    // a broken setting.
    QCOMPARE(analysis_arrow_color("bad", 0), QString("#5dade2"));
    QCOMPARE(analysis_arrow_width(0), 8);
    QCOMPARE(analysis_arrow_width(3), 4);
}

void TstReviewLogic::clockRow()
{
    // 65500 ms are 65 whole seconds; the half second is cut off. The filled dot marks the row
    // whose first argument is true.
    QCOMPARE(compact_clock_row(true, "🇮🇹", "Tavrel", 65'500, "unknown"), QString("● 🇮🇹 Tavrel 01:05"));
    // An empty name is replaced by the fallback, and an empty flag leaves no extra blank behind.
    QCOMPARE(compact_clock_row(false, "", "", 0, "unknown"), QString("○ unknown 00:00"));
    // A time below zero shows as 00:00. The nineteenth character of the name is a blank, so two
    // blanks stand before the time.
    QCOMPARE(compact_clock_row(false, "", "A very long player name indeed", -5, "?"),
             QString("○ A very long player  00:00"));  // the name is cut to 19 characters
}

void TstReviewLogic::chartGeometry()
{
    // The middle of an odd height is rounded down: 85 / 2 gives 42.
    QCOMPARE(chart_point_y(0, 85, 100), 42.0);
    QCOMPARE(chart_point_y(100, 100, 100), 50 - 42.0);
    QCOMPARE(chart_point_y(-5000, 100, 100), 50 + 42.0);  // clamped to the scale
    // With five points on a width of 620 the first lies at 10 and the last at 610. Clicks further
    // out go to the nearest end.
    QCOMPARE(chart_click_index(10, 620, 5), 0);
    QCOMPARE(chart_click_index(610, 620, 5), 4);
    QCOMPARE(chart_click_index(-50, 620, 5), 0);
    // Without points there is nothing to choose, and -1 says so.
    QCOMPARE(chart_click_index(300, 620, 0), -1);
    ReviewRecords r;
    // The scale is at least 100 when there is nothing to measure, so chart_point_y() does not
    // divide by zero.
    QCOMPARE(chart_scale(r), 100);
    r[1].evaluation_cp = -350;
    r[2].evaluation_cp = 120;
    // The size of a score counts, not its sign, so -350 outweighs 120.
    QCOMPARE(chart_scale(r), 350);
}

void TstReviewLogic::phaseTimeSetting()
{
    QCOMPARE(normalize_review_phase_ms(3000), 3000);
    // Values are rounded to whole seconds, then kept between 1000 and 240000 ms. A value that is
    // not a number, below, gives 3000.
    QCOMPARE(normalize_review_phase_ms(2600), 3000);
    QCOMPARE(normalize_review_phase_ms(0), 1000);
    QCOMPARE(normalize_review_phase_ms(999999), 240000);
    QCOMPARE(normalize_review_phase_ms(std::nan("")), 3000);
}

void TstReviewLogic::workList()
{
    QString error;
    // Fool's mate: the last move mates.
    auto list = build_review_positions(ChessBoard(), {"f2f3", "e7e5", "g2g4", "d8h4"}, &error);
    QCOMPARE(int(list.size()), 4);
    QVERIFY(error.isEmpty());
    QCOMPARE(list[3].san, QString("Qh4#"));
    QCOMPARE(list[3].mover, zel::BLACK);
    QVERIFY(list[3].is_checkmate);
    QVERIFY(!list[2].is_checkmate);
    // The position after one move is the position before the next, so the list covers the game
    // without gaps.
    QCOMPARE(list[1].before_fen, list[0].after_fen);
    QCOMPARE(list[0].ply, 1);
    // The second e2e4 is illegal. The moves before it are kept, the rest is dropped, and the error
    // names the ply.
    auto broken = build_review_positions(ChessBoard(), {"e2e4", "e2e4", "g1f3"}, &error);
    QCOMPARE(int(broken.size()), 1);
    QVERIFY(error.contains("ply 2"));
    QVERIFY(build_review_positions(ChessBoard(), {}).empty());
}

void TstReviewLogic::badgeAndBestMoveArrow()
{
    ReviewRecord r;
    r.tag = "review_mistake";
    r.icon = "?";
    r.played_move = "a2a3";
    r.best_move = "e2e4";
    const auto badge = review_badge(r);
    QVERIFY(badge);
    // The badge sits on the square the move went to, a3.
    QCOMPARE(badge->square, makeSquare(0, 2));
    QCOMPARE(badge->text, QString("?"));
    QCOMPARE(badge->color, QString("#f2994a"));
    const auto arrows = review_best_move_arrows(r);
    QCOMPARE(arrows.size(), 1);
    QCOMPARE(arrows[0].from, makeSquare(4, 1));
    QCOMPARE(arrows[0].to, makeSquare(4, 3));
    r.best_move = "a2a3";  // the engine agreed: no arrow
    QVERIFY(review_best_move_arrows(r).isEmpty());
    // A move that cannot be read has no target square, so there is no place for a badge.
    r.played_move = "zz";
    QVERIFY(!review_badge(r));
}

void TstReviewLogic::moveListAndTooltip()
{
    ReviewRecord r;
    r.label = "blunder";
    r.icon = "??";
    r.tag = "review_blunder";
    r.loss = 320;
    r.played_move = "d1h5";
    r.best_move = "g1f3";
    r.best_san = "Nf3";
    r.best_line = QStringList{"Nf3", "Nc6", "Bb5"};
    r.refutation = QStringList{"Nf6", "Qxf7+"};
    const MoveListLabel label = move_list_label(r, fakeTr);
    QCOMPARE(label.text, QString(" ?? blunder"));
    // The hint names the best move in its readable form, not as g1f3.
    QCOMPARE(label.hint, QString(" (review_best_move_hint move=Nf3)"));
    QCOMPARE(label.tag, QString("review_blunder"));
    const QString tip = move_tooltip(r, fakeTr);
    // Best line, refutation and loss are in the tooltip only; the move list stays short with class
    // and best move.
    QVERIFY(tip.contains("review_best_line line=Nf3 Nc6 Bb5"));
    QVERIFY(tip.contains("review_refutation line=Nf6 Qxf7+"));
    QVERIFY(tip.contains("review_loss loss=320"));
    // The tag alone decides about the hint. The loss of 320 and the best move are unchanged.
    r.tag = "review_good";  // no hint for good moves
    QVERIFY(move_list_label(r, fakeTr).hint.isEmpty());
}

void TstReviewLogic::progressAndSummaryLines()
{
    QCOMPARE(review_progress_fraction(21, 50), 0.42);
    // With nothing to review the work counts as finished, which also avoids dividing by zero.
    QCOMPARE(review_progress_fraction(3, 0), 1.0);
    QCOMPARE(review_progress_text(21, 50, fakeTr), QString("reviewing current=21 total=50  (42%)"));
    // The time left is added only when it is given: 65000 ms become 1:05.
    QCOMPARE(review_progress_text(21, 50, fakeTr, 65000),
             QString("reviewing current=21 total=50  (42%)  \u00b7  review_time_left time=1:05"));
    QCOMPARE(review_duration_text(0), QString("0:00"));
    QCOMPARE(review_duration_text(59001), QString("1:00"));  // whole seconds, rounded up
    // 3723 seconds are one hour, two minutes and three seconds. The hours appear only when needed.
    QCOMPARE(review_duration_text(3723000), QString("1:02:03"));
    SideSummary s;
    // The accuracy is shown with one decimal, so 87.24 becomes 87.2.
    s.accuracy = 87.24;
    s.counts["review_brilliant"] = 1;
    s.counts["review_blunder"] = 2;
    const QStringList lines = summary_side_lines(s, fakeTr);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("analysis_accuracy: 87.2%"));
    // Classes without an entry in the counts appear as 0, so both lines keep the same shape for
    // each side.
    QCOMPARE(lines[1], QString("brilliant_move: 1   perfect_move: 0   good_move: 0"));
    QCOMPARE(lines[2], QString("inaccuracy: 0   mistake: 0   blunder: 2"));
}

void TstReviewLogic::reviewCommentRoundTrip()
{
    ReviewRecord r;
    r.tag = "review_inaccuracy";
    r.evaluation_cp = -35;
    r.best_move = "g1f3";
    r.best_san = "Nf3";
    // The clock command came from elsewhere and must stay. The evaluation, class, note and best
    // move follow it in this order.
    const QString c = review_comment("[%clk 0:00:30]", r, fakeTr);
    QCOMPARE(c, QString("[%clk 0:00:30] [%eval -0.35] [%zelclass review_inaccuracy] review_best_move_note move=Nf3 "
                        "[%zelbest g1f3]"));
    const QString again = review_comment(c, r, fakeTr);  // reviewing again writes nothing twice
    QCOMPARE(again.count("[%eval"), 1);
    QCOMPARE(again.count("[%zelclass"), 1);
    QCOMPARE(again.count("[%zelbest"), 1);
    QCOMPARE(again.count("review_best_move_note"), 1);
    // The comment was written for a first move, so the starting position is the right board for
    // checking g1f3. The loss is not compared, since the comment does not carry it.
    const auto back = record_from_comment(c, ChessBoard(), "e2e4");
    QCOMPARE(back->tag, r.tag);
    QCOMPARE(back->best_san, r.best_san);
    QCOMPARE(back->evaluation_cp, r.evaluation_cp);
}

QTEST_GUILESS_MAIN(TstReviewLogic)
#include "tst_reviewlogic.moc"
