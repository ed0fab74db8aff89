// The external engine registry: lenient reading and atomic writing of its file, option
// values, names, countries, the configuration pushed to a client, and switching the
// playing and analysis engines between the own engine and registered ones.
#include "engines/engineeventhub.h"
#include "engines/enginemanager.h"
#include "engines/externalengineclients.h"
#include "engines/externalengines.h"
#include "scriptedengineclient.h"
#include "engines/winboardenginemanager.h"
#include "base/clocksource.h"
#include "game/engineswitcher.h"
#include "game/gamesession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Returns the given path, so a call can stand where the path of the new file is needed. The
// execute permission is added to those the file already has, which keeps it readable for the
// shell.
QString writeText(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}

// Flattens the pairs to "name=value" in their given order, so one comparison covers names, values
// and order.
QStringList pairs(const std::vector<std::pair<QString, QString>> &v)
{
    QStringList out;
    for (const auto &[k, val] : v)
        out << k + "=" + val;
    return out;
}

}  // namespace

// The slots share only m_dataHome, so each can run alone. A slot ending in _data supplies the rows
// for the slot of the same name, which then runs once per row.
class TstExternalEngines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readNormalisesAndWritesBack();
    void unreadableFileIsKept();
    void optionValues_data();
    void optionValues();
    void optionsSentFromAnEntry();
    void valuesForSave_data();
    void valuesForSave();
    void namesLabelsCountries();
    void configurationPushed();
    void switchingEngines();

private:
    // Lives as long as the test object, because the folder is deleted with it and XDG_DATA_HOME
    // points there during every slot.
    QTemporaryDir m_dataHome;
};

// Runs once before the first test. On Linux XDG_DATA_HOME decides where user data goes, so
// whatever follows it lands in the temporary folder and not in the user's own.
void TstExternalEngines::initTestCase()
{
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
}

