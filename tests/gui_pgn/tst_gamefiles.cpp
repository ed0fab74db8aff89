// What the program writes about its games: PGN headers and comments, file names, the
// collection window's lines, review clocks, opening names, the archive and saved games.
#include "persistence/ecocodes.h"
#include "persistence/gamearchive.h"
#include "persistence/pgnexport.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"
#include "persistence/savedgame.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a game with a single line from UCI moves. The board is kept in step with the node,
// because a UCI move can be parsed only against the position it is played in.
PgnGame gameFromMoves(const QStringList &uci)
{
    PgnGame g;
    ChessBoard b;
    PgnNode *n = g.root();
    for (const QString &m : uci) {
        const auto move = b.parseUci(m);
        // A bad move is a mistake in the test data, so the program aborts here instead of testing
        // a shorter game.
        if (!move)
            qFatal("bad move");
        // n moves on to the node just added, so the next move becomes its first child and the
        // moves form the main line.
        n = n->addVariation(*move);
        b.push(*move);
    }
    return g;
}

// A saved game of profile "anna" at the start position that savedgame::check() accepts. The rows
// of savedGameChecks_data() are changed copies of it, so a value altered here affects them too.
// The tolerance of 50000 ms is above the limit, and savedGameChecks() expects 10000 back.
QJsonObject savedGameJson()
{
    QJsonObject game{{"fen", ChessBoard::StartFen},
                     {"move_history", QJsonArray{}},
                     {"move_clock_history", QJsonObject{{"1", 299000}}},
                     {"move_uci_info", QJsonObject{}},
                     {"game_mode", "human_vs_zel"},
                     {"base_white_time_ms", 300000},
                     {"increment_ms", 2000},
                     {"clock_turn_tolerance_ms", 50000},
                     {"chess960", false},
                     {"chess960_index", QJsonValue()},
                     {"chess960_starting_fen", ""}};
    return savedgame::makeDocument("anna", game, "", {}, {}, QJsonValue(), QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
}

// Serialises to UTF-8 JSON, the form in which savedgame::check() takes its input.
QByteArray bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson();
}

}  // namespace

// Checks the text and JSON written for games against exact expected strings, and reads much of it
// back through the PGN reader, the archive or the saved-game check. The slots share no state:
// games are built afresh from moves or PGN text, and archives live in temporary directories, so a
// slot can run alone. Dates are fixed where the output depends on them.
class TestGameFiles : public QObject {
    Q_OBJECT
private slots:
    void terminationNames_data();
    void terminationNames();
    void clocksAndTimeControl();
    void savingAnAgreedDraw();
    void resignationComment();
    void moveComments();
    void fileNames();
    void collectionLines();
    void reviewClocksWhileNavigating();
    void openingNames();
    void archiveAppendAndTornLine();
    void archivingAFinishedGame();
    void savedGameChecks_data();
    void savedGameChecks();
    void savedGameWithoutRatings();
};

// Case, surrounding blanks, underscores and hyphens make no difference to the lookup. Several
// headers, such as "Draw agreed", also map to themselves, so a header already normalised can be
// passed in again. Unknown and empty texts both become "Normal", while "white resigns" keeps the
// side, unlike plain "resign".
void TestGameFiles::terminationNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("header");
    const char *rows[][2] = {{"resign", "Resigned"},          {"Resigned", "Resigned"},
                             {"mate", "Checkmate"},           {"flag_fall", "Time forfeit"},
                             {"timeout", "Time forfeit"},     {" TIME ", "Time forfeit"},
                             {"fifty move rule", "Fifty-move rule"},
                             {"seventy-five moves", "Seventy-five-move rule"},
                             {"Seventy-five-move rule", "Seventy-five-move rule"},
                             {"three_fold_repetition", "Threefold repetition"},
                             {"five fold repetition", "Fivefold repetition"},
                             {"agreement", "Draw agreed"},    {"Draw agreed", "Draw agreed"},
                             {"white resigns", "White resigns"},
                             {"insufficient_material", "Insufficient material"},
                             {"unterminated", "Unterminated"},{"death", "Death"},
                             {"something else", "Normal"},    {"", "Normal"}};
    // The first character of an empty text is the terminating zero, so that row gets the name
    // "empty" instead of a blank one.
    for (const auto &r : rows)
        QTest::newRow(r[0][0] ? r[0] : "empty") << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

void TestGameFiles::terminationNames()
{
    QFETCH(QString, text);
    QFETCH(QString, header);
    QCOMPARE(pgn::terminationHeader(text), header);
}

