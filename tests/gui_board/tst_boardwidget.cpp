// The board widget under real mouse events (offscreen): click-click plays animated, a
// drag plays without animation, short drags are clicks, drops just beyond the edge
// count, the promotion dialog, premoves, right-button arrows and marks; animation
// timing on the fake clock, a resize in mid-flight, and the evaluation bar's drawing.
#include "boardtesthost.h"
#include "fakeclocksource.h"

#include "persistence/settings.h"
#include "widgets/boardwidget.h"
#include "widgets/promotiondialog.h"
#include "widgets/uitext.h"

#include <QAccessible>
#include <QApplication>
#include <QShortcut>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

#include "persistence/languagecatalog.h"

using namespace zel;

namespace {

// Drives a shown BoardWidget with mouse and key events and checks what comes out at the other end.
// An event goes from the widget to BoardInput and on to the test host, which updates the model;
// the host's callbacks then start the animation or open the promotion dialog. Animations run on a
// fake clock, so they move on when a test advances it and not with real time. Results are read
// from the host's records, from the model and from pixels of rendered images, which is why colours
// and offsets must match the drawing code.
struct Fixture {
    BoardModel model;
    BoardTestHost host{&model};
    BoardInput input{&model, &host};
    FakeClockSource clock;
    // Takes the addresses of the model, input and clock, so it must be declared after them; it is
    // then destroyed first, while they still exist.
    BoardWidget board{&model, &input, &clock};

    explicit Fixture(const QString &fen = ChessBoard::StartFen)
    {
        model.setBoard(boardFromFen(fen));
        // Uses default-constructed Settings and the assets of the source tree, which gives the
        // theme and piece set named in the asset test below.
        board.setLook(BoardLook::fromSettings(Settings{}, QStringLiteral(ZEL_SOURCE_DIR "/data/assets")));
        // The controller's part: animate clicks, ask the dialog for promotions.
        host.onCommit = [this](ChessMove m, bool animate) {
            // The host has already put the move on the model when this runs, so the target square
            // holds the moved piece. animate_piece_move depends on that: with an empty target it
            // finishes at once. Drags arrive with animate false and start nothing.
            if (animate)
                board.animate_piece_move(int(from_sq(m)), int(to_sq(m)), QChar(), [this] { ++animationsDone; });
        };
        host.onPromotion = [this](ChessMove, bool) {
            // The promotion has not been played yet, so the side to move is the side that
            // promotes. The chosen piece goes back through BoardInput, which then commits the
            // move.
            board.openPromotionDialog(model.board().turn(), [this](PieceType p) { input.choose_promotion(p); });
        };
        board.show();
    }
    // Reads the geometry at the time of the call, so the point stays right after a resize or a
    // flip. The result is in the widget's own coordinates.
    QPoint at(const char *square) const { return board.geometryInfo().centre(sq(square)).toPoint(); }
    void click(const char *square) { QTest::mouseClick(&board, Qt::LeftButton, {}, at(square)); }
    // A drag with intermediate moves, as a hand would make it.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        // The four moves lie at a quarter, half, three quarters and the whole of the way, so the
        // pointer has passed the drag threshold and is at the target before the button is
        // released.
        QTest::mousePress(&board, button, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(&board, from + (to - from) * i / 4);
        QTest::mouseRelease(&board, button, {}, to);
    }
    // Counts the finish callbacks of animations started through onCommit, which shows that an
    // animation ends once and not twice.
    int animationsDone = 0;
};

}  // namespace

