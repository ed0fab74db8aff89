// Writes a PNG of the main window during a game under a simple delay: the person plays,
// the engine answers, and the picture is taken while White's delay counts down.
// Usage: delay_screenshots OUT.png (under Xvfb)

#include "waitfor.h"
#include "game/gamecontroller.h"
#include "game/timecontrolform.h"
#include "app/zelchessgui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: delay_screenshots OUT.png\n");
        return 2;
    }
    QTemporaryDir base;
    LaunchOptions options;
    options.baseDir = base.path();
    options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
    options.player = QStringLiteral("Anna");
    QElapsedTimer launch;
    launch.start();
    ZELChessGUI window(options, launch);
    if (!waitFor([&] { return window.isVisible(); }, 15000))
        return 1;
    QTest::qWait(300);
    GameController *game = window.game();
    TimeControlFields fields = TimeControlForm::from_clock(game->clock(), false);
    fields.phases = false;
    fields.simpleKind = QStringLiteral("delay");
    fields.minutes = QStringLiteral("5");
    fields.increment = QStringLiteral("3");
    fields.tolerance = QStringLiteral("0");
    if (!game->apply_time_control(fields))
        return 1;
    game->start_new_game();
    for (const char *move : {"e2e4", "g1f3"}) {
        QTest::qWait(4500);  // longer than the delay: the clock moves
        if (!game->execute_uci(QString::fromLatin1(move), false))
            return 1;
        if (!waitFor([&] { return !game->is_person_turn() ? false : !game->state().move_transition_pending; }, 30000))
            return 1;
    }
    QTest::qWait(1200);  // White's delay runs: the plate counts it down
    const bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", argv[1]);
    window.close();
    return ok ? 0 : 1;
}
