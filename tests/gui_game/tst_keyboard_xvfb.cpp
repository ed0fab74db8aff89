// A whole game without a mouse, as a blind player plays it, on an X display with the real
// engine: the position is typed into the FEN field, Ctrl+Shift+N plays from it against the
// personality, and every move is entered by keyboard (typed SAN, arrows and Space) or by
// the squares' accessible press action, until the mate. After every move the 64 squares'
// accessible names are read back and compared with the game's position; the readings of
// the board and the clock are asked for by their keys; the result window closes with Enter.

#include "waitfor.h"
#include "widgets/boardwidget.h"
#include "widgets/gameresultdialog.h"
#include "app/zelchessgui.h"
#include "game/gamesession.h"
#include "persistence/pgnreader.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// White's choice: a mate when there is one, else the move that leaves Black the fewest
// replies without stalemate and without a piece to take. From the position below it mates
// in at most five moves against every defence (checked over all of Black's replies).
std::optional<ChessMove> chooseMove(const ChessBoard &b)
{
    std::optional<ChessMove> best;
    size_t fewest = SIZE_MAX;
    for (ChessMove m : b.legalMoves()) {
        ChessBoard a = b;
        a.push(m);
        if (a.isCheckmate())
            return m;
        const auto replies = a.legalMoves();
        if (replies.empty())
            continue;
        if (std::any_of(replies.begin(), replies.end(), [&](ChessMove r) { return a.isCapture(r); }))
            continue;
        if (replies.size() < fewest) {
            fewest = replies.size();
            best = m;
        }
    }
    return best;
}

// The accessible name a square should have, written out here independently of the program.
QString expectedName(const ChessBoard &b, int square)
{
    static const char *const names[] = {"", "pawn", "knight", "bishop", "rook", "queen", "king"};
    const QString label = QString(QChar('a' + (square & 7))) + QChar('1' + (square >> 3));
    const Piece pc = b.position().piece_on(Square(square));
    if (pc == NO_PIECE)
        return label + QStringLiteral(", empty");
    return label + QStringLiteral(", ") + (color_of(pc) == WHITE ? "white " : "black ") + names[type_of(pc)];
}

// Counts the mouse presses the application receives (there must be none).
class MouseCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            ++presses;
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

class TestKeyboardXvfb : public QObject {
    Q_OBJECT
private slots:
    void wholeGameByKeyboardAndAccessibility()
    {
        QTemporaryDir base;
        {
            // One minute each keeps the engine's answers short.
            QFile settings(base.filePath("zel_settings.json"));
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(R"({"language": "en", "base_white_time_ms": 60000, "base_increment_ms": 0,
                               "move_announcements": false, "piece_move_speed": "Fast"})");
        }
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MouseCounter mouse;
        qApp->installEventFilter(&mouse);
        GameController *game = window.game();
        BoardWidget *board = window.gameColumn()->board();
        QVERIFY(window.engine_mgr()->isRunning());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(board);
        QVERIFY(iface);
        QCOMPARE(iface->childCount(), 64);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Chess board"));
        QCOMPARE(iface->child(12)->text(QAccessible::Name), QStringLiteral("e2, white pawn"));

