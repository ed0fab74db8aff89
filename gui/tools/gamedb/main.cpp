// zel_gamedb COMMAND PGN INDEX_FOLDER [ARGS]
//   index            builds the index anew; prints games, seconds, games/s and peak memory
//   reopen           opens the indexed collection again; prints the time to its list
//   search PLAYER    the player search (either colour); prints matches and milliseconds
//   explore [SAN...] the explorer's moves after the moves given (none: the start)
//   view [PLAYER] [--shot FILE] [--damaged FILE] [--progress FILE] [--explorer FILE]
//                    the collection window over the file as the program opens it:
//                    time until its first rows show, the import's end, memory with the
//                    whole collection open, and pictures of it
// Every figure goes to standard output, one "name: value" line each.
#include "database/explorermodel.h"
#include "database/gamecollection.h"
#include "database/gameindex.h"
#include "widgets/gamelistwindows.h"
#include "widgets/uitext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// Resident and peak memory of this process in MiB, from /proc.
QPair<double, double> memoryMiB()
{
    // Where /proc cannot be opened both figures stay 0 and the caller prints them as such.
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            // Both labels are six characters long, so mid(6) leaves the number and its unit. The
            // kernel counts in kB: "VmRSS: 204800 kB" gives 200.
            const auto value = [&line] { return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                rss = value();
            else if (line.startsWith("VmHWM:"))
                peak = value();
        }
    return {rss, peak};
}

// Written with fputs so that a percent sign in a name is not taken as a format, and flushed so
// that a reader on a pipe sees each figure at once.
void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Exit code 2 marks a wrong call; the commands return 1 when the work itself fails.
int usage()
{
    std::fputs("usage: zel_gamedb index|reopen|search|view PGN INDEX_FOLDER [ARGS]\n", stderr);
    return 2;
}

int index(const QString &pgn, const QString &folder)
{
    const QString path = gamedb::indexPathFor(pgn, folder);
    QElapsedTimer t;
    t.start();
    QString error;
    gamedb::IndexProgress last;
    gamedb::BuildOptions o;
    // Each report overwrites the one before, so after the build last holds the final report, from
    // which the game count is printed.
    o.progress = [&last](const gamedb::IndexProgress &p) { last = p; };
    if (gamedb::buildIndex(pgn, path, o, &error) != gamedb::BuildStatus::Done) {
        out(QStringLiteral("error: ") + error);
        return 1;
    }
    const double s = t.elapsed() / 1000.0;
    out(QStringLiteral("games: %1").arg(last.games));
    out(QStringLiteral("import_seconds: %1").arg(s, 0, 'f', 3));
    out(QStringLiteral("games_per_second: %1").arg(qint64(last.games / s)));
    // The peak is the highest value over the process's whole life, so reading it after the build
    // covers the import.
    out(QStringLiteral("peak_mib: %1").arg(memoryMiB().second, 0, 'f', 1));
    return 0;
}

int reopen(const QString &pgn, const QString &folder)
{
    // Started before the collection is constructed, so the time covers construction, opening, the
    // row count and the first cell.
    QElapsedTimer t;
    t.start();
    gamedb::GameCollection c(pgn, folder);
    QString error;
    // A collection can open without being Ready, for example while it is importing. The error text
    // may then be empty, and "not indexed" is printed instead.
    if (!c.open(&error) || c.state() != gamedb::GameCollection::State::Ready) {
        out(QStringLiteral("error: ") + (error.isEmpty() ? QStringLiteral("not indexed") : error));
        return 1;
    }
    const int rows = c.model()->rowCount();
    (void)c.model()->index(0, 1).data();  // the first page of the list
    out(QStringLiteral("games: %1").arg(rows));
    out(QStringLiteral("reopen_ms: %1").arg(t.nsecsElapsed() / 1e6, 0, 'f', 1));
    return 0;
}

int search(const QString &pgn, const QString &folder, const QString &player)
{
    gamedb::GameCollection c(pgn, folder);
    QString error;
    if (!c.open(&error)) {
        out(QStringLiteral("error: ") + error);
        return 1;
    }
    gamedb::GameFilter f;
    f.player = player;
    // Started after opening, so the figure covers the search alone.
    QElapsedTimer t;
    t.start();
    // Reading a cell right after setting the filter makes the time include fetching the first
    // matches, not just setting the filter.
    c.model()->setFilter(f);
    (void)c.model()->index(0, 1).data();
    out(QStringLiteral("matches: %1").arg(c.model()->rowCount()));
    out(QStringLiteral("search_ms: %1").arg(t.nsecsElapsed() / 1e6, 0, 'f', 1));
    return 0;
}

