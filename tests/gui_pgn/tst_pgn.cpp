// PGN game trees, the collection reader and the export writer.
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

namespace {

// Reads PGN text into game trees, writes the trees out and compares what comes back. Sample files
// are found under the source directory fixed at build time and go through the reader, the writer
// and the reader again, with a recursive comparison that names the first node that differs. Short
// inline texts cover unusual notation, encodings and damaged games. Other tests build or edit
// trees by hand, keeping a board in step with the tree because SAN can only be resolved against a
// position.
QString dataDir()
{
    return QStringLiteral(ZEL_SOURCE_DIR "/tests/data/pgn");
}

// Qt Test's checking macros return without a value, so they cannot be used in a function that
// returns data. qFatal ends the run instead, since an empty result would look like an empty
// collection.
QByteArray readData(const QString &name)
{
    QFile f(dataDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(name));
    return f.readAll();
}

// Moves, comments and NAGs of two trees, node by node; empty when equal.
QString treeDifference(const PgnGame &a, const PgnNode *x, const PgnGame &b, const PgnNode *y, const QString &path)
{
    // Each check returns at the first difference, with the path to the node in front, so a failure
    // points at one place in the tree.
    if (x->move != y->move)
        return path + QStringLiteral(": move differs");
    if (x->comment != y->comment)
        return path + QStringLiteral(": comment \"%1\" vs \"%2\"").arg(x->comment, y->comment);
    if (x->startingComment != y->startingComment)
        return path + QStringLiteral(": starting comment \"%1\" vs \"%2\"").arg(x->startingComment, y->startingComment);
    // The root stands for the start position and has no move that a NAG could belong to, so its
    // list is left out.
    if (x->nags != y->nags && !x->isRoot())
        return path + QStringLiteral(": NAGs differ");
    // The counts have to agree before the loop below, which indexes both lists by the size of the
    // first.
    if (x->variations().size() != y->variations().size())
        return path + QStringLiteral(": %1 vs %2 continuations").arg(x->variations().size()).arg(y->variations().size());
    // Continuations are compared in order, so a swapped pair counts as a difference. The index
    // joins the path: "game 1/0/1" is the second continuation after the first main-line move of
    // game 1.
    for (size_t i = 0; i < x->variations().size(); ++i) {
        const QString d = treeDifference(a, x->variations()[i], b, y->variations()[i],
                                         path + QLatin1Char('/') + QString::number(i));
        if (!d.isEmpty())
            return d;
    }
    return {};
}

}  // namespace

class TestPgn : public QObject {
    Q_OBJECT
private slots:
    void roundTripEverySample_data();
    void roundTripEverySample();
    void sampleCounts_data();
    void sampleCounts();
    void oddInput_data();
    void oddInput();
    void damagedGameKeepsNeighbours();
    void variationsCommentsAndNags();
    void chess960Games();
    void writerExportFormat();
    void commentCommands();
    void sanOfEveryLegalMoveReadsBack();
    void treeEditing();
};

// Each .pgn file in the directory becomes a row named after it, so a new sample is covered without
// touching the code.
void TestPgn::roundTripEverySample_data()
{
    QTest::addColumn<QString>("file");
    const QStringList files = QDir(dataDir()).entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name);
    // A wrong or empty directory would give no rows and so test nothing. The minimum turns that
    // into a failure.
    QVERIFY(files.size() >= 30);
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f;
}

