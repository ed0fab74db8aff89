// Line parsing of the UCI client and the bounded queues.
#include "base/boundedlogqueue.h"
#include "engines/uciparse.h"
#include "persistence/languagecatalog.h"

#include <QtTest>

// Feeds literal text to the parsing and command-building functions and compares whole results, so
// an extra field fails a test just as a missing one does. The info lines are table-driven: QtTest
// runs infoLines() once for each row that infoLines_data() adds. The other slots stand alone and
// may run in any order. The personality test alone sets up shared state, loading the language
// catalogues into their singleton before it asks for translations.
class TstUciParse : public QObject {
    Q_OBJECT
private slots:
    void infoLines_data();
    void infoLines();
    void optionDeclarations();
    void commandLineSplitting();
    void moveSearchLines();
    void boundedQueueDropsOldest();
    void personalityLinesSpeakTheInterfaceLanguage();
};

void TstUciParse::infoLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<AnalysisInfo>("expected");
    // One score field becomes three entries: "score cp 35 upperbound" gives score_type "cp",
    // score_val "35" and score_bound "upper".
    QTest::newRow("full") << "info depth 12 seldepth 20 score cp 35 upperbound nodes 1000 nps 5000 pv e2e4 e7e5"
                          << AnalysisInfo{{"depth", "12"}, {"seldepth", "20"}, {"score_type", "cp"},
                                          {"score_val", "35"}, {"score_bound", "upper"}, {"nodes", "1000"},
                                          {"nps", "5000"}, {"pv", "e2e4 e7e5"}};
    QTest::newRow("mate lower") << "info depth 3 score mate -2 lowerbound"
                                << AnalysisInfo{{"depth", "3"}, {"score_type", "mate"}, {"score_val", "-2"},
                                                {"score_bound", "lower"}};
    // A field that isn't kept is skipped together with its value, so 55 or e2e4 can't be taken for
    // the next keyword.
    QTest::newRow("ignored fields") << "info time 55 hashfull 3 currmove e2e4 currmovenumber 1" << AnalysisInfo{};
    // A zero is kept: tbhits "0" is a reported value, not the same as no tbhits field.
    QTest::newRow("line number and tablebase hits") << "info multipv 2 time 55 hashfull 3 tbhits 0 currmove e2e4"
                                                    << AnalysisInfo{{"multipv", "2"}, {"tbhits", "0"}};
    // The score type is not stored without a number; a caller never sees score_type alone.
    QTest::newRow("score without value") << "info score cp" << AnalysisInfo{};
    // The rest of the line belongs to pv, even words that are keywords elsewhere: "depth 9" yields
    // no depth entry.
    QTest::newRow("pv ends the scan") << "info pv e2e4 depth 9" << AnalysisInfo{{"pv", "e2e4 depth 9"}};
    // A bad number drops only its own field: "depth x" goes, the "nodes 5" after it stays, and
    // "score cp ?" loses its type as well.
    QTest::newRow("unreadable numbers left out") << "info depth x nodes 5 score cp ?" << AnalysisInfo{{"nodes", "5"}};
}

void TstUciParse::infoLines()
{
    QFETCH(QString, line);
    QFETCH(AnalysisInfo, expected);
    QCOMPARE(parseInfoLine(line), expected);
    // The typed value and its text form say the same.
    QCOMPARE(parseEngineInfo(line), EngineInfo::fromText(expected));
}

void TstUciParse::optionDeclarations()
{
    auto button = parseOptionDeclaration("option name Clear Hash type button");
    QVERIFY(button);
    QCOMPARE(button->name, QString("Clear Hash"));
    QCOMPARE(button->type, QString("button"));
    // A button declares no default and no bounds; the text is then empty and the optionals unset.
    QVERIFY(button->defaultValue.isEmpty());
    QVERIFY(!button->min && !button->max && button->vars.isEmpty());

    auto spin = parseOptionDeclaration("option name Hash type spin default 16 min 1 max 33554432");
    QVERIFY(spin);
    // The default stays text whatever the type, while min and max are converted to numbers.
    QCOMPARE(spin->defaultValue, QString("16"));
    QCOMPARE(*spin->min, 1);
    QCOMPARE(*spin->max, 33554432);

    // Keywords and the type match in any case and the type comes back in lower case. Values keep
    // their spelling, and the vars their declared order, even though the default is the second of
    // them.
    auto combo = parseOptionDeclaration("OPTION NAME Style Type COMBO default Normal var Solid var Normal var Risky");
    QVERIFY(combo);
    QCOMPARE(combo->type, QString("combo"));
    QCOMPARE(combo->defaultValue, QString("Normal"));
    QCOMPARE(combo->vars, QStringList({"Solid", "Normal", "Risky"}));

    auto check = parseOptionDeclaration("option name Ponder type check default false");
    QCOMPARE(check->defaultValue, QString("false"));

    // The "<empty>" marker passes through as it came; turning it into an empty string is not the
    // parser's work.
    auto str = parseOptionDeclaration("option name SyzygyPath type string default <empty>");
    QCOMPARE(str->defaultValue, QString("<empty>"));

    // A name that contains the word "type" (not followed by a kind) is taken whole.
    auto odd = parseOptionDeclaration("option name Book type choice type string default");
    QVERIFY(odd);
    QCOMPARE(odd->name, QString("Book type choice"));
    QCOMPARE(odd->type, QString("string"));

    auto negative = parseOptionDeclaration("option name Contempt type spin default -10 min -100 max 100");
    QCOMPARE(*negative->min, -100);
    QCOMPARE(negative->defaultValue, QString("-10"));

    // An unknown type or a missing name yields no declaration at all, not a partly filled one.
    QVERIFY(!parseOptionDeclaration("option name Broken type unknown"));
    QVERIFY(!parseOptionDeclaration("option type spin"));
}