void TestGameFiles::clocksAndTimeControl()
{
    // 3725000 ms are 3725 s: one hour (3600), two minutes (120) and five seconds.
    QCOMPARE(pgn::formatClock(3725000), QStringLiteral("1:02:05"));
    QCOMPARE(pgn::formatClock(3724600), QStringLiteral("1:02:05"));  // rounded
    QCOMPARE(pgn::formatClock(59000), QStringLiteral("0:00:59"));
    // A clock that has run below zero is written as zero, never with a minus sign.
    QCOMPARE(pgn::formatClock(-5), QStringLiteral("0:00:00"));
    // A stage is a number of moves and its seconds. The last one has 0 moves, meaning the rest of
    // the game, and is written without the "moves/" part.
    QCOMPARE(pgn::timeControlHeader({{40, 5400}, {40, 5400}, {0, 5400}}, 0, 0), QStringLiteral("40/5400:40/5400:5400"));
    // Without stages the base time and increment are used. Both are passed in milliseconds and
    // written in seconds.
    QCOMPARE(pgn::timeControlHeader({}, 600000, 0), QStringLiteral("600+0"));
    QCOMPARE(pgn::timeControlHeader({}, 180000, 2000), QStringLiteral("180+2"));
}

void TestGameFiles::savingAnAgreedDraw()
{
    PgnGame g = gameFromMoves({"e2e4", "e7e5", "g1f3"});
    pgn::HeaderValues v;
    // The empty second name is replaced by the side, giving "Anna vs Black". The Black header set
    // below has no influence on the event text.
    v.event = pgn::casualEvent(QStringLiteral("Anna"), QString());
    v.round = QStringLiteral("1");
    v.date = QDate(2026, 12, 14);
    v.white = QStringLiteral("Anna");
    v.black = QStringLiteral("ZEL");
    v.blackElo = QStringLiteral("1850");
    v.result = QStringLiteral("1/2-1/2");
    v.termination = QStringLiteral("draw_agreement");
    v.timeControl = pgn::timeControlHeader({{40, 5400}, {40, 5400}, {0, 5400}}, 0, 0);
    // Raw values are normalised on the way in: "draw_agreement" becomes "Draw agreed", and the
    // White rating, which was never set, becomes "?".
    pgn::applyHeaders(g, v);
    const QString text = pgn::writeGame(g);
    // The comparison covers the order of the headers as well as their values, up to the blank line
    // before the moves.
    QVERIFY(text.startsWith(QStringLiteral("[Event \"Anna vs Black\"]\n[Site \"ZEL Tavrel Chess\"]\n[Date \"2026.12.14\"]\n"
                                           "[Round \"1\"]\n[White \"Anna\"]\n[Black \"ZEL\"]\n[Result \"1/2-1/2\"]\n"
                                           "[WhiteElo \"?\"]\n[BlackElo \"1850\"]\n[Termination \"Draw agreed\"]\n"
                                           "[TimeControl \"40/5400:40/5400:5400\"]\n\n")));
    // Unlike the resignation in the next test, an agreed draw adds no comment to the last move.
    QVERIFY(text.endsWith(QStringLiteral("1. e4 e5 2. Nf3 1/2-1/2\n")));
    // The suffix starts with a space so that it can be appended to the moves. "Normal" tells the
    // reader nothing and is left out, and an unfinished game gets no suffix whatever its
    // termination.
    QCOMPARE(pgn::resultSuffix(g.result(), g.header(QStringLiteral("Termination"))), QStringLiteral(" 1/2-1/2 {Draw agreed}"));
    QCOMPARE(pgn::resultSuffix(QStringLiteral("1-0"), QStringLiteral("Normal")), QStringLiteral(" 1-0"));
    QCOMPARE(pgn::resultSuffix(QStringLiteral("*"), QStringLiteral("Unterminated")), QString());
}

void TestGameFiles::resignationComment()
{
    PgnGame g = gameFromMoves({"e2e4", "e7e5"});
    // The last move already has a clock tag, which must survive: the resignation text is appended
    // after it.
    g.end()->comment = QStringLiteral("[%clk 0:05:00]");
    pgn::HeaderValues v;
    v.result = QStringLiteral("0-1");
    v.termination = QStringLiteral("White resigns");
    pgn::applyHeaders(g, v);
    pgn::applyHeaders(g, v);  // applied twice: the text is added once
    QCOMPARE(g.end()->comment, QStringLiteral("[%clk 0:05:00] White resigns"));
    QCOMPARE(g.header(QStringLiteral("Result")), QStringLiteral("0-1"));
}