void TestPgn::roundTripEverySample()
{
    // Every game read, written and read again gives the same moves, tree, comments and
    // headers; writing the re-read game gives the same text again.
    QFETCH(QString, file);
    // Errors of this first read are not checked, because some samples hold damaged games on
    // purpose. What was kept of them must still survive the round trip.
    const PgnReadResult first = pgn::readCollection(readData(file));
    for (size_t i = 0; i < first.games.size(); ++i) {
        const PgnGame &game = first.games[i];
        const QString text = pgn::writeGame(game);
        const PgnReadResult again = pgn::readCollection(text.toUtf8());
        // front() on an empty container is undefined, and QVERIFY2 may build its message even when
        // the check passes, so the message tests for emptiness itself.
        QVERIFY2(again.errors.empty(), qPrintable(again.errors.empty() ? QString() : again.errors.front().message()));
        QCOMPARE(again.games.size(), size_t(1));
        const PgnGame &copy = again.games.front();
        QCOMPARE(copy.mainLineUci(), game.mainLineUci());
        const QString diff = treeDifference(game, game.root(), copy, copy.root(), QStringLiteral("game %1").arg(i + 1));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Only the headers of the original are looked up, so the copy may have more, such as the
        // placeholders the writer adds. Result is compared with the game's own result, as the tag
        // read from the file may say something else.
        for (const auto &h : game.headers()) {
            const QString expected = h.first == QLatin1String("Result") ? game.result() : h.second;
            QCOMPARE(copy.header(h.first), expected);
        }
        QCOMPARE(pgn::writeGame(copy), text);
        // Tag lines are exempt from the limit, and so is a line without a blank, because a single
        // long word offers no place to break.
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(' ')))
                QVERIFY2(line.size() < 80, qPrintable(line));
    }
}

// A damaged game that is kept counts in both "games" and "damaged". A value of -1 for
// firstGamePlies means that the length is not checked.
void TestPgn::sampleCounts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("games");
    QTest::addColumn<int>("damaged");
    QTest::addColumn<int>("firstGamePlies");
    QTest::newRow("lichess eval clk") << "lichess_db-sample-eval-clk.pgn" << 1 << 0 << 26;
    QTest::newRow("nested comment") << "pgn-extract_nested-comment.pgn" << 1 << 0 << 1;
    // Both games are kept although each causes an error, and the first one holds just the single
    // ply that was read.
    QTest::newRow("null moves") << "pgn-extract_test-allownullmoves.pgn" << 2 << 2 << 1;
    QTest::newRow("fuzzy depth") << "pgn-extract_test-fuzzydepth.pgn" << 4 << 0 << 5;
    QTest::newRow("bad results") << "pgn-extract_test-nobadresults.pgn" << 9 << 0 << 1;
    QTest::newRow("promotions") << "pgn-extract_test-promotion-in.pgn" << 8 << 0 << 1;
    QTest::newRow("repetition") << "pgn-extract_test-repetition.pgn" << 12 << 0 << -1;
    QTest::newRow("escape lines") << "pychess_3fold.pgn" << 2 << 0 << -1;
    // No game comes out of this file, so the ply count has to be -1. There is no first game to
    // look at.
    QTest::newRow("garbage") << "pychess_badpgn.pgn" << 0 << 1 << -1;
    QTest::newRow("chess960 shredder") << "pychess_chess960rwch.pgn" << 20 << 0 << 84;
    QTest::newRow("no result") << "pychess_no-result.pgn" << 1 << 0 << -1;
    QTest::newRow("Z0 null move") << "python-chess_anastasian-lewis.pgn" << 1 << 1 << -1;
    QTest::newRow("chess960 x-fen") << "python-chess_cutechess-fischerrandom.pgn" << 4 << 0 << -1;
    QTest::newRow("uci moves") << "python-chess_uci-moves.pgn" << 1 << 0 << -1;
    QTest::newRow("bom, empty games") << "python-chess_utf8-bom.pgn" << 2 << 0 << -1;
}

void TestPgn::sampleCounts()
{
    QFETCH(QString, file);
    QFETCH(int, games);
    QFETCH(int, damaged);
    QFETCH(int, firstGamePlies);
    const PgnReadResult r = pgn::readCollection(readData(file));
    // The messages are printed before the counts are compared, so a failing row also shows which
    // games were reported.
    for (const auto &e : r.errors)
        qInfo("%s", qPrintable(e.message()));
    QCOMPARE(int(r.games.size()), games);
    QCOMPARE(int(r.errors.size()), damaged);
    if (firstGamePlies >= 0)
        QCOMPARE(int(r.games.front().mainLine().size()), firstGamePlies);
}