int explore(const QString &pgn, const QString &folder, const QStringList &moves)
{
    gamedb::GameCollection c(pgn, folder);
    QString error;
    if (!c.open(&error) || c.state() != gamedb::GameCollection::State::Ready) {
        out(QStringLiteral("error: ") + error);
        return 1;
    }
    QElapsedTimer t;
    t.start();
    // The position index is asked for inside the timed part, so explorer_open_ms measures this
    // call and not the opening of the collection.
    const gamedb::PositionIndex *index = c.positions();
    if (!index) {
        out(QStringLiteral("error: no position index"));
        return 1;
    }
    const double openMs = t.nsecsElapsed() / 1e6;
    ChessBoard board;
    // Each move is played on the board left by the ones before it, so they must come in game
    // order. The first one that does not fit ends the command.
    for (const QString &m : moves)
        if (!board.pushSan(m)) {
            out(QStringLiteral("error: not a move here: ") + m);
            return 1;
        }
    // Restarted so that replaying the moves does not count towards the query time.
    t.restart();
    gamedb::ExplorerModel model;
    model.setIndex(index);
    model.setBoard(board);
    const double queryMs = t.nsecsElapsed() / 1e6;
    out(QStringLiteral("explorer_open_ms: %1").arg(openMs, 0, 'f', 1));
    out(QStringLiteral("explorer_query_ms: %1").arg(queryMs, 0, 'f', 1));
    out(QStringLiteral("explorer_games: %1").arg(model.totalGames()));
    // At most five moves are printed, one line each with all columns joined by spaces.
    for (int r = 0; r < std::min(model.rowCount(), 5); ++r) {
        QStringList cells;
        for (int col = 0; col < gamedb::ExplorerModel::ColumnCount; ++col)
            cells << model.index(r, col).data().toString();
        out(QStringLiteral("move: ") + cells.join(QLatin1Char(' ')));
    }
    return 0;
}

