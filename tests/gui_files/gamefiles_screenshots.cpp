// Screenshots of the program's games-on-disk windows, taken from the real main window
// (with its engines) on an X display: the collection window of a multi-game file, the
// information panel's move list of a commented game in the fixed and the running format,
// the main window while browsing, the PGN preview window, and the move list of the same
// game with variations added on the board in edit mode (the lock button open) in both
// formats.
// Usage: gamefiles_screenshots STAGE_DIR COLLECTION.pgn COMMENTED.pgn OUT_DIR

#include "waitfor.h"
#include "database/gametablemodel.h"
#include "widgets/gamefilesservices.h"
#include "app/zelchessgui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: gamefiles_screenshots STAGE_DIR COLLECTION.pgn COMMENTED.pgn OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[4]);
    QDir().mkpath(out);
    QTemporaryDir base;
    LaunchOptions options;
    options.baseDir = base.path();
    options.resourceDir = QString::fromLocal8Bit(argv[1]);
    options.player = QStringLiteral("Ada");
    // The collection comes in as a file named on the command line.
    options.pgnFile = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    QElapsedTimer launch;
    launch.start();
    ZELChessGUI window(options, launch);
    if (!waitFor([&] { return window.isVisible() && window.gameFiles() && window.gameFiles()->lastDialog(); }, 20000)) {
        std::fprintf(stderr, "the collection window did not open\n");
        return 1;
    }
    GameFilesServices *files = window.gameFiles();
    auto *collection = qobject_cast<PgnCollectionDialog *>(files->lastDialog());
    int failures = 0;
    failures += !savePicture(collection, out + QStringLiteral("/collection_window.png"));
    collection->choose(std::min(4, collection->model()->rowCount() - 1));
    QTest::qWait(200);
    files->pgn_end();
    failures += !savePicture(&window, out + QStringLiteral("/main_window_collection_game.png"));

    // A commented game: the move list in both formats, a few moves in.
    if (!files->load_pgn_path(QString::fromLocal8Bit(argv[3])))
        ++failures;
    for (int i = 0; i < 9; ++i)
        files->pgn_forward();
    QWidget *panel = files->moveList()->view()->parentWidget();
    failures += !savePicture(panel, out + QStringLiteral("/move_list_fixed.png"));
    window.session()->settings().pgn_fixed_format = false;
    files->update_moves_text();
    failures += !savePicture(panel, out + QStringLiteral("/move_list_running.png"));
    failures += !savePicture(&window, out + QStringLiteral("/main_window_browsing.png"));
    window.session()->settings().pgn_fixed_format = true;

    files->save_pgn();
    failures += !savePicture(files->lastDialog(), out + QStringLiteral("/preview_window.png"));
    files->lastDialog()->reject();

    // Edit mode: three moves on the board add a variation at the fifth ply and one inside it.
    files->pgn_start();
    for (int i = 0; i < 4; ++i)
        files->pgn_forward();
    files->toggle_study_edit();
    const auto studyMove = [&](int skip) {
        const PgnNode *at = files->browser().current();
        const ChessBoard board = files->browser().game().board(at);
        for (ChessMove m : board.legalMoves()) {
            const bool onTheLine = at->mainContinuation() && at->mainContinuation()->move == m;
            if (!onTheLine && skip-- == 0)
                return files->play_study_move(m);
        }
        return false;
    };
    failures += !studyMove(3);
    failures += !studyMove(0);
    const PgnNode *branch = files->browser().current()->parent();
    failures += !studyMove(0);
    files->select_pgn_node(branch);
    failures += !studyMove(5);
    failures += !savePicture(panel, out + QStringLiteral("/move_list_variations_fixed.png"));
    window.session()->settings().pgn_fixed_format = false;
    files->update_moves_text();
    failures += !savePicture(panel, out + QStringLiteral("/move_list_variations_running.png"));
    failures += !savePicture(&window, out + QStringLiteral("/main_window_edit_mode.png"));
    window.session()->settings().pgn_fixed_format = true;
    window.close();
    return failures == 0 ? 0 : 1;
}