// An empty comment column means "not compared", so the rows with comments in mid-game check only
// that the moves around them are read.
void TestPgn::oddInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("uci");        // main line of the only game
    QTest::addColumn<QString>("white");
    QTest::addColumn<QString>("comment");    // comment of the last main-line node

    // The three bytes in front are the UTF-8 byte order mark. If they were taken as text, the
    // first tag would not begin with its bracket.
    QTest::newRow("bom crlf") << QByteArray("\xEF\xBB\xBF[White \"A\"]\r\n\r\n1. e4 e5 *\r\n") << "e2e4 e7e5" << "A" << "";
    QTest::newRow("cr only") << QByteArray("[White \"A\"]\r\r1. e4 {x}\re5\r2. Nf3 *\r") << "e2e4 e7e5 g1f3" << "A" << "";
    // The byte FC followed by "l" is not valid UTF-8, so the text has to be taken as Latin-1,
    // where FC is "ü" and DF is "ß".
    QTest::newRow("latin-1") << QByteArray("[White \"M\xFCller\"]\n\n1. d4 {gut f\xFCr Wei\xDF} *") << "d2d4" << "M\u00fcller"
                             << "gut f\u00fcr Wei\u00df";
    QTest::newRow("utf-8") << QByteArray("[White \"M\xC3\xBCller\"]\n\n1. d4 *") << "d2d4" << "M\u00fcller" << "";
    // A percent sign in the first column hides the whole line, even one that looks like a tag, and
    // also after the last game.
    QTest::newRow("escape lines") << QByteArray("% a note\n[White \"A\"]\n%[not a tag]\n1. e4 *\n% end") << "e2e4" << "A"
                                  << "";
    // Castling shows up in the UCI list as the king's two-square step, e1g1 and e8g8, whether it
    // was written with zeros or letters.
    QTest::newRow("castling with zeros") << QByteArray("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 5. d3 0-0 *")
                                         << "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8" << "" << "";
    // Neither 1. e4 nor 1... e5 gives check, so the marks on them are wrong. The move is resolved
    // without them, and the "!" and "?" suffixes do not get in the way.
    QTest::newRow("wrong check marks, suffixes") << QByteArray("1. e4+ e5# 2. Qh5!? Nc6?! 3. Bc4?? Nf6!! 4. Qxf7 *")
                                                 << "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7" << "" << "";
    QTest::newRow("no result, no tags") << QByteArray("1.e4 c5 2.Nf3") << "e2e4 c7c5 g1f3" << "" << "";
    // The inner braces belong to the comment. Ending it at the first closing brace would leave "c
    // }" among the moves.
    QTest::newRow("nested comment") << QByteArray("1. e4 { a { b } c } e5 *") << "e2e4 e7e5" << "" << "";
    // Two braces open and only one closes. Strict counting would swallow e5 and the rest of the
    // game, so the comment has to end at the one closing brace.
    QTest::newRow("unclosed nested comment") << QByteArray("1. e4 { a { b } e5 *") << "e2e4 e7e5" << "" << "";
    QTest::newRow("semicolon comment") << QByteArray("1. e4 ; rest of line\ne5 *") << "e2e4 e7e5" << "" << "";
    QTest::newRow("fen black to move") << QByteArray("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 7\"]\n\n7... Kd7 8. e4 *")
                                       << "e8d7 e2e4" << "" << "";
    // The moves follow the tag without an empty line, and the FEN comes without a SetUp tag. The
    // promotion has a lower-case piece and no "=", and the king move names both squares with a
    // hyphen.
    QTest::newRow("long algebraic and promotion") << QByteArray("[FEN \"8/3P4/8/8/8/8/k7/4K3 w - - 0 1\"]\n1. d7d8n Ka1 2. Ke1-d2 *")
                                                  << "d7d8n a2a1 e1d2" << "" << "";
    // Two tags and the first move share one line, and the escaped quotes inside the value must not
    // end it.
    QTest::newRow("odd tag lines") << QByteArray("[White \"Say \\\"hi\\\"\"]  [Black \"B\"] 1. e4 *") << "e2e4"
                                   << "Say \"hi\"" << "";
    // Two comments after the same move become one, joined by a single blank and without the blanks
    // inside the braces.
    QTest::newRow("clock comment") << QByteArray("1. e4 { [%clk 1:02:05] } { second } *") << "e2e4" << ""
                                   << "[%clk 1:02:05] second";
}

