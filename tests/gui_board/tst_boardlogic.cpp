// Board arithmetic and the set-up editor's logic: squares from points (flipped too, with
// the drop tolerance), fitting, animation timing, evaluation text and share, and the
// configured position of the editor with its validation.
#include "game/boardgeometry.h"
#include "game/boardmodel.h"
#include "game/setupposition.h"
#include "rules/chessboard.h"

#include <QtTest>

namespace {
// Turns a square name into its index: the letter gives the file and the digit the rank, both from
// zero, so "a8" becomes makeSquare(0, 7). The name is not checked, so it must be a lower-case
// letter and a digit.
int sq(const char *n) { return makeSquare(n[0] - 'a', n[1] - '1'); }
}

// Qt Test runs the private slots as tests. Where a slot has a partner ending in _data, it runs
// once for each row that partner adds, and the column names must match those fetched in the test.
class TestBoardLogic : public QObject {
    Q_OBJECT
private slots:
    void squaresFromPoints()
    {
        BoardGeometry g;  // 60-pixel squares, margin 24
        // The squares cover pixels 24 to 503 in each direction: 24 is the first pixel of a8 and 24
        // + 479 the last of h1. One pixel further on either side gives no square.
        QCOMPARE(g.squareAtPoint({24, 24}), std::optional<int>(sq("a8")));
        QCOMPARE(g.squareAtPoint({24 + 479, 24 + 479}), std::optional<int>(sq("h1")));
        QCOMPARE(g.squareAtPoint({23, 100}), std::nullopt);
        QCOMPARE(g.squareAtPoint({24 + 480, 100}), std::nullopt);
        // Drops up to two pixels beyond the edge count as the edge square.
        QCOMPARE(g.squareAtPoint({24 + 481, 24 + 479}, 2), std::optional<int>(sq("h1")));
        QCOMPARE(g.squareAtPoint({22, 24}, 2), std::optional<int>(sq("a8")));
        // The last pixel of h1 is at 24 + 479, so 481 is two pixels beyond it and still counts,
        // while 482 is three beyond and does not.
        QCOMPARE(g.squareAtPoint({24 + 482, 24 + 479}, 2), std::nullopt);
        g.flipped = true;
        QCOMPARE(g.squareAtPoint({24, 24}), std::optional<int>(sq("h1")));
        // Flipped, a8 moves to the last column and row: seven squares of 60 after the margin,
        // which is pixel 444.
        QCOMPARE(g.topLeft(sq("a8")), QPoint(24 + 7 * 60, 24 + 7 * 60));
        QCOMPARE(g.centre(sq("h1")), QPointF(54, 54));
    }