// Loads a file full of odd values, saves it, reads the result into a second registry and compares
// the two. The adding and removing at the end work on that second registry.
void TstExternalEngines::readNormalisesAndWritesBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(ExternalEngines::FileName);
    // Four elements go in and two come out: the bare number and the entry with a blank path are
    // dropped, while wrong types inside the other two only cost the value concerned.
    writeText(file, R"([
  42,
  {"id": "gone", "path": "   "},
  {"path": " /e/one ", "protocol": "wb2", "use_nickname": "False", "elo": 0, "country": "",
   "uci_options": [1, 2], "rating_history": [1, 2]},
  {"id": "two", "path": "/e/two", "protocol": "xboard", "use_main_book": "yes", "elo": "2350",
   "nickname": "Zwei", "use_nickname": true, "uci_options": {"Contempt": "10"}, "country": "Österreich"}
])");
    ExternalEngineRegistry reg(file);
    QVERIFY(reg.load());
    QCOMPARE(reg.entries().size(), std::size_t(2));
    // Refers into reg and is compared again after the save, so reg must not gain or lose entries
    // before then.
    const ExternalEngineEntry &one = reg.entries()[0];
    // The entry came without an id. It is the third element of the array and still gets ext_1, so
    // the number does not follow the position in the file.
    QCOMPARE(one.id, QString("ext_1"));
    QCOMPARE(one.path, QString("/e/one"));
    QCOMPARE(one.protocol, QString("WB2"));
    // The text "False" has to be read as a word: treating non-empty text as true would switch the
    // nickname on. The "yes" of the second entry is the opposite case.
    QVERIFY(!one.use_nickname);
    // An elo of 0 counts as not set and becomes the default 2000, just as the empty country
    // becomes Italy.
    QCOMPARE(one.elo, QString("2000"));
    QCOMPARE(one.country, QString("Italy"));
    // A list where an object belongs is replaced by an empty object; the entry itself survives.
    QVERIFY(one.uci_options.isEmpty());
    const ExternalEngineEntry *two = reg.get("two");
    QVERIFY(two);
    // "xboard" is not taken as a spelling of WB2 and falls back to UCI, whereas the lower-case
    // "wb2" above was only put into capitals.
    QCOMPARE(two->protocol, QString("UCI"));
    QVERIFY(two->use_main_book);
    QCOMPARE(ExternalEngines::name(two), QString("Zwei"));
    // The path is matched without regard to case, and both lookups return the same address, not
    // two equal copies.
    QCOMPARE(reg.findByPath("/E/TWO"), two);

    // Written back atomically, indented by 2, non-ASCII kept, unknown keys kept.
    QVERIFY(reg.save());
    QVERIFY(!QFile::exists(file + ".tmp"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The entry's brace stands two spaces in and its first key four. The indented form
    // QJsonDocument writes by itself uses four spaces per level and would not match.
    QVERIFY(text.contains("\n  {\n    \""));
    QVERIFY(text.contains("Österreich"));
    QVERIFY(text.contains("rating_history"));
    ExternalEngineRegistry again(file);
    QVERIFY(again.load());
    QCOMPARE(again.entries().size(), std::size_t(2));
    // Comparing the JSON covers all written fields at once, including the generated id and the
    // filled-in defaults: normalised values must pass through a save and a load unchanged.
    QCOMPARE(again.entries()[0].toJson(), one.toJson());
    QCOMPARE(again.get("two")->toJson(), two->toJson());

    // Adding and removing.
    ExternalEngineEntry fresh;
    fresh.path = "/e/three";
    const QString id = again.upsert(fresh);
    // The entry was added without an id, so upsert makes one. It must avoid ext_1, which is taken;
    // the number itself is left open.
    QVERIFY(id.startsWith("ext_") && id != "ext_1");
    QCOMPARE(again.entries().size(), std::size_t(3));
    QVERIFY(again.remove("two"));
    // The return value tells whether the entry was there, so a second removal gives false.
    QVERIFY(!again.remove("two"));
}

void TstExternalEngines::unreadableFileIsKept()
{
    QTemporaryDir dir;
    // The text breaks off inside the array, so nothing in it can be parsed. Single bad entries in
    // a well-formed array are merely skipped, as the test above shows.
    const QString file = writeText(dir.filePath(ExternalEngines::FileName), "[{\"path\": \"/x\",");
    QStringList log;
    ExternalEngineRegistry reg(file, [&](const QString &l) { log << l; });
    QVERIFY(!reg.load());
    QVERIFY(reg.entries().empty());
    // The registry is now empty, and a later save would write that emptiness under the original
    // name. The entries the user had remain in the file ending in .unreadable.
    QVERIFY(QFile::exists(file + ".unreadable"));
    QVERIFY(log.join('\n').contains(" External engines load error: "));
    // A missing file is simply an empty registry.
    ExternalEngineRegistry none(dir.filePath("none.json"));
    QVERIFY(none.load());
    QVERIFY(none.entries().empty());
    // A write that cannot happen is reported.
    ExternalEngineRegistry bad(dir.filePath("no/such/folder/x.json"), [&](const QString &l) { log << l; });
    QVERIFY(!bad.save());
    // The list still holds the load error from the first registry, hence the look at the last line
    // only.
    QVERIFY(log.last().startsWith(" External engines save error: "));
}

// A stored value may be a plain scalar or a whole option descriptor, and the descriptor may itself
// have been saved as text. In a descriptor "value" goes before "default".
void TstExternalEngines::optionValues_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("sent");
    QTest::newRow("text") << QJsonValue("64") << "64";
    QTest::newRow("descriptor") << QJsonValue(QJsonObject{{"value", "32"}, {"default", "16"}}) << "32";
    QTest::newRow("descriptor default") << QJsonValue(QJsonObject{{"type", "spin"}, {"default", 16}}) << "16";
    // Single quotes are not valid JSON, so this form needs its own reading. "default" comes first
    // in the text and the result is still 8: precedence does not depend on position.
    QTest::newRow("descriptor as python text") << QJsonValue("{'type': 'spin', 'default': '16', 'value': '8'}") << "8";
    QTest::newRow("descriptor as json text") << QJsonValue("{\"default\": \"Solid\"}") << "Solid";
    // With neither "value" nor "default" there is nothing to send, and the caller's fallback is
    // used.
    QTest::newRow("empty descriptor") << QJsonValue(QJsonObject{{"type", "check"}}) << "fallback";
    QTest::newRow("flag") << QJsonValue(true) << "true";
    QTest::newRow("number") << QJsonValue(12) << "12";
}