// Metadata is keyed by ply counted from 1, while mainLine() is indexed from 0, so the entries for
// ply 2 end up in line[1].
void TestGameFiles::moveComments()
{
    PgnGame g = gameFromMoves({"e2e4", "e7e5", "g1f3"});
    g.root()->mainContinuation()->comment = QStringLiteral("Best by test");
    pgn::MoveMetadata meta;
    meta.clocks = {{1, 3725000}, {2, 299400}, {3, 3724000}};
    meta.engineInfo[2] = AnalysisInfo{{"depth", "18"}, {"score_type", "cp"}, {"score_val", "35"},
                                      {"nodes", "123456"}, {"pv", "e7e5 g1f3"}};
    meta.engineInfo[3] = AnalysisInfo{{"score_type", "mate"}, {"score_val", "-4"}};
    // A live analysis holds a score, a class, and the best move in UCI and in SAN. The score of
    // 250 centipawns is written as +2.50.
    meta.liveAnalysis[1] = {250, QStringLiteral("review_best"), QStringLiteral("e2e4"), QStringLiteral("e4")};
    // With an empty class and no best move, the class tag falls back to review_good and no
    // best-move text is written. This score is written as a mate, #50, not in pawns.
    meta.liveAnalysis[3] = {95000, QString(), QString(), QString()};
    pgn::annotateMoves(g, meta, true, true);
    pgn::annotateMoves(g, meta, true, true);  // nothing is added twice
    const auto line = g.mainLine();
    // Text that was there before stays in front of the added tags.
    QCOMPARE(line[0]->comment, QStringLiteral("Best by test [%clk 1:02:05] [%eval +2.50] [%zelclass review_best] "
                                              "[%zelbest e2e4] ZEL best: e4"));
    // Black's +0.35 from the side to move is -0.35 for White.
    QCOMPARE(line[1]->comment, QStringLiteral("[%clk 0:04:59] [%eval -0.35,18] Depth 18; Nodes 123456; PV e7e5 g1f3"));
    // Ply 3 has both an engine score and a live one, so two eval tags follow each other, the
    // engine's first. The mate score keeps its sign because White made the move.
    QCOMPARE(line[2]->comment, QStringLiteral("[%clk 1:02:04] [%eval #-4] [%eval #50] [%zelclass review_good]"));
    // The tag just written can be read back by the node, in seconds.
    QCOMPARE(line[0]->clock(), std::optional<double>(3725));
    // With both flags off only the clock is written, although ply 1 also has a live analysis.
    // Entries for plies 2 and 3, which this game does not have, are ignored.
    PgnGame plain = gameFromMoves({"e2e4"});
    pgn::annotateMoves(plain, meta, false, false);
    QCOMPARE(plain.end()->comment, QStringLiteral("[%clk 1:02:05]"));
}

// The parts must be usable as file names. When nothing is left after trimming dots and blanks, a
// fixed word takes the place of the name, so a part is never empty.
void TestGameFiles::fileNames()
{
    QCOMPARE(pgn::safeFileNamePart(QStringLiteral("...")), QStringLiteral("Sconosciuto"));
    QCOMPARE(pgn::safeFileNamePart(QStringLiteral(" . ")), QStringLiteral("Sconosciuto"));
    // Reserved characters and the tab are replaced one for one, so neighbouring letters stay
    // apart.
    QCOMPARE(pgn::safeFileNamePart(QStringLiteral("a<b>c:d\"e/f\\g|h?i*j\tk")), QStringLiteral("a_b_c_d_e_f_g_h_i_j_k"));
    // A run of blanks gives one underscore, and the trailing dot and blanks are dropped.
    QCOMPARE(pgn::safeFileNamePart(QStringLiteral("  Magnus   Carlsen. ")), QStringLiteral("Magnus_Carlsen"));
    QCOMPARE(pgn::safeFileNamePart(QString(100, QLatin1Char('x'))).size(), 60);
    PgnGame g = gameFromMoves({"e2e4"});
    g.setHeader(QStringLiteral("White"), QStringLiteral("..."));
    g.setHeader(QStringLiteral("WhiteElo"), QStringLiteral("1500"));
    g.setHeader(QStringLiteral("Black"), QStringLiteral("ZEL"));
    g.setHeader(QStringLiteral("Result"), QStringLiteral("1/2-1/2"));
    g.setHeader(QStringLiteral("Termination"), QStringLiteral("Draw agreed"));
    g.setHeader(QStringLiteral("Event"), QStringLiteral("Club: round 1"));
    // The slashes of the result become hyphens, not underscores: 1/2-1/2 gives 1-2-1-2. Black has
    // no rating, but its underscores remain, hence three after ZEL. In the event the colon and the
    // blank each give an underscore.
    QCOMPARE(pgn::suggestedPgnFileName(g, QDateTime(QDate(2026, 12, 14), QTime(18, 5, 9))),
             QStringLiteral("Sconosciuto_1500_vs_ZEL___1-2-1-2_Draw_agreed_2026-12-14-18-05-09_Club__round_1.pgn"));
    // Trimming the dot from "Anna B." avoids a dot in the middle of the name; month and day are
    // padded to two digits.
    QCOMPARE(savedgame::suggestedFileName(QStringLiteral("Anna B."), QStringLiteral("ZEL"), true, QDate(2026, 12, 4)),
             QStringLiteral("Anna_B_vs_ZEL_Rated_2026_12_04.gam"));
}

