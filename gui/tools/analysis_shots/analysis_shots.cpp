// analysis_shots STAGE_DIR PGN_FILE OUT_DIR
// Starts the main window over the staged program (engine included), then, step by step:
// live analysis of a set-up position (bar and numbered arrows), a weak move played with
// analysis on (its live badge), and a timed review of the first game of PGN_FILE (the
// summary window, and the board on a doubtful move with its badge and best-move arrow).
// One PNG per step in OUT_DIR; the reviewed game's PGN and the records are printed.
#include "analysis/reviewlogic.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"
#include "app/zelchessgui.h"

#include "widgets/programlook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString g_out;

void save(QWidget *w, const QString &name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    const bool ok = w && w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    std::fflush(stdout);
}

// Runs the steps one after another, each after its delay.
struct Steps {
    QList<QPair<int, std::function<void()>>> list;
    void add(int delayMs, std::function<void()> f) { list.push_back({delayMs, std::move(f)}); }
    void run()
    {
        if (list.isEmpty()) {
            QCoreApplication::quit();
            return;
        }
        auto step = list.takeFirst();
        QTimer::singleShot(step.first, [this, step] {
            step.second();
            run();
        });
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    applyProgramLook(app);
    if (argc < 4) {
        std::fprintf(stderr, "usage: analysis_shots STAGE_DIR PGN_FILE OUT_DIR\n");
        return 2;
    }
    const QString stage = QString::fromLocal8Bit(argv[1]);
    g_out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(g_out);
    PgnReadResult read;
    QString ioError;
    if (!pgn::readFile(QString::fromLocal8Bit(argv[2]), &read, &ioError) || read.games.empty()) {
        std::fprintf(stderr, "cannot read %s: %s\n", argv[2], qPrintable(ioError));
        return 2;
    }
    const QString pgnPath = QString::fromLocal8Bit(argv[2]);
    QTemporaryDir base;

    LaunchOptions options;
    options.resourceDir = stage;
    options.baseDir = base.path();
    options.player = QStringLiteral("Shots");
    QElapsedTimer clock;
    clock.start();
    ZELChessGUI window(options, clock);
    AnalysisServices *a = window.analysisServices();
    GameController *g = window.game();

    Steps steps;
    steps.add(1500, [&] {
        g->on_mode_changed(QStringLiteral("human_vs_human"));
        g->activate_setup_position(QStringLiteral("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"));
        a->live()->toggle_analysis();
    });
    steps.add(4000, [&] { save(&window, QStringLiteral("live_analysis")); });
    steps.add(0, [&] { g->execute_uci(QStringLiteral("c4f7"), false); });  // Bxf7+?: a piece for a pawn
    steps.add(4000, [&] { save(&window, QStringLiteral("live_badge")); });
    steps.add(0, [&] {
        a->live()->toggle_analysis();
        // The game loaded as the load dialog would: the move list shows it and the review
        // reads it from there.
        window.gameFiles()->load_pgn_path(pgnPath);
        ReviewTiming t;
        t.phase_ms = 400;
        t.pause_ms = 100;
        a->setReviewTiming(t);
        std::printf("review started: %d\n", int(a->startReview()));
        std::fflush(stdout);
    });
    steps.add(3000, [&] { save(a->progressWindow(), QStringLiteral("review_progress")); });
    steps.add(0, [&] {
        // Wait for the end of the review (at most two minutes).
        QElapsedTimer waited;
        waited.start();
        while (a->review()->isActive() && waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });
    steps.add(800, [&] { save(a->summaryWindow(), QStringLiteral("review_summary")); });
    steps.add(0, [&] {
        // The board on the first mistake or blunder with a best move.
        const ReviewRecords records = a->review()->records();
        int target = 1;
        for (auto it = records.constBegin(); it != records.constEnd(); ++it)
            if ((it->tag == QLatin1String("review_mistake") || it->tag == QLatin1String("review_blunder")) && it->best_move
                && *it->best_move != it->played_move) {
                target = it.key();
                break;
            }
        if (a->summaryWindow())
            a->summaryWindow()->move(window.geometry().right() + 20, window.y());
        a->goToPly(target);
        std::printf("shown ply %d\n", target);
        for (auto it = records.constBegin(); it != records.constEnd(); ++it)
            std::printf("%d:%s%s ", it.key(), qPrintable(it->icon), it->evaluation_cp ? "" : "(no eval)");
        const SideSummary w = summarize_side(records, zel::WHITE), b = summarize_side(records, zel::BLACK);
        std::printf("\naccuracy white %.1f black %.1f\n", w.accuracy, b.accuracy);
        if (const auto reviewed = a->reviewedGame())
            std::printf("%s\n", qPrintable(pgn::writeGame(*reviewed)));
        std::fflush(stdout);
    });
    steps.add(800, [&] { save(&window, QStringLiteral("review_badge")); });
    steps.add(0, [&] { window.close(); });
    steps.run();
    return app.exec();
}