        // The position through the FEN field, then Ctrl+Shift+N on the board plays from it.
        const QString fen = QStringLiteral("8/8/4k3/8/8/p7/P7/1Q2K1Q1 w - - 0 1");
        QLineEdit *fenField = window.informationPanel().fenField;
        fenField->setFocus();
        QTest::keyClick(fenField, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(fenField, fen);
        QTest::keyClick(fenField, Qt::Key_Return);
        QVERIFY(waitFor([&] { return game->state().setup_position_active; }, 2000));
        board->setFocus();
        QVERIFY(waitFor([&] { return board->hasFocus(); }, 2000));
        QTest::keyClick(board, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([&] { return game->game_running(); }, 2000));
        QCOMPARE(game->state().start_fen, fen);
        QCOMPARE(game->state().human_side, QStringLiteral("white"));
        const QString opponent = game->state().current_personality.name;
        QVERIFY(!opponent.isEmpty());
        QStringList spoken;
        game->hooks().speak.listen([&](const QString &text) { spoken << text; });

        // On the focused board the arrows move the cursor; the window's browsing keys wait.
        QList<QSignalSpy *> browsing;
        for (QShortcut *shortcut : window.findChildren<QShortcut *>())
            if (shortcut->key() == QKeySequence(Qt::Key_Left) || shortcut->key() == QKeySequence(Qt::Key_Right))
                browsing << new QSignalSpy(shortcut, &QShortcut::activated);
        QVERIFY(!browsing.isEmpty());
        QTest::keyClick(board, Qt::Key_Left);
        QCOMPARE(board->keyboard().cursor(), 11);  // d2
        QCOMPARE(iface->focusChild(), iface->child(11));
        QVERIFY(iface->child(11)->state().focused);
        QTest::keyClick(board, Qt::Key_Right);
        for (QSignalSpy *spy : browsing)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(browsing);

        auto readBack = [&](const char *when) {
            for (int s = 0; s < 64; ++s)
                QVERIFY2(iface->child(s)->text(QAccessible::Name) == expectedName(game->board(), s),
                         qPrintable(QStringLiteral("%1: %2 reads '%3'").arg(when).arg(s).arg(iface->child(s)->text(QAccessible::Name))));
        };
        auto moveCursorTo = [&](int target) {
            while (board->keyboard().cursor() != target) {
                const int c = board->keyboard().cursor();
                const Qt::Key key = (target & 7) > (c & 7)   ? Qt::Key_Right
                                    : (target & 7) < (c & 7) ? Qt::Key_Left
                                    : (target >> 3) > (c >> 3) ? Qt::Key_Up
                                                               : Qt::Key_Down;
                QTest::keyClick(board, key);
            }
            QCOMPARE(iface->focusChild(), iface->child(target));
        };

        QStringList played;
        int method = 0;
        for (int turn = 0; turn < 12 && game->game_running(); ++turn) {
            QVERIFY2(waitFor([&] { return !game->game_running() || (game->is_person_turn() && !game->state().move_transition_pending); },
                             30000),
                     "the engine did not answer");
            if (!game->game_running())
                break;
            readBack("before White's move");
            const auto move = chooseMove(game->board());
            QVERIFY(move);
            const QString san = game->board().san(*move);
            const int from = int(from_sq(*move)), to = int(to_sq(*move));
            const int plies = int(game->state().move_history.size());
            switch (method++ % 3) {
            case 0:  // typed SAN, then Enter
                QTest::keyClicks(board, san);
                QTest::keyClick(board, Qt::Key_Return);
                break;
            case 1:  // the cursor, Space to pick up, Space to drop
                moveCursorTo(from);
                QTest::keyClick(board, Qt::Key_Space);
                QCOMPARE(board->lastAnnouncement(), QStringLiteral("Picked up: %1.").arg(expectedName(game->board(), from)));
                moveCursorTo(to);
                QTest::keyClick(board, Qt::Key_Space);
                break;
            default:  // the squares' accessible press action
                iface->child(from)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                iface->child(to)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                break;
            }
            QVERIFY2(waitFor([&] { return int(game->state().move_history.size()) > plies; }, 3000), qPrintable(san));
            played << san;
            QVERIFY(waitFor([&] { return !game->state().move_transition_pending; }, 3000));
            readBack("after White's move");
        }
        QVERIFY2(waitFor([&] { return !game->game_running(); }, 30000), qPrintable(played.join(' ')));
        QVERIFY2(played.size() <= 5, qPrintable(played.join(' ')));
        QCOMPARE(game->state().last_game_result, QStringLiteral("1-0"));
        QCOMPARE(game->state().last_game_termination, QStringLiteral("checkmate"));

        // The result window closes with Enter.
        GameResultDialog *result = nullptr;
        QVERIFY(waitFor([&] {
            result = qobject_cast<GameResultDialog *>(QApplication::activeModalWidget());
            return result != nullptr;
        }, 5000));
        if (const QString shots = qEnvironmentVariable("ZEL_SHOTS_DIR"); !shots.isEmpty())
            window.grab().save(shots + QStringLiteral("/keyboard_game_mate.png"));
        QTest::keyClick(result, Qt::Key_Return);
        QVERIFY(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 3000));

