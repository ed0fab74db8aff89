// The WinBoard client's pure parsers: feature lines, option declarations, thinking
// output, the engine's other lines, the "level" arithmetic and the edit-mode set-up.
#include "engines/winboardparse.h"

#include <QtTest>

using namespace WinBoard;

// Qt Test runs a slot once per row of the slot that shares its name plus _data, so a new case
// usually means a new row, not new code. The checks call the parsers directly with literal strings
// and numbers; no engine process and no event loop take part.
class TstWinBoardParse : public QObject {
    Q_OBJECT
private slots:
    void featureLines();
    void optionFeatures_data();
    void optionFeatures();
    void thinkingLines_data();
    void thinkingLines();
    void engineLines_data();
    void engineLines();
    void levels();
    void levelCommands_data();
    void levelCommands();
    void editCommandsOfPositions_data();
    void editCommandsOfPositions();
};

// The line holds five items after the word feature, but four pairs come back: junk has no equals
// sign and is dropped without spoiling done=1 behind it. Quoted values keep their inner spaces and
// lose their quotes. Order is kept, which the indexes below rely on.
void TstWinBoardParse::featureLines()
{
    const auto pairs = parseFeatureLine(
        "feature myname=\"Fairy-Max 5.0b\" SetBoard=0 option=\"Resign Threshold -spin 800 200 1200\" junk done=1");
    QCOMPARE(pairs.size(), std::size_t(4));
    QCOMPARE(pairs[0].first, QString("myname"));
    QCOMPARE(pairs[0].second, QString("Fairy-Max 5.0b"));
    QCOMPARE(pairs[1].first, QString("setboard"));  // keys are lower-cased
    QCOMPARE(pairs[2].second, QString("Resign Threshold -spin 800 200 1200"));
    QCOMPARE(pairs[3], std::make_pair(QString("done"), QString("1")));
    // Surrounding space and letter case do not matter for a true value. Anything outside the
    // accepted words counts as false, including the number 2 and an empty value.
    for (const char *yes : {"1", " on", "YES", "true"})
        QVERIFY(featureTrue(yes));
    for (const char *no : {"0", "", "off", "2"})
        QVERIFY(!featureTrue(no));
}

// The limits column packs both optional bounds into one string: "200..1200" when both are present
// and ".." when neither is, so a missing bound can be told from a bound of zero.
void TstWinBoardParse::optionFeatures_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QStringList>("vars");
    QTest::addColumn<QString>("limits");
    // The three numbers are default, minimum and maximum, in that order. The name runs up to the
    // dash that starts the type, so it may contain spaces.
    QTest::newRow("spin") << "Resign Threshold -spin 800 200 1200" << "Resign Threshold" << "spin" << "800"
                          << QStringList() << "200..1200";
    // An unreadable bound does not reject the option: the default 5 is kept and both limits stay
    // unset.
    QTest::newRow("spin without limits") << "Depth -spin 5 x" << "Depth" << "spin" << "5" << QStringList() << "..";
    QTest::newRow("check") << "Resign -check 1" << "Resign" << "check" << "1" << QStringList() << "..";
    // The type is matched without regard to case and reported in lower case. A check that gives no
    // value gets the default 0.
    QTest::newRow("check without default") << "Ponder Off -CHECK" << "Ponder Off" << "check" << "0" << QStringList() << "..";
    // Choices are split at the triple slash and trimmed, and the blank one between Normal and
    // Risky is dropped, leaving three. The star marks the default and stays part of the text both
    // in the default and in the list.
    QTest::newRow("combo") << "Style -combo *Solid /// Normal ///  /// Risky" << "Style" << "combo" << "*Solid"
                           << QStringList({"*Solid", "Normal", "Risky"}) << "..";
    // With no starred choice, the sole entry becomes the default.
    QTest::newRow("combo single") << "Book -combo main.bin" << "Book" << "combo" << "main.bin"
                                  << QStringList({"main.bin"}) << "..";
    QTest::newRow("string") << "Dummy String -string happy birthday!" << "Dummy String" << "string"
                            << "happy birthday!" << QStringList() << "..";
    QTest::newRow("button") << "Clear Hash -button" << "Clear Hash" << "button" << "" << QStringList() << "..";
}