void TstUciParse::commandLineSplitting()
{
    QString error;
    QCOMPARE(splitCommandLineParameters("  -a  b ", &error), QStringList({"-a", "b"}));
    // Quotes hold a path with spaces together and stay in the part, so the result still carries
    // them.
    QCOMPARE(splitCommandLineParameters("\"C:/My Engines/x\" -v", &error),
             QStringList({"\"C:/My Engines/x\"", "-v"}));
    QVERIFY(error.isEmpty());
    // An unclosed quote discards the whole line, including the good "-a" before it. The error text
    // tells this apart from a line that is merely empty.
    QVERIFY(splitCommandLineParameters("-a \"open", &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TstUciParse::moveSearchLines()
{
    // Clock values are clamped: 50 ms is raised to 100 and an increment of -5 to 0. Without a FEN
    // the start position is used, and without a move count movestogo is left out.
    auto lines = moveSearchCommands({}, 50, 200000, -5, 2000, std::nullopt, {});
    QCOMPARE(lines, QStringList({"position startpos moves ", "go wtime 100 btime 200000 winc 0 binc 2000"}));
    // A move count of 0 differs from none: it is sent as movestogo 1. The FEN text goes into the
    // command unchanged.
    lines = moveSearchCommands({"e2e4", "e7e5"}, 1000, 1000, 0, 0, 0, "FEN960");
    QCOMPARE(lines, QStringList({"position fen FEN960 moves e2e4 e7e5",
                                 "go wtime 1000 btime 1000 winc 0 binc 0 movestogo 1"}));
}

void TstUciParse::boundedQueueDropsOldest()
{
    BoundedLogQueue q(3);
    // put() reports success even for the fourth line in a queue of three, because it makes room by
    // dropping "a".
    for (const char *s : {"a", "b", "c", "d"})
        QVERIFY(q.put(s));
    QCOMPARE(q.droppedCount(), std::size_t(1));
    const auto items = q.takeAll();
    QCOMPARE(QStringList(items.begin(), items.end()), QStringList({"b", "c", "d"}));
    QCOMPARE(q.size(), std::size_t(0));
    // BoundedQueue::tryPut() has the opposite policy: when full it refuses the new item.
    BoundedQueue<int> strict(1);
    QVERIFY(strict.tryPut(1));
    QVERIFY(!strict.tryPut(2));
}

// The own engine's lines about its personality file greet with the personality's name
// in the interface language; the engine's other words pass as they came.
void TstUciParse::personalityLinesSpeakTheInterfaceLanguage()
{
    // Must come before the rows, since the Italian ones need the loaded catalogue.
    QVERIFY(LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages").isEmpty());
    // The name is the file name without folder and ".epr", with either kind of slash as separator
    // and underscores shown as spaces: "Old_Master.epr" becomes "Old Master".
    const struct {
        const char *language, *payload, *expected;
    } rows[] = {
        {"en", "Personality selected: personality/Velmar.epr", "Personality selected: Velmar"},
        {"it", "Personality selected: personality/Velmar.epr", "Personalità scelta: Velmar"},
        {"en", "Personality selected: C:\\ZEL\\personality\\Old_Master.epr", "Personality selected: Old Master"},
        {"it", "Warning: Could not load personality file: /tmp/x/Greta.epr", "Impossibile caricare la personalità Greta."},
        {"it", "Ciao, giochiamo!", "Ciao, giochiamo!"},
        {"en", "", ""},
    };
    for (const auto &r : rows)
        QCOMPARE(engineTalkText(QString::fromLatin1(r.language), QString::fromUtf8(r.payload)), QString::fromUtf8(r.expected));
}

QTEST_GUILESS_MAIN(TstUciParse)
#include "tst_uciparse.moc"
