// Board gestures in square terms: click-click, drag, double click, promotion, premoves
// and the right button's marks and arrows, against a stand-in controller.
#include "boardtesthost.h"

#include <QtTest>

using namespace zel;

// Sends presses, moves and releases to BoardInput as square numbers and reads the effect from the
// BoardModel and from the moves recorded by the host. A left press selects, and a second press, or
// a release after drag_started, hands the move to the host, which plays it on the model. A pawn
// reaching the last rank stops at a promotion request until choose_promotion is called. While the
// opponent is to move, a premove waits in the model until play_queued_premove. Each test makes its
// own Fixture, so nothing carries over.
class TestBoardInput : public QObject {
    Q_OBJECT

    struct Fixture {
        // The model must stay the first member: members are built in declaration order, and the
        // host and the input both take its address.
        BoardModel model;
        BoardTestHost host{&model};
        BoardInput input{&model, &host};
        // A FEN that cannot be read silently gives a default board, so a typing error in a test
        // shows up only in later checks.
        explicit Fixture(const QString &fen = ChessBoard::StartFen) { model.setBoard(boardFromFen(fen)); }
    };

private slots:
    void clickThenClickPlaysAnimated()
    {
        Fixture f;
        f.input.left_press(sq("e2"));
        QCOMPARE(f.model.selected(), std::optional<int>(sq("e2")));
        QCOMPARE(f.model.legalTargets(), (QSet<int>{sq("e3"), sq("e4")}));
        f.input.left_release(sq("e2"));  // a click: the selection stays
        QVERIFY(f.model.selected());
        f.input.left_press(sq("e4"));
        QCOMPARE(f.host.commits.size(), 1);
        QCOMPARE(f.host.lastUci(), QStringLiteral("e2e4"));
        // The second value of a commit is the animate flag: a move made by clicks is animated, one
        // made by a drag is not.
        QCOMPARE(f.host.commits.last().second, true);
        QVERIFY(!f.model.selected());
    }

    void dragPlaysWithoutAnimation()
    {
        Fixture f;
        f.input.left_press(sq("g1"));
        // The press alone already records the drag source; dragging() becomes true only after
        // drag_started.
        QCOMPARE(f.input.drag_source(), std::optional<int>(sq("g1")));
        // Without this call the release would count as the end of a click and the selection would
        // simply stay.
        f.input.drag_started();
        QVERIFY(f.input.dragging());
        f.input.left_release(sq("f3"));
        QCOMPARE(f.host.lastUci(), QStringLiteral("g1f3"));
        QCOMPARE(f.host.commits.last().second, false);
        QVERIFY(!f.input.dragging());
        QVERIFY(!f.model.selected());
    }

    void dragOntoIllegalSquareOrOffBoardPlaysNothing()
    {
        Fixture f;
        f.input.left_press(sq("g1"));
        f.input.drag_started();
        f.input.left_release(sq("g3"));
        QVERIFY(f.host.commits.isEmpty());
        // Dropping on an illegal square also clears the selection, unlike dropping back on the
        // start square.
        QVERIFY(!f.model.selected());
        f.input.left_press(sq("g1"));
        f.input.drag_started();
        f.input.left_release(std::nullopt);
        QVERIFY(f.host.commits.isEmpty());
        QVERIFY(!f.model.selected());
        // Back onto its own square: nothing played, the piece stays selected.
        f.input.left_press(sq("g1"));
        f.input.drag_started();
        f.input.left_release(sq("g1"));
        QVERIFY(f.host.commits.isEmpty());
        QCOMPARE(f.model.selected(), std::optional<int>(sq("g1")));
    }

    void staleSelectionPlaysNothingIllegal()
    {
        // The position changes under a selection (the controller replaced the board):
        // a press on an old target must not hand over a move that is no longer legal.
        Fixture f;
        f.input.left_press(sq("e2"));
        // A black pawn now stands on e4, so the e2 pawn can no longer go there, although e4 was a
        // target when it was selected.
        f.model.setBoard(boardFromFen("4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1"));
        f.input.left_press(sq("e4"));
        QVERIFY(f.host.commits.isEmpty());
    }

    void pressRulesDeselectAndIgnore()
    {
        Fixture f;
        f.input.left_press(sq("e2"));
        f.input.left_press(sq("e2"));  // again: deselects
        QVERIFY(!f.model.selected());
        f.input.left_press(sq("e7"));  // the opponent's piece
        QVERIFY(!f.model.selected());
        f.input.left_press(sq("e2"));
        f.input.left_press(sq("d2"));  // another own piece: selected instead
        QCOMPARE(f.model.selected(), std::optional<int>(sq("d2")));
        f.input.left_press(sq("e5"));  // empty, not a target
        QVERIFY(!f.model.selected());
        QVERIFY(f.host.commits.isEmpty());
    }