void TstWinBoardParse::optionFeatures()
{
    QFETCH(QString, value);
    const auto opt = parseOptionFeature(value);
    QVERIFY(opt);
    QTEST(opt->name, "name");
    QTEST(opt->type, "type");
    QTEST(opt->defaultValue, "def");
    QTEST(opt->vars, "vars");
    // An unset bound is turned into an empty string here to match the form used in the data rows.
    const QString limits = (opt->min ? QString::number(*opt->min) : QString()) + ".."
                           + (opt->max ? QString::number(*opt->max) : QString());
    QTEST(limits, "limits");
}

// A line can look like thinking output and still yield nothing, so the two answers have separate
// columns. In the expected fields a lone dash in last place means that no speed could be worked
// out.
void TstWinBoardParse::thinkingLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("looks");
    QTest::addColumn<QString>("fields");  // depth score time nodes nps | pv, or empty when refused
    // Time is in centiseconds, so the speed is nodes * 100 / time: 300000 * 100 / 150 = 200000
    // nodes per second.
    QTest::newRow("plain") << "12 35 150 300000 Nf3 Nf6 c4" << true << "12 35 150 300000 200000|Nf3 Nf6 c4";
    // Tabs separate fields as well as spaces do. A time of 0 would mean dividing by zero, so the
    // speed is reported as a dash instead.
    QTest::newRow("negative score") << "3\t-15 0 77 e2e4" << true << "3 -15 0 77 -|e2e4";
    // A leading hash sign is skipped and the four numbers are read as usual; 1000 nodes in 10
    // centiseconds give 10000 per second.
    QTest::newRow("hash led") << "# 4 20 10 1000 d2d4" << true << "4 20 10 1000 10000|d2d4";
    // The hash alone makes this look like thinking output, yet it has no four leading numbers, so
    // parsing returns nothing.
    QTest::newRow("hash comment") << "# times @ 1973595483" << true << "";
    // Four zeros are valid numbers, so a book line is accepted. The rest becomes the pv as it
    // stands, except that runs of spaces shrink to one.
    QTest::newRow("phalanx book") << "0      0     0        0  (e2-e4  d2-d4 , book1)" << true
                                  << "0 0 0 0 -|(e2-e4 d2-d4 , book1)";
    QTest::newRow("three fields") << "1 2 3" << false << "";
    QTest::newRow("words") << "tellics say Fairy-Max" << false << "";
    // The score must be a whole number; 1.5 fails both the quick look and the parse.
    QTest::newRow("score with point") << "5 1.5 100 100 e4" << false << "";
}

void TstWinBoardParse::thinkingLines()
{
    QFETCH(QString, line);
    QFETCH(QString, fields);
    QTEST(looksLikeThinking(line), "looks");
    const auto info = parseThinkingLine(line);
    // An empty expectation means the parser must refuse the line, and the remaining checks would
    // then dereference an empty result, hence the early return.
    if (fields.isEmpty()) {
        QVERIFY(!info);
        return;
    }
    QVERIFY(info);
    const QString got = QStringList({info->value("depth"), info->value("score_val"), info->value("time_cs"),
                                     info->value("nodes"), info->value("nps")})
                            .join(' ')
                        + "|" + info->value("pv");
    QCOMPARE(got, fields);
    QCOMPARE(info->value("protocol"), QString("WB"));
    QCOMPARE(info->value("pv_format"), QString("san"));
    QCOMPARE(info->value("score_type"), QString("cp"));
}

