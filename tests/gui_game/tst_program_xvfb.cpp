// The program as a person meets it, on a 1600x1000 X display: started with a player
// name it shows its board at once; a drag and a click-click each play a move that the
// real engine answers; an illegal move changes nothing; the window fits the screen. While
// the game runs, loading waits; Ctrl+N asks before it leaves the game (resigned, then a new
// game whose start the FEN field shows), and a double click on New game resigns nothing.

#include "waitfor.h"
#include "widgets/boardwidget.h"
#include "widgets/gameresultdialog.h"
#include "app/zelchessgui.h"
#include "game/gamesession.h"
#include "persistence/usernotices.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {
QPoint centre(BoardWidget *board, int square)
{
    const BoardGeometry &g = board->geometryInfo();
    int file = square & 7, rank = square >> 3;
    const bool flipped = board->model()->flipped();
    const int col = flipped ? 7 - file : file;
    const int row = flipped ? rank : 7 - rank;
    return QPoint(g.margin + col * g.square + g.square / 2, g.margin + row * g.square + g.square / 2);
}

int sq(const char *name)
{
    return (name[1] - '1') * 8 + (name[0] - 'a');
}

}  // namespace

class TestProgramXvfb : public QObject {
    Q_OBJECT
private slots:
    // A damaged settings file: the profile is found again from its folder and a message
    // on screen says what was damaged and what was recovered.
    void damagedSettingsAreToldOnScreen()
    {
        QTemporaryDir base;
        QVERIFY(QDir().mkpath(base.filePath("zeldb/profiles/ada")));
        QFile profile(base.filePath("zeldb/profiles/ada/profile.json"));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("{\"player_name\": \"Ada\", \"player_country\": \"Spain\", \"player_elo\": 1642}");
        profile.close();
        QFile settings(base.filePath("zel_settings.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{\"threads\": 2, \"profiles\": [{\"id\": \"ad");
        settings.close();
        UserNotices::instance().clear();
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 15000));
        QMessageBox *box = nullptr;
        QVERIFY(waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("user_notice") && w->isVisible())
                    box = qobject_cast<QMessageBox *>(w);
            return box != nullptr;
        }, 5000));
        QVERIFY2(box->text().contains("zel_settings.json") && box->text().contains("Ada"), qPrintable(box->text()));
        const Settings &s = window.session()->settings();
        QCOMPARE(s.profiles.size(), 1);
        QCOMPARE(s.active_profile_id, QStringLiteral("ada"));
        QCOMPARE(s.player_elo, 1642);
        QVERIFY(!QFileInfo::exists(base.filePath("zeldb/profiles/ada-2")));
        if (const QByteArray shots = qgetenv("ZEL_SHOTS_DIR"); !shots.isEmpty()) {
            QTest::qWait(300);
            box->grab().save(QString::fromLocal8Bit(shots) + "/damaged_settings_notice.png");
            window.grab().save(QString::fromLocal8Bit(shots) + "/damaged_settings_window.png");
        }
        box->close();
    }

    void playsMovesAsAPersonWould()
    {
        QTemporaryDir base;
        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GameController *game = window.game();
        BoardWidget *board = window.gameColumn()->board();
        QVERIFY(game && board);
        QVERIFY(window.engine_mgr()->isRunning());
        QTest::qWait(200);  // the board has been fitted to its area

        // The window fits the available screen.
        const QRect avail = window.screen()->availableGeometry();
        QVERIFY2(avail.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())
                                .arg(avail.width())
                                .arg(avail.height())));

        // An illegal move (the king two squares forward) changes nothing.
        QTest::mouseClick(board, Qt::LeftButton, {}, centre(board, sq("e1")));
        QTest::mouseClick(board, Qt::LeftButton, {}, centre(board, sq("e3")));
        QTest::qWait(50);
        QVERIFY(game->state().move_history.isEmpty());
        QTest::mouseClick(board, Qt::LeftButton, {}, centre(board, sq("e1")));  // deselect

        // A drag e2-e4.
        const QPoint from = centre(board, sq("e2")), to = centre(board, sq("e4"));
        QTest::mousePress(board, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(board, from + (to - from) * i / 10, 5);
        QTest::mouseRelease(board, Qt::LeftButton, {}, to);
        QVERIFY(waitFor([&] { return game->state().move_history.size() >= 1; }, 2000));
        QCOMPARE(game->state().move_history.first(), QStringLiteral("e2e4"));
        QVERIFY2(waitFor([&] { return game->state().move_history.size() >= 2 && !game->state().move_transition_pending; }, 30000),
                 "the engine did not answer the drag");

        // A click-click d2-d4 (animated).
        QTest::mouseClick(board, Qt::LeftButton, {}, centre(board, sq("d2")));
        QTest::mouseClick(board, Qt::LeftButton, {}, centre(board, sq("d4")));
        QVERIFY(waitFor([&] { return game->state().move_history.size() >= 3; }, 3000));
        QCOMPARE(game->state().move_history.at(2), QStringLiteral("d2d4"));
        QVERIFY2(waitFor([&] { return game->state().move_history.size() >= 4 && !game->state().move_transition_pending; }, 30000),
                 "the engine did not answer the click-click move");
        QVERIFY(game->state().game_active);

        // While the game runs, PGN and saved-game loading wait.
        const InformationPanel &info = window.informationPanel();
        QVERIFY(!info.loadPgnButton->isEnabled());
        QVERIFY(!info.loadGameButton->isEnabled());
        QVERIFY(!info.savePgnButton->isEnabled());
        QVERIFY(!info.commentButton->isEnabled());
        QVERIFY(!window.controlsPanel().studyButton->isEnabled());
        QVERIFY(!window.controlsPanel().tournamentButton->isEnabled());
        QVERIFY(!window.controlsPanel().liveButton->isEnabled());

        // With ZEL_FLOW_SHOTS set to a folder, pictures of the window and the questions go there.
        const QString shots = qEnvironmentVariable("ZEL_FLOW_SHOTS");
        if (!shots.isEmpty())
            QVERIFY(window.grab().save(shots + QStringLiteral("/flow_running_game.png")));
        // A watcher answers every question "yes" and closes result windows.
        QStringList asked;
        QStringList ended;
        connect(game, &GameController::gameFinished, this,
                [&](const QString &result, const QString &termination) { ended << result + QLatin1Char(' ') + termination; });
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                asked << box->text();
                if (!shots.isEmpty())
                    box->grab().save(shots + QStringLiteral("/flow_question_%1.png").arg(asked.size()));
                box->button(QMessageBox::Yes)->click();
            } else if (auto *result = qobject_cast<GameResultDialog *>(modal)) {
                result->accept();
            }
        });
        watcher.start(100);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return ended.size() == 1 && game->state().game_active; }, 5000));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(ended, QStringList{"0-1 resignation"});
        QVERIFY(game->state().move_history.isEmpty());
        QCOMPARE(info.fenField->text(), game->board().fen());

        // Resign (asked), then a double click on New game: one new game, nothing resigned.
        QPushButton *primary = window.gameColumn()->primaryButton();
        QTest::qWait(600);
        QTest::mouseClick(primary, Qt::LeftButton);
        QVERIFY(waitFor([&] { return ended.size() == 2 && !game->game_running(); }, 5000));
        QCOMPARE(asked.size(), 2);
        QTest::qWait(600);
        QTest::mouseClick(primary, Qt::LeftButton);
        QTest::mouseClick(primary, Qt::LeftButton);
        QTest::qWait(300);
        QVERIFY(game->game_running());
        QCOMPARE(asked.size(), 2);
        QCOMPARE(ended.size(), 2);
        watcher.stop();
        window.close();
    }
};

QTEST_MAIN(TestProgramXvfb)
#include "tst_program_xvfb.moc"