    // The room is the smaller of width less 30 and height less 14, and it must hold eight squares
    // and two margins. For 1000 x 700 that is 686: squares of 76 with margins of 38 need 684,
    // while 77 would need 692. A margin is half a square but at least 20, so 250 x 250 leaves 220
    // and gives 8 * 22 + 40 = 216.
    void fitting_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("square");
        QTest::addColumn<int>("margin");
        QTest::newRow("wide area, height decides") << 1000 << 700 << 76 << 38;
        QTest::newRow("square area") << 630 << 614 << 66 << 33;
        QTest::newRow("small area keeps margin 20") << 250 << 250 << 22 << 20;
    }
    void fitting()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, square);
        QFETCH(int, margin);
        const auto g = fitBoard(w, h, BoardGeometry{});
        QVERIFY(g);
        QCOMPARE(g->square, square);
        QCOMPARE(g->margin, margin);
        QVERIFY(g->total() <= std::min(w - 30, h - 14));
        // Passing the result back in must give no value, which tells the caller that the geometry
        // already fits.
        QVERIFY(!fitBoard(w, h, *g));  // unchanged: nothing to do
    }
    void fittingRefusesTinyAreas()
    {
        // Both calls leave 199 pixels in the tighter direction, 229 - 30 and 213 - 14, and get no
        // geometry.
        QVERIFY(!fitBoard(229, 800, BoardGeometry{}));
        QVERIFY(!fitBoard(800, 213, BoardGeometry{}));
    }

    // The interval is the duration divided by the steps, rounded down: 250 / 13 gives 19 for
    // Medium. Immediate has no duration but still gets a non-zero interval, and an unknown name
    // falls back to the values of Fast.
    void animationTimings_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("interval");
        QTest::newRow("very slow") << "Very Slow" << 700 << 20 << 35;
        QTest::newRow("slow") << "Slow" << 420 << 20 << 21;
        QTest::newRow("medium") << "Medium" << 250 << 13 << 19;
        QTest::newRow("fast") << "Fast" << 130 << 7 << 18;
        QTest::newRow("very fast") << "Very Fast" << 70 << 4 << 17;
        QTest::newRow("immediate") << "Immediate" << 0 << 4 << 8;
        QTest::newRow("unknown name") << "Warp" << 130 << 7 << 18;
    }
    void animationTimings()
    {
        QFETCH(QString, speed);
        const AnimationTiming t = animationTiming(speed);
        // QTEST compares with the named column of the current row, so these expected values need
        // no QFETCH.
        QTEST(t.duration, "duration");
        QTEST(t.steps, "steps");
        QTEST(t.interval, "interval");
    }

    // The share moves from 0.5 by 0.45 for each 1000 centipawns and is held between 0.05 and 0.95.
    // Unclamped, -1500 would give -0.175. The text is not clamped, so it still reads -15.00, and
    // mate scores show a bare "#" for either side.
    void evaluationText_data()
    {
        QTest::addColumn<int>("cp");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("share");
        QTest::newRow("+2.35") << 235 << "+2.35" << 0.5 + 0.235 * 0.45;
        QTest::newRow("zero") << 0 << "+0.00" << 0.5;
        QTest::newRow("black better, clamped") << -1500 << "-15.00" << 0.05;
        QTest::newRow("mate for white") << 100000 << "#" << 0.95;
        QTest::newRow("mate for black") << -99900 << "#" << 0.05;
    }
    void evaluationText()
    {
        QFETCH(int, cp);
        QTEST(BoardModel::evaluationLabel(cp, {}), "text");
        QFETCH(double, share);
        QVERIFY(qFuzzyCompare(BoardModel::evaluationShare(cp), share));
        // No evaluation gives a dash, and a text of its own takes precedence over the number.
        QCOMPARE(BoardModel::evaluationLabel(std::nullopt, {}), QStringLiteral("—"));
        QCOMPARE(BoardModel::evaluationLabel(cp, QStringLiteral("M3")), QStringLiteral("M3"));
    }

    void setupSquareFromPoint()
    {
        const int s = 60, m = 20;
        QCOMPARE(SetupPosition::squareFromPoint({m + 1, m + 1}, m, s, false), std::optional<int>(sq("a8")));
        QCOMPARE(SetupPosition::squareFromPoint({m + 1, m + 1}, m, s, true), std::optional<int>(sq("h1")));
        // Flipped, the top row is the first rank and the rightmost column the a-file, so the top
        // right corner is a1.
        QCOMPARE(SetupPosition::squareFromPoint({m + 8 * s - 1, m + 1}, m, s, true), std::optional<int>(sq("a1")));
        // There is no drop tolerance here: one pixel outside the squares already gives no square.
        QCOMPARE(SetupPosition::squareFromPoint({m - 1, m + 1}, m, s, false), std::nullopt);
        QCOMPARE(SetupPosition::squareFromPoint({m + 8 * s, m + 1}, m, s, false), std::nullopt);
        // The palette is a grid of 38-pixel cells, six across and two down, with white pieces
        // above black ones. Point (76, 38) is the third cell of the second row, the black rook; a
        // seventh column or third row gives a null character.
        QCOMPARE(SetupPosition::paletteSymbolAt({0, 0}), QChar('K'));
        QCOMPARE(SetupPosition::paletteSymbolAt({5 * 38 + 37, 37}), QChar('P'));
        QCOMPARE(SetupPosition::paletteSymbolAt({2 * 38, 38}), QChar('r'));
        QVERIFY(SetupPosition::paletteSymbolAt({6 * 38, 0}).isNull());
        QVERIFY(SetupPosition::paletteSymbolAt({0, 2 * 38}).isNull());
        // The square size is held between 48 and 68. The margin is a third of the square but at
        // least 20, so 48 gives 20 and not 16.
        QCOMPARE(SetupPosition::squareSizeFor(100), 68);
        QCOMPARE(SetupPosition::squareSizeFor(30), 48);
        QCOMPARE(SetupPosition::marginFor(66), 22);
        QCOMPARE(SetupPosition::marginFor(48), 20);
    }

    void setupConfiguredFen()
    {
        SetupPosition p;
        QCOMPARE(p.configuredFen(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
        QVERIFY(!p.isValid());  // no kings
        // A loaded FEN's move counters are ignored: always 0 and 1.
        QVERIFY(p.loadFen(QStringLiteral("4k3/8/8/3pP3/8/8/8/4K2R w K d6 12 40")));
        QCOMPARE(p.configuredFen(), QStringLiteral("4k3/8/8/3pP3/8/8/8/4K2R w K d6 0 1"));
        QVERIFY(p.isValid());
        // The en passant text is trimmed and put in lower case before it goes into the FEN.
        p.setEnPassantText(QStringLiteral("  D6 "));
        QCOMPARE(p.configuredFen().section(' ', 3, 3), QStringLiteral("d6"));
        p.setEnPassantText(QString());
        QCOMPARE(p.configuredFen().section(' ', 3, 3), QStringLiteral("-"));
        p.setCastling(3, true);  // q without its rook and king in place
        // The configured FEN shows the settings as they stand, even impossible ones; isValid is
        // what rejects them.
        QCOMPARE(p.configuredFen().section(' ', 2, 2), QStringLiteral("Kq"));
        QVERIFY(!p.isValid());
        // A FEN that does not parse changes nothing.
        const QString before = p.configuredFen();
        QVERIFY(!p.loadFen(QStringLiteral("garbage")));
        QCOMPARE(p.configuredFen(), before);
    }

    void setupRefusesInvalidPositions_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::newRow("both kings missing") << "8/8/8/8/8/8/8/8 w - - 0 1";
        QTest::newRow("pawn on the first rank") << "4k3/8/8/8/8/8/8/P3K3 w - - 0 1";
        // The rook on e1 attacks the king on e8 along an open file although White is to move.
        QTest::newRow("side not to move in check") << "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1";
        // With White to move, e6 would need a black pawn on e5 that has just advanced two squares.
        QTest::newRow("impossible en passant square") << "4k3/8/8/8/8/8/8/4K3 w - e6 0 1";
    }
    void setupRefusesInvalidPositions()
    {
        QFETCH(QString, fen);
        SetupPosition p;
        const QStringList f = fen.split(' ');
        // Built piece by piece, as the editor does, then checked.
        int rank = 7, file = 0;
        // A FEN lists ranks from the eighth down and files from a. In "P3K3" on the first rank the
        // pawn goes to index 0, the 3 skips to file 4 and the king lands on index 4, e1.
        for (QChar c : f[0]) {
            if (c == '/') { --rank; file = 0; }
            else if (c.isDigit()) file += c.digitValue();
            else p.place(rank * 8 + file++, c);
        }
        p.setWhiteToMove(f[1] == "w");
        p.setEnPassantText(f[3]);
        QVERIFY(!p.isValid());
        // The same position must be refused when loaded as text, not only when built by hand.
        QVERIFY(!p.loadFen(fen));
    }

    void setupEditing()
    {
        SetupPosition p;
        p.setInitial();
        QCOMPARE(p.configuredFen(), ChessBoard::StartFen);
        // The editor applies no chess rules, so the knight may take any square.
        p.move(sq("g1"), sq("g8"));  // onto an occupied square: replaces it
        QCOMPARE(p.pieceAt(sq("g8")), QChar('N'));
        QVERIFY(p.pieceAt(sq("g1")).isNull());
        const QString before = p.configuredFen();
        // Clearing the origin after filling the target would lose the piece here, so this case
        // needs its own treatment.
        p.move(sq("e2"), sq("e2"));  // back onto its own square: nothing
        p.move(sq("e4"), sq("e5"));  // empty origin: nothing
        QCOMPARE(p.configuredFen(), before);
        p.place(sq("e4"), QChar('q'));
        p.place(sq("e4"), QChar('R'));  // replaces
        QCOMPARE(p.pieceAt(sq("e4")), QChar('R'));
        p.remove(sq("e4"));
        QVERIFY(p.pieceAt(sq("e4")).isNull());
        p.clear();
        // Clearing also resets the castling field, which the initial position had filled.
        QCOMPARE(p.configuredFen(), QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"));
    }
};

// This main creates no GUI application, so the tests here must not make widgets or pixmaps.
QTEST_GUILESS_MAIN(TestBoardLogic)
#include "tst_boardlogic.moc"