void TstExternalEngines::optionValues()
{
    QFETCH(QJsonValue, stored);
    QTEST(ExternalEngines::normaliseOptionValue(stored, "fallback"), "sent");
}

void TstExternalEngines::optionsSentFromAnEntry()
{
    ExternalEngineEntry e;
    e.path = "/e";
    // QJsonObject keeps its keys sorted, which is why the expected lists are alphabetical and not
    // in the order written here.
    e.uci_options = QJsonObject{{"Hash", "4096"},        {"Threads", "64"},       {"SyzygyPath", "/tb"},
                                {"Syzygy Probe Depth", "5"}, {"Own Book", "true"}, {"Contempt", "10"},
                                {"MultiPV", "4"},        {"Italian Talk", "true"}, {"BookFile", "x.bin"}};
    // Six of the nine are held back: Hash, Threads, SyzygyPath, Syzygy Probe Depth, MultiPV and
    // Italian Talk.
    QCOMPARE(pairs(ExternalEngines::optionsToSend(e, false)),
             QStringList({"BookFile=x.bin", "Contempt=10", "Own Book=true"}));
    // The flag also holds back the two book options. Below, use_main_book does the same with the
    // flag off, so either one is enough.
    QCOMPARE(pairs(ExternalEngines::optionsToSend(e, true)), QStringList({"Contempt=10"}));
    e.use_main_book = true;
    QCOMPARE(pairs(ExternalEngines::optionsToSend(e, false)), QStringList({"Contempt=10"}));
    // The spellings differ in case and in spaces, underscores and hyphens; Skill Level below
    // guards against matching too widely.
    for (const char *n : {"hash", "Show PV", "clear hash", "SYZYGY_PATH", "TB Probe Depth", "tablebase-path"})
        QVERIFY2(ExternalEngines::isUnifiedOption(n), n);
    QVERIFY(!ExternalEngines::isUnifiedOption("Skill Level"));
}

void TstExternalEngines::valuesForSave_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("def");
    QTest::addColumn<bool>("limits");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("spin above max") << "spin" << "16" << true << "99999" << "1024";
    QTest::newRow("spin below min") << "spin" << "16" << true << "-3" << "1";
    // Unreadable input goes back to the default 16, not to the minimum 1; without a default it
    // becomes 0.
    QTest::newRow("spin unreadable") << "spin" << "16" << true << "lots" << "16";
    QTest::newRow("spin unreadable no default") << "spin" << "" << false << "lots" << "0";
    // 5000000000 does not fit a 32-bit integer. With no limits declared it is still cut to
    // 1000000000 instead of wrapping round or counting as unreadable.
    QTest::newRow("spin without limits") << "spin" << "" << false << "5000000000" << "1000000000";
    QTest::newRow("check on") << "check" << "" << false << "on" << "true";
    QTest::newRow("check off") << "check" << "" << false << "0" << "false";
    QTest::newRow("string") << "string" << "" << false << " a b " << " a b ";
}

void TstExternalEngines::valuesForSave()
{
    QFETCH(QString, type);
    QFETCH(QString, def);
    QFETCH(bool, limits);
    QFETCH(QString, typed);
    UciOption o;
    o.name = "X";
    o.type = type;
    o.defaultValue = def;
    // Rows without limits leave min and max as constructed, like an option whose engine declared
    // no range.
    if (limits) {
        o.min = 1;
        o.max = 1024;
    }
    QTEST(ExternalEngines::valueForSave(o, typed), "stored");
}