    // Each row sets just one of the two flags, so either one must be enough to refuse the left
    // button.
    void refusals_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("thinking");
        QTest::newRow("locked board") << true << false;
        QTest::newRow("engine searching") << false << true;
    }
    void refusals()
    {
        QFETCH(bool, locked);
        QFETCH(bool, thinking);
        Fixture f;
        f.host.locked = locked;
        f.host.engineThinking = thinking;
        f.input.left_press(sq("e2"));
        // A double click is a separate way in and must respect the same refusals as a press.
        f.input.left_double_click(sq("g1"));
        QVERIFY(!f.model.selected());
        QVERIFY(f.host.commits.isEmpty());
        // The right button still annotates.
        f.input.right_press(sq("e2"));
        f.input.right_release(sq("e2"));
        QVERIFY(f.model.manualMarks().contains(sq("e2")));
    }

    void pressOffBoardClearsAnnotationsPremoveAndSelection()
    {
        Fixture f;
        f.model.toggleMark(sq("d4"));
        f.model.toggleArrow(sq("e2"), sq("e4"));
        // The premove goes straight into the model, because this host does not allow premoves
        // through the input.
        f.model.setPremove(make_move(Square(sq("e2")), Square(sq("e4"))));
        f.input.left_press(sq("d2"));
        // An empty optional stands for a point outside the board.
        f.input.left_press(std::nullopt);
        QVERIFY(!f.model.hasManualAnnotations());
        QVERIFY(!f.model.premove());
        QVERIFY(!f.model.selected());
    }

    void castlingByKingDestination_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<bool>("chess960");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("uci");
        QTest::newRow("short") << "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1" << false << "g1" << "e1g1";
        QTest::newRow("long") << "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1" << false << "c1" << "e1c1";
        // King on g1, rook on h1: the king's move is given as a step onto its own rook, and the
        // UCI text says the same, g1h1.
        QTest::newRow("960 rook square") << "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1" << true << "h1" << "g1h1";
    }
    void castlingByKingDestination()
    {
        QFETCH(QString, fen);
        QFETCH(bool, chess960);
        QFETCH(QString, target);
        QFETCH(QString, uci);
        Fixture f;
        // boardFromFen takes no Chess960 flag, so the position is read directly here.
        f.model.setBoard(*ChessBoard::fromFen(fen, chess960));
        // Squares along a rank are numbered in sequence, so adding 2 to e1 gives g1, where the
        // king stands in the Chess960 row.
        f.input.left_press(sq("e1") + (chess960 ? 2 : 0));
        const int to = sq(target.toLatin1().constData());
        QVERIFY(f.model.legalTargets().contains(to));
        f.input.left_press(to);
        QCOMPARE(f.host.commits.size(), 1);
        // The press names only a destination; the committed move must carry the castling kind, or
        // the rook would be left behind.
        QCOMPARE(kind_of(f.host.commits.last().first), CASTLING);
        QCOMPARE(f.host.lastUci(), uci);
    }

    void promotionAsksAndPlaysTheChoice_data()
    {
        QTest::addColumn<bool>("drag");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QString>("uci");
        QTest::newRow("click, knight") << false << int(KNIGHT) << "a7a8n";
        QTest::newRow("drag, rook") << true << int(ROOK) << "a7a8r";
        // A king is no valid promotion piece, so this answer is turned into a queen.
        QTest::newRow("other answer, queen") << false << int(KING) << "a7a8q";
    }
    void promotionAsksAndPlaysTheChoice()
    {
        QFETCH(bool, drag);
        QFETCH(int, piece);
        QFETCH(QString, uci);
        Fixture f("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
        f.input.left_press(sq("a7"));
        if (drag) {
            f.input.drag_started();
            f.input.left_release(sq("a8"));
        } else {
            f.input.left_press(sq("a8"));
        }
        QCOMPARE(f.host.promotions.size(), 1);
        QVERIFY(f.host.commits.isEmpty());
        // The request carries the animate flag of the gesture, and the final commit below must
        // still have it after the choice.
        QCOMPARE(f.host.promotions.last().second, !drag);
        // The piece is not known yet, so the move handed over is still a plain one.
        QCOMPARE(kind_of(f.host.promotions.last().first), NORMAL);
        QVERIFY(f.input.promotion_pending());
        QVERIFY(f.input.choose_promotion(PieceType(piece)));
        QCOMPARE(f.host.lastUci(), uci);
        QCOMPARE(f.host.commits.last().second, !drag);
        QVERIFY(!f.input.promotion_pending());
        // The first answer uses up the pending promotion, so a second one is refused and cannot
        // play another move.
        QVERIFY(!f.input.choose_promotion(QUEEN));  // nothing pending any more
    }

    void promotionNoLongerLegalPlaysNothing()
    {
        Fixture f("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
        f.input.left_press(sq("a7"));
        f.input.left_press(sq("a8"));
        // A black knight now stands on a8 and a pawn cannot capture straight ahead, so the pending
        // move is checked again when the piece is chosen.
        f.model.setBoard(boardFromFen("n3k3/P7/8/8/8/8/8/4K3 w - - 0 1"));  // blocked meanwhile
        QVERIFY(!f.input.choose_promotion(QUEEN));
        QVERIFY(f.host.commits.isEmpty());
    }

    void doubleClick()
    {
        // A knight with exactly one legal move plays it at once.
        Fixture f("4k3/8/8/8/8/8/2P5/N3K3 w - - 0 1");
        // From a1 a knight reaches only b3 and c2, and its own pawn holds c2, which leaves b3 as
        // the single move.
        f.input.left_double_click(sq("a1"));
        QCOMPARE(f.host.lastUci(), QStringLiteral("a1b3"));
        QCOMPARE(f.host.commits.size(), 1);
        QCOMPARE(f.host.commits.last().second, true);
        // A double click on a legal destination of the selected piece plays there.
        Fixture g;
        g.input.left_press(sq("b1"));
        // The b1 knight has two moves, a3 and c3, so here the selection and the clicked square
        // decide, not the single-move rule.
        g.input.left_double_click(sq("c3"));
        QCOMPARE(g.host.lastUci(), QStringLiteral("b1c3"));
        // Otherwise it acts as a press: the selected piece is deselected.
        Fixture h;
        h.input.left_press(sq("e2"));
        h.input.left_double_click(sq("e2"));
        QVERIFY(h.host.commits.isEmpty());
        QVERIFY(!h.model.selected());
    }

    void premoveCandidates_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("expected");
        // The diagonals d3 and f3 count although they are empty now, as the opponent's reply may
        // put a piece there.
        QTest::newRow("white pawn on start rank") << ChessBoard::StartFen << "e2" << "e3 e4 d3 f3";
        // Black pawns run down the ranks, and on the a-file only one diagonal, b6, is on the
        // board.
        QTest::newRow("black pawn on start rank") << ChessBoard::StartFen << "a7" << "a6 a5 b6";
        // d2 holds White's own pawn and still counts: candidates follow the way a piece moves, not
        // what stands on the board.
        QTest::newRow("knight in the corner") << ChessBoard::StartFen << "b1" << "a3 c3 d2";
        // c1 and g1 are the castling destinations, added to the five neighbouring squares.
        QTest::newRow("king on e1 gets two sideways") << ChessBoard::StartFen << "e1" << "d1 f1 d2 e2 f2 c1 g1";
        QTest::newRow("king off the e-file") << "4k3/8/8/8/8/8/8/5K2 w - - 0 1" << "f1" << "e1 g1 e2 f2 g2";
        // Seven squares up the file and seven along the rank, though the start position blocks the
        // rook at once on both.
        QTest::newRow("rook rays ignore blockers") << ChessBoard::StartFen << "a1"
                                                   << "a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 f1 g1 h1";
        QTest::newRow("empty square") << ChessBoard::StartFen << "e4" << "";
    }
    void premoveCandidates()
    {
        QFETCH(QString, fen);
        QFETCH(QString, from);
        QFETCH(QString, expected);
        QSet<int> want;
        // Skipping empty parts turns an empty text into an empty set; otherwise sq would be given
        // a name without characters.
        for (const QString &s : expected.split(' ', Qt::SkipEmptyParts))
            want.insert(sq(s.toLatin1().constData()));
        // The candidates depend only on the board and the square, so neither model nor host is
        // needed.
        QCOMPARE(BoardInput::premove_candidates(boardFromFen(fen), sq(from.toLatin1().constData())), want);
    }

    void premoveQueuedThenPlayed()
    {
        // Black is to move and the person plays White, which the host requires before it allows a
        // premove.
        Fixture f("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
        f.host.premoves = true;
        f.input.left_press(sq("g1"));
        QCOMPARE(f.model.premoveSource(), std::optional<int>(sq("g1")));
        QVERIFY(f.model.premoveTargets().contains(sq("f3")));
        f.input.left_press(sq("f3"));
        QVERIFY(f.model.premove());
        // Queuing the move ends the picking, so source and premove are not both set.
        QVERIFY(!f.model.premoveSource());
        QVERIFY(f.host.commits.isEmpty());
        QVERIFY(f.host.opponentPlays("e7e5"));
        // opponentPlays changes only the model, so the test itself must call this after the reply,
        // when the person is to move again.
        QVERIFY(f.input.play_queued_premove());
        QCOMPARE(f.host.lastUci(), QStringLiteral("g1f3"));
        QVERIFY(!f.model.premove());
    }

    void premoveMadeIllegalIsDropped()
    {
        // A rook premove through a piece is accepted, then played only if legal.
        Fixture f("4k3/8/8/8/8/8/P7/R3K3 b - - 0 1");
        f.host.premoves = true;
        f.input.left_press(sq("a1"));
        // The pawn on a2 blocks the way to a5, yet the premove is accepted because legality is
        // tested only when it is played.
        f.input.left_press(sq("a5"));
        QVERIFY(f.model.premove());
        QVERIFY(f.host.opponentPlays("e8d8"));
        QVERIFY(!f.input.play_queued_premove());
        QVERIFY(f.host.commits.isEmpty());
        // A premove that fails is thrown away, not kept for a later turn.
        QVERIFY(!f.model.premove());
    }

    void pawnPremoveToLastRankBecomesQueen()
    {
        Fixture f("6k1/P7/8/8/8/8/8/4K3 b - - 0 1");
        f.host.premoves = true;
        f.input.left_press(sq("a7"));
        f.input.drag_started();
        f.input.left_release(sq("a8"));
        QVERIFY(f.model.premove());
        // No promotion request is made for a premove: the queen is fixed when the move is queued,
        // so it can be played without a question.
        QCOMPARE(kind_of(*f.model.premove()), PROMOTION);
        QCOMPARE(promotion_type(*f.model.premove()), QUEEN);
        QVERIFY(f.host.opponentPlays("g8h8"));
        QVERIFY(f.input.play_queued_premove());
        QCOMPARE(f.host.lastUci(), QStringLiteral("a7a8q"));
    }

    void premovePressRules()
    {
        Fixture f("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
        f.host.premoves = true;
        f.input.left_press(sq("d2"));
        f.input.left_press(sq("d2"));  // the source again clears it
        QVERIFY(!f.model.premoveSource());
        f.input.left_press(sq("e7"));  // not the person's piece
        QVERIFY(!f.model.premoveSource());
        f.input.left_press(sq("d2"));
        f.input.left_press(sq("d4"));
        QVERIFY(f.model.premove());
        // One press does both: it removes the queued move and starts picking anew from b1.
        f.input.left_press(sq("b1"));  // a new press drops the queued one and picks a source
        QVERIFY(!f.model.premove());
        QCOMPARE(f.model.premoveSource(), std::optional<int>(sq("b1")));
        // A premove drag released off the board clears the premove.
        f.input.drag_started();
        f.input.left_release(std::nullopt);
        QVERIFY(!f.model.premoveSource());
        // A source without a queued move is cleared when the opponent's move completes.
        f.input.left_press(sq("b1"));
        QVERIFY(f.host.opponentPlays("e7e5"));
        // With no move queued the call returns false, but it still clears the source left from the
        // opponent's turn.
        QVERIFY(!f.input.play_queued_premove());
        QVERIFY(!f.model.premoveSource());
        QVERIFY(f.host.commits.isEmpty());
    }

    void rightButtonArrowsAndMarks()
    {
        Fixture f;
        auto arrow = [&](const char *a, const char *b) {
            f.input.right_press(sq(a));
            f.input.right_move(sq(b));
            // The preview exists only between the move and the release, which turns it into a
            // lasting arrow.
            QCOMPARE(f.model.arrowPreview(), (std::optional<QPair<int, int>>(QPair<int, int>(sq(a), sq(b)))));
            f.input.right_release(sq(b));
            QVERIFY(!f.model.arrowPreview());
        };
        arrow("e2", "e4");
        arrow("d2", "d4");
        // The arrows keep the order in which they were drawn, and their numbers follow from it.
        QCOMPARE(f.model.manualArrows(), (QList<QPair<int, int>>{{sq("e2"), sq("e4")}, {sq("d2"), sq("d4")}}));
        arrow("e2", "e4");  // twice removes it; d2-d4 becomes number 1
        QCOMPARE(f.model.manualArrows(), (QList<QPair<int, int>>{{sq("d2"), sq("d4")}}));
        // Released on the start square or off the board: the start square's mark toggles.
        f.input.right_press(sq("c3"));
        f.input.right_release(sq("c3"));
        QVERIFY(f.model.manualMarks().contains(sq("c3")));
        f.input.right_press(sq("c3"));
        // A release off the board still toggles the start square's mark, here switching off the
        // one set just before.
        f.input.right_release(std::nullopt);
        QVERIFY(!f.model.manualMarks().contains(sq("c3")));
        // A press off the board clears everything.
        f.input.right_press(std::nullopt);
        QVERIFY(!f.model.hasManualAnnotations());
    }
};

// The gestures are tested by square number without widgets, so no display is needed.
QTEST_GUILESS_MAIN(TestBoardInput)
#include "tst_boardinput.moc"