void TestPgn::oddInput()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, uci);
    QFETCH(QString, white);
    QFETCH(QString, comment);
    const PgnReadResult r = pgn::readCollection(text);
    // Every row must be read without an error, so unusual but readable notation may not be
    // reported as damage.
    QVERIFY2(r.errors.empty(), qPrintable(r.errors.empty() ? QString() : r.errors.front().message()));
    QCOMPARE(r.games.size(), size_t(1));
    const PgnGame &g = r.games.front();
    QCOMPARE(g.mainLineUci().join(QLatin1Char(' ')), uci);
    QCOMPARE(g.header(QStringLiteral("White")), white);
    if (!comment.isEmpty())
        QCOMPARE(g.end()->comment, comment);
}

// The second of three games breaks off at a queen move that is impossible from d8. It keeps its
// three legal plies, the later 3. Nc3 is dropped because its position is unknown, and the third
// game is read as usual.
void TestPgn::damagedGameKeepsNeighbours()
{
    const QByteArray text = "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 *\n\n"
                            "[White \"C\"]\n[Black \"D\"]\n\n1. d4 d5 2. c4 Qxh2 3. Nc3 *\n\n"
                            "[White \"E\"]\n[Black \"F\"]\n\n1. c4 *\n";
    const PgnReadResult r = pgn::readCollection(text);
    QCOMPARE(r.games.size(), size_t(3));
    QCOMPARE(r.games[1].mainLineUci(), QStringList({"d2d4", "d7d5", "c2c4"}));
    QCOMPARE(r.games[2].mainLineUci(), QStringList({"c2c4"}));
    QCOMPARE(r.errors.size(), size_t(1));
    const PgnReadError &e = r.errors.front();
    // Games are numbered from 1 in errors, so number 2 is games[1].
    QCOMPARE(e.game, 2);
    QCOMPARE(e.moveText, QStringLiteral("Qxh2"));
    // Three plies were played, so the failing move is Black's second and is written "2...".
    QCOMPARE(e.moveNumber, QStringLiteral("2..."));
    QCOMPARE(e.message(), QStringLiteral("Game 2 (C - D): illegal or unreadable move \"Qxh2\" at 2... "
                                         "(kept up to the last legal move)"));
    // A game whose FEN is not a position is reported and kept with its tags, as the
    // message says; written back and read again it is the same game.
    const PgnReadResult fen = pgn::readCollection("[White \"A\"]\n[SetUp \"1\"]\n[FEN \"8/8/8 w\"]\n\n1. e4 *\n\n"
                                                  "[White \"B\"]\n\n1. d4 *\n");
    QCOMPARE(fen.games.size(), size_t(2));
    QCOMPARE(fen.games.front().header(QStringLiteral("FEN")), QStringLiteral("8/8/8 w"));
    // Without a valid start position there is nothing to play 1. e4 from, so the main line stays
    // empty while the tags are kept.
    QVERIFY(fen.games.front().mainLineUci().isEmpty());
    QCOMPARE(fen.games.back().mainLineUci(), QStringList({"d2d4"}));
    QCOMPARE(fen.errors.size(), size_t(1));
    QVERIFY(fen.errors.front().reason.startsWith(QStringLiteral("invalid FEN")));
    QCOMPARE(fen.errors.front().game, 1);
    QVERIFY(fen.errors.front().message().endsWith("(kept with its tags; its moves cannot be played)"));
    const PgnReadResult again = pgn::readCollection(pgn::writeGame(fen.games.front()).toUtf8());
    QCOMPARE(again.games.size(), size_t(1));
    QCOMPARE(again.games.front().header(QStringLiteral("FEN")), QStringLiteral("8/8/8 w"));
    // The same collection saved as UTF-16 (either byte order, with its mark) reads the same.
    const QString collection = QString::fromUtf8("[White \"Jos\u00e9\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 *\n\n[White \"C\"]\n\n1. d4 *\n");
    for (const auto order : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // The encoder writes the byte order mark once, at the start of its output, so each byte
        // order gets a fresh encoder.
        QStringEncoder encode(order, QStringConverter::Flag::WriteBom);
        // encode() returns a proxy that converts only when it is turned into a byte array, so the
        // type is spelled out here.
        const QByteArray bytes = encode.encode(collection);
        const PgnReadResult wide = pgn::readCollection(bytes);
        QCOMPARE(wide.games.size(), size_t(2));
        QVERIFY(wide.errors.empty());
        QCOMPARE(wide.games.front().header(QStringLiteral("White")), QString::fromUtf8("Jos\u00e9"));
        QCOMPARE(wide.games.front().mainLineUci(), QStringList({"e2e4", "e7e5", "g1f3"}));
    }
}

