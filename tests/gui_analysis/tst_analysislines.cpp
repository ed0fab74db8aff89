// The analysis panel's lines from scripted engine output: the info lines are read and
// merged into one snapshot as the engine client does, then shown as numbered SAN with
// White-view scores in MultiPV order.
#include "analysis/analysislines.h"
#include "engines/uciparse.h"

#include <QtTest>

namespace {

const char *kRuyLopez = "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 6";
// The position after 6. Re1 from kRuyLopez. Both FENs carry move number 6, where the expected SAN
// starts: "6." with White to move, "6..." with Black.
const char *kRuyLopezBlack = "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQR1K1 b kq - 5 6";

// Feeds the lines in order into one snapshot, as the client does between deliveries.
AnalysisInfo merged(const QStringList &lines)
{
    // One snapshot takes all the lines, so a figure that a later line repeats is replaced and one
    // it leaves out stays.
    AnalysisInfo snapshot;
    for (const QString &l : lines)
        mergeInfoLine(snapshot, parseInfoLine(l));
    return snapshot;
}

}  // namespace

// Qt Test runs each private slot as a test, except that scriptedLines_data supplies the rows for
// scriptedLines. The tests set a position first, then update with a merged snapshot and read back
// the formatted lines.
class TstAnalysisLines : public QObject {
    Q_OBJECT
private slots:
    void scriptedLines_data();
    void scriptedLines();
    void multipvOrderAndFigures();
    void snapshotKeepsTheBestLine();
    void stepIntoAndCopyALine();
    void badPositionAndLimits();
};

void TstAnalysisLines::scriptedLines_data()
{
    // Names and types must match the QFETCH calls in scriptedLines, and each row gives its values
    // in this column order.
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("moves");
    QTest::newRow("white to move") << kRuyLopez << "info depth 12 score cp 35 pv f1e1 b7b5 a4b3 d7d6" << "+0.35"
                                   << "6. Re1 b5 7. Bb3 d6";
    QTest::newRow("black to move: score turned to White's view")
        << kRuyLopezBlack << "info depth 12 score cp 30 pv b7b5 a4b3 d7d6 c2c3" << "-0.30" << "6... b5 7. Bb3 d6 8. c3";
    QTest::newRow("castling and captures") << kRuyLopezBlack << "info depth 9 score cp -12 pv e8g8 a4c6 d7c6"
                                           << "+0.12" << "6... O-O 7. Bxc6 dxc6";
    QTest::newRow("white mates in 1") << "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 30" << "info depth 3 score mate 1 pv a1a8"
                                      << "#1" << "30. Ra8#";
    QTest::newRow("black mates in 1: negative from White's view")
        << "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 30" << "info depth 3 score mate 1 pv a8a1" << "#-1" << "30... Ra1#";
    // The side to move is the one being mated, so mate -2 becomes #2 for White. Rbb8 names the
    // file because the rook on a8 could also reach b8.
    QTest::newRow("black to move is mated in 2")
        << "6k1/5ppp/8/8/8/8/5PPP/RR4K1 b - - 0 30" << "info depth 5 score mate -2 pv h7h6 a1a8 g8h7 b1b8"
        << "#2" << "30... h6 31. Ra8+ Kh7 32. Rbb8";
    // No piece stands on e1, so e1e8 is illegal; the two moves before it are kept and everything
    // from there on is dropped.
    QTest::newRow("pv cut at an illegal move") << kRuyLopez << "info depth 7 score cp 20 pv d2d4 e5d4 e1e8 a1a2"
                                               << "+0.20" << "6. d4 exd4";
    QTest::newRow("no score yet") << kRuyLopez << "info depth 1 pv b1c3" << "-" << "6. Nc3";
}

void TstAnalysisLines::scriptedLines()
{
    QFETCH(QString, fen);
    QFETCH(QString, output);
    QFETCH(QString, score);
    QFETCH(QString, moves);
    AnalysisLines lines;
    QVERIFY(lines.setPosition(fen));
    QVERIFY(lines.update(merged({output})));
    QCOMPARE(lines.lines().size(), 1);
    QCOMPARE(lines.lines()[0].score_text, score);
    QCOMPARE(lines.lines()[0].movesText(), moves);
}

