// Polyglot books, the GUI's text book, the converter and the book move timings.
#include "persistence/bookconverter.h"
#include "persistence/guibook.h"
#include "persistence/guibookplayer.h"
#include "persistence/polyglot.h"
#include "fakeclocksource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

namespace {

// Checks the opening book code from the binary input up to the timed move on the board. Polyglot
// files are tested for keys, entries and damage, then converted to the text format, which GuiBook
// loads and turns into candidates. GuiBookPlayer plays those candidates through hooks into a
// FakeGame. Its delays run on a FakeClockSource that moves only when a test advances it, so the
// timing tests hit exact milliseconds without waiting. The helpers at the top build positions, raw
// entries and a three-line book shared by several tests.
QString polyglotData(const char *name)
{
    return QStringLiteral(ZEL_SOURCE_DIR "/tests/data/polyglot/") + QLatin1String(name);
}

// Plays space-separated moves from the start position; an empty string gives the start position
// itself. A move the board refuses is a mistake in the test data, so it aborts the run instead of
// failing one check.
ChessBoard boardAfter(const QString &uciMoves)
{
    ChessBoard b;
    for (const QString &m : uciMoves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!b.pushUci(m))
            qFatal("bad move %s", qPrintable(m));
    return b;
}

// Builds one 16-byte Polyglot entry, high byte first: 8 bytes of key, 2 of move, 2 of weight and 4
// zero bytes. The move e2e4, for example, is 796 or 0x031C and is written as 03 then 1C.
QByteArray entryBytes(quint64 key, quint16 move, quint16 weight)
{
    QByteArray b;
    for (int i = 7; i >= 0; --i)
        b += char((key >> (8 * i)) & 0xff);
    b += char(move >> 8);
    b += char(move & 0xff);
    b += char(weight >> 8);
    b += char(weight & 0xff);
    b += QByteArray(4, '\0');
    return b;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A game as the book player sees it, driven by hand.
struct FakeGame {
    ChessBoard board;
    bool running = true;
    bool bookTurn = true;
    bool enginePending = false;
    bool animationPending = false;
    QStringList played, log;
    int engineRequests = 0, animationsFinished = 0, clockStops = 0;

    // The moves are replayed on a second board because a move is written in the position before it
    // is played, so uci() has to come before push().
    QStringList history() const
    {
        QStringList h;
        ChessBoard b;
        for (ChessMove m : board.moveStack()) {
            h << b.uci(m);
            b.push(m);
        }
        return h;
    }
    // The hooks capture this object by pointer, so the game must stay in place and outlive the
    // player that holds them. They read the fields when called, which lets a test change a flag or
    // the board between two clock steps and have the player see it. Depth and variety are copied
    // and stay as given.
    GuiBookHooks hooks(int depth = 16, int variety = 0)
    {
        GuiBookHooks h;
        h.game_running = [this] { return running; };
        h.history = [this] { return history(); };
        h.board = [this] { return board; };
        h.chess960 = [] { return false; };
        h.book_controls_turn = [this] { return bookTurn; };
        h.book_depth = [depth] { return depth; };
        h.book_variety = [variety] { return variety; };
        // Always the lowest roll, which keeps the choice repeatable.
        h.random_below = [](int) { return 0; };
        h.stop_clock = [this] { ++clockStops; };
        // The move reaches the board at once, without an animation; tests that need one replace
        // this hook.
        h.play_engine_move = [this](const QString &uci) {
            played << uci;
            board.pushUci(uci);
        };
        h.request_engine_move = [this] { ++engineRequests; };
        h.engine_request_pending = [this] { return enginePending; };
        h.animation_pending = [this] { return animationPending; };
        h.finish_animation = [this] {
            animationPending = false;
            ++animationsFinished;
        };
        h.log = [this](const QString &s) { log << s; };
        return h;
    }
};

// After e2e4 the reply e7e5 stands in two lines and c7c5 in one, which gives a clear main move and
// one alternative.
GuiBook threeLineBook()
{
    GuiBook book;
    book.loadText("e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e5 g1f3\n");
    return book;
}

}  // namespace

class TestBook : public QObject {
    Q_OBJECT
private slots:
    void polyglotKeys_data();
    void polyglotKeys();
    void laskerTrapEntries();
    void smallBookWalk();
    void damagedPolyglotFiles();
    void converterOnWorkerThread();
    void textBookLoading();
    void bookPaths();
    void candidatesAndChoice();
    void bookMoveAfterDelay();
    void depthLimit();
    void queuedMoveBecameIllegal();
    void handoffCheck();
};

void TestBook::polyglotKeys_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("key");
    // The files hold FEN, key and moves in that order, while the test columns start with the
    // moves, hence the 2, 0, 1 below.
    for (const char *name : {"keys.tsv", "keys-derived.tsv"}) {
        QFile f(polyglotData(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        f.readLine();  // header
        int row = 0;
        while (!f.atEnd()) {
            // readLine() keeps the line feed, which would otherwise stick to the last column, the
            // moves.
            const QStringList cols = QString::fromUtf8(f.readLine()).chopped(1).split(QLatin1Char('\t'));
            if (cols.size() < 3)
                continue;
            QTest::addRow("%s:%d", name, ++row) << cols[2] << cols[0] << cols[1];
        }
    }
}

void TestBook::polyglotKeys()
{
    QFETCH(QString, moves);
    QFETCH(QString, fen);
    QFETCH(QString, key);
    const ChessBoard b = boardAfter(moves);
    // Only piece placement, side to move and castling rights are compared. The en passant field is
    // left out, as programs differ on when to write it, and the move counters play no part in a
    // Polyglot key.
    QCOMPARE(b.fen().section(QLatin1Char(' '), 0, 3).section(QLatin1Char(' '), 0, 2),
             fen.section(QLatin1Char(' '), 0, 2));
    // Padded to 16 hex digits, so a key with leading zeros still matches the text in the file.
    QCOMPARE(QStringLiteral("%1").arg(PolyglotBook::key(b), 16, 16, QLatin1Char('0')), key);
}

void TestBook::laskerTrapEntries()
{
    // Only Black's moves of the trap are stored, the under-promotion included.
    PolyglotBook book;
    QString error;
    QVERIFY(book.load(polyglotData("lasker-trap.bin"), &error));
    QCOMPARE(book.size(), size_t(7));
    QVERIFY(book.warning().isEmpty());
    const QStringList line = {"d2d4", "d7d5", "c2c4", "e7e5", "d4e5", "d5d4", "e2e3", "f8b4",
                              "c1d2", "d4e3", "d2b4", "e3f2", "e1e2", "f2g1n"};
    ChessBoard b;
    for (int i = 0; i < line.size(); ++i) {
        const auto moves = book.moves(b);
        // Even indexes are White's moves and must find nothing. The seven odd ones are Black's and
        // account for all seven entries, ending with the knight promotion f2g1n.
        if (i % 2 == 0) {
            QVERIFY2(moves.empty(), qPrintable(line[i]));
        } else {
            QCOMPARE(moves.size(), size_t(1));
            QCOMPARE(moves.front().uci, line[i]);
        }
        QVERIFY(b.pushUci(line[i]));
    }
    // The walk from the start finds nothing: the start position is not in this book.
    QTemporaryDir dir;
    // A book that cannot be entered from the start position is not an error: the conversion
    // succeeds with zero lines.
    const BookConversion r = guibook::convertPolyglotBook(polyglotData("lasker-trap.bin"), dir.filePath("l.zbk"), 30);
    QVERIFY(r.error.isEmpty());
    QCOMPARE(r.lines, 0);
}

void TestBook::smallBookWalk()
{
    // Every entry followed to depth 30: 6,613 legal book moves, none illegal, the
    // trailing stray byte reported; the same input converts to the same bytes.
    QTemporaryDir dir;
    // The folder "a" does not exist yet, so the converter has to create it. The two outputs also
    // differ in path, which shows that the path does not leak into the bytes compared below.
    const QString out1 = dir.filePath("a/small.zbk"), out2 = dir.filePath("b.zbk");
    const BookConversion r = guibook::convertPolyglotBook(polyglotData("gnuchess-smallbook.bin"), out1, 30);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.movesFollowed, 6613);
    QVERIFY(r.warning.contains(QStringLiteral("1 trailing byte")));
    QVERIFY(!r.warning.contains(QStringLiteral("not legal")));
    QVERIFY(r.lines > 100);
    const BookConversion again = guibook::convertPolyglotBook(polyglotData("gnuchess-smallbook.bin"), out2, 30);
    QCOMPARE(again.lines, r.lines);
    QCOMPARE(fileHash(out1), fileHash(out2));

    QFile f(out1);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Four header lines and a blank one come first, so the book lines occupy indexes 5 to 4 +
    // r.lines. The loop below starts at 6 because it compares a line with the one before it.
    const QList<QByteArray> text = f.readAll().split('\n');
    QCOMPARE(text[0], QByteArray("# ZEL 26.7 Opening Book"));
    QCOMPARE(text[1], QByteArray("# Source: gnuchess-smallbook.bin"));
    QCOMPARE(text[2], QByteArray("# Lines: ") + QByteArray::number(r.lines));
    QCOMPARE(text[3], QByteArray("# Maximum depth: 30"));
    QCOMPARE(text[4], QByteArray());
    for (int i = 6; i < 5 + r.lines; ++i) {  // longest first, then lexicographic
        const QList<QByteArray> a = text[i - 1].split(' '), b = text[i].split(' ');
        // Compared word by word: the earlier line must have more moves or, at equal length, must
        // not sort after the later one.
        QVERIFY(a.size() > b.size() || (a.size() == b.size() && !std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())));
    }
    // Reading the result back proves that the loader skips the header and accepts all the
    // converted lines.
    GuiBook book;
    QVERIFY(book.load(out1).ok);
    QCOMPARE(int(book.lines().size()), r.lines);
    QCOMPARE(book.candidates({}, ChessBoard()).front().first, QStringLiteral("e2e4"));
}