// The main move is the first entry in its parent's continuations, and its alternatives are the
// entries after it. The alternatives to 2. Nf3 are therefore found under 1... e5, the move before.
void TestPgn::variationsCommentsAndNags()
{
    const PgnReadResult r = pgn::readCollection(readData(QStringLiteral("pychess_annotated.pgn")));
    QCOMPARE(r.games.size(), size_t(1));
    const PgnGame &g = r.games.front();
    QCOMPARE(g.root()->comment, QStringLiteral("Initial main line comment"));
    const PgnNode *e4 = g.root()->mainContinuation();
    QCOMPARE(e4->nags, QList<int>({1, 24}));
    QCOMPARE(e4->comment, QStringLiteral("some comment on e4"));
    const PgnNode *e5 = e4->mainContinuation();
    QCOMPARE(e5->nags, QList<int>({1}));
    const PgnNode *nf3 = e5->mainContinuation();
    // Without a percent sign the brackets are ordinary text, so they stay in the comment with the
    // odd blank before the closing one.
    QCOMPARE(nf3->comment, QStringLiteral("[clk 1:05:23 ] comment on move 2. Nf3"));
    QCOMPARE(e5->variations().size(), size_t(2));  // 2. Nf3 (2. f4)
    // A comment in front of a variation's first move is stored as that node's startingComment,
    // apart from the comment that follows a move.
    QCOMPARE(e5->variations()[1]->startingComment, QStringLiteral("Initial variation comment for move 2.f4 ['just for fun']"));
    const PgnNode *nc6 = nf3->mainContinuation();
    QCOMPARE(nf3->variations().size(), size_t(3));  // 2...Nc6 (2...Nf6 ...) (2...d6)
    const PgnNode *nf6 = nf3->variations()[1];
    const PgnNode *nc3 = nf6->mainContinuation();
    // The inner variation replaces 3. d3, which itself replaces 3. Nc3. All three answer the same
    // Black move, so they end up side by side under it however deeply the brackets were nested.
    QCOMPARE(nf6->variations().size(), size_t(3));  // 3.Nc3 (3.d3 (3.Bc4 Bc5))
    // board() gives the position after the node's move, so the c3 square is already occupied. Only
    // the first FEN field is compared, which leaves castling rights and counters out.
    QCOMPARE(g.board(nc3).fen().section(QLatin1Char(' '), 0, 0),
             QStringLiteral("rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R"));
    QCOMPARE(g.board(nf6->variations()[2]).san(nf6->variations()[2]->mainContinuation()->move), QStringLiteral("Bc5"));
    QCOMPARE(nc6->mainContinuation()->nags, QList<int>({13}));
    QVERIFY(nc6->isMainLine());
    QVERIFY(!nf6->isMainLine());
    // Plies count from the root along the node's own line: e4, e5, Nf3, Nf6, Nc3 make 5, although
    // the node lies in a variation.
    QCOMPARE(nc3->ply(), 5);
}