// The text column shows what survives classification: only the payload for moves, illegal moves
// and user messages, but the whole line for results and errors. Lines of kind None carry no text.
void TstWinBoardParse::engineLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("move") << "move e7e8q" << int(EngineLine::Move) << "e7e8q";
    QTest::newRow("san move") << "move O-O" << int(EngineLine::Move) << "O-O";
    QTest::newRow("version 1") << "My move is : Nf3" << int(EngineLine::Move) << "Nf3";
    // A line without the word move is still taken as one if it is in coordinate form, with an
    // optional promotion letter in either case. The file letter must be a to h, so i1f3 is not a
    // move.
    QTest::newRow("bare coordinates") << "g1f3" << int(EngineLine::Move) << "g1f3";
    QTest::newRow("bare promotion") << "a7a8N" << int(EngineLine::Move) << "a7a8N";
    QTest::newRow("not a square") << "i1f3" << int(EngineLine::None) << "";
    QTest::newRow("resign") << "resign" << int(EngineLine::Resign) << "";
    QTest::newRow("offer draw") << "offer draw" << int(EngineLine::OfferDraw) << "";
    QTest::newRow("result") << "0-1 {White resigns}" << int(EngineLine::Result) << "0-1 {White resigns}";
    QTest::newRow("draw result") << "1/2-1/2 {Draw by repetition}" << int(EngineLine::Result)
                                 << "1/2-1/2 {Draw by repetition}";
    // The result token has to end where it should: one extra character after 1-0 makes the line
    // unknown.
    QTest::newRow("not a result") << "1-0x" << int(EngineLine::None) << "";
    QTest::newRow("illegal") << "Illegal move: e2e5" << int(EngineLine::IllegalMove) << "e2e5";
    // The reason in brackets is skipped and the move is taken from behind the colon, so both forms
    // give just the move.
    QTest::newRow("illegal with reason") << "Illegal move (no piece): e3e4" << int(EngineLine::IllegalMove) << "e3e4";
    QTest::newRow("error") << "Error (unknown command): foo" << int(EngineLine::Error) << "Error (unknown command): foo";
    QTest::newRow("telluser") << "telluser Hello there" << int(EngineLine::TellUser) << "Hello there";
    QTest::newRow("tellall") << "tellall gg" << int(EngineLine::TellUser) << "gg";
    // Unlike telluser and tellall, a tellics line is not passed on as a message.
    QTest::newRow("tellics") << "tellics say hi" << int(EngineLine::None) << "";
}

void TstWinBoardParse::engineLines()
{
    QFETCH(QString, line);
    const EngineLine e = classifyLine(line);
    QTEST(int(e.kind), "kind");
    QTEST(e.text, "text");
}

void TstWinBoardParse::levels()
{
    Level l = levelForIncrementMode(300000, 1000, 1000, 3000, 2500);  // 5 minutes + 3 seconds
    QCOMPARE(QString("%1 %2 %3").arg(l.moves).arg(l.minutes).arg(l.incrementSeconds), QString("0 5 3"));
    // Whole minutes are rounded up: 90000 ms is 1.5 minutes and gives 2.
    l = levelForIncrementMode(90000, 0, 0, 0, 0);
    QCOMPARE(l.minutes, 2);
    // With a base of 0 the larger of the two clocks stands in: 150000 ms is 2.5 minutes, rounded
    // up to 3. The increment goes the other way, so 999 ms becomes 0 whole seconds.
    l = levelForIncrementMode(0, 30000, 150000, 999, 0);  // no base: the larger clock
    QCOMPARE(l.minutes, 3);
    QCOMPARE(l.incrementSeconds, 0);
    // The minutes never drop to 0 here, even when no time is known at all; the phase form below
    // keeps the same minimum while carrying its 40 moves.
    l = levelForIncrementMode(0, 0, 0, 0, 0);
    QCOMPARE(l.minutes, 1);
    l = levelForPhases(0, 40, 0, 0);
    QCOMPARE(QString("%1 %2 %3").arg(l.moves).arg(l.minutes).arg(l.incrementSeconds), QString("40 1 0"));
    // Milliseconds are divided by ten and cut, not rounded: 123456 gives 12345. A positive time
    // below ten milliseconds still counts as 1, which keeps it from looking like no time at all.
    QCOMPARE(centiseconds(9), qint64(1));
    QCOMPARE(centiseconds(123456), qint64(12345));
    QVERIFY(isCoordinateMove("e2e4") && !isCoordinateMove("e2e4x") && !isCoordinateMove("e9e4"));
}