void TestBook::damagedPolyglotFiles()
{
    const ChessBoard start;
    const quint64 key = PolyglotBook::key(start);
    PolyglotBook book;
    QString error;
    // One byte short of a single entry, so there is nothing to load. This is a failure, unlike the
    // stray bytes after whole entries further down, which only bring a warning.
    QVERIFY(!book.loadData(QByteArray(15, 'x'), &error));
    QVERIFY(error.contains(QStringLiteral("no whole 16-byte entry")));
    // e2e4 is (from e2 = file 4 row 1, to e4 = file 4 row 3); a1a8 is no legal move; a
    // promotion code of 7 is out of range.
    const quint16 e2e4 = quint16((1 << 9) | (4 << 6) | (3 << 3) | 4);
    // From a1 to a8 in the same packing, blocked by White's own pawn on a2.
    const quint16 a1a8 = quint16((0 << 9) | (0 << 6) | (7 << 3) | 0);
    // The promotion code sits in bits 12 to 14, above the two squares, so the rest still reads as
    // e2e4 and only the code is bad.
    const quint16 badPromo = quint16(e2e4 | (7 << 12));
    QByteArray data = entryBytes(key, e2e4, 10) + entryBytes(key, a1a8, 5) + entryBytes(key, badPromo, 1);
    data += entryBytes(1, e2e4, 1);  // out of key order
    // Four entries make 64 bytes, so the 67 bytes in total leave the remainder of 3 that the
    // warning names.
    data += "xyz";                   // odd length
    QVERIFY(book.loadData(data, &error));
    QVERIFY(book.warning().contains(QStringLiteral("3 trailing byte")));
    QVERIFY(book.warning().contains(QStringLiteral("not sorted")));
    int rejected = 0;
    // Three entries carry the start position's key. The move e2e4 survives, while the blocked rook
    // move and the bad promotion are counted as rejected. The entry with key 1 belongs to another
    // position and is not counted.
    const auto moves = book.moves(start, &rejected);
    QCOMPARE(moves.size(), size_t(1));
    QCOMPARE(moves.front().uci, QStringLiteral("e2e4"));
    QCOMPARE(rejected, 2);

    QTemporaryDir dir;
    QFile f(dir.filePath("bad.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    // The walk plays e2e4 and finds no entry for the position after it, so one line results. The
    // rejected moves come back as a warning, not an error.
    const BookConversion r = guibook::convertPolyglotBook(f.fileName(), dir.filePath("bad.zbk"), 4);
    QCOMPARE(r.lines, 1);
    QVERIFY(r.warning.contains(QStringLiteral("2 book move(s) not legal")));
    // A missing source must not leave an output file behind, or an empty book could be taken for a
    // converted one.
    const BookConversion missing = guibook::convertPolyglotBook(dir.filePath("none.bin"), dir.filePath("x.zbk"), 4);
    QVERIFY(missing.error.startsWith(QStringLiteral("not found")));
    QVERIFY(!QFile::exists(dir.filePath("x.zbk")));
}

void TestBook::converterOnWorkerThread()
{
    QTemporaryDir dir;
    BookConverter converter;
    QSignalSpy done(&converter, &BookConverter::finished);
    QVERIFY(converter.start(polyglotData("gnuchess-smallbook.bin"), dir.filePath("c.zbk"), 6));
    // The second start comes while the first run is still going and must be refused, since one
    // converter handles one job at a time.
    QVERIFY(!converter.start(polyglotData("gnuchess-smallbook.bin"), dir.filePath("d.zbk"), 6));
    // The wait keeps the event loop running, which a signal from a worker thread needs in order to
    // be delivered here.
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    QVERIFY(done.front().at(0).toInt() > 0);
    QVERIFY(done.front().at(1).toString().isEmpty());
    QVERIFY(!converter.isRunning());
    QVERIFY(QFile::exists(dir.filePath("c.zbk")));
}

void TestBook::textBookLoading()
{
    GuiBook book;
    // Covers a byte order mark, both comment signs, a blank line, a CRLF ending and extra spaces,
    // all of which are accepted. A line with one bad word is dropped whole, not cut at that word.
    QByteArray text = "\xEF\xBB\xBF# comment\n; another\n\ne2e4 e7e5\r\nd2d4 junk d7d5\ne2e4 e7e5 g1f3 \xFF\n  g1f3   d7d5  \n";
    // Enough text for several progress reports. Repeated lines are kept, as their number is what
    // weighs a candidate, so the total is 2 + 30000 = 30002.
    for (int i = 0; i < 30000; ++i)
        text += "c2c4 e7e5 b1c3\n";
    QList<int> progress;
    const GuiBook::LoadResult r = book.loadText(text, [&](int p) { progress << p; });
    QVERIFY(r.ok);
    QCOMPARE(r.skippedLines, 2);  // the junk word and the undecodable byte
    QCOMPARE(book.lines().front(), QStringList({"e2e4", "e7e5"}));
    QCOMPARE(book.lines()[1], QStringList({"g1f3", "d7d5"}));
    QCOMPARE(int(book.lines().size()), 30002);
    QVERIFY(progress.size() >= 3);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    // The text loader stops at 98 or below and never reports the end itself.
    QVERIFY(progress.back() <= 98);

    // A text without one usable line gets its own error key, separate from a file that cannot be
    // read.
    QCOMPARE(book.loadText("# nothing\nnot a move\n").errorKey, QStringLiteral("book_loading_empty"));
    QCOMPARE(int(book.lines().size()), 30002);  // a failed load keeps the old book
    QCOMPARE(book.load(QStringLiteral("/nonexistent/book.zbk")).errorKey, QStringLiteral("book_loading_error"));

    // Files that must not be read whole are refused at once, the old book kept: a device
    // that never ends, a folder, and a file over the size limit (sparse: no disk used).
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.zbk");
    {
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("e2e4 e7e5\n");
        // One byte over the limit is the smallest size to be refused. The file begins with a valid
        // line, so its content is not the reason.
        QVERIFY(f.resize(GuiBook::kMaxBookBytes + 1));
    }
    for (const QString &path : {QStringLiteral("/dev/zero"), dir.path(), huge}) {
        QElapsedTimer timer;
        timer.start();
        const GuiBook::LoadResult refused = book.load(path);
        QVERIFY2(!refused.ok && refused.errorKey == QLatin1String("book_loading_error"), qPrintable(path));
        QVERIFY2(refused.error.contains(path), qPrintable(refused.error));
        // A refusal has to come before the content is read; /dev/zero would otherwise never
        // finish.
        QVERIFY(timer.elapsed() < 2000);
        QCOMPARE(int(book.lines().size()), 30002);
    }
}

void TestBook::bookPaths()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("engines/ZEL_26.7/personality/books");
    const QString program = dir.path(), personality = dir.filePath("engines/ZEL_26.7/personality");
    // With no setting and no book file on disk the result is empty. Once the default file exists
    // below, the same call finds it.
    QCOMPARE(guibook::resolveBookPath(QString(), program, personality), QString());
    QFile zel(personality + "/books/ZEL.zbk");
    QVERIFY(zel.open(QIODevice::WriteOnly));
    zel.write("e2e4 e7e5\n");
    zel.close();
    QCOMPARE(guibook::resolveBookPath(QString(), program, personality), personality + "/books/ZEL.zbk");
    // A book under the program folder is stored relative to it, and resolving that setting leads
    // back to the same file. A path elsewhere is kept whole.
    QCOMPARE(guibook::settingForPath(personality + "/books/ZEL.zbk", program),
             QStringLiteral("engines/ZEL_26.7/personality/books/ZEL.zbk"));
    QCOMPARE(guibook::settingForPath(QStringLiteral("/elsewhere/b.zbk"), program), QStringLiteral("/elsewhere/b.zbk"));
    QCOMPARE(guibook::resolveBookPath(QStringLiteral("engines/ZEL_26.7/personality/books/ZEL.zbk"), program, personality),
             QDir(program).filePath("engines/ZEL_26.7/personality/books/ZEL.zbk"));
    // The same path is read once unless forced.
    GuiBook book;
    QVERIFY(book.ensureLoaded(zel.fileName(), false).ok);
    // The file is rewritten with two lines in place of one, so the line count tells whether it was
    // read again: 1 without force, 2 with it.
    QVERIFY(zel.open(QIODevice::WriteOnly));
    zel.write("d2d4 d7d5\nc2c4\n");
    zel.close();
    QVERIFY(book.ensureLoaded(zel.fileName(), false).ok);
    QCOMPARE(int(book.lines().size()), 1);
    QVERIFY(book.ensureLoaded(zel.fileName(), true).ok);
    QCOMPARE(int(book.lines().size()), 2);
}

void TestBook::candidatesAndChoice()
{
    const GuiBook book = threeLineBook();
    const auto c = book.candidates({"e2e4"}, boardAfter("e2e4"));
    // Candidates come with the number of lines that continue with them, the most frequent first.
    QCOMPARE(c, (QList<GuiBook::Candidate>{{"e7e5", 2}, {"c7c5", 1}}));
    QCOMPARE(book.candidates({}, ChessBoard()), (QList<GuiBook::Candidate>{{"e2e4", 3}}));
    QVERIFY(book.candidates({"d2d4"}, boardAfter("d2d4")).isEmpty());
    // Variety 0 always plays the main move; variety 100 always an alternative.
    for (int r = 0; r < 100; r += 7)
        QCOMPARE(*GuiBook::choose(c, 0, [r](int) { return r; }), QStringLiteral("e7e5"));
    // The roll picks among the alternatives only, so index 0 is c7c5 and not the main move.
    QCOMPARE(*GuiBook::choose(c, 100, [](int) { return 0; }), QStringLiteral("c7c5"));
    // At variety 30 a roll out of 100 has to be below 30 to leave the main move: 30 keeps e7e5,
    // and 29 in the next check gives c7c5.
    QCOMPARE(*GuiBook::choose(c, 30, [](int n) { return n == 100 ? 30 : 0; }), QStringLiteral("e7e5"));
    QCOMPARE(*GuiBook::choose(c, 30, [](int n) { return n == 100 ? 29 : 0; }), QStringLiteral("c7c5"));
    // A book move that is not legal in the shown position is no candidate.
    GuiBook odd;
    // The second line consists of well-formed moves, but its reply is impossible after e2e4, so
    // legality has to be checked on the board as well.
    odd.loadText("e2e4 e7e5\ne2e4 e2e4\n");
    QCOMPARE(odd.candidates({"e2e4"}, boardAfter("e2e4")), (QList<GuiBook::Candidate>{{"e7e5", 1}}));
}

void TestBook::bookMoveAfterDelay()
{
    const GuiBook book = threeLineBook();
    FakeClockSource clock;
    FakeGame game;
    game.board.pushUci(QStringLiteral("e2e4"));
    GuiBookPlayer player(book, clock, game.hooks());
    QVERIFY(player.tryPlay());
    // The clock stops when the move is queued, not when it is played, so the 160 ms delay costs
    // the side no time.
    QCOMPARE(game.clockStops, 1);
    // Nothing may happen at 159 ms; the next millisecond completes the delay of 160.
    clock.advance(159);
    QVERIFY(game.played.isEmpty());
    clock.advance(1);
    QCOMPARE(game.played, QStringList({"e7e5"}));
    QVERIFY(player.handoffPending());
    // The player's reply arrives before the hand-off check: nothing else happens.
    game.bookTurn = false;
    // The board has moved on and the book no longer has the turn, so the check 1200 ms after the
    // book move has nothing to restore.
    game.board.pushUci(QStringLiteral("g1f3"));
    clock.advance(1200);
    QCOMPARE(game.engineRequests, 0);
    QVERIFY(game.log.isEmpty());
    // Cancelling drops a pending move.
    game.bookTurn = true;
    FakeGame other;
    // The second player shares the clock but has its own game, so advancing by 5000 ms would play
    // its queued move if cancel() had left it in place.
    other.board.pushUci(QStringLiteral("e2e4"));
    GuiBookPlayer second(book, clock, other.hooks());
    QVERIFY(second.tryPlay());
    second.cancel();
    clock.advance(5000);
    QVERIFY(other.played.isEmpty());
}

void TestBook::depthLimit()
{
    // With depth 16 the 17th half-move (16 played) is never taken from the book.
    const QString line = "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8 e2e4 e7e5";
    GuiBook book;
    book.loadText(line.toLatin1());
    const QStringList moves = line.split(QLatin1Char(' '));
    FakeClockSource clock;
    FakeGame game;
    GuiBookPlayer player(book, clock, game.hooks(16));
    for (int i = 0; i < 16; ++i) {
        // nextMove() only looks the move up; the test plays it, so the history grows from 0 to 15
        // half-moves over the checks.
        QVERIFY2(player.nextMove() == moves[i], qPrintable(QString::number(i)));
        game.board.pushUci(moves[i]);
    }
    QVERIFY(!player.nextMove());
    QVERIFY(!player.tryPlay());
    FakeGame chess960 = FakeGame();
    // Starts from the initial position, where this book does have a move, so the Chess960 flag
    // alone accounts for the empty answer.
    GuiBookHooks hooks = chess960.hooks();
    hooks.chess960 = [] { return true; };
    QVERIFY(!GuiBookPlayer(book, clock, hooks).nextMove());
}

void TestBook::queuedMoveBecameIllegal()
{
    // The player takes a move back while the book move waits: the turn goes back to the
    // engine instead of stalling.
    const GuiBook book = threeLineBook();
    FakeClockSource clock;
    FakeGame game;
    game.board.pushUci(QStringLiteral("e2e4"));
    GuiBookPlayer player(book, clock, game.hooks());
    QVERIFY(player.tryPlay());
    game.board.pop();
    game.board.pushUci(QStringLiteral("d2d4"));  // same length, other history: e7e5 stays legal
    // The queued e7e5 would be legal here too, so the player has to compare it with the book again
    // when the delay ends. No line starts with d2d4, hence the hand-back to the engine.
    clock.advance(160);
    QVERIFY(game.played.isEmpty());
    QCOMPARE(game.engineRequests, 1);
    QCOMPARE(game.log, QStringList({" [Book] queued continuation unavailable; returning control to engine"}));
}

void TestBook::handoffCheck()
{
    // After a book move the engine side is to move again (an engine-against-engine game)
    // and no request went out: the check finishes the animation and dispatches the turn.
    GuiBook book;
    book.loadText("e2e4 e7e5 g1f3\n");
    FakeClockSource clock;
    FakeGame game;
    GuiBookHooks hooks = game.hooks();
    int playedOnce = 0;
    hooks.play_engine_move = [&](const QString &uci) {
        game.played << uci;
        game.board.pushUci(uci);
        game.animationPending = true;
        // The counter becomes 1 on the first move and 1 < 1 is false, so the book gives up the
        // turn right after it.
        game.bookTurn = ++playedOnce < 1;  // the book gives only White's first move here
    };
    GuiBookPlayer player(book, clock, hooks);
    QVERIFY(player.tryPlay());
    clock.advance(160);
    QCOMPARE(game.played, QStringList({"e2e4"}));
    // The check is timed from the book move, not from tryPlay(): 1199 ms after the move is still
    // too early, and 1200 is due.
    clock.advance(1199);
    QCOMPARE(game.engineRequests, 0);
    clock.advance(1);
    QCOMPARE(game.animationsFinished, 1);
    QCOMPARE(game.engineRequests, 1);
    // The order matters: the animation is completed first, and only then is the engine asked to
    // move.
    QCOMPARE(game.log, QStringList({" [Book] move transition watchdog completed hand-off",
                                    " [Book] no reply pending after book move; restoring turn dispatch"}));
    // With a request already pending, the check leaves the turn alone.
    FakeGame busy;
    busy.enginePending = true;
    GuiBookHooks busyHooks = busy.hooks();
    busyHooks.play_engine_move = [&](const QString &uci) {
        busy.board.pushUci(uci);
        busy.bookTurn = false;
    };
    GuiBookPlayer quiet(book, clock, busyHooks);
    QVERIFY(quiet.tryPlay());
    // Well past 160 + 1200 = 1360 ms, so both the move and its check have run by now.
    clock.advance(2000);
    QCOMPARE(busy.engineRequests, 0);
    QVERIFY(busy.log.isEmpty());
}

QTEST_GUILESS_MAIN(TestBook)
#include "tst_book.moc"