void TestGameFiles::collectionLines()
{
    // The second game has no headers at all. It is recognised because the result 1-0 ends the game
    // before it.
    const PgnReadResult r = pgn::readCollection(
        "[Event \"A very long event name that goes on\"]\n[Date \"2026.12.14\"]\n[White \"Anna\"]\n[WhiteElo \"1500\"]\n"
        "[Black \"Bruno\"]\n[Result \"1-0\"]\n\n1. e4 1-0\n\n1. d4 *\n\n[White \"C\"]\n\n1. c4 *\n");
    QCOMPARE(r.games.size(), size_t(3));
    // The event is cut to 24 characters and the players are padded to 58. "Anna (1500) - Bruno"
    // takes 19 of them, which leaves 39 blanks.
    QCOMPARE(pgn::collectionLine(1, r.games[0]),
             QStringLiteral("   1  A very long event name t  2026.12.14  Anna (1500) - Bruno") + QString(58 - 19, QLatin1Char(' '))
                 + QStringLiteral("  1-0"));
    // The number comes from the caller, here 12 for the second game. A missing event shows as "?",
    // but a missing date stays blank: 10 columns plus two separators of 2 make the 14 spaces.
    QCOMPARE(pgn::collectionLine(12, r.games[1]),
             QStringLiteral("  12  ") + QString(QStringLiteral("?")).leftJustified(24) + QString(14, QLatin1Char(' '))
                 + QStringLiteral("? - ?").leftJustified(58) + QStringLiteral("  *"));
}

void TestGameFiles::reviewClocksWhileNavigating()
{
    // Each side shows its last recorded time; a move without a clock keeps the earlier one.
    const PgnReadResult r = pgn::readCollection(
        "1. e4 {[%clk 0:04:58]} e5 {[%clk 0:04:57.9]} 2. Nf3 {no clock} Nc6 {[%clk 0:04:40]} 3. Bb5 {[%clk 0:04:30]} *");
    const PgnGame &g = r.games.front();
    const auto line = g.mainLine();
    using Times = QPair<qint64, qint64>;
    // The pair is White's time, then Black's, in milliseconds. At the root neither side has a
    // recorded clock, so both show the base time passed in.
    QCOMPARE(pgn::reviewClocks(g, g.root(), 300000), Times(300000, 300000));
    QCOMPARE(pgn::reviewClocks(g, line[0], 300000), Times(298000, 300000));
    // The fraction is dropped, not rounded: 4:57.9 becomes 297000 ms.
    QCOMPARE(pgn::reviewClocks(g, line[1], 300000), Times(298000, 297000));
    QCOMPARE(pgn::reviewClocks(g, line[2], 300000), Times(298000, 297000));
    QCOMPARE(pgn::reviewClocks(g, line[3], 300000), Times(298000, 280000));
    QCOMPARE(pgn::reviewClocks(g, line[4], 300000), Times(270000, 280000));
    // The result depends only on the node asked for, so stepping back restores the earlier times.
    QCOMPARE(pgn::reviewClocks(g, line[1], 300000), Times(298000, 297000));  // and back again
}