// These rows cover the text sent to the engine, which can be finer than the minutes and
// incrementSeconds fields: times under a minute are written as minutes:seconds and the increment
// may then have decimals.
void TstWinBoardParse::levelCommands_data()
{
    QTest::addColumn<qint64>("baseMs");
    QTest::addColumn<qint64>("wtime");
    QTest::addColumn<qint64>("btime");
    QTest::addColumn<qint64>("inc");
    QTest::addColumn<QString>("command");
    QTest::newRow("5 minutes + 3") << qint64(300000) << qint64(0) << qint64(0) << qint64(3000) << "level 0 5 3";
    QTest::newRow("90 s rounds up to whole minutes") << qint64(90000) << qint64(0) << qint64(0) << qint64(0) << "level 0 2 0";
    QTest::newRow("5 s + 0.05 in seconds") << qint64(5000) << qint64(0) << qint64(0) << qint64(50) << "level 0 0:05 0.05";
    // The seconds form cuts the fraction, 42.7 s to 0:42, whereas the minutes form rounds up.
    QTest::newRow("no base: the larger clock, 42.7 s") << qint64(0) << qint64(42700) << qint64(1000) << qint64(1500)
                                                      << "level 0 0:42 1.5";
    // 300 ms would be cut to 0:00, so one second is the least that is sent for a known time.
    QTest::newRow("under a second") << qint64(0) << qint64(300) << qint64(200) << qint64(0) << "level 0 0:01 0";
    QTest::newRow("nothing known") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "level 0 1 0";
}

void TstWinBoardParse::levelCommands()
{
    QFETCH(qint64, baseMs);
    QFETCH(qint64, wtime);
    QFETCH(qint64, btime);
    QFETCH(qint64, inc);
    QTEST(levelForIncrementMode(baseMs, wtime, btime, inc, 0).command(), "command");
}

// The expected lists fix the order of the commands: white pieces first, then "c" to switch colour,
// then black pieces, and "." to leave edit mode. Within a colour the squares follow the FEN, from
// the eighth rank down and from file a to h. Black pieces also get capital letters, since the
// colour comes from the "c".
void TstWinBoardParse::editCommandsOfPositions_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QStringList>("commands");  // empty: not a position
    QTest::addColumn<bool>("black");
    QTest::addColumn<QString>("lost");
    QTest::newRow("kings and a pawn, Black to move")
        << "8/8/8/3k4/8/8/4P3/4K3 b - - 0 1" << QStringList{"edit", "#", "Pe2", "Ke1", "c", "Kd5", "."} << true
        << "";
    // Both sides have king and rook at home exactly where the FEN grants the right, so the board
    // alone conveys Kq and nothing is reported as lost.
    QTest::newRow("castling rights match the home squares")
        << "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1" << QStringList{"edit", "#", "Ke1", "Rh1", "c", "Ra8", "Ke8", "."} << false
        << "";
    // The FEN denies castling, but king e1 and rook a1 stand at home and would suggest the right,
    // so "castling Q" is listed as lost. The en passant square has no edit command either and is
    // listed after it.
    QTest::newRow("a right edit mode cannot take away, an en passant square")
        << "4k3/8/8/3pP3/8/8/8/R3K3 w - d6 0 2" << QStringList{"edit", "#", "Pe5", "Ra1", "Ke1", "c", "Ke8", "Pd5", "."}
        << false << "castling Q, en passant d6";
    QTest::newRow("seven ranks") << "8/8/8/8/8/8/4K3 w - - 0 1" << QStringList() << false << "";
    // 4 + 1 + 4 makes nine squares in the last rank, so the position is refused and no commands at
    // all are returned.
    QTest::newRow("a rank of nine") << "8/8/8/8/8/8/8/4K4 w - - 0 1" << QStringList() << false << "";
    QTest::newRow("not a piece") << "8/8/8/8/8/8/8/4X3 w - - 0 1" << QStringList() << false << "";
}

void TstWinBoardParse::editCommandsOfPositions()
{
    QFETCH(QString, fen);
    QFETCH(QStringList, commands);
    bool black = false;
    QString lost;
    const QStringList got = editCommands(fen, &black, &lost);
    QCOMPARE(got, commands);
    // For a refused FEN only the empty list is checked; the two output values are not part of what
    // this test demands.
    if (!commands.isEmpty()) {
        QTEST(black, "black");
        QTEST(lost, "lost");
    }
}

QTEST_GUILESS_MAIN(TstWinBoardParse)
#include "tst_winboardparse.moc"
