// Benchmark: the longest event-loop stall of the program while two personalities play
// a 1+0 game on its board and the analysis engine analyses every position. Prints
// figures; asserts nothing.

#include "app/zelchessgui.h"
#include "widgets/analysisservices.h"

#include <QApplication>
#include <QMap>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Times every event handed out by the event loop (outermost deliveries only) and keeps
// those of 40 ms or more: what the receiver was and which event it got.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    // One outermost delivery that took 40 ms or more. The text is built at once, as the receiver
    // may be gone by the time the report is printed.
    struct Slow {
        qint64 ms;
        QString what;
    };
    std::vector<Slow> slow;
    // Longest time per class, object name and event type for inner events of 8 ms or more.
    // nestedCount uses the same keys, which lets the report look up the count for each entry.
    QMap<QString, qint64> nested;
    QMap<QString, int> nestedCount;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // A depth above zero means that a handler is itself sending events. Four event types are
        // timed here and the rest pass straight through, which keeps the measuring cost low.
        if (m_depth > 0) {
            // Inside a delivery: the paint events of single widgets, the longest per class.
            if (event->type() != QEvent::Paint && event->type() != QEvent::LayoutRequest
                && event->type() != QEvent::Polish && event->type() != QEvent::StyleChange)
                return QApplication::notify(receiver, event);
            QElapsedTimer t;
            t.start();
            const bool result = QApplication::notify(receiver, event);
            const qint64 ms = t.elapsed();
            // Two limits apply to an inner paint: from 2 ms it is noted for the outer event that
            // contains it, from 8 ms it also enters the nested table. A 5 ms paint appears in the
            // first alone.
            if (event->type() == QEvent::Paint && ms >= 2) {
                const auto *pe = static_cast<QPaintEvent *>(event);
                m_paints << QStringLiteral("%1 %2 %3x%4 %5ms")
                                .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName())
                                .arg(pe->rect().width())
                                .arg(pe->rect().height())
                                .arg(ms);
            }
            if (ms >= 8) {
                const QString key = QStringLiteral("%1 %2 event %3")
                                        .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName())
                                        .arg(int(event->type()));
                nested[key] = std::max(nested.value(key), ms);
                nestedCount[key] += 1;
            }
            return result;
        }
        // Raised around the delivery so that whatever the handler sends counts as nested. An event
        // loop started inside a handler is therefore counted wholly as part of this one event.
        ++m_depth;
        m_paints.clear();
        QElapsedTimer t;
        t.start();
        // Type and receiver are described before the delivery, because handling the event may
        // delete the receiver, as a deferred delete does.
        const int type = int(event->type());
        // The receiver and its parent (a timer says little by itself).
        QString who;
        if (receiver) {
            who = QString::fromLatin1(receiver->metaObject()->className()) + QLatin1Char(' ') + receiver->objectName();
            if (QObject *parent = receiver->parent())
                who += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className()) + QLatin1Char(' ')
                       + parent->objectName();
        }
        const bool result = QApplication::notify(receiver, event);
        const qint64 ms = t.elapsed();
        --m_depth;
        if (ms >= 40) {
            // What was painted inside it (2 ms or more each).
            const QString paints = m_paints.isEmpty() ? QString() : QStringLiteral(" [") + m_paints.join(QStringLiteral("; ")) + QLatin1Char(']');
            slow.push_back({ms, QStringLiteral("%1 event %2").arg(who).arg(type) + paints});
        }
        return result;
    }