void TstAnalysisLines::multipvOrderAndFigures()
{
    AnalysisLines lines;
    lines.setMaxLines(3);
    QVERIFY(lines.setPosition(kRuyLopez));
    // Lines arrive in any order; the fourth is beyond the three asked for.
    const AnalysisInfo snapshot = merged({
        "info depth 14 seldepth 21 multipv 2 score cp 22 nodes 80000 nps 400000 pv d2d4 e5d4",
        "info depth 14 seldepth 22 multipv 1 score cp 35 nodes 90000 nps 410000 tbhits 3 pv f1e1 b7b5",
        "info depth 14 multipv 4 score cp -5 pv a2a3",
        "info depth 13 seldepth 19 multipv 3 score mate -7 nodes 99000 nps 420000 pv b1c3 b7b5",
        "info nodes 100000 nps 430000 currmove a2a4 currmovenumber 9",
    });
    QVERIFY(lines.update(snapshot));
    QCOMPARE(lines.lines().size(), 3);
    QCOMPARE(lines.lines()[0].multipv, 1);
    QCOMPARE(lines.lines()[0].score_text, QString("+0.35"));
    QCOMPARE(lines.lines()[1].movesText(), QString("6. d4 exd4"));
    QCOMPARE(lines.lines()[1].score_text, QString("+0.22"));
    QCOMPARE(lines.lines()[2].score_text, QString("#-7"));
    QCOMPARE(lines.lines()[2].depth, 13);
    QCOMPARE(lines.depth(), QString("14/22"));  // the first line's figures
    QCOMPARE(lines.nodes(), QString("100000"));
    QCOMPARE(lines.nps(), QString("430000"));
    QCOMPARE(lines.tbhits(), QString("3"));
    // The same snapshot again changes nothing; fewer lines drop the others.
    QVERIFY(!lines.update(snapshot));
    // A lower limit trims the lines at once, without another update; the 9 below is cut to
    // MAX_ANALYSIS_LINES.
    lines.setMaxLines(1);
    QCOMPARE(lines.lines().size(), 1);
    lines.setMaxLines(9);
    QCOMPARE(lines.maxLines(), MAX_ANALYSIS_LINES);
    // A new position forgets everything.
    QVERIFY(lines.setPosition(kRuyLopezBlack));
    QVERIFY(lines.lines().isEmpty());
    QCOMPARE(lines.depth(), QString("-"));
}

void TstAnalysisLines::snapshotKeepsTheBestLine()
{
    // Whatever else reads the snapshot (bar, arrows, review) sees the first line.
    const AnalysisInfo snapshot = merged({"info depth 10 multipv 1 score cp 35 pv f1e1",
                                          "info depth 10 multipv 2 score cp -40 pv a2a3"});
    QCOMPARE(snapshot.value("score_val"), QString("35"));
    QCOMPARE(snapshot.value("pv"), QString("f1e1"));
    QCOMPARE(multipvLine(snapshot, 2).value("pv"), QString("a2a3"));
    QCOMPARE(multipvLine(snapshot, 2).value("multipv"), QString("2"));
    QVERIFY(multipvLine(snapshot, 3).isEmpty());
    QVERIFY(!multipvLine(snapshot, 1).contains("pv@2"));
}

void TstAnalysisLines::stepIntoAndCopyALine()
{
    AnalysisLines lines;
    lines.setMaxLines(2);
    QVERIFY(lines.setPosition(kRuyLopezBlack));
    lines.update(merged({"info depth 8 multipv 1 score cp 30 pv b7b5 a4b3 d7d6",
                         "info depth 8 multipv 2 score cp 41 pv e8g8 c2c3"}));
    // One entry per half-move: the first has "6..." because Black starts, and after that only
    // White's moves carry a number.
    QCOMPARE(lines.lines()[0].numberedMoves(), QStringList({"6... b5", "7. Bb3", "d6"}));
    // Takes the line's index from 0 and the number of half-moves to play: two of them give the
    // board after b5 and Bb3.
    const auto after2 = lines.fenAfter(0, 2);
    QVERIFY(after2);
    QVERIFY(after2->startsWith("r1bqk2r/2ppbppp/p1n2n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 b kq"));
    QCOMPARE(lines.fenAfter(1, 0), std::optional<QString>(QString(kRuyLopezBlack)));
    // This line has two moves and there are two lines, so asking for a third of either gives no
    // FEN.
    QVERIFY(!lines.fenAfter(1, 3));
    QVERIFY(!lines.fenAfter(2, 0));
    QCOMPARE(lines.lineText(1), QString("-0.41 6... O-O 7. c3"));
    QVERIFY(lines.lineText(5).isEmpty());
}

void TstAnalysisLines::badPositionAndLimits()
{
    AnalysisLines lines;
    QVERIFY(!lines.setPosition("not a position"));
    // Without a valid position there is no board to play the moves on, so the update reports no
    // change.
    QVERIFY(!lines.update(merged({"info depth 3 score cp 10 pv e2e4"})));
    QVERIFY(lines.lines().isEmpty());
    QVERIFY(lines.setPosition(kRuyLopez));
    QVERIFY(!lines.update({}));
    // Either outcome passes: no change, or a line without moves. The order around || matters, as
    // lines()[0] is read only after update has returned true.
    QVERIFY(!lines.update(merged({"info depth 3 score cp 10 pv zz99 e2e4"})) || lines.lines()[0].uci.isEmpty());
    QCOMPARE(numbered_san({}, 5, zel::WHITE), QStringList());
}

// A guiless main is enough because no widget is created. The moc include after it is needed since
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstAnalysisLines)
#include "tst_analysislines.moc"
