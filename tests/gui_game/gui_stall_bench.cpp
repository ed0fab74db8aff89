// Benchmark: the longest event-loop stall of the program while two personalities play
// a 1+0 game on its board and the analysis engine analyses every position. Prints
// figures; asserts nothing.

#include "app/zelchessgui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir base;
    LaunchOptions options;
    options.baseDir = base.path();
    options.resourceDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString::fromUtf8(ZEL_STAGE_DIR);
    options.player = QStringLiteral("Bench");
    QElapsedTimer launch;
    launch.start();
    ZELChessGUI window(options, launch);

    std::vector<qint64> gaps;
    bool finished = false;
    QElapsedTimer beat;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (beat.isValid())
            gaps.push_back(beat.restart());
        else
            beat.start();
    });

    QTimer::singleShot(3000, &window, [&] {
        GameController *game = window.game();
        if (!game) {
            std::printf("no game controller\n");
            app.exit(1);
            return;
        }
        EngineClient *analysis = window.session()->analysis();
        game->hooks().position_changed.listen([game, analysis] {
            if (analysis && analysis->isRunning())
                analysis->update_analysis_position(game->board().fen());
        });
        game->clock().set_simple_time_control(1, 0);
        QObject::connect(game, &GameController::gameFinished, &app, [&, game](const QString &result, const QString &why) {
            probe.stop();
            std::sort(gaps.begin(), gaps.end());
            const qint64 worst = gaps.empty() ? 0 : gaps.back();
            const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
            std::printf("game: %s (%s), %lld plies\n", qPrintable(result), qPrintable(why),
                        qlonglong(game->state().move_history.size()));
            std::printf("event loop: %zu beats of 5 ms, longest stall %lld ms, 99th percentile %lld ms (goal: under 50 ms)\n",
                        gaps.size(), qlonglong(worst), qlonglong(p99));
            std::fflush(stdout);
            finished = true;
            QTimer::singleShot(500, &app, [&] { app.exit(0); });
        });
        probe.start();
        game->start_match_game(QStringLiteral("Velmar"), QStringLiteral("Viktor"));
    });
    QTimer::singleShot(200000, &app, [&] {
        if (finished)
            return;
        std::printf("timed out\n");
        app.exit(2);
    });
    return app.exec();
}