void TestPgn::chess960Games()
{
    const PgnReadResult shredder = pgn::readCollection(readData(QStringLiteral("pychess_chess960rwch.pgn")));
    const PgnReadResult xfen = pgn::readCollection(readData(QStringLiteral("python-chess_cutechess-fischerrandom.pgn")));
    QVERIFY(shredder.errors.empty());
    QVERIFY(xfen.errors.empty());
    int castles = 0;
    for (const auto *games : {&shredder.games, &xfen.games})
        for (const PgnGame &g : *games) {
            QVERIFY(g.isChess960());
            ChessBoard b = g.startBoard();
            for (const PgnNode *n : g.mainLine()) {
                // The question must come before the push, since a move can only be judged as
                // castling in the position it is played from.
                castles += b.isCastling(n->move);
                b.push(n->move);
            }
        }
    // Castling is the part of these games that differs from ordinary chess. The minimum makes sure
    // that the samples really exercise it.
    QVERIFY(castles >= 10);
}

void TestPgn::writerExportFormat()
{
    PgnGame g;
    g.setHeader(QStringLiteral("Annotator"), QStringLiteral("ZEL"));
    g.setHeader(QStringLiteral("White"), QStringLiteral("Anna"));
    g.setHeader(QStringLiteral("Result"), QStringLiteral("1-0"));
    // The board follows the tree move by move. The tree stores the moves, while the board supplies
    // the position that each SAN is parsed against.
    ChessBoard b;
    PgnNode *n = g.root();
    int i = 0;
    for (const char *san : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O"}) {
        const auto m = b.parseSan(QLatin1String(san));
        QVERIFY(m);
        n = n->addVariation(*m);
        b.push(*m);
        // The values depend on the ply index so that a comment attached to the wrong move is
        // noticed. Index 5 gives the clock 0:04:00 and the evaluation 0.35,12.
        n->comment = pgn::setCommentCommand(n->comment, QStringLiteral("clk"), QStringLiteral("0:0%1:00").arg(9 - i));
        n->comment = pgn::setCommentCommand(n->comment, QStringLiteral("eval"), QStringLiteral("0.3%1,12").arg(i));
        if (i == 4)
            n->comment = pgn::setCommentCommand(n->comment, QStringLiteral("zelclass"), QStringLiteral("review_best"));
        if (i == 5)
            n->comment = pgn::setCommentCommand(n->comment, QStringLiteral("zelbest"), QStringLiteral("g8f6"));
        ++i;
    }
    const QString text = pgn::writeGame(g);
    // Annotator was set first but is expected after the seven standard tags. Those not set are
    // filled with "?" placeholders, the date with its own pattern.
    QVERIFY(text.startsWith(QStringLiteral("[Event \"?\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n"
                                           "[White \"Anna\"]\n[Black \"?\"]\n[Result \"1-0\"]\n[Annotator \"ZEL\"]\n\n1. e4 {")));
    QVERIFY(text.endsWith(QStringLiteral(" 1-0\n")));
    QVERIFY(text.contains(QStringLiteral("[%zelclass review_best]")));
    QVERIFY(text.contains(QStringLiteral("3...")));  // a black move after a comment gets its number
    // The tags here are short, so no line is exempt. The long comments have to be broken at
    // blanks, and the comparison after reading shows that such a break comes back as one blank.
    for (const QString &line : text.split(QLatin1Char('\n')))
        QVERIFY2(line.size() < 80, qPrintable(line));
    const PgnReadResult back = pgn::readCollection(text.toUtf8());
    QCOMPARE(back.games.size(), size_t(1));
    const auto line = back.games.front().mainLine();
    // Index 5 is the sixth ply, 3... a6. Its commands stand in the order they were set, separated
    // by single blanks.
    QCOMPARE(line[5]->comment, QStringLiteral("[%clk 0:04:00] [%eval 0.35,12] [%zelbest g8f6]"));
    // Four minutes are 4 * 60 = 240 seconds.
    QCOMPARE(line[5]->clock(), std::optional<double>(240));
    QCOMPARE(line[5]->evalText(), QStringLiteral("0.35,12"));
}

