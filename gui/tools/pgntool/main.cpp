// zel_pgntool read FILE...            reads PGN collections with full move validation and
//                                     prints games, moves, damaged games and games/s
// zel_pgntool write FILE              reads a collection and writes it back as PGN
// zel_pgntool convert BIN ZBK DEPTH   converts a Polyglot book to the GUI's text book
#include "persistence/guibook.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

// Returns the exit status so that main() can pass it straight on: 2 is a wrong command line, 1 a
// file or conversion that failed.
int usage()
{
    std::fprintf(stderr, "usage: zel_pgntool read FILE... | write FILE | convert BIN ZBK DEPTH\n");
    return 2;
}

// Stops at the first file that cannot be opened. Damaged games are counted and printed but leave
// the status at 0.
int readFiles(const QStringList &files)
{
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(f.errorString()));
            return 1;
        }
        const QByteArray data = f.readAll();  // the file is read before the clock starts
        QElapsedTimer timer;
        timer.start();
        const PgnReadResult r = pgn::readCollection(data);
        const qint64 ns = timer.nsecsElapsed();
        qint64 plies = 0;
        // The count starts after the root, which stands for the position before the first move,
        // and follows main continuations only, so variations add nothing.
        for (const PgnGame &g : r.games)
            for (const PgnNode *n = g.root()->mainContinuation(); n; n = n->mainContinuation())
                ++plies;
        // 5000 games in 0.25 s print as 20000 games/s; a time of zero prints 0 instead of dividing
        // by it.
        const double seconds = double(ns) / 1e9;
        std::printf("%s: %zu games, %lld main-line moves, %zu damaged, %.3f s, %.0f games/s\n", qPrintable(path),
                    r.games.size(), static_cast<long long>(plies), r.errors.size(), seconds,
                    seconds > 0 ? double(r.games.size()) / seconds : 0.0);
        // At most five messages per file are shown; the line above has the full number.
        for (size_t i = 0; i < r.errors.size() && i < 5; ++i)
            std::printf("  %s\n", qPrintable(r.errors[i].message()));
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // "read" takes one or more files, the other commands an exact number of arguments; whatever
    // does not fit falls through to usage().
    if (args.size() >= 2 && args[0] == QLatin1String("read"))
        return readFiles(args.mid(1));
    if (args.size() == 2 && args[0] == QLatin1String("write")) {
        PgnReadResult r;
        QString error;
        if (!pgn::readFile(args[1], &r, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Games go to stdout and damaged ones to stderr, so redirected output holds nothing but
        // PGN.
        for (const PgnGame &g : r.games)
            std::printf("%s\n", pgn::writeGame(g).toUtf8().constData());
        for (const PgnReadError &e : r.errors)
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 0;
    }
    if (args.size() == 4 && args[0] == QLatin1String("convert")) {
        QElapsedTimer timer;
        timer.start();
        // A DEPTH that is not a number arrives as 0, since toInt() reports no error here.
        const BookConversion r = guibook::convertPolyglotBook(args[1], args[2], args[3].toInt());
        if (!r.error.isEmpty()) {
            std::fprintf(stderr, "conversion failed: %s\n", qPrintable(r.error));
            return 1;
        }
        // A warning is added to the success line and does not change the status.
        std::printf("%d lines (%d book moves followed) in %.2f s%s%s\n", r.lines, r.movesFollowed,
                    double(timer.elapsed()) / 1000.0, r.warning.isEmpty() ? "" : "; ", qPrintable(r.warning));
        return 0;
    }
    return usage();
}