// One entry is filled in step by step, so each name check depends on the assignments above it:
// file name, then reported name, then chosen nickname.
void TstExternalEngines::namesLabelsCountries()
{
    ExternalEngineEntry e;
    e.path = "/opt/engines/stockfish_16.exe";
    QCOMPARE(ExternalEngines::name(&e), QString("stockfish_16"));
    QCOMPARE(ExternalEngines::name(nullptr), QString());
    e.id_name = "Stockfish 16";
    e.nickname = "Fishy";
    QCOMPARE(ExternalEngines::name(&e), QString("Stockfish 16"));  // nickname not chosen
    e.author = "the team";
    QCOMPARE(ExternalEngines::catalogueLabel(e, true), QString("[UCI] Stockfish 16  ·  the team"));
    QCOMPARE(ExternalEngines::catalogueLabel(e, false), QString("[UCI] Stockfish 16"));
    e.use_nickname = true;
    QCOMPARE(ExternalEngines::name(&e), QString("Fishy"));

    QTemporaryDir dir;
    // The two Italy files give one country and the text file none. Sorting ignores case: by
    // character code "pawn Island" would come after "United States".
    for (const char *f : {"united_states.png", "ITALY.GIF", "italy.png", "pawn_island.jpeg", "readme.txt"})
        writeText(dir.filePath(f), "x");
    QCOMPARE(ExternalEngines::countries(dir.path()), QStringList({"Italy", "pawn Island", "United States"}));
    QCOMPARE(ExternalEngines::countries(dir.filePath("none")), QStringList({"Italy"}));

    QCOMPARE(ExternalEngines::engineIdentity("Stockfish 15.1", "the team", false), QString("Stockfish 15.1, the team"));
    QCOMPARE(ExternalEngines::engineIdentity("", "", true), QString("ZEL 26.7 Tavrel Tolq"));
    const QStringList names = {"ZEL 26.7", "Stockfish_16.1.2.9", "Ethereal 12.00", "Fairy-Max 5.0b", "---", "zelda"};
    const QStringList labels = {"ZEL 26.7", "SF 16.1.2", "ETH 12.00", "FAI 5.0", "ENG", "ZEL"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(ExternalEngines::analysisShortLabel(names[i]), labels[i]);
}

void TstExternalEngines::configurationPushed()
{
    ScriptedEngineClient client;
    client.setOwnEngine(false);
    QVERIFY(client.start());
    // Only these three options are declared, yet Threads, Hash and Ponder are expected in the log
    // too: they are sent without being declared.
    client.setOptions({{"SyzygyPath", "string", "", {}, {}, {}},
                       {"Syzygy Probe Depth", "spin", "1", 1, 100, {}},
                       {"contempt", "spin", "0", -100, 100, {}}});
    Settings s;
    s.threads = 2;
    s.hash = 64;
    s.ponder = true;
    s.tablebase_path = "/tb";
    s.syzygy_probe_depth = 250;
    ExternalEngineEntry e;
    e.path = "/e";
    // Hash and SyzygyPath try to override the common settings and must lose. Contempt passes,
    // under the client's spelling "contempt". The probe depth of 250 is cut to the declared
    // maximum of 100.
    e.uci_options = QJsonObject{{"Contempt", "10"}, {"Hash", "4096"}, {"SyzygyPath", "/elsewhere"}};
    configure_external_engine(&client, &e, s);
    QCOMPARE(client.optionLog(), QStringList({"Threads=2", "Hash=64", "Ponder=true", "contempt=10",
                                              "SyzygyPath=/tb", "Syzygy Probe Depth=100"}));
}

void TstExternalEngines::switchingEngines()
{
    QTemporaryDir dir;
    // The own engine and one registered engine of each protocol, all scripted.
    const QString uciScript = writeText(dir.filePath("uci.txt"),
                                        "expect uci\nsend id name Fake UCI\nsend option name Contempt type spin default 0 "
                                        "min -100 max 100\nsend uciok\nexpect isready\nsend readyok\nskip-until quit\n");
    // The own engine is given as a bare path, so a shell script supplies the argument naming the
    // engine script. With exec the shell is replaced, and the process the client started is the
    // engine itself.
    const QString own = writeText(dir.filePath("own.sh"),
                                  QString("#!/bin/sh\nexec '%1' '%2'\n").arg(FAKE_ENGINE_PATH, uciScript).toUtf8(), true);
    const QString wbScript = writeText(dir.filePath("wb.txt"),
                                       "expect xboard\nexpect protover 2\nsend feature myname=\"Fake WB\" done=1\n"
                                       "skip-until quit\n");
    ExternalEngineRegistry reg(dir.filePath(ExternalEngines::FileName));
    ExternalEngineEntry uci, wb, missing;
    uci.path = FAKE_ENGINE_PATH;
    uci.command_line_parameters = uciScript;
    uci.uci_options = QJsonObject{{"Contempt", "7"}};
    wb.path = FAKE_WINBOARD_PATH;
    wb.command_line_parameters = wbScript;
    wb.protocol = "WB2";
    missing.path = dir.filePath("not-there");
    const QString uciId = reg.upsert(uci), wbId = reg.upsert(wb), missingId = reg.upsert(missing);

    FakeClockSource clock;
    GameSession session(dir.path(), dir.filePath("zel_settings.json"), clock);
    EngineEventHub hub;
    int ownPlaying = 0, ownAnalysis = 0;
    EngineSwitcher::Context ctx;
    // The context holds plain pointers, so session, registry and hub are declared before the
    // switcher and outlive it.
    ctx.session = &session;
    ctx.registry = &reg;
    ctx.host = &hub;
    ctx.logQueue = &hub.logQueue();
    ctx.ownEnginePath = own;
    ctx.ownPlayingStarted = [&](EngineClient *) { ++ownPlaying; };
    ctx.ownAnalysisStarted = [&](EngineClient *) { ++ownAnalysis; };
    EngineSwitcher sw(ctx);

    // An empty id stands for the own engine.
    QVERIFY(sw.replace_primary_engine({}));
    QCOMPARE(ownPlaying, 1);
    QVERIFY(sw.replace_primary_engine(wbId));
    QVERIFY(qobject_cast<WinBoardEngineManager *>(session.playing()));
    QCOMPARE(session.playing()->engine_id_name(), QString("Fake WB"));
    QCOMPARE(session.settings().active_external_engine_id, wbId);
    EngineClient *before = session.playing();
    QVERIFY(sw.replace_primary_engine(wbId));  // already running: kept
    QCOMPARE(session.playing(), before);
    QVERIFY(!sw.replace_primary_engine(missingId));  // a missing file leaves the previous state
    QCOMPARE(session.playing(), before);
    QCOMPARE(session.settings().active_external_engine_id, wbId);

    // Only UCI entries analyse; a WinBoard one means the own engine.
    QVERIFY(sw.set_analysis_engine(wbId));
    // Falling back to the own engine counts as success, and the setting stays empty instead of
    // keeping the WinBoard id.
    QCOMPARE(ownAnalysis, 1);
    QVERIFY(session.settings().analysis_external_engine_id.isEmpty());
    QVERIFY(sw.set_analysis_engine(uciId));
    QCOMPARE(session.settings().analysis_external_engine_id, uciId);
    QCOMPARE(attachedEngineId(session.analysis()), uciId);
    QCOMPARE(session.analysis()->engine_id_name(), QString("Fake UCI"));

    // Removing the analysis engine brings the own one back; the file is saved.
    QVERIFY(sw.remove_engine(uciId));
    QCOMPARE(ownAnalysis, 2);
    QVERIFY(session.settings().analysis_external_engine_id.isEmpty());
    QVERIFY(!reg.get(uciId));
    ExternalEngineRegistry reread(reg.filePath());
    QVERIFY(reread.load());
    // Three entries were added and one removed. The test never calls save itself, so the two on
    // disk come from the switcher.
    QCOMPARE(reread.entries().size(), std::size_t(2));
    // Removing the opponent switches the game back to the own engine.
    QVERIFY(sw.remove_engine(wbId));
    QVERIFY(session.settings().active_external_engine_id.isEmpty());
    QVERIFY(qobject_cast<EngineManager *>(session.playing()));
    QCOMPARE(ownPlaying, 2);
    // The hub was declared after the session and is destroyed first, so the engines are stopped
    // while the hub their clients use still exists.
    session.stop_engines();
}

QTEST_GUILESS_MAIN(TstExternalEngines)
#include "tst_externalengines.moc"