// A lookup gives the name of the longest known line that the played moves begin with, so a game
// keeps its opening name after leaving the book.
void TestGameFiles::openingNames()
{
    EcoTable table;
    // ZEL_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the
    // path at compile time.
    QVERIFY(table.load(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/ecocodes/ecocodes.txt")));
    QVERIFY(table.size() > 3000);
    QCOMPARE(table.opening({"e4", "c5"}), QStringLiteral("B20 Sicilian Defense"));
    // Qh5, a6 and h3 extend no listed line here, so the name found for e4 c5 is kept.
    QCOMPARE(table.opening({"e4", "c5", "Qh5", "a6", "h3"}), QStringLiteral("B20 Sicilian Defense"));
    QCOMPARE(table.opening({"e4", "e5", "Nf3", "Nc6", "Bb5"}), QStringLiteral("C60 Ruy Lopez"));
    QCOMPARE(table.opening({"a3", "a6", "h3", "h6", "Nf3"}), QStringLiteral("A00 Anderssen's Opening"));
    QCOMPARE(table.opening({"Nh3", "Nh6"}).isEmpty(), false);
    QCOMPARE(table.opening({}), QString());
    EcoTable small;
    // Three awkward inputs: a name containing "3...Nf6", which must not be read as moves, a line
    // with an unclosed brace, which must not swallow the next one, and move numbers written
    // without a space.
    small.loadText("{X00 Test: 3...Nf6 line} 1. e4 e5 2. Nf3\n{junk\n{Y00 Glued} 1.d4 d5 2.c4\n");
    // The check sign in Nf3+ is ignored, otherwise the move would not match the listed Nf3.
    QCOMPARE(small.opening({"e4", "e5", "Nf3+", "Nc6"}), QStringLiteral("X00 Test: 3...Nf6 line"));
    QCOMPARE(small.opening({"d4", "d5", "c4"}), QStringLiteral("Y00 Glued"));
    // The label drops whatever follows the colon.
    QCOMPARE(EcoTable::label(QStringLiteral("X00 Test: 3...Nf6 line")), QStringLiteral("ECO X00 Test"));
    // The text after the prefix is limited to 44 characters. Fifty are cut to 43 plus the
    // ellipsis, while exactly 44 pass unchanged.
    QCOMPARE(EcoTable::label(QString(50, QLatin1Char('a'))), QStringLiteral("ECO ") + QString(43, QLatin1Char('a')) + QStringLiteral("\u2026"));
    QCOMPARE(EcoTable::label(QString(44, QLatin1Char('a'))), QStringLiteral("ECO ") + QString(44, QLatin1Char('a')));
}

void TestGameFiles::archiveAppendAndTornLine()
{
    QTemporaryDir dir;
    // The zeldb directory does not exist yet. Reading reports the archive as missing, and the
    // first append has to create the directory.
    const QString path = dir.filePath("zeldb/dbgames.zdb");
    GameArchive archive(path);
    QVERIFY(archive.readAll().missing);
    FinishedGame game;
    game.whiteName = QStringLiteral("Anna \u00e8");
    game.blackName = QStringLiteral("ZEL");
    game.result = QStringLiteral("1-0");
    game.timeControl = QStringLiteral("Time control: 10+0");
    ArchiveTournament t{QStringLiteral("Spring"), QStringLiteral("swiss"), 3, true, "e1", "A", "open", 2};
    const QDateTime when(QDate(2026, 12, 14), QTime(18, 5, 9));
    const QJsonObject first = GameArchive::makeRecord(game, QStringLiteral("[Event \"x\"]\n\n1. e4 1-0\n"),
                                                      QStringLiteral("Checkmate"), when, 42, &t);
    // The id joins date, time and the last argument padded to six digits, so records 42, 43 and 44
    // differ even though they share the same second.
    QCOMPARE(first.value("id").toString(), QStringLiteral("20261214_180509_000042"));
    QCOMPARE(first.value("date").toString(), QStringLiteral("2026-12-14T18:05:09"));
    QCOMPARE(first.value("tournament").toObject().value("career").toObject().value("season").toInt(), 2);
    QString error;
    QVERIFY2(archive.append(first, &error), qPrintable(error));
    QVERIFY(archive.append(GameArchive::makeRecord(game, QString(), QStringLiteral("Normal"), when, 43), &error));
    // A crash in the middle of a third append leaves half a line behind.
    {
        // The file object closes at the end of this block, so the half line is on disk before the
        // archive is read.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("{\"id\":\"2026121");
    }
    // A line that cannot be parsed is counted and passed over, and does not cost the complete
    // records before it.
    GameArchive::ReadResult r = archive.readAll();
    QCOMPARE(r.records.size(), size_t(2));
    QCOMPARE(r.skippedLines, 1);
    QCOMPARE(r.records[0], first);
    // The next append starts on a line of its own and is read back.
    QVERIFY(archive.append(GameArchive::makeRecord(game, QString(), QStringLiteral("Normal"), when, 44), &error));
    r = archive.readAll();
    QCOMPARE(r.records.size(), size_t(3));
    QCOMPARE(r.skippedLines, 1);
    QCOMPARE(r.records[2].value("id").toString(), QStringLiteral("20261214_180509_000044"));
    QCOMPARE(GameArchive::listLine(first), QStringLiteral("2026-12-14T18:05:09  Anna \u00e8 - ZEL  1-0"));
    // No directory can be created under /proc on Linux, even by root, so the append has to fail
    // and give a reason.
    GameArchive unwritable(QStringLiteral("/proc/zel/dbgames.zdb"));
    QVERIFY(!unwritable.append(first, &error));
    QVERIFY(!error.isEmpty());
}

void TestGameFiles::archivingAFinishedGame()
{
    QTemporaryDir dir;
    GameArchive archive(dir.filePath("zeldb/dbgames.zdb"));
    FinishedGame game;
    game.result = QStringLiteral("1-0");
    game.termination = QStringLiteral("checkmate");
    game.moves = QStringList{"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"};
    game.clocks = {{1, 299000}, {2, 298500}, {7, 3725000}};
    game.moveInfo[2] = AnalysisInfo{{"depth", "9"}, {"score_type", "cp"}, {"score_val", "20"}};
    game.whiteName = QStringLiteral("Anna");
    game.blackName = QStringLiteral("Pip");
    game.blackRating = QStringLiteral("900");
    game.timeControl = QStringLiteral("Time control: 5+0");
    const QDateTime when(QDate(2026, 12, 14), QTime(18, 30, 1, 250));
    QString error;
    // Having nothing to write counts as success. The file is not even created, so the archive
    // still reads as missing.
    QVERIFY(archive.archiveFinishedGame(FinishedGame(), when, &error));  // no moves: nothing written
    QVERIFY(archive.readAll().missing);
    {
        // A rated game resigned before any move is written: its rating change counted.
        QTemporaryDir other;
        GameArchive rated(other.filePath("zeldb/dbgames.zdb"));
        FinishedGame resigned;
        resigned.rated = true;
        resigned.result = QStringLiteral("0-1");
        resigned.termination = QStringLiteral("resignation");
        resigned.whiteName = QStringLiteral("Anna");
        resigned.blackName = QStringLiteral("Pip");
        QVERIFY(rated.archiveFinishedGame(resigned, when, &error));
        const GameArchive::ReadResult kept = rated.readAll();
        QCOMPARE(kept.records.size(), size_t(1));
        QCOMPARE(kept.records.front().value("result").toString(), QStringLiteral("0-1"));
        // Headers and a result without moves still read back as one game, with an empty main line.
        const PgnReadResult back = pgn::readCollection(kept.records.front().value("pgn").toString().toUtf8());
        QCOMPARE(back.games.size(), size_t(1));
        QVERIFY(back.games.front().mainLine().empty());
        // Unrated, or without a result: still nothing.
        resigned.rated = false;
        QVERIFY(rated.archiveFinishedGame(resigned, when, &error));
        resigned.rated = true;
        resigned.result = QStringLiteral("*");
        QVERIFY(rated.archiveFinishedGame(resigned, when, &error));
        QCOMPARE(rated.readAll().records.size(), size_t(1));
    }
    QVERIFY2(archive.archiveFinishedGame(game, when, &error), qPrintable(error));
    const GameArchive::ReadResult r = archive.readAll();
    QCOMPARE(r.records.size(), size_t(1));
    const QJsonObject rec = r.records.front();
    // The 250 milliseconds of the finishing time become 250000 microseconds in the last part of
    // the id.
    QCOMPARE(rec.value("id").toString(), QStringLiteral("20261214_183001_250000"));
    QCOMPARE(rec.value("termination").toString(), QStringLiteral("Checkmate"));
    QCOMPARE(rec.value("time_control").toString(), QStringLiteral("Time control: 5+0"));
    // Reads the stored PGN back, which proves that the UCI moves survive being written as text and
    // parsed again.
    const PgnReadResult back = pgn::readCollection(rec.value("pgn").toString().toUtf8());
    QCOMPARE(back.games.size(), size_t(1));
    const PgnGame &g = back.games.front();
    QCOMPARE(g.mainLineUci(), game.moves);
    QCOMPARE(g.header(QStringLiteral("Event")), QStringLiteral("Anna vs Pip"));
    QCOMPARE(g.header(QStringLiteral("Site")), QStringLiteral("ZEL Tavrel Chess"));
    QCOMPARE(g.header(QStringLiteral("WhiteElo")), QStringLiteral("?"));
    QCOMPARE(g.header(QStringLiteral("BlackElo")), QStringLiteral("900"));
    QCOMPARE(g.result(), QStringLiteral("1-0"));
    const auto line = g.mainLine();
    // 298500 ms round up to 299 s, or 4:59. Black's score of 20 centipawns turns into -0.20 from
    // White's side, followed by depth 9.
    QCOMPARE(line[1]->comment, QStringLiteral("[%clk 0:04:59] [%eval -0.20,9] Depth 9"));
    QCOMPARE(line[6]->comment, QStringLiteral("[%clk 1:02:05]"));

    FinishedGame c960;
    c960.chess960 = true;
    c960.chess960Index = 100;
    c960.startFen = ChessBoard::chess960Fen(100);
    c960.result = QStringLiteral("*");
    // The start position must be parsed in Chess960 mode. Taking the first legal move avoids tying
    // the test to the piece order of that position.
    const ChessBoard start = *ChessBoard::fromFen(c960.startFen, true);
    c960.moves = QStringList{start.uci(start.legalMoves().front())};
    const PgnGame g960 = pgn::gameFromFinished(c960, QDate(2026, 12, 14));
    QCOMPARE(g960.header(QStringLiteral("Variant")), QStringLiteral("Chess960"));
    QCOMPARE(g960.header(QStringLiteral("FEN")), c960.startFen);
    QCOMPARE(g960.mainLineUci(), c960.moves);
    // The FEN header is expected at the end of the list, after the standard headers.
    QCOMPARE(g960.headers().last().first, QStringLiteral("FEN"));
}

// An empty key marks a row that must be accepted. For the others the key names the kind of refusal
// and the reason is compared exactly, except for "*", which stands for any text that is not empty.
void TestGameFiles::savedGameChecks_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    const QJsonObject good = savedGameJson();
    // JSON objects are values, so g is a copy. Without writing it back into o the change would be
    // lost.
    const auto withGame = [&](const QString &k, const QJsonValue &v) {
        QJsonObject o = good;
        QJsonObject g = o.value("game").toObject();
        g[k] = v;
        o["game"] = g;
        return o;
    };
    // Sets the Chess960 fields together, so that a row can spoil one of them while the others stay
    // valid.
    const auto chess960 = [&](const QJsonValue &index, const QString &start, const QString &fen) {
        QJsonObject o = withGame("chess960", true);
        QJsonObject g = o.value("game").toObject();
        g["chess960_index"] = index;
        g["chess960_starting_fen"] = start;
        g["fen"] = fen;
        o["game"] = g;
        return bytes(o);
    };
    const QString start960 = ChessBoard::chess960Fen(100);
    const QByteArray full = bytes(good);
    QTest::newRow("good") << full << "" << "";
    QTest::newRow("truncated") << full.left(full.size() / 2) << "saved_game_error" << "*";
    QTest::newRow("not json") << QByteArray("hello") << "saved_game_error" << "*";
    // This is readable JSON of the wrong kind, so the key differs from the one for data that
    // cannot be parsed.
    QTest::newRow("other format") << bytes(QJsonObject{{"format", "something"}}) << "saved_game_invalid" << "";
    QJsonObject other = good;
    other["profile_id"] = "bruno";
    QTest::newRow("other profile") << bytes(other) << "saved_game_wrong_profile" << "";
    QTest::newRow("no fen") << bytes(withGame("fen", "")) << "saved_game_invalid" << "Missing position";
    QTest::newRow("engine match") << bytes(withGame("game_mode", "personality_match")) << "save_game_human_only" << "";
    QJsonObject kind = good;
    kind["tournament_kind"] = "league";
    QTest::newRow("tournament kind") << bytes(kind) << "saved_game_invalid" << "Unknown tournament kind";
    // Three ways for an index to fail: a whole number out of range, a text, and a fraction. Only
    // the first gets the message about the range.
    QTest::newRow("index 2000") << chess960(2000, start960, start960) << "saved_game_error"
                                << "Chess960 index must be between 0 and 959";
    QTest::newRow("index text") << chess960("x", start960, start960) << "saved_game_error" << "Invalid Chess960 index";
    QTest::newRow("index fraction") << chess960(1.5, start960, start960) << "saved_game_error" << "Invalid Chess960 index";
    QTest::newRow("no start fen") << chess960(100, "", start960) << "saved_game_error" << "Missing Chess960 starting FEN";
    QTest::newRow("bad start fen") << chess960(100, "8/8/8 w", start960) << "saved_game_error" << "Invalid Chess960 starting FEN";
    // A null index is let through, so the check reaches the position. That one claims castling
    // rights for White with no rook on the board.
    QTest::newRow("bad position") << chess960(QJsonValue(), start960, "k7/8/8/8/8/8/8/7K w KQ - 0 1") << "saved_game_error"
                                  << "Invalid Chess960 position";
    QTest::newRow("chess960 ok") << chess960(100, start960, start960) << "" << "";
    QTest::newRow("bad moves") << bytes(withGame("move_history", QJsonArray{"e2e4", 7})) << "saved_game_invalid"
                               << "Invalid move history";
    const auto played = [&](const QJsonArray &moves, const QString &fen) {
        QJsonObject o = withGame("move_history", moves);
        QJsonObject g = o.value("game").toObject();
        g["fen"] = fen;
        o["game"] = g;
        return bytes(o);
    };
    // The position after 1. e4 e5. The rows below keep it fixed and vary the moves that are
    // supposed to lead there.
    const QString afterE4E5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    QTest::newRow("moves leading to the position") << played({"e2e4", "e7e5"}, afterE4E5) << "" << "";
    // Both moves are legal here, so only a comparison of the position they reach with the saved
    // one can find the mismatch.
    QTest::newRow("moves and position disagree") << played({"d2d4", "d7d5"}, afterE4E5) << "saved_game_invalid"
                                                 << "The move history does not lead to the saved position";
    // Moves are counted from 1 by half-move: the second e2e4 fails because it is Black's turn, and
    // is reported as move 2.
    QTest::newRow("an illegal move in the history") << played({"e2e4", "e2e4"}, afterE4E5) << "saved_game_invalid"
                                                    << "Move 2 (e2e4) of the move history is not legal";
    QTest::newRow("moves from the start position only") << played({"e2e4"}, ChessBoard::StartFen) << "saved_game_invalid"
                                                        << "The move history does not lead to the saved position";
    // The per-move maps use the ply as a text key, so a key that is not a number is refused.
    QTest::newRow("bad ply keys") << bytes(withGame("move_clock_history", QJsonObject{{"one", 5}})) << "saved_game_invalid"
                                  << "Invalid per-move data";
}

void TestGameFiles::savedGameChecks()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    savedgame::Refusal refusal;
    const auto r = savedgame::check(data, QStringLiteral("anna"), &refusal);
    if (key.isEmpty()) {
        QVERIFY2(r.has_value(), qPrintable(refusal.key + QLatin1Char(' ') + refusal.reason));
        // The accepted rows all derive from savedGameJson(), so the same clock, tolerance and
        // increment can be expected for each of them. The clock of ply 1 is kept even in the rows
        // without moves.
        QCOMPARE(r->clocks.value(1), 299000);
        QCOMPARE(r->turnToleranceMs, 10000);  // clamped
        QCOMPARE(r->incrementMs, 2000);
        return;
    }
    QVERIFY(!r);
    QCOMPARE(refusal.key, key);
    if (reason == QLatin1String("*"))
        QVERIFY(!refusal.reason.isEmpty());
    else
        QCOMPARE(refusal.reason, reason);
}

