// The index of a PGN collection against a full read of the same file: every game read
// back on demand equals the full read's (tags, moves, comments, variations), across block
// boundaries; damaged games are reported with their game and move; an index of a
// changed file is stale; the searches and sorts of the game list count what a full
// scan counts; the worker builds with progress and can be cancelled.
#include "database/explorermodel.h"
#include "database/gamecollection.h"
#include "database/gamefilter.h"
#include "database/gameindex.h"
#include "database/gameindexjob.h"
#include "database/gametablemodel.h"
#include "database/positionindex.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

#include <QSet>

using namespace gamedb;

namespace {

// QVERIFY leaves only this helper when the open fails, so the calling test is marked as failed but
// runs on. The file closes when f goes out of scope, which puts the bytes on disk before the
// caller indexes or reads the path. Truncating means a second call on the same path replaces the
// old content, which several tests rely on to change a collection.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. The comparisons
// that follow therefore have to check game counts or content for a missing file to be noticed.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The path comes from a macro set by the build, so the tests find the samples whatever the working
// directory is.
QString sampleDir()
{
    // The shared sample collections, as the repository keeps them.
    return QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/tests/data/pgn");
}

// Players, events, dates, results, openings and ratings to search in.
QByteArray searchCollection()
{
    // A rating of 0 and an empty eco mean that the tag is left out of the text altogether, not
    // written as zero or blank.
    struct G {
        const char *white, *black, *event, *date, *result, *eco;
        int whiteElo, blackElo;
        const char *moves;
    };
    // The order is part of the tests: a game's number is its place here, counted from 1. Games 1,
    // 2 and 6 open with 1. e4, games 3, 4, 5 and 7 with 1. d4, and expected lists elsewhere name
    // these numbers. Inserting or reordering a row changes those results. The lower-case name in
    // game 3, the missing rating in game 5 and the undated game 6 are there for the searches and
    // averages.
    const G games[] = {
        {"Carlsen, Magnus", "Nepomniachtchi, Ian", "World Championship", "2021.11.26", "1/2-1/2", "C88", 2855, 2782,
         "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6"},
        {"Anand, Viswanathan", "Carlsen, Magnus", "World Championship", "2013.11.09", "1/2-1/2", "B30", 2775, 2870,
         "1. e4 c5 2. Nf3 Nc6"},
        {"carlsen, magnus", "Aronian, Levon", "Tata Steel", "2008.01.20", "1-0", "E15", 2733, 2739,
         "1. d4 Nf6 2. c4 e6 3. Nf3 b6 4. g3"},
        {"Aronian, Levon", "Anand, Viswanathan", "Tata Steel", "2013.01.15", "0-1", "D46", 2802, 2772,
         "1. d4 d5 2. c4 c6 3. Nf3 Nf6 4. Nc3 e6 5. e3 Nbd7"},
        {"Kramnik, Vladimir", "Anand, Viswanathan", "World Championship", "2008.10.14", "0-1", "D49", 2772, 0,
         "1. d4 d5"},
        {"Club Player", "Another Player", "Club Open", "????.??.??", "*", "", 0, 0, "1. e4"},
        {"Ding, Liren", "Nepomniachtchi, Ian", "World Championship", "2023.04.30", "1-0", "D02", 2788, 2795,
         "1. d4 d5 2. Nf3"},
    };
    QByteArray text;
    // Tags come first, then an empty line, then the moves closed by the result, then another empty
    // line. That last separator lets the text be joined to itself or to further games, as the
    // larger collections below do.
    for (const G &g : games) {
        text += QByteArray("[Event \"") + g.event + "\"]\n[Site \"?\"]\n[Date \"" + g.date + "\"]\n[Round \"1\"]\n";
        text += QByteArray("[White \"") + g.white + "\"]\n[Black \"" + g.black + "\"]\n[Result \"" + g.result + "\"]\n";
        // Without the tag, reading the header as a number yields 0, which the rating sums below
        // take as "unrated".
        if (g.whiteElo)
            text += "[WhiteElo \"" + QByteArray::number(g.whiteElo) + "\"]\n";
        if (g.blackElo)
            text += "[BlackElo \"" + QByteArray::number(g.blackElo) + "\"]\n";
        if (*g.eco)
            text += QByteArray("[ECO \"") + g.eco + "\"]\n";
        // The result is written twice, in its tag and here as the token that ends the moves, and
        // both come from the same field so they cannot disagree.
        text += QByteArray("\n") + g.moves + " " + g.result + "\n\n";
    }
    return text;
}

// Runs one build in the calling thread's flow and returns once it has ended, so a test can open
// the index on the next line. The defaults are blocks of 8 MiB (8 << 20) and segments of 512 KiB
// (512 << 10); tests pass far smaller values to force cuts inside games.
BuildStatus build(const QString &pgn, const QString &index, qsizetype blockBytes = 8 << 20, QString *error = nullptr,
                  int threads = 0, qsizetype segmentBytes = 512 << 10)
{
    BuildOptions o;
    o.blockBytes = blockBytes;
    o.threads = threads;
    o.segmentBytes = segmentBytes;
    QString why;
    const BuildStatus s = buildIndex(pgn, index, o, &why);
    // The caller's string is overwritten on success too, so a message left from an earlier call
    // does not survive and a test may check that it is empty after Done.
    if (error)
        *error = why;
    return s;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. The tests work in temporary folders of their own and share
// no members, so they can be run singly or in another order. A failed QVERIFY or QCOMPARE returns
// from the slot at once.
class TestGameIndex : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the rows are run, and the rows hold only paths. The folder
    // with the joined file is static for that reason: as a plain local it would be deleted on
    // return, before the first row reads from it.
    void indexAndOnDemandReadingAgreeWithAFullRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("blockBytes");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("segmentBytes");
        const QStringList files = QDir(sampleDir()).entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name);
        // Guards against a wrong or nearly empty sample folder, with which the rows would pass
        // while testing next to nothing.
        QVERIFY(files.size() >= 20);
        // And all of them in one file, where pieces start in every kind of game.
        static QTemporaryDir joined;
        QByteArray all;
        // The two line ends keep the last moves of one file apart from the first tag of the next
        // when a sample does not end in a newline.
        for (const QString &f : files)
            all += readAll(QDir(sampleDir()).filePath(f)) + "\n\n";
        writeFile(joined.filePath(QStringLiteral("all-samples.pgn")), all);
        QStringList paths;
        for (const QString &f : files)
            paths << QDir(sampleDir()).filePath(f);
        paths << joined.filePath(QStringLiteral("all-samples.pgn"));
        for (const QString &path : paths) {
            const QString f = QFileInfo(path).fileName();
            // Small blocks cut games at every place, large ones hold the file at once; many
            // small pieces per block start threads at every game (and inside some).
            struct Reading {
                int block, threads, segment;
            };
            // The first reading uses one thread and a segment size (1 MiB) far above its 700-byte
            // block, so a block is not split further. The second splits 3000-byte blocks at 150
            // bytes, about 20 pieces each, over four threads. The third takes up to 8 MiB at once
            // in 400-byte pieces. Row names carry block and threads only, which is enough because
            // the block sizes differ.
            for (const Reading r : {Reading{700, 1, 1 << 20}, Reading{3000, 4, 150}, Reading{8 << 20, 4, 400}})
                QTest::addRow("%s/%d/%d", qPrintable(f), r.block, r.threads)
                    << path << r.block << r.threads << r.segment;
        }
    }
    // Builds the index with the row's cutting, then reads the same file in one go as the reference
    // and compares game by game, then the damage list, then the table model. Any dependence on
    // where a block or piece ends shows up as a difference between the two.
    void indexAndOnDemandReadingAgreeWithAFullRead()
    {
        QFETCH(QString, path);
        QFETCH(int, blockBytes);
        QFETCH(int, threads);
        QFETCH(int, segmentBytes);
        QTemporaryDir dir;
        // The index goes to a fresh temporary folder, so the sample folder stays untouched and a
        // row cannot pick up the index of the row before.
        const QString index = indexPathFor(path, dir.path());
        QString error;
        QCOMPARE(build(path, index, blockBytes, &error, threads, segmentBytes), BuildStatus::Done);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(isIndexCurrent(path, index));

        // The reference comes from the plain reader, which gets the whole file at once and so
        // knows no block boundaries.
        const PgnReadResult full = pgn::readCollection(readAll(path));
        GameIndex db(path, index);
        QVERIFY2(db.open(&error), qPrintable(error));
        QCOMPARE(db.gameCount(), qint64(full.games.size()));
        // Games in the index are numbered from 1 while the vector counts from 0, hence i + 1 here.
        for (size_t i = 0; i < full.games.size(); ++i) {
            const std::optional<PgnGame> game = db.readGame(qint64(i) + 1, &error);
            QVERIFY2(game, qPrintable(error));
            QCOMPARE(game->headers(), full.games[i].headers());
            QCOMPARE(game->mainLineUci(), full.games[i].mainLineUci());
            // Headers and main line do not cover side lines or annotations, so the two games are
            // also compared as written PGN text.
            QCOMPARE(pgn::writeGame(*game), pgn::writeGame(full.games[i]));  // comments, NAGs, variations
        }
        const std::vector<DamagedGame> damaged = db.damagedGames();
        // The two lists are compared entry by entry, so they must agree in order as well as in
        // length. Checking the length first keeps the loop below inside full.errors.
        QCOMPARE(damaged.size(), full.errors.size());
        for (size_t i = 0; i < damaged.size(); ++i) {
            QCOMPARE(damaged[i].game, full.errors[i].game);
            QCOMPARE(damaged[i].moveText, full.errors[i].moveText);
            QCOMPARE(damaged[i].moveNumber, full.errors[i].moveNumber);
            QCOMPARE(damaged[i].message, full.errors[i].message());
        }
        // The list shows what the full read holds.
        GameTableModel model;
        // The model queries through the connection that db opened. It is declared after db and so
        // destroyed before it, which keeps the connection valid for the model's whole life.
        model.setConnection(db.connectionName());
        QCOMPARE(model.rowCount(), int(full.games.size()));
        for (int r = 0; r < model.rowCount(); ++r) {
            const PgnGame &g = full.games[size_t(r)];
            QCOMPARE(model.index(r, GameTableModel::White).data().toString(), g.header(QStringLiteral("White")));
            QCOMPARE(model.index(r, GameTableModel::Result).data().toString(), g.result());
            // The column counts full moves and rounds an unfinished pair up: 5 plies give (5 + 1)
            // / 2 = 3, 6 plies give 7 / 2 = 3, and a game without moves gives 0.
            QCOMPARE(model.index(r, GameTableModel::Moves).data().toInt(), int(g.mainLine().size() + 1) / 2);
        }
    }

    // The first row leaves room for 4,194,304 records in a run (1 << 22); the second allows just
    // 97, so that sorting in pieces and merging them must give the same counts.
    void explorerCountsWhatAFullScanCounts_data()
    {
        QTest::addColumn<int>("runRecords");
        QTest::newRow("one run") << (1 << 22);
        QTest::newRow("merged runs") << 97;  // many small sorted runs merged at the end
    }
    // Two position indexes of the same games are checked against one tally made by replaying them:
    // one written here directly with the row's run size, the other made by the import. The tally
    // is kept in plain maps and sets, so it shares none of the sorting or merging under test.
    void explorerCountsWhatAFullScanCounts()
    {
        QFETCH(int, runRecords);
        QTemporaryDir dir;
        QByteArray all;
        for (const QString &f : QDir(sampleDir()).entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name))
            all += readAll(QDir(sampleDir()).filePath(f)) + "\n\n";
        // Adds games whose ratings and results are known, among them one with a single rating and
        // one without any.
        all += searchCollection();
        const QString path = dir.filePath(QStringLiteral("all.pgn"));
        writeFile(path, all);
        const PgnReadResult full = pgn::readCollection(all);

        // The index of the explorer, written with the given run size from the full read.
        const QString file = dir.filePath(QStringLiteral("positions"));
        {
            // The writer lives in a block of its own, so it is finished and destroyed before the
            // file is opened for reading further down.
            PositionIndexWriter writer(file, size_t(runRecords));
            for (size_t i = 0; i < full.games.size(); ++i) {
                const PgnGame &g = full.games[i];
                std::vector<ChessMove> moves;
                for (const PgnNode *n : g.mainLine())
                    moves.push_back(n->move);
                std::vector<PositionRecord> records;
                // Records carry the game number counted from 1, as the tally and the lists of
                // games do; passing i would shift every listed game by one.
                addGamePositions(g.startBoard(), moves, std::uint32_t(i + 1),
                                 positionInfo(g.result(), g.header(QStringLiteral("WhiteElo")).toInt(),
                                              g.header(QStringLiteral("BlackElo")).toInt()),
                                 records);
                writer.add(records);
            }
            // The records are complete only after finish, which also reports a failure of the
            // writing; the file is not opened before it has succeeded.
            QString error;
            QVERIFY2(writer.finish(&error), qPrintable(error));
        }
        // The one the import builds beside the collection's index.
        const QString index = indexPathFor(path, dir.path());
        // Small blocks, three threads and 600-byte segments make the import gather positions from
        // many pieces, whose game numbers must still come out as in the file.
        QCOMPARE(build(path, index, 5000, nullptr, 3, 600), BuildStatus::Done);

        // A full scan: per position and move, the games, outcomes and ratings.
        struct Tally {
            // A set, because a game may reach the same position and play the same move again. Such
            // a repetition must count once, in the games as well as in results and ratings.
            QSet<qint64> games;
            qint64 white = 0, draws = 0, black = 0, rated = 0;
            double ratingSum = 0;
        };
        // Keyed by position first and then by move, so that transpositions from different games
        // meet in one entry, as they must in the index.
        std::map<std::uint64_t, std::map<ChessMove, Tally>> scan;
        for (size_t i = 0; i < full.games.size(); ++i) {
            const PgnGame &g = full.games[i];
            ChessBoard board = g.startBoard();
            const std::vector<PgnNode *> line = g.mainLine();
            const int w = g.header(QStringLiteral("WhiteElo")).toInt(), b = g.header(QStringLiteral("BlackElo")).toInt();
            // With both ratings present the game counts with their whole-number mean: 2855 and
            // 2782 give 5637 / 2 = 2818. With one missing the other stands alone, so 2772 and 0
            // give 2772; with none the rating is 0 and the game stays out of the average.
            const int rating = w > 0 && b > 0 ? (w + b) / 2 : std::max(w, b);
            // The scan stops at the same ply limit as the explorer. Without it, long games would
            // add positions here that the index does not hold.
            for (size_t ply = 0; ply < line.size() && ply < size_t(kExplorerPlies); ++ply) {
                // The key is taken before the move is played: an entry describes the position a
                // move is played from, not the one it leads to.
                Tally &t = scan[board.position().key()][line[ply]->move];
                if (!t.games.contains(qint64(i + 1))) {
                    t.games.insert(qint64(i + 1));
                    t.white += g.result() == QStringLiteral("1-0");
                    t.draws += g.result() == QStringLiteral("1/2-1/2");
                    t.black += g.result() == QStringLiteral("0-1");
                    // Unrated games still count among the games and results, so the average needs
                    // a divisor of its own.
                    if (rating > 0) {
                        ++t.rated;
                        t.ratingSum += rating;
                    }
                }
                // Played after the tally, since the next turn of the loop needs the position that
                // follows. The check also ends the test if the reader has kept a move the board
                // refuses.
                QVERIFY(board.push(line[ply]->move));
            }
        }
        // Makes sure that the comparison covers a real number of positions; an empty scan would
        // pass the loops below unchecked.
        QVERIFY(scan.size() > 1000);
        // Both files must answer alike, whichever way they were written.
        for (const QString &which : {file, positionIndexPath(index)}) {
            PositionIndex explorer(which);
            QString error;
            QVERIFY2(explorer.open(&error), qPrintable(error));
            for (const auto &[key, moves] : scan) {
                const std::vector<ExplorerMove> shown = explorer.moves(key);
                // Equal sizes together with the lookup of each shown move show that no move is
                // missing. A move unknown to the scan makes at() throw instead of being skipped.
                QCOMPARE(shown.size(), moves.size());
                for (size_t i = 0; i < shown.size(); ++i) {
                    if (i > 0)
                        QVERIFY(shown[i - 1].games >= shown[i].games);  // most played first
                    const Tally &t = moves.at(shown[i].move);
                    QCOMPARE(shown[i].games, qint64(t.games.size()));
                    QCOMPARE(shown[i].whiteWins, t.white);
                    QCOMPARE(shown[i].draws, t.draws);
                    QCOMPARE(shown[i].blackWins, t.black);
                    QCOMPARE(shown[i].ratedGames, t.rated);
                    // Guards the division, since a move may have been played in unrated games
                    // only. The tolerance allows for rounding in the last digits of a double.
                    if (t.rated)
                        QVERIFY(qAbs(shown[i].averageRating - t.ratingSum / double(t.rated)) < 1e-6);
                    std::vector<qint64> listed = explorer.games(key, shown[i].move);
                    // A QSet has no order, so its values are sorted here; the explorer's list is
                    // compared as it comes and must therefore be in ascending game order and free
                    // of duplicates.
                    QList<qint64> expected = t.games.values();
                    std::sort(expected.begin(), expected.end());
                    QCOMPARE(QList<qint64>(listed.begin(), listed.end()), expected);
                }
            }
            // The start position, and after 1.e4 e5 2.Nf3, by name.
            ChessBoard start;
            // A check that does not depend on the scan's keys: the start position is built anew
            // and must be found under the same key as in the games.
            QVERIFY(explorer.moves(start.position().key()).size() >= 3);
            for (const char *m : {"e4", "e5", "Nf3"})
                QVERIFY(start.pushSan(QString::fromLatin1(m)));
            QVERIFY(!explorer.moves(start.position().key()).empty());
            QVERIFY(explorer.moves(0x1234567ull).empty());  // a position no game reached
        }
    }

    // Follows a user's path through the explorer: the table of the start position, the games
    // behind a row shown in the collection's list, a search on top of that, and then moves played
    // and taken back.
    void theExplorerTablePlaysMovesAndListsTheirGames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("search.pgn"));
        writeFile(path, searchCollection());
        GameCollection c(path, dir.path());
        QVERIFY(c.open(nullptr));
        // The pointer is handed to the model below, so the collection is declared first and
        // outlives the model that uses its index.
        const PositionIndex *index = c.positions();
        QVERIFY(index);
        ExplorerModel model;
        model.setIndex(index);
        model.setBoard(ChessBoard());
        // 1.d4 in four games (two won by each side; one rating missing), 1.e4 in three (two
        // draws and an unfinished one without ratings).
        struct Row {
            const char *move;
            int games;
            const char *white, *draw, *black, *elo;
        };
        // For 1. d4 the game ratings are 2736, 2787, 2772 and 2791, in sum 11086; a quarter of
        // that is 2771.5, shown as 2772. For 1. e4 only games 1 and 2 are rated, 2818 and 2822,
        // which gives 2820. The unfinished game still counts among the three, so two draws are
        // 66.7% and the row does not add up to 100%.
        const Row start[] = {{"d4", 4, "50.0%", "0.0%", "50.0%", "2772"}, {"e4", 3, "0.0%", "66.7%", "0.0%", "2820"}};
        QCOMPARE(model.rowCount(), int(std::size(start)));
        for (int r = 0; r < model.rowCount(); ++r) {
            const auto cell = [&](int col) { return model.index(r, col).data().toString(); };
            QCOMPARE(cell(ExplorerModel::Move), QString::fromLatin1(start[r].move));
            QCOMPARE(cell(ExplorerModel::Games), QString::number(start[r].games));
            QCOMPARE(cell(ExplorerModel::WhiteWins), QString::fromLatin1(start[r].white));
            QCOMPARE(cell(ExplorerModel::Draws), QString::fromLatin1(start[r].draw));
            QCOMPARE(cell(ExplorerModel::BlackWins), QString::fromLatin1(start[r].black));
            QCOMPARE(cell(ExplorerModel::Rating), QString::fromLatin1(start[r].elo));
        }
        QCOMPARE(model.totalGames(), qint64(7));
        // The games of 1.e4 are the list's: games 1, 2 and 6.
        QCOMPARE(model.gamesAt(1), (std::vector<qint64>{1, 2, 6}));
        // Restricts the list to the games of the second row; row 2 must then be game 6, not game 3
        // of the whole collection.
        c.model()->setGameIds(model.gamesAt(1));
        QCOMPARE(c.model()->rowCount(), 3);
        QCOMPARE(c.model()->gameId(2), qint64(6));
        gamedb::GameFilter f;
        // Search and chosen games apply together: of games 1, 2 and 6 the first two are draws.
        // After the choice is cleared the search still holds, and since the collection has no
        // other draws the count stays at 2. Only resetting the filter as well brings back all
        // seven.
        f.result = QStringLiteral("1/2-1/2");
        c.model()->setFilter(f);  // and a search on top
        QCOMPARE(c.model()->rowCount(), 2);
        c.model()->clearGameIds();
        QCOMPARE(c.model()->rowCount(), 2);
        c.model()->setFilter(GameFilter());
        QCOMPARE(c.model()->rowCount(), 7);

        // Playing 1.e4 then 1...e5: one game (Carlsen - Nepomniachtchi) goes on with 2.Nf3.
        QVERIFY(model.play(1));
        QCOMPARE(model.index(0, ExplorerModel::Move).data().toString(), QStringLiteral("c5"));
        QVERIFY(model.play(1));
        QCOMPARE(model.line(), (QStringList{"e4", "e5"}));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, ExplorerModel::Move).data().toString(), QStringLiteral("Nf3"));
        // A refused row must leave the line as it was: the two steps back that follow undo exactly
        // e4 and e5, and a third finds nothing to undo.
        QVERIFY(!model.play(5));  // no such row
        QVERIFY(model.back());
        QVERIFY(model.back());
        QVERIFY(!model.back());  // back at the position it was set to
        QCOMPARE(model.rowCount(), 2);
    }

    // Exports games by number and reads the written file back each time, covering a new file, an
    // appended one, a replaced one and two exports that must fail.
    void chosenGamesAreSavedIntoOnePgnOrAppended()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("search.pgn"));
        const QByteArray text = searchCollection();
        writeFile(path, text);
        const PgnReadResult full = pgn::readCollection(text);
        const QString index = indexPathFor(path, dir.path());
        QCOMPARE(build(path, index), BuildStatus::Done);
        GameIndex db(path, index);
        QVERIFY(db.open(nullptr));
        const QString out = dir.filePath(QStringLiteral("chosen.pgn"));
        // Takes game numbers in the order they should stand in the file. It reads the file afresh,
        // requires the same count and no errors, and compares the games as PGN text; games[i] - 1
        // turns a number into an index of the full read.
        const auto writtenAre = [&](const std::vector<size_t> &games) {
            const PgnReadResult back = pgn::readCollection(readAll(out));
            if (back.games.size() != games.size() || !back.errors.empty())
                return false;
            for (size_t i = 0; i < games.size(); ++i)
                if (pgn::writeGame(back.games[i]) != pgn::writeGame(full.games[games[i] - 1]))
                    return false;
            return true;
        };
        QString error;
        // Game 7 is asked for before game 2 and must be written first: the order of the request
        // counts, not that of the collection.
        QVERIFY2(db.exportGames({7, 2}, out, false, &error), qPrintable(error));
        QVERIFY(writtenAre({7, 2}));
        QVERIFY(db.exportGames({1}, out, true, &error));  // appended after them
        QVERIFY(writtenAre({7, 2, 1}));
        QVERIFY(db.exportGames({3}, out, false, &error));  // replaced
        QVERIFY(writtenAre({3}));
        // A file that does not end its last line still gets a game of its own.
        writeFile(out, "[White \"Z\"]\n\n1. e4 *");
        // The file now ends directly after the asterisk. If the new game's first tag were put
        // straight behind it, the count of two below would be at risk.
        QVERIFY(db.exportGames({4}, out, true, &error));
        QCOMPARE(pgn::readCollection(readAll(out)).games.size(), size_t(2));
        // Appending is off here, so a target emptied before the games were looked up would lose
        // its two games. The count afterwards shows that a failed export leaves them in place.
        QVERIFY(!db.exportGames({99}, out, false, &error));  // no such game: the file stays
        QCOMPARE(pgn::readCollection(readAll(out)).games.size(), size_t(2));
        QVERIFY(!db.exportGames({1}, dir.filePath(QStringLiteral("no/such/folder/x.pgn")), false, &error));
        QVERIFY(!error.isEmpty());
    }

    // One sound game is followed by three that fail in different ways: a move that names no
    // square, a start position that cannot be read, and a well-formed king move that the position
    // does not allow.
    void damagedGamesAreReportedWithTheirGameAndMove()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("damaged.pgn"));
        writeFile(path,
                  "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
                  "[White \"C\"]\n[Black \"D\"]\n\n1. d4 d5 2. Nf9 Nf6 0-1\n\n"
                  "[White \"E\"]\n[Black \"F\"]\n[FEN \"not a position\"]\n\n1. e4 *\n\n"
                  "[White \"G\"]\n[Black \"H\"]\n\n1. e4 e5 2. Ke2 Ke7 3. Kd5 *\n");
        const QString index = indexPathFor(path, dir.path());
        // Damage in single games does not fail the build; it ends as Done and the games are listed
        // separately.
        QCOMPARE(build(path, index), BuildStatus::Done);
        GameIndex db(path, index);
        QVERIFY(db.open(nullptr));
        QCOMPARE(db.gameCount(), qint64(4));  // the game without a position keeps its tags
        struct Expected {
            int game;
            const char *white, *moveNumber, *moveText;
            bool kept;
            int keptPlies;
        };
        // Game 2 keeps 1. d4 d5, two plies, and stops at Nf9. Game 3 has no position to play from,
        // so it names no move and keeps none. Game 4 keeps four plies, since the king on e2 cannot
        // reach d5 at move 3. Game 1 must not appear.
        const Expected expected[] = {
            {2, "C", "2.", "Nf9", true, 2},
            {3, "E", "", "", true, 0},
            {4, "G", "3.", "Kd5", true, 4},
        };
        const std::vector<DamagedGame> damaged = db.damagedGames();
        QCOMPARE(damaged.size(), std::size(expected));
        for (size_t i = 0; i < damaged.size(); ++i) {
            QCOMPARE(damaged[i].game, expected[i].game);
            QCOMPARE(damaged[i].white, QString::fromLatin1(expected[i].white));
            QCOMPARE(damaged[i].moveNumber, QString::fromLatin1(expected[i].moveNumber));
            QCOMPARE(damaged[i].moveText, QString::fromLatin1(expected[i].moveText));
            QCOMPARE(damaged[i].kept, expected[i].kept);
            QCOMPARE(damaged[i].keptPlies, expected[i].keptPlies);
            QVERIFY(!damaged[i].message.isEmpty());
        }
        // What was kept is what opens.
        const std::optional<PgnGame> cut = db.readGame(2, nullptr);
        QVERIFY(cut);
        // The sound move Nf6 after the damaged one is not played: the line ends where the damage
        // begins.
        QCOMPARE(cut->mainLineUci(), (QStringList{"d2d4", "d7d5"}));
        const std::optional<PgnGame> tags = db.readGame(3, nullptr);
        QVERIFY(tags);
        // The tag keeps its text as written although no position could be made from it.
        QCOMPARE(tags->header(QStringLiteral("FEN")), QStringLiteral("not a position"));
        QVERIFY(tags->mainLineUci().isEmpty());
    }

    // Takes one path through the ways an index loses its validity, rebuilding in between, so each
    // check starts from an index that was current or known to be stale.
    void anIndexIsStaleOnceItsFileChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grow.pgn"));
        const QByteArray games = searchCollection();
        writeFile(path, games);
        const QString index = indexPathFor(path, dir.path());
        QVERIFY(!isIndexCurrent(path, index));  // none yet
        QCOMPARE(build(path, index), BuildStatus::Done);
        QVERIFY(isIndexCurrent(path, index));

        // A game more: another size.
        writeFile(path, games + "[White \"New\"]\n[Black \"Comer\"]\n\n1. c4 *\n");
        QVERIFY(!isIndexCurrent(path, index));
        QCOMPARE(build(path, index), BuildStatus::Done);
        GameIndex db(path, index);
        QVERIFY(db.open(nullptr));
        // Seven games from the sample text and the one added. The rebuild has to replace the old
        // content, not add to it, or the count would be higher.
        QCOMPARE(db.gameCount(), qint64(8));
        QCOMPARE(db.readGame(8, nullptr)->header(QStringLiteral("White")), QStringLiteral("New"));

        // The same size with another time: rewritten in place.
        QFile f(path);
        // Opened without truncating, because only the time may change in this step; the bytes and
        // the size stay as they were when the index was built. Qt needs the file open to set its
        // time.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-3600),
                              QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(!isIndexCurrent(path, index));

        // A damaged index file is stale, and is built again.
        writeFile(index, "not a database");
        QVERIFY(!isIndexCurrent(path, index));
        // The file in the way is not a database at all, and the build must replace it instead of
        // failing on it.
        QCOMPARE(build(path, index), BuildStatus::Done);
        QVERIFY(isIndexCurrent(path, index));

        // A game read after its file shrank says so.
        writeFile(path, "[White \"X\"]\n\n1. e4 *\n");
        // The index still describes eight games while the file now holds one. Opening succeeds, so
        // the mismatch has to be noticed when a game is read.
        GameIndex rebuilt(path, index);
        QVERIFY(rebuilt.open(nullptr));
        QString error;
        // Game 8 no longer exists in the shortened file, so the read must return nothing and
        // explain why, not hand back other text as a game.
        QVERIFY(!rebuilt.readGame(8, &error));
        QVERIFY(error.contains(QStringLiteral("changed")));
        // A missing file is a clear error.
        QCOMPARE(build(dir.filePath(QStringLiteral("missing.pgn")), index, 1 << 20, &error), BuildStatus::Failed);
        QVERIFY(!error.isEmpty());
    }

    // Both byte orders are covered, and the small blocks of 700 bytes make the cuts fall between
    // and inside games of the converted text.
    void utf16CollectionsAreIndexedFromAUtf8Copy_data()
    {
        QTest::addColumn<bool>("littleEndian");
        QTest::addColumn<int>("blockBytes");
        QTest::newRow("LE") << true << (8 << 20);
        QTest::newRow("BE") << false << (8 << 20);
        QTest::newRow("BE, small blocks") << false << 700;
    }
    // Covers the whole life of the UTF-8 copy beside the index: made on the first build, used for
    // reading, remade after a change, missed when deleted, and gone once the collection itself is
    // UTF-8.
    void utf16CollectionsAreIndexedFromAUtf8Copy()
    {
        QFETCH(bool, littleEndian);
        QFETCH(int, blockBytes);
        // Names beyond Latin-1 and one beyond the basic plane (a surrogate pair in UTF-16).
        const QString text = QString::fromUtf8(searchCollection())
                           + QStringLiteral("[White \"Łukasz Čech\"]\n[Black \"Ivanov, Иван \U0001F600\"]\n"
                                            "[Result \"1-0\"]\n\n1. e4 {Ход} e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
        // Writes the byte order mark first, which is how the encoding can be told from the file.
        // The result is turned into a QByteArray here because encode() does its work only on
        // conversion and needs the encoder to be alive for it.
        const auto encode = [&](const QString &t) {
            QStringEncoder encoder(littleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                                   QStringEncoder::Flag::WriteBom);
            return QByteArray(encoder.encode(t));
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.pgn"));
        writeFile(path, encode(text));
        QVERIFY(readAll(path).startsWith(littleEndian ? "\xFF\xFE" : "\xFE\xFF"));
        // The subfolder does not exist yet, so the build has to create it. Being separate from the
        // PGN, it can be searched for leftover copies further down.
        const QString index = indexPathFor(path, dir.filePath(QStringLiteral("index")));
        QString error;
        QCOMPARE(build(path, index, blockBytes, &error), BuildStatus::Done);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(isIndexCurrent(path, index));

        // The same games as the reader finds in the file, read back from the index.
        const PgnReadResult full = pgn::readCollection(readAll(path));
        QCOMPARE(full.games.size(), size_t(8));
        QVERIFY(full.errors.empty());
        {
            // The block closes the index before it is built anew below, so the rebuild does not
            // meet a connection still open on the old one.
            GameIndex db(path, index);
            QVERIFY2(db.open(&error), qPrintable(error));
            QCOMPARE(db.gameCount(), qint64(8));
            QVERIFY(db.damagedGames().empty());
            for (size_t i = 0; i < full.games.size(); ++i) {
                const std::optional<PgnGame> game = db.readGame(qint64(i) + 1, &error);
                QVERIFY2(game, qPrintable(error));
                QCOMPARE(pgn::writeGame(*game), pgn::writeGame(full.games[i]));
            }
            // Compared with the literal text and not with the full read, so a character lost in
            // both ways of reading would be noticed.
            QCOMPARE(db.readGame(8, nullptr)->header(QStringLiteral("Black")),
                     QStringLiteral("Ivanov, Иван \U0001F600"));
            GameTableModel model;
            model.setConnection(db.connectionName());
            QCOMPARE(model.index(7, GameTableModel::White).data().toString(), QStringLiteral("Łukasz Čech"));
            // Chosen games are saved as UTF-8 PGN.
            const QString saved = dir.filePath(QStringLiteral("saved.pgn"));
            // Game 8 is written first, so it is the first one read back and is compared with
            // full.games[7].
            QVERIFY2(db.exportGames({8, 1}, saved, false, &error), qPrintable(error));
            const PgnReadResult back = pgn::readCollection(readAll(saved));
            QCOMPARE(back.games.size(), size_t(2));
            QCOMPARE(pgn::writeGame(back.games[0]), pgn::writeGame(full.games[7]));
        }

        // The collection changes: the index and its copy are made again from it.
        writeFile(path, encode(text + QStringLiteral("\n[White \"Ünal\"]\n[Black \"B\"]\n\n1. c4 *\n")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The time is moved a minute ahead in addition to the change in size, so the difference
        // does not hang on how finely the file system stores times.
        QVERIFY(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(60),
                              QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(!isIndexCurrent(path, index));
        QCOMPARE(build(path, index, blockBytes, &error), BuildStatus::Done);
        {
            GameIndex db(path, index);
            QVERIFY(db.open(nullptr));
            QCOMPARE(db.gameCount(), qint64(9));
            QCOMPARE(db.readGame(9, nullptr)->header(QStringLiteral("White")), QStringLiteral("Ünal"));
        }
        // An index whose copy is gone is built again.
        const QStringList copies = QDir(dir.filePath(QStringLiteral("index"))).entryList({QStringLiteral("*.utf8.pgn")});
        // Exactly one copy after two builds: the second has replaced the first and not put another
        // beside it.
        QCOMPARE(copies.size(), 1);
        QVERIFY(QFile::remove(QDir(dir.filePath(QStringLiteral("index"))).filePath(copies.first())));
        // Neither the collection nor the index file has changed here. The games are read from the
        // copy, so an index without it is of no use and must count as stale.
        QVERIFY(!isIndexCurrent(path, index));
        // A UTF-8 file indexed at the same place leaves no copy behind.
        writeFile(path, searchCollection());
        QCOMPARE(build(path, index, blockBytes, &error), BuildStatus::Done);
        QVERIFY(QDir(dir.filePath(QStringLiteral("index"))).entryList({QStringLiteral("*.utf8.pgn")}).isEmpty());
        GameIndex db(path, index);
        QVERIFY(db.open(nullptr));
        QCOMPARE(db.gameCount(), qint64(7));
    }

    // Each case pairs a filter, answered by the index, with a plain condition on the fully read
    // games. The numbers of the matching games must be the same in both, so a search that finds
    // the right count but other games fails too.
    void searchesCountWhatAFullScanCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("search.pgn"));
        const QByteArray text = searchCollection();
        writeFile(path, text);
        const QString index = indexPathFor(path, dir.path());
        QCOMPARE(build(path, index), BuildStatus::Done);
        GameIndex db(path, index);
        QVERIFY(db.open(nullptr));
        const PgnReadResult full = pgn::readCollection(text);

        const auto tag = [](const PgnGame &g, const char *name) { return g.header(QString::fromLatin1(name)); };
        const auto startsWith = [](const QString &value, const QString &prefix) {
            return value.startsWith(prefix, Qt::CaseInsensitive);
        };
        const auto elo = [&](const PgnGame &g, const char *name) { return tag(g, name).toInt(); };
        // The filter is what the list is given, expect is the same question put to one game. They
        // are written independently and have to be changed together.
        struct Case {
            const char *name;
            GameFilter filter;
            std::function<bool(const PgnGame &)> expect;
        };
        // Lets a case set just the fields it is about; the rest stay at their defaults and do not
        // restrict the search.
        const auto filterWith = [](auto set) {
            GameFilter f;
            set(f);
            return f;
        };
        const Case cases[] = {
            {"everything", GameFilter(), [](const PgnGame &) { return true; }},
            {"player either colour, any case", filterWith([](GameFilter &f) { f.player = QStringLiteral("CARLSEN"); }),
             [&](const PgnGame &g) {
                 return startsWith(tag(g, "White"), QStringLiteral("carlsen")) || startsWith(tag(g, "Black"), QStringLiteral("carlsen"));
             }},
            {"event", filterWith([](GameFilter &f) { f.event = QStringLiteral("tata"); }),
             [&](const PgnGame &g) { return startsWith(tag(g, "Event"), QStringLiteral("Tata")); }},
            {"date range by years", filterWith([](GameFilter &f) {
                 // Years alone as bounds include their whole year. Compared as plain text,
                 // "2013.11.09" would sort after "2013" and drop out, yet games 2 and 4 of 2013
                 // belong to the result, with games 3 and 5 of 2008.
                 f.dateFrom = QStringLiteral("2008");
                 f.dateTo = QStringLiteral("2013");
             }),
             [&](const PgnGame &g) {
                 const int year = tag(g, "Date").left(4).toInt();
                 return year >= 2008 && year <= 2013;
             }},
            {"date up to a day", filterWith([](GameFilter &f) { f.dateTo = QStringLiteral("2013.11.09"); }),
             [&](const PgnGame &g) { return tag(g, "Date") <= QStringLiteral("2013.11.09"); }},
            {"result", filterWith([](GameFilter &f) { f.result = QStringLiteral("0-1"); }),
             [](const PgnGame &g) { return g.result() == QStringLiteral("0-1"); }},
            {"ECO group", filterWith([](GameFilter &f) { f.eco = QStringLiteral("d4"); }),
             [&](const PgnGame &g) { return tag(g, "ECO").startsWith(QStringLiteral("D4")); }},
            {"rating range, both players", filterWith([](GameFilter &f) {
                 // Both players have to lie within the bounds. Games 1, 4 and 7 do; game 2 is out
                 // because Black's 2870 is above the upper one, and game 5 because a missing
                 // rating counts as 0.
                 f.minRating = 2770;
                 f.maxRating = 2860;
             }),
             [&](const PgnGame &g) {
                 const int w = elo(g, "WhiteElo"), b = elo(g, "BlackElo");
                 return w >= 2770 && b >= 2770 && w <= 2860 && b <= 2860;
             }},
            {"ply count", filterWith([](GameFilter &f) {
                 // Plies are half moves and both bounds are included: games 1, 2 and 7 have 6, 4
                 // and 3 of them, while game 3 with 7 is just outside.
                 f.minPlies = 3;
                 f.maxPlies = 6;
             }),
             [](const PgnGame &g) { return g.mainLine().size() >= 3 && g.mainLine().size() <= 6; }},
            {"player and result together", filterWith([](GameFilter &f) {
                 // The conditions narrow each other. Anand plays in games 2, 4 and 5, but game 2
                 // is a draw, so two remain.
                 f.player = QStringLiteral("Anand");
                 f.result = QStringLiteral("0-1");
             }),
             [&](const PgnGame &g) {
                 return (startsWith(tag(g, "White"), QStringLiteral("Anand")) || startsWith(tag(g, "Black"), QStringLiteral("Anand")))
                     && g.result() == QStringLiteral("0-1");
             }},
            {"nobody", filterWith([](GameFilter &f) { f.player = QStringLiteral("Zz' OR 1=1 --"); }),
             [](const PgnGame &) { return false; }},
        };
        GameTableModel model;
        model.setConnection(db.connectionName());
        for (const Case &c : cases) {
            // One model serves all cases, so each filter must replace the one before it
            // completely.
            model.setFilter(c.filter);
            // A query that failed would leave an empty list, which the last case would take for
            // the right answer.
            QVERIFY2(model.lastError().isEmpty(), qPrintable(model.lastError()));
            QStringList expected, shown;
            for (size_t i = 0; i < full.games.size(); ++i)
                if (c.expect(full.games[i]))
                    expected << QString::number(i + 1);
            for (int r = 0; r < model.rowCount(); ++r)
                shown << model.index(r, GameTableModel::Number).data().toString();
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1: %2 instead of %3")
                                                       .arg(QString::fromLatin1(c.name), shown.join(u','), expected.join(u','))));
            // Keeps the cases meaningful: each must match at least one game, except the last. Its
            // name contains a quote and must be taken as plain text; if it ended the string in the
            // query, the condition behind it would let every game in.
            QVERIFY(!expected.isEmpty() || QByteArray(c.name) == "nobody");
        }

        // Sorting: by White ignoring case, by rating downwards; ids follow their rows.
        model.setFilter(GameFilter());
        // Two of the names differ only in case. They compare as equal, so either may stand first,
        // which is why the check asks for "not after" and not for a strict order.
        model.sort(GameTableModel::White, Qt::AscendingOrder);
        for (int r = 1; r < model.rowCount(); ++r)
            QVERIFY(model.index(r - 1, GameTableModel::White).data().toString().compare(
                        model.index(r, GameTableModel::White).data().toString(), Qt::CaseInsensitive) <= 0);
        model.sort(GameTableModel::WhiteElo, Qt::DescendingOrder);
        QCOMPARE(model.index(0, GameTableModel::WhiteElo).data().toString(), QStringLiteral("2855"));
        // After sorting, a row no longer equals a game number. gameId and rowOf have to be each
        // other's inverse under the current order, and the id must open the game shown in that
        // row.
        const qint64 top = model.gameId(0);
        QCOMPARE(db.readGame(top, nullptr)->header(QStringLiteral("White")), QStringLiteral("Carlsen, Magnus"));
        QCOMPARE(model.rowOf(top), 0);
        model.sort(GameTableModel::Number, Qt::DescendingOrder);
        // Sorted by number downwards, the last game stands in row 0 and game 1 in the last row:
        // with seven games, row 6.
        QCOMPARE(model.gameId(0), qint64(full.games.size()));
        QCOMPARE(model.rowOf(1), int(full.games.size()) - 1);
    }

    // Runs the job three times on one collection: to its end, cancelled directly after the start,
    // and destroyed while running. A plain build at the end shows that the aborted runs leave
    // nothing that stands in the way.
    void theWorkerBuildsWithProgressAndCanBeCancelled()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.pgn"));
        const QByteArray one = searchCollection();
        QByteArray text;
        for (int i = 0; i < 400; ++i)
            text += one;  // 2800 games
        writeFile(path, text);
        const QString index = indexPathFor(path, dir.path());

        GameIndexJob job;
        // The spies are connected before the start, so that no signal of the run can be missed.
        QSignalSpy ready(&job, &GameIndexJob::ready);
        QSignalSpy committed(&job, &GameIndexJob::committed);
        QSignalSpy finished(&job, &GameIndexJob::finished);
        QVERIFY(job.start(path, index));
        QVERIFY(!job.start(path, index));  // one at a time
        // wait() runs an event loop, which the signals of the worker need to be delivered in this
        // thread. It gives up after 60 seconds, so a hanging job fails the test instead of
        // blocking it.
        QVERIFY(finished.wait(60000));
        QCOMPARE(ready.count(), 1);
        QVERIFY(committed.count() >= 1);
        // The last commit must report the complete total, 400 times 7 games; how many commits
        // there are is left open, as long as there is one.
        QCOMPARE(committed.last().at(0).toLongLong(), qint64(2800));
        QCOMPARE(finished.first().at(0).value<BuildStatus>(), BuildStatus::Done);
        QCOMPARE(job.lastProgress().games, qint64(2800));
        // The bytes read must add up to the file size, or a progress bar would stop short of its
        // end or run past it.
        QCOMPARE(job.lastProgress().bytesRead, qint64(text.size()));
        QVERIFY(job.lastProgress().gamesPerSecond > 0);
        QVERIFY(!job.isRunning());
        QVERIFY(isIndexCurrent(path, index));

        // Cancelled at once: the index is not current, and a later build is.
        GameIndexJob again;
        QSignalSpy ended(&again, &GameIndexJob::finished);
        // The index is current at this point, but the job builds anew all the same. That is what
        // makes the next check telling: a cancelled run leaves no index that passes as current,
        // not even the earlier one.
        QVERIFY(again.start(path, index));
        again.cancel();
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.first().at(0).value<BuildStatus>(), BuildStatus::Cancelled);
        QVERIFY(!isIndexCurrent(path, index));
        {
            GameIndexJob dropped;  // destroyed while running: cancels and waits
            QVERIFY(dropped.start(path, index));
        }
        QCOMPARE(build(path, index), BuildStatus::Done);
        QVERIFY(isIndexCurrent(path, index));
    }

    // Opens one collection in three situations: without an index, with a current one, and without
    // its file. The state after open() tells which path was taken.
    void aLargeCollectionFillsItsListWhileTheWorkerIndexes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.pgn"));
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += searchCollection();
        writeFile(path, text);
        const qint64 games = 300 * 7;

        gamedb::GameCollection first(path, dir.filePath(QStringLiteral("index")));
        QSignalSpy counts(&first, &GameCollection::countChanged);
        QString error;
        // With the limit at 0 the call returns while the import is still to be done, which is why
        // the state checked next is Importing and not Ready.
        QVERIFY(first.open(&error, /*foregroundBytes=*/0));  // everything goes to the worker
        QCOMPARE(first.state(), GameCollection::State::Importing);
        QVERIFY(first.waitForImport(60000));
        QCOMPARE(first.state(), GameCollection::State::Ready);
        QVERIFY(counts.count() >= 1);
        // The collection's own count and the rows of its list are kept apart, so both are checked:
        // the list must have followed the import up to the 2100th game, the last of the final
        // copy.
        QCOMPARE(first.gameCount(), games);
        QCOMPARE(first.model()->rowCount(), int(games));
        QCOMPARE(first.readGame(games, nullptr)->header(QStringLiteral("White")), QStringLiteral("Ding, Liren"));

        // Opened again: the index is current, nothing is read but the index.
        gamedb::GameCollection again(path, dir.filePath(QStringLiteral("index")));
        // The limit is 0 again, so a new build would show as Importing here. Ready directly after
        // open() means that the existing index was used.
        QVERIFY(again.open(&error, 0));
        QCOMPARE(again.state(), GameCollection::State::Ready);
        QCOMPARE(again.model()->rowCount(), int(games));

        // A missing file is an error, not an empty list.
        gamedb::GameCollection missing(dir.filePath(QStringLiteral("gone.pgn")), dir.path());
        QVERIFY(!missing.open(&error));
        // The message must name the file, so that a user can tell which collection could not be
        // opened.
        QVERIFY(error.contains(QStringLiteral("gone.pgn")));
        QCOMPARE(missing.state(), GameCollection::State::Failed);
    }
};

// Sets up a QCoreApplication without a GUI, which is enough for the event loop, the models and the
// database, so the tests run without a display. The generated file included after it is needed
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestGameIndex)
#include "tst_gameindex.moc"
