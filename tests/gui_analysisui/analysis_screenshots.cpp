// Screenshots of live analysis and review in the real main window (with its engines) on
// an X display, and the time a review takes.
//   analysis_screenshots STAGE_DIR OUT_DIR BASE_DIR panel [NAME]
//       a middlegame analysed with three lines (the panel and the main line's arrows),
//       then the hint's arrow and text; NAME goes into the file names
//   analysis_screenshots STAGE_DIR OUT_DIR BASE_DIR review GAME.pgn quick|default [NAME]
//       the game reviewed (time printed), then the board on three classified moves and
//       the summary window
// BASE_DIR holds the settings (theme, analysis engine) the window starts with.

#include "waitfor.h"
#include "widgets/analysispanel.h"
#include "widgets/analysisservices.h"
#include "widgets/gamefilesservices.h"
#include "app/zelchessgui.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTest>

#include <cstdio>

namespace {
// A middlegame of the Ruy Lopez, Black to move.
const char *kMiddlegame = "r2q1rk1/1bp1bppp/p1np1n2/1p2p3/4P3/1BPP1N1P/PP3PP1/RNBQR1K1 b - - 0 10";
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: analysis_screenshots STAGE_DIR OUT_DIR BASE_DIR panel|review ...\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString mode = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(out);
    LaunchOptions options;
    options.baseDir = QString::fromLocal8Bit(argv[3]);
    options.resourceDir = QString::fromLocal8Bit(argv[1]);
    options.player = QStringLiteral("Ada");
    QElapsedTimer launch;
    launch.start();
    ZELChessGUI window(options, launch);
    AnalysisServices *analysis = nullptr;
    if (!waitFor([&] {
            analysis = window.analysisServices();
            EngineClient *engine = window.session() ? window.session()->analysis() : nullptr;
            return window.isVisible() && analysis && engine && engine->isRunning();
        }, 30000)) {
        std::fprintf(stderr, "the main window or its analysis engine did not come up\n");
        return 1;
    }
    window.resize(1600, 1000);
    int failures = 0;
    auto *panel = window.findChild<AnalysisPanelWidget *>();

    if (mode == QLatin1String("panel")) {
        const QString name = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("zel");
        if (!panel || !window.game()->activate_setup_position(QString::fromLatin1(kMiddlegame))) {
            std::fprintf(stderr, "no panel or the position was refused\n");
            return 1;
        }
        panel->lineCountBox()->setValue(3);
        analysis->live()->toggle_analysis();
        waitFor([&] { return analysis->analysisLines().lines().size() >= 3; }, 15000);
        QTest::qWait(4000);
        std::printf("lines: %d  figures: %s\n", int(analysis->analysisLines().lines().size()),
                    qPrintable(panel->figuresText()));
        for (int i = 0; i < int(analysis->analysisLines().lines().size()); ++i)
            std::printf("  %s\n", qPrintable(analysis->analysisLines().lineText(i)));
        failures += !savePicture(&window, out + QStringLiteral("/analysis_panel_%1.png").arg(name));
        failures += !savePicture(panel->parentWidget(), out + QStringLiteral("/analysis_panel_%1_close.png").arg(name));
        analysis->live()->toggle_analysis();
        analysis->live()->request_advice();
        QTest::qWait(5800);
        failures += !savePicture(&window, out + QStringLiteral("/hint_%1.png").arg(name));
    } else if (mode == QLatin1String("review") && argc > 6) {
        const QString name = argc > 7 ? QString::fromLocal8Bit(argv[7]) : QStringLiteral("review");
        const bool quick = QString::fromLocal8Bit(argv[6]) == QLatin1String("quick");
        window.session()->settings().game_review_quick = quick;
        GameFilesServices *files = window.gameFiles();
        if (!files->load_pgn_path(QString::fromLocal8Bit(argv[5]))) {
            std::fprintf(stderr, "the game did not load\n");
            return 1;
        }
        QTest::qWait(500);
        QElapsedTimer t;
        t.start();
        if (!analysis->startReview()) {
            std::fprintf(stderr, "the review did not start\n");
            return 1;
        }
        const int plies = analysis->review()->total();
        QTest::qWait(3000);
        if (analysis->progressWindow())
            failures += !savePicture(analysis->progressWindow(), out + QStringLiteral("/review_progress_%1.png").arg(name));
        waitFor([&] { return !analysis->review()->isActive(); }, 20 * 60 * 1000);
        std::printf("review of %d plies (%s): %.1f s\n", plies, quick ? "quick" : "default", t.elapsed() / 1000.0);
        std::fflush(stdout);
        QTest::qWait(500);
        if (ReviewSummaryWindow *summary = analysis->summaryWindow())
            failures += !savePicture(summary, out + QStringLiteral("/review_summary_%1.png").arg(name));
        // Three moves of different classes on the board, and the mate.
        const ReviewRecords records = analysis->shownRecords();
        QStringList seen;
        for (auto it = records.cbegin(); it != records.cend() && seen.size() < 3; ++it) {
            if (seen.contains(it->tag))
                continue;
            if (it->tag == QLatin1String("review_best") && seen.isEmpty() && it.key() < 20)
                continue;  // an opening move says little
            seen << it->tag;
            if (analysis->goToPly)
                analysis->goToPly(it.key());
            failures += !savePicture(&window, out + QStringLiteral("/review_%1_ply%2_%3.png").arg(name).arg(it.key()).arg(it->tag));
        }
        if (analysis->goToPly && !records.isEmpty())
            analysis->goToPly(records.lastKey());
        failures += !savePicture(&window, out + QStringLiteral("/review_%1_last.png").arg(name));
    } else {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    window.close();
    return failures == 0 ? 0 : 1;
}