private:
    int m_depth = 0;
    QStringList m_paints;
};
}  // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    // With "--idle SECONDS" no window is made. The longest gap found this way is the floor against
    // which the figures of a real game can be judged.
    if (argc > 2 && QByteArray(argv[1]) == "--idle") {
        // The same probe in a program that does nothing else: what the machine allows.
        QElapsedTimer beat;
        qint64 longestIdle = 0;
        QTimer idle;
        idle.setTimerType(Qt::PreciseTimer);
        idle.setInterval(5);
        QObject::connect(&idle, &QTimer::timeout, [&] {
            // The first beat just starts the stopwatch, so the time before it is not taken for a
            // stall. Later gaps include the interval itself: a free loop gives about 5 ms, not 0.
            if (!beat.isValid()) {
                beat.start();
                return;
            }
            const qint64 gap = beat.restart();
            if (gap > longestIdle) {
                // Each new longest stall at once: the probe may be ended at any moment.
                longestIdle = gap;
                std::printf("idle probe: longest stall %lld ms\n", qlonglong(longestIdle));
                std::fflush(stdout);
            }
        });
        idle.start();
        // The length is in seconds. Text that is not a number reads as 0, which ends the probe
        // almost at once.
        QTimer::singleShot(QByteArray(argv[2]).toInt() * 1000, &app, [&] {
            std::printf("idle probe: longest stall %lld ms\n", qlonglong(longestIdle));
            std::fflush(stdout);
            app.exit(0);
        });
        return app.exec();
    }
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
    QElapsedTimer beat, sinceStart;
    // The five longest stalls: length, when (ms after the game started) and at which ply.
    struct Stall {
        qint64 ms, at;
        qsizetype ply;
    };
    std::vector<Stall> longest;
    // Null until the game is started; stalls are then listed with ply 0.
    GameController *watched = nullptr;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!beat.isValid()) {
            beat.start();
            return;
        }
        const qint64 gap = beat.restart();
        gaps.push_back(gap);
        // Keeps the list sorted, longest first, and cuts it back to five. With 50, 30, 20, 12 and
        // 9 ms stored, a gap of 25 gives 50, 30, 25, 20 and 12.
        longest.push_back({gap, sinceStart.elapsed(), watched ? watched->state().move_history.size() : 0});
        std::sort(longest.begin(), longest.end(), [](const Stall &a, const Stall &b) { return a.ms > b.ms; });
        if (longest.size() > 5)
            longest.pop_back();
    });

    // Waits three seconds so that the work of opening the window is over before the measuring
    // begins.
    QTimer::singleShot(3000, &window, [&] {
        GameController *game = window.game();
        if (!game) {
            std::printf("no game controller\n");
            app.exit(1);
            return;
        }
        game->clock().set_simple_time_control(1, 0);
        // The pointer is captured by copy because it is a local of the outer lambda, which has
        // long returned when the game ends. The other captures are locals of main and live until
        // the event loop returns.
        QObject::connect(game, &GameController::gameFinished, &app, [&, game](const QString &result, const QString &why) {
            // Stopped before the sorting and printing, so the report's own time is not measured
            // and the list of gaps no longer grows.
            probe.stop();
            std::sort(gaps.begin(), gaps.end());
            const qint64 worst = gaps.empty() ? 0 : gaps.back();
            // The index stays below the size for any list that is not empty: 1000 gaps give index
            // 990, a single gap gives 0.
            const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
            std::printf("game: %s (%s), %lld plies\n", qPrintable(result), qPrintable(why),
                        qlonglong(game->state().move_history.size()));
            std::printf("event loop: %zu beats of 5 ms, longest stall %lld ms, 99th percentile %lld ms (goal: under 50 ms)\n",
                        gaps.size(), qlonglong(worst), qlonglong(p99));
            std::sort(app.slow.begin(), app.slow.end(), [](const auto &a, const auto &b) { return a.ms > b.ms; });
            for (std::size_t i = 0; i < app.slow.size() && i < 8; ++i)
                std::printf("  slow event: %lld ms, %s\n", qlonglong(app.slow[i].ms), qPrintable(app.slow[i].what));
            for (auto it = app.nested.cbegin(); it != app.nested.cend(); ++it)
                std::printf("  inner: %s longest %lld ms, %d times at 8 ms or more\n", qPrintable(it.key()),
                            qlonglong(it.value()), app.nestedCount.value(it.key()));
            for (const Stall &st : longest)
                std::printf("  stall %lld ms at %lld ms, ply %lld\n", qlonglong(st.ms), qlonglong(st.at), qlonglong(st.ply));
            std::fflush(stdout);
            finished = true;
            // Leaves half a second before quitting; finished, set just above, keeps the time limit
            // from reporting during it.
            QTimer::singleShot(500, &app, [&] { app.exit(0); });
        });
        // The probe runs before the match is started, so the cost of starting the game and the
        // analysis counts towards the stalls.
        watched = game;
        sinceStart.start();
        probe.start();
        game->start_match_game(QStringLiteral("Velmar"), QStringLiteral("Viktor"));
        // Live analysis of the match as the user switches it on: bar, arrows, panel.
        if (AnalysisServices *services = window.analysisServices())
            if (!services->live()->toggle_analysis())
                std::printf("live analysis did not start\n");
    });
    // Ends a run that hangs. One minute for each side is at most about 120 s of clock time, plus
    // the 3 s wait, so 200 s leaves room for slower machines. The exit code is 2 here and 1
    // without a controller.
    QTimer::singleShot(200000, &app, [&] {
        if (finished)
            return;
        std::printf("timed out\n");
        app.exit(2);
    });
    return app.exec();
}