void TestPgn::commentCommands()
{
    QCOMPARE(pgn::commentCommand(QStringLiteral("x [%clk 0:00:30] [%eval #-3]"), QStringLiteral("eval")), QStringLiteral("#-3"));
    // The name has to match as a whole. "clkx" merely begins with "clk", so the result is empty.
    QCOMPARE(pgn::commentCommand(QStringLiteral("[%clkx 1]"), QStringLiteral("clk")), QString());
    // A command that is already there gets its new value in place, and the text on both sides
    // keeps its position.
    QCOMPARE(pgn::setCommentCommand(QStringLiteral("a [%clk 0:01:00] b"), QStringLiteral("clk"), QStringLiteral("0:00:59")),
             QStringLiteral("a [%clk 0:00:59] b"));
    // 1 * 3600 + 2 * 60 + 5 = 3725 seconds.
    QCOMPARE(pgn::parseClockText(QStringLiteral("1:02:05")), std::optional<double>(3725));
    QCOMPARE(pgn::parseClockText(QStringLiteral("0:00:07.4")), std::optional<double>(7.4));
    // Minutes above 59 are refused instead of being carried into the hours, and text that is no
    // clock gives no value either.
    QCOMPARE(pgn::parseClockText(QStringLiteral("0:61:00")), std::nullopt);
    QCOMPARE(pgn::parseClockText(QStringLiteral("soon")), std::nullopt);
}