// Ratings must not get into a saved game. They are placed at the top level of the state, inside a
// player in an array, in the next argument and in the career state, so removal has to reach nested
// objects as well.
void TestGameFiles::savedGameWithoutRatings()
{
    const QJsonObject state{{"name", "Spring"},
                            {"players", QJsonArray{QJsonObject{{"id", "a"}, {"rating", 1500}, {"rating_delta", 4}}}},
                            {"rating_before", 1}};
    const QJsonObject doc = savedgame::makeDocument("anna", {}, "preset", state, QJsonObject{{"rating_after", 3}},
                                                    QJsonObject{{"season", 1}, {"rating", 9}}, QDateTime::currentDateTime());
    const QByteArray text = QJsonDocument(doc).toJson();
    // Searching the raw text finds the word at any depth, and in longer keys such as rating_delta
    // too.
    QVERIFY(!text.contains("rating"));
    QCOMPARE(doc.value("format").toString(), QStringLiteral("ZEL Chess saved game"));
    QCOMPARE(doc.value("format_version").toInt(), 1);
    // Only the rating is taken out of the career state; the season beside it stays.
    QCOMPARE(doc.value("career_state").toObject().value("season").toInt(), 1);
    // For a "custom" tournament the career state is dropped and stored as null, even though one is
    // passed in.
    QVERIFY(savedgame::makeDocument("anna", {}, "custom", state, {}, QJsonObject{{"season", 1}}, QDateTime()).value("career_state").isNull());
}

// Starts the slots with a core application only, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestGameFiles)
#include "tst_gamefiles.moc"
