// Time of one full repaint of the main board (rendered into an image, as the screen's
// backing store would be), at 60- and 100-pixel squares: a middlegame with the last-move
// arrow, selection, a premove, marks, hand-drawn and analysis arrows and threat markers.
// Prints the median and the 90th percentile of many repaints; asserts nothing.
//
// Usage: board_repaint_bench [repaints] [--assets DIR] [--theme NAME] [--pieces SET] [--png DIR]
#include "persistence/settings.h"
#include "widgets/boardwidget.h"
#include "fakeclocksource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
// CPU time of this thread in ms: what a repaint costs, without the waits for a core on a
// busy machine that the wall-clock figures include.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int repaints = 300;
    Settings settings;
    settings.theme = QStringLiteral("ZEL Default");
    settings.piece_set = QStringLiteral("Clip");
    QString assets, pngDir;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--assets" && i + 1 < args.size())
            assets = args[++i];
        else if (args[i] == "--theme" && i + 1 < args.size())
            settings.theme = args[++i];
        else if (args[i] == "--pieces" && i + 1 < args.size())
            settings.piece_set = args[++i];
        else if (args[i] == "--png" && i + 1 < args.size())
            pngDir = args[++i];
        else if (args[i].toInt() > 0)
            repaints = args[i].toInt();
    }
    const BoardLook look = BoardLook::fromSettings(settings, assets);
    BoardModel model;
    model.setBoard(*ChessBoard::fromFen(QStringLiteral("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 2 8")));
    model.setLastMove(makeSquare(5, 5), makeSquare(4, 4));
    model.setSelection(makeSquare(2, 2), {makeSquare(1, 4), makeSquare(0, 3)});
    model.toggleMark(makeSquare(3, 4));
    model.toggleArrow(makeSquare(3, 3), makeSquare(2, 4));
    model.toggleArrow(makeSquare(5, 2), makeSquare(4, 4));
    model.setAnalysisArrows({{makeSquare(2, 3), makeSquare(3, 4), "#5dade2", 1}, {makeSquare(5, 6), makeSquare(3, 4), "#4c8eba", 2}});
    model.setPremove(zel::make_move(zel::Square(makeSquare(6, 0)), zel::Square(makeSquare(6, 2))));
    model.setShowThreats(true);
    FakeClockSource clock;
    BoardWidget board(&model, nullptr, &clock);
    board.setLook(look);
    std::printf("board repaint (%d repaints each, theme \"%s\", pieces \"%s\")\n", repaints, qPrintable(look.themeName),
                qPrintable(look.pieceSetName));
    for (int square : {60, 100}) {
        board.setBoardGeometry(square, std::max(20, square / 2));
        QImage img(board.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter warm(&img);
            board.paintBoard(warm);  // fills the caches
        }
        std::vector<double> ms, cpu;
        ms.reserve(size_t(repaints));
        cpu.reserve(size_t(repaints));
        for (int i = 0; i < repaints; ++i) {
            QElapsedTimer t;
            t.start();
            const double c0 = threadCpuMs();
            QPainter p(&img);
            board.paintBoard(p);
            p.end();
            cpu.push_back(threadCpuMs() - c0);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("  %3d px squares (%dx%d): wall median %.3f ms, p90 %.3f ms, max %.3f ms; cpu median %.3f ms, p90 %.3f ms\n",
                    square, board.width(), board.height(), ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(),
                    cpu[cpu.size() / 2], cpu[cpu.size() * 9 / 10]);
        if (!pngDir.isEmpty())
            img.save(pngDir + QStringLiteral("/board_%1_%2.png").arg(look.pieceSetName).arg(square));
    }
    return 0;
}