// Opens the collection in its real window and runs the event loop by hand with processEvents
// instead of exec, so it can take times and pictures between steps. The order is first rows, end
// of import, search, memory, then the pictures.
int view(int argc, char **argv, const QString &pgn, const QString &folder)
{
    // Started before QApplication, so first_rows_ms and ready_ms include the start of the GUI.
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QString player, shot, damagedShot, progressShot, explorerShot;
    // Skips the program name, the command, the PGN and the index folder.
    const QStringList args = app.arguments().mid(4);
    for (int i = 0; i < args.size(); ++i) {
        // An option takes the next argument as its file, and ++i keeps that from being read as the
        // player.
        if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
            shot = args[++i];
        else if (args[i] == QLatin1String("--damaged") && i + 1 < args.size())
            damagedShot = args[++i];
        else if (args[i] == QLatin1String("--progress") && i + 1 < args.size())
            progressShot = args[++i];
        else if (args[i] == QLatin1String("--explorer") && i + 1 < args.size())
            explorerShot = args[++i];
        else
            player = args[i];
    }
    // On the heap because the dialog becomes its parent below and then deletes it. It has to exist
    // first, as the dialog is built on its model.
    auto *c = new gamedb::GameCollection(pgn, folder);
    QString error;
    if (!c->open(&error)) {
        out(QStringLiteral("error: ") + error);
        return 1;
    }
    PgnCollectionDialog dialog(QFileInfo(pgn).fileName(), c->model());
    c->setParent(&dialog);
    QObject::connect(c, &gamedb::GameCollection::progressed, &dialog,
                     [&dialog](const gamedb::IndexProgress &p) { dialog.setProgress(p, true); });
    QObject::connect(c, &gamedb::GameCollection::countChanged, &dialog, [&dialog](qint64 n) { dialog.updateCount(n); });
    // The signals report changes from here on. What the collection had already reached while
    // opening is set by hand.
    dialog.updateCount(c->gameCount());
    dialog.setProgress(c->progress(), c->state() == gamedb::GameCollection::State::Importing);
    dialog.show();
    // The first rows: the list holds games and has painted them.
    while (dialog.model()->rowCount() == 0 && c->state() == gamedb::GameCollection::State::Importing)
        app.processEvents(QEventLoop::AllEvents, 5);
    app.processEvents();
    // repaint draws at once, where update would only queue it, so the time printed next includes
    // painting the rows.
    dialog.view()->viewport()->repaint();
    out(QStringLiteral("first_rows_ms: %1").arg(clock.elapsed()));
    bool progressTaken = false;
    // The import goes on while events are handled here; each round waits at most 20 ms before
    // looking at the state again.
    while (c->state() == gamedb::GameCollection::State::Importing) {
        app.processEvents(QEventLoop::AllEvents, 20);
        // Taken once, at the first look that finds more than 50000 games. A smaller collection
        // gives no progress picture.
        if (!progressShot.isEmpty() && !progressTaken && c->progress().games > 50000) {
            dialog.grab().save(progressShot);
            progressTaken = true;
        }
    }
    // The loop can end before the last signals have been handled, so the final progress, count and
    // damaged games are set directly.
    dialog.setProgress(c->progress(), false);
    dialog.updateCount(c->gameCount());
    dialog.setDamaged(c->damagedGames());
    out(QStringLiteral("ready_ms: %1").arg(clock.elapsed()));
    out(QStringLiteral("games: %1").arg(c->gameCount()));
    if (!player.isEmpty()) {
        gamedb::GameFilter f;
        f.player = player;
        QElapsedTimer t;
        t.start();
        // The filter goes through the window's own search bar, and the events it queues are
        // handled before the time is read, so the figure includes the window's work.
        dialog.searchBar()->setFilter(f);
        app.processEvents();
        out(QStringLiteral("window_search_ms: %1").arg(t.elapsed()));
        out(QStringLiteral("window_matches: %1").arg(dialog.model()->rowCount()));
    }
    app.processEvents();
    // Read after the import and any search, while the window is still open.
    const auto [rss, peak] = memoryMiB();
    out(QStringLiteral("window_rss_mib: %1").arg(rss, 0, 'f', 1));
    out(QStringLiteral("window_peak_mib: %1").arg(peak, 0, 'f', 1));
    if (!shot.isEmpty())
        dialog.grab().save(shot);
    // No picture is taken unless the window shows its button for damaged games.
    if (!damagedShot.isEmpty() && dialog.damagedButton()->isVisible()) {
        dialog.showDamagedReport();
        app.processEvents();
        dialog.damagedReport()->grab().save(damagedShot);
    }
    if (!explorerShot.isEmpty() && c->positions()) {
        // The explorer after 1.e4, over the collection window.
        gamedb::ExplorerModel model;
        model.setIndex(c->positions());
        model.setBoard(ChessBoard());
        // Declared after the model and the dialog, so it is destroyed before both. That matters
        // because the dialog is its parent and would otherwise delete an object on the stack.
        OpeningExplorerDialog explorer(&model, &dialog);
        explorer.show();
        // The row is looked up by its text, so nothing depends on the order in which the explorer
        // lists the moves. If e4 is not listed, the start position is pictured.
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.index(r, gamedb::ExplorerModel::Move).data().toString() == QLatin1String("e4")) {
                explorer.activate(r, gamedb::ExplorerModel::Move);
                break;
            }
        app.processEvents();
        explorer.grab().save(explorerShot);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Guarantees the three arguments read below; commands with more arguments check for them
    // themselves.
    if (argc < 4)
        return usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    const QString pgn = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    // Must come before the QCoreApplication below: view creates its own QApplication, and Qt
    // allows one application object at a time.
    if (command == QLatin1String("view"))
        return view(argc, argv, pgn, folder);
    QCoreApplication app(argc, argv);
    if (command == QLatin1String("index"))
        return index(pgn, folder);
    if (command == QLatin1String("reopen"))
        return reopen(pgn, folder);
    if (command == QLatin1String("explore")) {
        QStringList moves;
        for (int i = 4; i < argc; ++i)
            moves << QString::fromLocal8Bit(argv[i]);
        return explore(pgn, folder, moves);
    }
    // A search without a player falls through to the usage text, as an unknown command does.
    if (command == QLatin1String("search") && argc > 4)
        return search(pgn, folder, QString::fromLocal8Bit(argv[4]));
    return usage();
}