// Qt Test runs the private slots one after another, taking rows from a _data slot where there is
// one. The tests build their own models and widgets, but the interface language is set through a
// static call and outlives a test, so whoever changes it has to put it back.
class TestBoardWidget : public QObject {
    Q_OBJECT
private slots:
    // Loaded once, before a dialog title or an accessible name is compared.
    void initTestCase() { LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages"); }

    void clickThenClickPlaysWithAnimation()
    {
        Fixture f;
        f.click("e2");
        // The first click plays nothing; it leaves the selection that the second click completes.
        QCOMPARE(f.model.selected(), std::optional<int>(sq("e2")));
        f.click("e4");
        QCOMPARE(f.host.commits.size(), 1);
        QCOMPARE(f.host.lastUci(), QStringLiteral("e2e4"));
        QVERIFY(f.host.commits.last().second);
        QVERIFY(f.board.animating());
        // The model carries the flag as well as the widget, so code that sees only the model can
        // tell that a piece is in flight.
        QVERIFY(f.model.animating());
        // One second is longer than the default animation, so its remaining steps and the finish
        // callback all run inside this call.
        f.clock.advance(1000);
        QVERIFY(!f.board.animating());
        QCOMPARE(f.animationsDone, 1);
    }

    void dragPlaysWithoutAnimation()
    {
        Fixture f;
        f.drag(f.at("g1"), f.at("f3"));
        QCOMPARE(f.host.lastUci(), QStringLiteral("g1f3"));
        // The hand has already carried the piece to its square, so the move is committed with
        // animate false.
        QCOMPARE(f.host.commits.last().second, false);
        QVERIFY(!f.board.animating());
    }

    void shortDragIsAClick()
    {
        Fixture f;
        const QPoint p = f.at("e2");
        QTest::mousePress(&f.board, Qt::LeftButton, {}, p);
        // Four pixels each way stay below the drag threshold and well inside e2, so the release
        // counts as a click on that square.
        QTest::mouseMove(&f.board, p + QPoint(4, 4));
        QVERIFY(!f.input.dragging());
        QTest::mouseRelease(&f.board, Qt::LeftButton, {}, p + QPoint(4, 4));
        QVERIFY(f.host.commits.isEmpty());
        // The selection survives the shaky click, which is why one more click is enough to play
        // the move.
        QCOMPARE(f.model.selected(), std::optional<int>(sq("e2")));
        f.click("e3");
        QCOMPARE(f.host.lastUci(), QStringLiteral("e2e3"));
        QVERIFY(f.host.commits.last().second);  // a click: animated
    }

    void dropJustBeyondTheEdgeCounts_data()
    {
        // Counted from the last pixel of the h-file: two pixels outside still belong to the edge
        // square, three no longer do.
        QTest::addColumn<int>("beyond");
        QTest::addColumn<bool>("plays");
        QTest::newRow("1 pixel") << 1 << true;
        QTest::newRow("2 pixels") << 2 << true;
        QTest::newRow("3 pixels") << 3 << false;
    }
    void dropJustBeyondTheEdgeCounts()
    {
        QFETCH(int, beyond);
        QFETCH(bool, plays);
        Fixture f;
        const BoardGeometry &g = f.board.geometryInfo();
        // Pixel columns count from zero, hence the minus one: with squares of 60 the h-file ends
        // at margin + 479.
        const int rightEdge = g.margin + 8 * g.square - 1;  // last pixel of the h-file
        // The height is that of h3, so a drop accepted at the edge is the legal knight move g1 to
        // h3.
        f.drag(f.at("g1"), QPoint(rightEdge + beyond, f.at("h3").y()));
        // Beyond the tolerance the drop is discarded and no move is committed.
        QCOMPARE(f.host.commits.size(), plays ? 1 : 0);
        if (plays)
            QCOMPARE(f.host.lastUci(), QStringLiteral("g1h3"));
    }

    void promotionDialogChoosesThePiece()
    {
        Fixture f("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
        f.click("a7");
        f.click("a8");
        QCOMPARE(f.host.promotions.size(), 1);
        // Looks first among the children of the board's window, then among the top-level widgets,
        // so the test does not depend on how the dialog is parented.
        auto *dialog = f.board.window()->findChild<PromotionDialog *>();
        if (!dialog)
            for (QWidget *w : QApplication::topLevelWidgets())
                if ((dialog = qobject_cast<PromotionDialog *>(w)))
                    break;
        QVERIFY(dialog);
        // Keeps processing events until the dialog shows, since it need not be visible as soon as
        // the click returns.
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->size(), QSize(420, 155));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Promotion"));
        // It cannot be closed except by choosing.
        dialog->close();
        // Both ways of dismissing the dialog are refused, because the pawn's move is still waiting
        // for its piece; the commit list stays empty until a button is pressed.
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(f.host.commits.isEmpty());
        // Buttons are found by piece type, so the test does not rely on their order in the dialog.
        QPushButton *knight = dialog->button(KNIGHT);
        QVERIFY(knight);
        QCOMPARE(knight->size(), QSize(88, 82));
        QTest::mouseClick(knight, Qt::LeftButton);
        QCOMPARE(f.host.commits.size(), 1);
        QCOMPARE(f.host.lastUci(), QStringLiteral("a7a8n"));
        QVERIFY(f.host.commits.last().second);  // a click-click promotion animates
        QTRY_VERIFY(!dialog->isVisible() || QApplication::topLevelWidgets().indexOf(dialog) < 0);
    }

    void modalPromotionReturnsTheChoice()
    {
        Fixture f;
        // askPromotion blocks until a piece is chosen, so the click has to be scheduled
        // beforehand. The zero timer fires inside the dialog's own event loop, when it is the
        // active modal widget.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<PromotionDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::mouseClick(dialog->button(BISHOP), Qt::LeftButton);
        });
        // The call returns the piece directly, without passing through BoardInput or the host.
        QCOMPARE(f.board.askPromotion(BLACK), BISHOP);
    }

    void premoveQueuedThenPlayedOrDropped_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("played");
        // In these positions Black is to move while the host's person is White, the state in which
        // the host allows premoves.
        QTest::newRow("played") << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1" << "g1" << "f3" << "e7e5" << true;
        QTest::newRow("long rook move, still legal") << "4k3/8/8/8/8/8/8/R3K3 b - - 0 1" << "a1" << "a8" << "e8d8" << true;
        // The pawn on a2 stands between a1 and a5. The premove can be queued all the same, because
        // whether it is legal is decided when it is due, after the reply.
        QTest::newRow("through a piece, dropped") << "4k3/8/8/8/8/8/P7/R3K3 b - - 0 1" << "a1" << "a5" << "e8d8" << false;
    }
    void premoveQueuedThenPlayedOrDropped()
    {
        QFETCH(QString, fen);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, reply);
        QFETCH(bool, played);
        Fixture f(fen);
        f.host.premoves = true;
        f.click(from.toLatin1().constData());
        // A premove's first click is kept as the premove source, so this test reads that and not
        // the ordinary selection.
        QCOMPARE(f.model.premoveSource(), std::optional<int>(sq(from.toLatin1().constData())));
        f.click(to.toLatin1().constData());
        QVERIFY(f.model.premove());
        // Queuing must not reach the host; the move waits in the model.
        QVERIFY(f.host.commits.isEmpty());
        // The premove is drawn as a dashed arrow in the premove colour.
        const QImage img = f.board.renderImage();
        const QPointF mid = (f.board.geometryInfo().centre(sq(from.toLatin1().constData())) +
                             f.board.geometryInfo().centre(sq(to.toLatin1().constData()))) / 2;
        bool premoveColourSeen = false;
        // Because the arrow is dashed, its exact midpoint may fall into a gap. A window of 13 by
        // 13 pixels around it is searched for the colour instead.
        for (int d = -6; d <= 6 && !premoveColourSeen; ++d)
            for (int e = -6; e <= 6 && !premoveColourSeen; ++e)
                premoveColourSeen = img.pixelColor(mid.toPoint() + QPoint(d, e)) == QColor("#b58cff");
        QVERIFY(premoveColourSeen);
        // The reply changes the model's position and nothing more. Trying the premove is a
        // separate call, made here in the controller's place.
        QVERIFY(f.host.opponentPlays(reply));
        // The return value tells whether the queued move was played. A dropped one commits
        // nothing.
        QCOMPARE(f.input.play_queued_premove(), played);
        QCOMPARE(f.host.commits.size(), played ? 1 : 0);
        if (played)
            QCOMPARE(f.host.lastUci(), from + to);
        // The queue is emptied in both cases, so a dropped premove cannot come back on a later
        // turn.
        QVERIFY(!f.model.premove());
    }

    void rightDragArrowsToggledAndNumbered()
    {
        Fixture f;
        f.drag(f.at("e2"), f.at("e4"), Qt::RightButton);
        f.drag(f.at("d2"), f.at("d4"), Qt::RightButton);
        // The list keeps the order of drawing, which is also the order of the numbers on the
        // arrows.
        QCOMPARE(f.model.manualArrows(), (QList<QPair<int, int>>{{sq("e2"), sq("e4")}, {sq("d2"), sq("d4")}}));
        // Each committed arrow carries its number on a dark disc 38 % along its way.
        const BoardGeometry &g = f.board.geometryInfo();
        // For e2 to e4 the way is two squares, 120 pixels at the default size, so the disc sits
        // about 46 pixels from the centre of e2. The sample is taken six pixels to the left of the
        // disc's centre, so that it meets the disc and not the digit.
        auto discAt = [&](const char *a, const char *b) {
            const QPointF p = g.centre(sq(a)) + (g.centre(sq(b)) - g.centre(sq(a))) * 0.38;
            return p.toPoint() + QPoint(-6, 0);
        };
        QImage img = f.board.renderImage();
        QCOMPARE(img.pixelColor(discAt("e2", "e4")), QColor("#10121d"));
        QCOMPARE(img.pixelColor(discAt("d2", "d4")), QColor("#10121d"));
        // The same right-drag again removes it.
        f.drag(f.at("e2"), f.at("e4"), Qt::RightButton);
        // Removing the first arrow leaves the second untouched in the list.
        QCOMPARE(f.model.manualArrows(), (QList<QPair<int, int>>{{sq("d2"), sq("d4")}}));
        img = f.board.renderImage();
        QVERIFY(img.pixelColor(discAt("e2", "e4")) != QColor("#10121d"));
    }

    void rightClickTogglesMark()
    {
        Fixture f;
        QTest::mouseClick(&f.board, Qt::RightButton, {}, f.at("c6"));
        QVERIFY(f.model.manualMarks().contains(sq("c6")));
        // The mark is sampled four pixels inside the square's top left corner, where its colour
        // must show without blending.
        const QPoint corner = f.board.geometryInfo().topLeft(sq("c6")) + QPoint(4, 4);
        QCOMPARE(f.board.renderImage().pixelColor(corner), QColor("#ef4444"));
        QTest::mouseClick(&f.board, Qt::RightButton, {}, f.at("c6"));
        QVERIFY(!f.model.manualMarks().contains(sq("c6")));
        // A left click on the frame clears the annotations.
        QTest::mouseClick(&f.board, Qt::RightButton, {}, f.at("c6"));
        // The point lies in the margin outside the squares, so the click selects nothing and
        // serves to clear.
        QTest::mouseClick(&f.board, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!f.model.hasManualAnnotations());
    }

    void animationSpeeds_data()
    {
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("interval");
        // Steps times interval gives the whole duration: 20 times 35 is 700 ms, and 4 times 17 is
        // 68 ms.
        QTest::newRow("very slow") << "Very Slow" << 20 << 35;
        QTest::newRow("very fast") << "Very Fast" << 4 << 17;
    }
    void animationSpeeds()
    {
        QFETCH(QString, speed);
        QFETCH(int, steps);
        QFETCH(int, interval);
        Fixture f("4k3/8/8/8/8/8/8/4K1N1 w - - 0 1");
        BoardLook look = f.board.look();
        look.moveSpeed = speed;
        // The speed is part of the look, so it has to be set before the animation starts.
        f.board.setLook(look);
        ChessBoard b = f.model.board();
        QVERIFY(b.pushUci("g1f3"));
        // The knight must already stand on f3 in the model, since an animation towards an empty
        // square ends immediately.
        f.model.setBoard(b);
        int done = 0;
        f.board.animate_piece_move(sq("g1"), sq("f3"), QChar('N'), [&] { ++done; });
        QCOMPARE(f.board.animationSteps(), steps);
        QCOMPARE(f.board.animationInterval(), interval);
        QCOMPARE(f.board.animationStep(), 1);  // the first step at once
        // Checks both sides of each tick: one millisecond early the old step still holds, and on
        // the interval the next begins. At Very Fast the steps start at 0, 17, 34 and 51 ms.
        for (int k = 2; k <= steps; ++k) {
            f.clock.advance(interval - 1);
            QCOMPARE(f.board.animationStep(), k - 1);
            f.clock.advance(1);
            QCOMPARE(f.board.animationStep(), k);
        }
        QCOMPARE(done, 0);
        // The last step also lasts a full interval before the callback runs, so Very Fast finishes
        // at 68 ms and not at 51.
        f.clock.advance(interval);
        QVERIFY(!f.board.animating());
        QCOMPARE(done, 1);
    }

    void immediateOrEmptyDestinationRunsAtOnce()
    {
        Fixture f;
        int done = 0;
        f.board.animate_piece_move(sq("e2"), sq("e4"), QChar('P'), [&] { ++done; });  // e4 is empty
        // The callback runs inside the call, without the clock being advanced, so callers can rely
        // on it even when nothing is animated.
        QCOMPARE(done, 1);
        BoardLook look = f.board.look();
        look.moveSpeed = QStringLiteral("Immediate");
        f.board.setLook(look);
        // e2 holds a pawn, so this time the target is not empty and the speed alone makes the move
        // immediate.
        f.board.animate_piece_move(sq("e1"), sq("e2"), QChar('P'), [&] { ++done; });
        QCOMPARE(done, 2);
        // No timer may remain, or a later tick could call back for a move that is already
        // finished.
        QCOMPARE(f.clock.pending_count(), std::size_t(0));
    }

    void resizeInMidFlight()
    {
        Fixture f;
        f.click("g1");
        f.click("f3");
        QVERIFY(f.board.animating());
        // Stops partway through, so that the resize meets an animation with steps still to come.
        f.clock.advance(40);
        const int step = f.board.animationStep();
        f.board.setBoardGeometry(90, 45);
        QVERIFY(f.board.animating());
        // The resize must neither restart nor skip the animation: the step stays the same while
        // the geometry changes around it.
        QCOMPARE(f.board.animationStep(), step);
        // Eight squares of 90 and a margin of 45 on both sides give 810 pixels each way.
        QCOMPARE(f.board.size(), QSize(8 * 90 + 90, 8 * 90 + 90));
        QVERIFY(!f.board.renderImage().isNull());
        f.clock.advance(1000);
        QVERIFY(!f.board.animating());
        QCOMPARE(f.animationsDone, 1);
        // The new size maps clicks to the right squares.
        f.click("e7");
        // After the knight move Black is to move, so the pawn on e7 can be selected.
        QCOMPARE(f.model.selected(), std::optional<int>(sq("e7")));
    }

    void flippedBoardMapsClicks()
    {
        Fixture f;
        f.model.setFlipped(true);
        const BoardGeometry &g = f.board.geometryInfo();
        QTest::mouseClick(&f.board, Qt::LeftButton, {}, QPoint(g.margin + 5, g.margin + 5));  // top-left: h1
        QCOMPARE(f.model.selected(), std::optional<int>(sq("h1")));
        // The rook on h1 is still selected; clicking another piece of the same side moves the
        // selection instead of trying a move.
        f.click("d2");
        QCOMPARE(f.model.selected(), std::optional<int>(sq("d2")));
        f.click("d4");
        QCOMPARE(f.host.lastUci(), QStringLiteral("d2d4"));
    }

    void boardAreaFitsOnTheCoalescingTimer()
    {
        BoardModel model;
        FakeClockSource clock;
        // The board is built without a BoardInput, which is enough here because the test only
        // looks at sizes.
        auto *board = new BoardWidget(&model, nullptr, &clock);
        auto *bar = new EvaluationBar(&model);
        BoardArea area(board, bar, &clock);
        area.resize(1000, 700);
        area.show();
        // Resizing only schedules the fit, so the board still has its initial square size until
        // the clock moves on.
        QCOMPARE(board->geometryInfo().square, 60);
        clock.advance(16);
        // The height is the limit here, not the width: eight squares of 76 plus 76 for the two
        // margins make 684 of the 700 pixels.
        QCOMPARE(board->geometryInfo().square, 76);
        QCOMPARE(board->size(), QSize(76 * 8 + 76, 76 * 8 + 76));
        // The bar takes the board's full height, margins included, and keeps its width of 18.
        QCOMPARE(bar->size(), QSize(18, 76 * 8 + 76));
        area.resize(150, 150);  // too small: nothing changes
        clock.advance(16);
        QCOMPARE(board->geometryInfo().square, 76);
    }

    void piecesAndThemesFromTheAssets()
    {
        Fixture f;
        QCOMPARE(f.board.look().themeName, QStringLiteral("ZEL Studio Pro"));
        QCOMPARE(f.board.look().pieceSetName, QStringLiteral("cardinal"));
        // Image pieces are cropped to their content and scaled to 90 % of the square.
        const QPixmap king = f.board.pieceImage(QChar('K'));
        QVERIFY(!king.isNull());
        // With squares of 60, 90 % is 54. The larger side is compared because a cropped piece is
        // seldom square.
        QCOMPARE(std::max(king.width(), king.height()), 54);
        QStringList log;
        // The logger is set before the look changes, so a complaint about the new piece set would
        // be caught.
        f.board.setLogger([&](const QString &line) { log << line; });
        BoardLook look = f.board.look();
        look.pieceSetName = QStringLiteral("Clip");
        look.pieceScalePercent = 50;
        f.board.setLook(look);
        // For this set the pixmap keeps the full 60 pixel square although the scale is set to 50
        // %.
        QCOMPARE(f.board.pieceImage(QChar('q')).size(), QSize(60, 60));
        QVERIFY(log.isEmpty());
        // A missing theme image is logged and the board is drawn flat.
        look.themeImage = QStringLiteral("/nonexistent/board.png");
        f.board.setLook(look);
        const QImage img = f.board.renderImage();
        // One message is expected after setting the look and drawing, so the failed load is not
        // reported a second time by the drawing.
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().startsWith(QStringLiteral(" Tema scacchiera non caricato: ")));
        // The point is in the middle of the square's width, three pixels below its top edge, where
        // the rook on a1 does not cover the square's colour.
        const QPoint a1 = f.board.geometryInfo().topLeft(sq("a1")) + QPoint(30, 3);
        QCOMPARE(img.pixelColor(a1), QColor(BoardWidget::FlatDark));
    }

    void threatMarkersAndDraggedPiece()
    {
        Fixture f("4q2k/8/8/8/8/8/8/4R1K1 w - - 0 1");
        // Draws the board anew on each call and counts the pixels that have exactly the marker's
        // colour, so blended edge pixels are left out.
        auto threatPixels = [&](QRect area) {
            const QImage img = f.board.renderImage();
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += img.pixelColor(x, y) == QColor("#ff2bd6");
            return n;
        };
        const QRect e8(f.board.geometryInfo().topLeft(sq("e8")), QSize(60, 60));
        QCOMPARE(threatPixels(e8), 0);
        f.model.setShowThreats(true);  // the queen and the rook attack each other
        // Asks for more than ten pixels and not an exact number, so that the marker's precise
        // shape may change without breaking the test.
        QVERIFY(threatPixels(e8) > 10);
        // While a piece is dragged its square is drawn empty.
        const QPoint centre = f.at("e1");
        QTest::mousePress(&f.board, Qt::LeftButton, {}, centre);
        // Thirty pixels are enough to turn the press into a drag. The button stays down while the
        // images are taken.
        QTest::mouseMove(&f.board, centre + QPoint(0, -30));
        QVERIFY(f.input.dragging());
        f.model.setShowThreats(false);
        f.model.setSelection(std::nullopt);  // only the piece's absence differs below
        // The same position without the rook serves as the reference picture for an empty e1.
        Fixture empty("4q2k/8/8/8/8/8/8/6K1 w - - 0 1");
        const QImage dragged = f.board.renderImage(), without = empty.board.renderImage();
        // The samples lie at the centre of e1 or below it, away from the pointer, which is 30
        // pixels higher. They fall where the rook would be drawn if its square were not left
        // empty.
        for (QPoint d : {QPoint(0, 0), QPoint(0, 20), QPoint(-10, 10), QPoint(10, 10)})
            QCOMPARE(dragged.pixelColor(centre + d), without.pixelColor(centre + d));
        // Ends the drag before the fixture goes away.
        QTest::mouseRelease(&f.board, Qt::LeftButton, {}, centre + QPoint(0, -30));
    }

    void lastMoveArrowFromA1()
    {
        // Square 0 is a square like any other: a1-a3 gets its arrow (fill "#38bdf8").
        Fixture f("4k3/8/8/8/8/R7/8/4K3 b - - 0 1");
        f.model.setLastMove(sq("a1"), sq("a3"));
        const BoardGeometry &g = f.board.geometryInfo();
        // Halfway between the centres of a1 and a2 the sample meets the arrow's shaft, clear of
        // the rook that already stands on a3.
        const QPoint mid = ((g.centre(sq("a1")) + g.centre(sq("a2"))) / 2).toPoint();
        QCOMPARE(f.board.renderImage().pixelColor(mid), QColor("#38bdf8"));
        // Having no last move is expressed by an empty optional and not by a number, which leaves
        // 0 free to mean a1.
        f.model.setLastMove(std::nullopt, std::nullopt);
        QVERIFY(f.board.renderImage().pixelColor(mid) != QColor("#38bdf8"));
    }

    // The focused board takes its keys before the window's shortcuts, names its squares in the interface language and plays through
    // the squares' press actions.
    void keyboardAndAccessibility()
    {
        Fixture f;
        f.board.activateWindow();
        // Keyboard focus needs an active window, so the test waits for activation before it sets
        // and checks the focus.
        QVERIFY(QTest::qWaitForWindowActive(&f.board));
        f.board.setFocus();
        QVERIFY(f.board.hasFocus());
        // Competes for the same key as the board. If the board did not claim Left for itself, the
        // shortcut would fire and the spy would count it.
        auto *browse = new QShortcut(QKeySequence(Qt::Key_Left), &f.board);
        QSignalSpy browsed(browse, &QShortcut::activated);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&f.board);
        // The board exposes one accessible child per square, and the child's index is the square
        // number, so sq can be used to address it.
        QVERIFY(iface && iface->childCount() == 64);

        QTest::keyClick(&f.board, Qt::Key_Left);  // e2 -> d2, not the window's Left
        QCOMPARE(browsed.count(), 0);
        QCOMPARE(f.board.keyboard().cursor(), sq("d2"));
        // Focus in the accessible tree follows the keyboard cursor, so the focused square can be
        // announced as the cursor moves.
        QCOMPARE(iface->focusChild(), iface->child(sq("d2")));
        QVERIFY(iface->child(sq("d2"))->state().focused);
        QTest::keyClick(&f.board, Qt::Key_Right);
        QTest::keyClick(&f.board, Qt::Key_Space);
        QVERIFY(iface->child(sq("e2"))->state().selected);
        // The board's description carries the latest announcement, here that of the pick-up by
        // Space.
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Picked up: e2, white pawn."));
        QTest::keyClick(&f.board, Qt::Key_Up);
        QTest::keyClick(&f.board, Qt::Key_Up);
        // Nothing has been typed, so Return drops the picked-up pawn on the cursor's square, e4.
        QTest::keyClick(&f.board, Qt::Key_Return);
        QCOMPARE(f.host.lastUci(), QStringLiteral("e2e4"));
        QCOMPARE(iface->child(sq("e4"))->text(QAccessible::Name), QStringLiteral("e4, white pawn"));
        QCOMPARE(iface->child(sq("e4"))->rect().size(), QSize(f.board.geometryInfo().square, f.board.geometryInfo().square));
        // rect and childAt use the same coordinates, so the centre of a square's rectangle must
        // lead back to that square.
        QCOMPARE(iface->childAt(iface->child(sq("h8"))->rect().center().x(), iface->child(sq("h8"))->rect().center().y()),
                 iface->child(sq("h8")));
        // Typed, with what is typed drawn and read, then by the press actions.
        QVERIFY(f.host.opponentPlays("e7e5"));
        // White must be to move again for a typed move to be accepted, which is why Black's reply
        // was put on the board first.
        QTest::keyClicks(&f.board, "Nf3");
        QCOMPARE(f.board.keyboard().typed(), QStringLiteral("Nf3"));
        QTest::keyClick(&f.board, Qt::Key_Return);
        QCOMPARE(f.host.lastUci(), QStringLiteral("g1f3"));
        QVERIFY(f.host.opponentPlays("b8c6"));
        const QString press = QAccessibleActionInterface::pressAction();
        // The first press picks up the bishop and the second, on b5, drops it; the two calls stand
        // for two clicks.
        iface->child(sq("f1"))->actionInterface()->doAction(press);
        iface->child(sq("b5"))->actionInterface()->doAction(press);
        QCOMPARE(f.host.lastUci(), QStringLiteral("f1b5"));
        // The names follow the interface language.
        UiText::setLanguage(QStringLiteral("it"));
        // The same interface object gives the new names, so the texts are made when asked for and
        // not stored when it was created.
        QCOMPARE(iface->child(sq("b5"))->text(QAccessible::Name), QStringLiteral("b5, alfiere bianco"));
        QCOMPARE(iface->child(sq("f1"))->text(QAccessible::Name), QStringLiteral("f1, vuota"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Scacchiera"));
        // Puts English back, since the setting outlives this test.
        UiText::setLanguage(QStringLiteral("en"));
    }

    void evaluationBar()
    {
        BoardModel model;
        // The bar takes its value from the model, so changing the model and painting again is all
        // the test needs to do.
        EvaluationBar bar(&model);
        bar.setFixedSize(18, 400);
        // Paints straight into an image of the bar's size, so the bar need not be shown.
        auto render = [&] {
            QImage img(bar.size(), QImage::Format_ARGB32);
            QPainter p(&img);
            bar.paintBar(p);
            return img;
        };
        model.setEvaluation(235);
        QImage img = render();
        // White's share is 0.5 + 0.235 * 0.45 = 0.60575 for an evaluation of 235. The rest,
        // 0.39425 of 400 pixels, rounds to 158, which is where Black's part at the top ends.
        const int split = int(std::lround(400 * (1.0 - (0.5 + 0.235 * 0.45))));
        QCOMPARE(img.pixelColor(1, split - 4), QColor("#16161d"));
        QCOMPARE(img.pixelColor(1, split + 3), QColor("#e9e8df"));
        // The boundary itself has its own colour, so the samples on both sides keep a few pixels
        // away from it.
        QCOMPARE(img.pixelColor(1, split), QColor("#e94560"));
        QCOMPARE(BoardModel::evaluationLabel(235, {}), QStringLiteral("+2.35"));
        model.setEvaluation(100000);
        QCOMPARE(BoardModel::evaluationLabel(model.evaluation(), model.evaluationText()), QStringLiteral("#"));
        img = render();
        // White's share stops at 95 % however large the value. Of 400 pixels that leaves 20 for
        // Black, and the sample at 16 must still be dark.
        QCOMPARE(img.pixelColor(1, 400 - int(400 * 0.95) - 4), QColor("#16161d"));
        model.setEvaluationAllowed(false);
        img = render();
        // With the evaluation not allowed the bar shows a neutral colour, although the model still
        // holds the large value set before.
        QCOMPARE(img.pixelColor(5, 200), QColor("#343442"));
    }
};

// Unlike the guiless variant, this main creates the application object that widgets need.
QTEST_MAIN(TestBoardWidget)
#include "tst_boardwidget.moc"