void TestPgn::sanOfEveryLegalMoveReadsBack()
{
    // The reader resolves SAN by the pieces that reach the target square; every legal
    // move of every position of the sample games (Chess960 included) must come back from
    // its own SAN, with and without its check mark.
    int checked = 0;
    const QStringList files = QDir(dataDir()).entryList({QStringLiteral("*.pgn")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const PgnReadResult r = pgn::readCollection(readData(file));
        for (const PgnGame &g : r.games) {
            ChessBoard b = g.startBoard();
            for (const PgnNode *n : g.mainLine()) {
                // The moves are tried in the position before each main-line move. Parsing must
                // give back the very same move, so SAN that is ambiguous between two pieces would
                // fail here.
                for (ChessMove m : b.legalMoves()) {
                    const QString san = b.san(m);
                    QCOMPARE(b.parseSan(san), std::optional<ChessMove>(m));
                    QString bare = san;
                    bare.remove(QLatin1Char('+')).remove(QLatin1Char('#'));
                    QCOMPARE(b.parseSan(bare), std::optional<ChessMove>(m));
                    ++checked;
                }
                // The board has to advance after the inner loop, because the SAN strings belong to
                // the position before this move.
                QVERIFY(b.push(n->move));
            }
        }
    }
    // A high minimum keeps the test from passing when the samples are missing or their games come
    // out empty.
    QVERIFY(checked > 100000);
}

void TestPgn::treeEditing()
{
    // Continuations keep the order they were added in; promoting one moves only it to the
    // front; copies and moves keep the tree.
    PgnGame g;
    ChessBoard b;
    // The board is captured by reference, so the helper parses against wherever it stands at the
    // time of the call. The result is dereferenced unchecked, so pass only moves that are legal
    // there.
    const auto move = [&](const char *san) { return *b.parseSan(QString::fromLatin1(san)); };
    PgnNode *root = g.root();
    PgnNode *e4 = root->addVariation(move("e4"));
    PgnNode *d4 = root->addVariation(move("d4"));
    PgnNode *c4 = root->addVariation(move("c4"));
    const auto order = [](const PgnNode *n) {
        QList<const PgnNode *> out;
        for (const PgnNode *c : n->variations())
            out << c;
        return out;
    };
    QVERIFY(order(root) == (QList<const PgnNode *>{e4, d4, c4}));
    QCOMPARE(root->variations().size(), size_t(3));
    QCOMPARE(root->variations()[2], c4);
    QCOMPARE(root->variation(move("d4")), d4);
    QVERIFY(!root->variation(move("Nf3")));
    QCOMPARE(d4->nextVariation(), c4);
    QCOMPARE(c4->parent(), root);

    // The others keep their relative order: e4, d4, c4 becomes c4, e4, d4. Swapping first and last
    // would give c4, d4, e4 and fail.
    root->promoteToMain(c4);  // the last one
    QVERIFY(order(root) == (QList<const PgnNode *>{c4, e4, d4}));
    PgnNode *nf3 = root->addVariation(move("Nf3"));
    QVERIFY(order(root) == (QList<const PgnNode *>{c4, e4, d4, nf3}));
    root->promoteToMain(d4);  // one in the middle
    QVERIFY(order(root) == (QList<const PgnNode *>{d4, c4, e4, nf3}));
    // The reply d5 is Black's move and needs a position after Nf3, while the main board still
    // stands at the start.
    ChessBoard afterNf3;
    QVERIFY(afterNf3.push(nf3->move));
    root->promoteToMain(nf3->addVariation(*afterNf3.parseSan(QStringLiteral("d5"))));  // not a child: no change
    QVERIFY(order(root) == (QList<const PgnNode *>{d4, c4, e4, nf3}));
    QVERIFY(d4->isMainLine() && !e4->isMainLine());

    // A long main line (many blocks of nodes) with a comment and NAGs on every move.
    b.resetToStart();
    // The line goes on below d4, which the promotions have made the first continuation, so its
    // last node is also the end of the game.
    PgnNode *n = d4;
    QVERIFY(b.push(d4->move));
    // After four plies both knights are home again with the same side to move, so the cycle can be
    // repeated 50 times and each move stays legal.
    const QStringList shuffle = {"Nf6", "Nf3", "Ng8", "Ng1"};
    for (int i = 0; i < 200; ++i) {
        const ChessMove m = move(shuffle[i % 4].toLatin1().constData());
        QVERIFY(b.push(m));
        n = n->addVariation(m);
        n->comment = QString::number(i);
        // The values run from 0 to 6, and the last one, for i = 199, is 199 % 7 = 3.
        n->nags = {i % 7};
    }
    QCOMPARE(g.end(), n);
    // d4 and the 200 knight moves make 201 plies.
    QCOMPARE(n->ply(), 201);
    QCOMPARE(int(g.mainLine().size()), 201);

    // The copy has to own nodes of its own. It is compared once more at the end, after the
    // original has been moved away twice.
    const PgnGame copy = g;
    QCOMPARE(pgn::writeGame(copy), pgn::writeGame(g));
    QCOMPARE(int(order(copy.root()).size()), 4);
    QCOMPARE(copy.end()->comment, QStringLiteral("199"));

    PgnGame moved = std::move(g);
    // Moving hands over the nodes themselves, so pointers taken before, such as root and n, still
    // point into the game that now owns them.
    QCOMPARE(moved.root(), root);  // nodes do not move with the game
    QCOMPARE(moved.end(), n);
    PgnGame assigned;
    // The target already has a tree of its own, which the assignment must replace with the moved
    // one.
    assigned = std::move(moved);
    QCOMPARE(assigned.end()->nags, QList<int>{199 % 7});
    QCOMPARE(assigned.mainLineUci(), copy.mainLineUci());
}

QTEST_GUILESS_MAIN(TestPgn)
#include "tst_pgn.moc"