        // The readings by their keys, and what the squares say at the end.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        board->setFocus();
        QVERIFY(waitFor([&] { return board->hasFocus(); }, 2000));
        if (const QString shots = qEnvironmentVariable("ZEL_SHOTS_DIR"); !shots.isEmpty()) {
            QTest::keyClicks(board, "Qd");
            QTest::keyClick(board, Qt::Key_Left);
            QTest::qWait(100);
            window.grab().save(shots + QStringLiteral("/keyboard_cursor_and_typing.png"));
            QTest::keyClick(board, Qt::Key_Escape);
        }
        QTest::keyClick(board, Qt::Key_R, Qt::ControlModifier);
        QVERIFY2(board->lastAnnouncement().startsWith(QStringLiteral("Last move: White Queen"))
                     && board->lastAnnouncement().endsWith(QStringLiteral("Checkmate.")),
                 qPrintable(board->lastAnnouncement()));
        QCOMPARE(iface->text(QAccessible::Description), board->lastAnnouncement());
        QTest::keyClick(board, Qt::Key_T, Qt::ControlModifier);
        QVERIFY2(board->lastAnnouncement().startsWith(QStringLiteral("White ")) && board->lastAnnouncement().contains(", Black "),
                 qPrintable(board->lastAnnouncement()));
        QCOMPARE(spoken.last(), board->lastAnnouncement());  // the speech hook hears the readings
        // The command keys press the panels' buttons: flip and back; a draw offer after the end is refused.
        QTest::keyClick(board, Qt::Key_F, Qt::ControlModifier);  // the button's own shortcut (an animated click)
        QVERIFY(waitFor([&] { return board->model()->flipped(); }, 2000));
        QTest::keyClick(board, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return !board->model()->flipped(); }, 2000));
        QVERIFY(!window.informationPanel().drawButton->isEnabled());
        QTest::keyClick(board, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(board->lastAnnouncement(), QStringLiteral("Not available now."));
        QTest::keyClick(board, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(board->lastAnnouncement().contains(QStringLiteral("Black: king")), qPrintable(board->lastAnnouncement()));
        readBack("at the end");
        QCOMPARE(mouse.presses, 0);
        qApp->removeEventFilter(&mouse);
        qInfo().noquote() << "Keyboard game against" << opponent << ":" << played.join(' ');
        window.close();
    }

    // A loaded game browsed by keys to move 20; Ctrl+Shift+N plays from there, the person
    // types the game's next move and the real engine answers from that position.
    void fromMoveTwentyOfALoadedGameWithTheEngine()
    {
        const QString pgnPath = QStringLiteral(ZEL_SOURCE_DIR "/tests/data/pgn/lichess_broadcast-sample.pgn");
        PgnReadResult read;
        QString error;
        QVERIFY(pgn::readFile(pgnPath, &read, &error));
        const QStringList line = read.games.front().mainLineUci();
        ChessBoard atTwenty = read.games.front().startBoard();
        for (int i = 0; i < 40; ++i)
            QVERIFY(atTwenty.pushUci(line.at(i)));
        QTemporaryDir base;
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.player = QStringLiteral("Ada");
        options.pgnFile = pgnPath;
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        GameController *game = window.game();
        BoardWidget *board = window.gameColumn()->board();
        QVERIFY(waitFor([&] { return game->state().pgn_game_shown; }, 10000));
        // Browsing keys go to the window while a button, not the board, has the focus.
        window.informationPanel().navFirst->setFocus();
        QTest::keyClick(window.informationPanel().navFirst, Qt::Key_Home);
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(window.informationPanel().navFirst, Qt::Key_Right);
        QVERIFY(waitFor([&] { return game->board().fen() == atTwenty.fen() || board->model()->board().fen() == atTwenty.fen(); }, 3000));
        board->setFocus();
        QVERIFY(waitFor([&] { return board->hasFocus(); }, 2000));
        QTest::keyClick(board, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([&] { return game->game_running(); }, 2000));
        QCOMPARE(game->state().start_fen, atTwenty.fen());
        QCOMPARE(game->state().human_side, atTwenty.turn() == WHITE ? QStringLiteral("white") : QStringLiteral("black"));
        const QString san = atTwenty.san(*atTwenty.parseUci(line.at(40)));
        QTest::keyClicks(board, san);
        QTest::keyClick(board, Qt::Key_Return);
        QVERIFY2(waitFor([&] { return game->state().move_history.size() == 2 && !game->state().move_transition_pending; }, 30000),
                 "the engine did not answer");
        QCOMPARE(game->state().move_history.first(), line.at(40));
        ChessBoard after = atTwenty;
        QVERIFY(after.pushUci(line.at(40)));
        const QString answer = after.san(*after.parseUci(game->state().move_history.at(1)));
        QVERIFY2(board->lastAnnouncement().startsWith(QStringLiteral("Last move: Black")), qPrintable(board->lastAnnouncement()));
        if (const QString shots = qEnvironmentVariable("ZEL_SHOTS_DIR"); !shots.isEmpty())
            window.grab().save(shots + QStringLiteral("/play_from_move_20.png"));
        qInfo().noquote() << "From move 20 (" << atTwenty.fen() << "):" << san << "answered by the engine with" << answer;
        window.close();
    }
};

QTEST_MAIN(TestKeyboardXvfb)
#include "tst_keyboard_xvfb.moc"
