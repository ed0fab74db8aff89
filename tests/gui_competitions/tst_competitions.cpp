// Competition logic: the participant catalogue, CSR and its title bands, the personality
// file's Elo line, the player's history and statistics, round robin and Swiss pairing on
// hand-worked tables, standings, crosstable, reports, the transcript, resuming a saved
// event and the preset tournament flow.

#include "persistence/languagecatalog.h"
#include "boardgames/controllergameplayer.h"
#include "competitions/gamerecording.h"
#include "competitions/pairing.h"
#include "competitions/participants.h"
#include "competitions/presettournament.h"
#include "competitions/ratings.h"
#include "competitions/standings.h"
#include "competitions/tournamentdebug.h"
#include "competitions/tournamentflow.h"
#include "competitions/tournamentreports.h"
#include "fakeclocksource.h"

#include "competitions_fixture.h"
#include "../gui_game/gametestsupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A temporary installation: personality folder, data folder, catalogue and rating store.
struct Event {
    // Declared first so that it is destroyed last: the folder is deleted only after the
    // tournament, the ratings and the catalogue that work on its files are gone.
    QTemporaryDir dir;
    ParticipantCatalogue catalogue;
    RatingStore ratings{catalogue, [this](const QString &l) { log << l; }};
    QStringList log;
    std::unique_ptr<PresetTournament> tournament;

    QString personalities() const { return dir.filePath("personality"); }
    QString data(const QString &f) const { return dir.filePath(f); }
    // Stands in for a program start. Called again on the same Event, it reads the personality
    // files from disk once more and replaces the tournament with a fresh one, so references into
    // the old state dangle, and load() has to follow before a saved event is seen. The rating
    // store object and the log live on.
    void open(bool personalityDynamic = true)
    {
        catalogue.load_personalities(personalities());
        ratings.setPersonalityDynamicRating(personalityDynamic);
        ratings.setLedgerPath(data("zeldb/rating_games.json"));
        tournament = std::make_unique<PresetTournament>(
            catalogue, ratings,
            TournamentPaths{data("zeldb/tournament_state.json"), data("zeldb/tournament_history.jsonl"), data("tournaments")},
            [this](const QString &l) { log << l; });
    }
};

// Keeps the order of the table. That matters to the callers, which switch shuffling off and
// compare the pairings made from this list with the hand-worked ones.
QStringList ids(const QJsonArray &players)
{
    QStringList out;
    for (const QJsonValue &v : players)
        out << v.toObject().value("id").toString();
    return out;
}

}  // namespace

// QtTest runs the private slots as tests; a slot with the _data suffix fills the rows for its
// partner, which then runs once per row. The class has no members, so each test builds its own
// temporary folder, catalogue and store and can be run alone.
class TstCompetitions : public QObject {
    Q_OBJECT
private slots:
    void metadataReader_data();
    void metadataReader();
    void catalogue();
    void registryReadDefensively();
    void titles_data();
    void titles();
    void eloUpdates_data();
    void eloUpdates();
    void participantRatings();
    void nonhumanPair();
    void ratedMatchPlans_data();
    void ratedMatchPlans();
    void eloLineRewrite_data();
    void eloLineRewrite();
    void eloLineRewriteIsAtomic();
    void playerGameAndStatistics();
    void finishedGameHooks();
    void uncertaintyAndPerformance();
    void resultNormalisation_data();
    void resultNormalisation();
    void roundRobinShapes();
    void roundRobinOfFourByHand();
    void swissOfSevenByHand();
    void reportsEscapeAndLayout();
    void countryCodes_data();
    void countryCodes();
    void transcript();
    void resumeFinishesInterruptedWrites();
    void aPlayersGameIsOneCommit_data();
    void aPlayersGameIsOneCommit();
    void presetFlowWithSimulatedGames();
    void simulationOdds();
    void gamesOnTheController();
};

void TstCompetitions::metadataReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("elo");
    QTest::addColumn<QString>("country");
    QTest::addColumn<int>("resign");
    QTest::newRow("plain") << QByteArray("[INFO]\nName = \"Velmar\"\nElo = 1250\nCountry = \"Italy\"\nResign = -8\n")
                           << "Velmar" << "1250" << "Italy" << -8;
    // The byte order mark must not become part of the first key, or Name would be missed. Values
    // may come without quotes and keys without a section header; the country left out stays empty
    // and the resign value 0.
    QTest::newRow("bom and crlf") << QByteArray("\xEF\xBB\xBFName = Kiko\r\nElo = 900\r\n") << "Kiko" << "900" << "" << 0;
    // The last non-empty value of a repeated key counts: Name ends as B, while the empty Elo
    // leaves the 1000 read before it.
    QTest::newRow("later wins, empty keeps") << QByteArray("Name = A\nName = B\nElo = 1000\nElo = \"\"\n") << "B" << "1000"
                                             << "" << 0;
    // A resign value that is no number counts as 0. Keys are case sensitive here, so "name" is
    // ignored and the name falls back to the stem handed to the parser.
    QTest::newRow("bad resign") << QByteArray("Resign = often\nname = lower\n") << "stem" << "?" << "" << 0;
    QTest::newRow("junk") << QByteArray("\xFF\xFE\x00\x01garbage\n=\n==\nElo\n") << "stem" << "?" << "" << 0;
    QTest::newRow("empty") << QByteArray() << "stem" << "?" << "" << 0;
}

void TstCompetitions::metadataReader()
{
    QFETCH(QByteArray, bytes);
    const PersonalityMetadata m = parsePersonalityMetadata(bytes, "stem");
    QTEST(m.display_name, "name");
    QTEST(m.elo, "elo");
    QTEST(m.country, "country");
    QTEST(m.resign, "resign");
    // A file that cannot be read gives the defaults.
    const PersonalityMetadata missing = _read_personality_metadata("/nonexistent/x.epr", "x");
    QCOMPARE(missing.display_name, QString("x"));
    QCOMPARE(missing.elo, QString("?"));
}

void TstCompetitions::catalogue()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("b.epr"), personalityText("Bea", 1500));
    // The extension is matched whatever its case, and the id is the file name without it, kept as
    // written: "A" and not "a". The displayed name comes from inside the file.
    writeFile(dir.filePath("A.EPR"), personalityText("Ada", 900));
    // Has no Country line on purpose: the zel_ prefix makes it an official personality, which is
    // given a country anyway.
    writeFile(dir.filePath("zel_x.epr"), "Elo = 1000\n");
    writeFile(dir.filePath("notes.txt"), "Elo = 1\n");
    ParticipantCatalogue c;
    c.load_personalities(dir.path());
    c.setExternalEngines(QJsonArray{QJsonObject{{"id", "sf"}, {"path", "/usr/games/stockfish"}, {"id_name", "Stockfish"},
                                                {"elo", "3000"}, {"protocol", "uci"}}});
    // Personalities come first in sorted order, then the external engines, whose registry id gets
    // the prefix "ext:". That prefix keeps the two kinds of id apart wherever only an id is passed
    // on. notes.txt is not picked up.
    QCOMPARE(c.match_participant_ids(), QStringList({"A", "b", "zel_x", "ext:sf"}));
    const ParticipantInfo a = c.match_participant_info("A");
    QCOMPARE(a.name, QString("Ada"));
    QCOMPARE(a.elo, QString("900"));
    QCOMPARE(a.protocol, QString("ZEL"));
    QCOMPARE(a.country, QString("Italy"));
    QCOMPARE(c.match_participant_info("zel_x").country, QString("Italy"));  // official without a country
    const ParticipantInfo sf = c.match_participant_info("ext:sf");
    QVERIFY(sf.external);
    QCOMPARE(sf.name, QString("Stockfish"));
    // An external engine has no country of its own, so this marker takes the place of a country
    // name.
    QCOMPARE(sf.country, QString("pawn"));
    QCOMPARE(sf.protocol, QString("UCI"));
    QVERIFY(c.personalityPath("A").endsWith("A.EPR"));

    // No calibration table: no calibrated strength to show.
    QCOMPARE(a.calibratedElo, 0);
    QCOMPARE(calibratedStrengthText(a, "plays like"), QString());
    // With the engine's table the rating shows the strength of the level it plays;
    // externals and unrated personalities have none.
    writeFile(dir.filePath("level_calibration.txt"),
              "date = 2027-01-03\ntime control = 10+0.1\nlevel 800 = 1120 80 100\nlevel 1000 = 1260 80 100\n");
    writeFile(dir.filePath("Unrated.epr"), "Elo = ?\n");
    // The calibration table lies in the personality folder and is read together with it, so a new
    // table counts only after loading again.
    c.load_personalities(dir.path());
    const ParticipantInfo calibrated = c.match_participant_info("A");
    QCOMPARE(calibrated.calibratedElo, 1120);  // 900 is nearest to level 800's measured 1120
    // The choice goes by measured strength, not by level name: 1000 lies 120 away from the 1120 of
    // level 800 but 260 away from the 1260 of level 1000, so the level that bears its number is
    // not the one chosen.
    QCOMPARE(c.match_participant_info("zel_x").calibratedElo, 1120);  // and so is 1000 (level 1000 plays 1260)
    QCOMPARE(c.match_participant_info("b").calibratedElo, 1500);  // a level the table leaves out keeps its name
    QCOMPARE(c.match_participant_info("ext:sf").calibratedElo, 0);
    QCOMPARE(c.match_participant_info("Unrated").calibratedElo, 0);
    // The text brings its own leading separator, so it can be appended straight to a rating; the
    // time control in brackets is the one named in the table. Where there is no calibrated value
    // the whole text is empty, separator included.
    QCOMPARE(calibratedStrengthText(c.match_participant_info("zel_x"), "plays like"), QString(" · plays like 1120 (10+0.1)"));

    QTemporaryDir empty;
    // Loading replaces the earlier list instead of adding to it. With no personality file in the
    // folder the built-in one remains, so the list is never left empty, and it has no calibrated
    // strength either.
    c.load_personalities(empty.path());
    QCOMPARE(c.personalities(), QStringList{BUILTIN_PERSONALITY_ID});
    QCOMPARE(c.match_participant_info(BUILTIN_PERSONALITY_ID).elo, QString("2900"));
    QCOMPARE(c.match_participant_info(BUILTIN_PERSONALITY_ID).calibratedElo, 0);
}

void TstCompetitions::registryReadDefensively()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("external_uci_engines.json");
    // The number, the string and the entry with an empty path are dropped. The three kept entries
    // each leave something out: an id, a usable rating or a name. The "yes" checks that a switch
    // stored as text still counts as on.
    writeFile(path, R"([1, "x", {"path": ""}, {"path": "/e1", "elo": 0}, {"id": "k", "path": "/e2", "nickname": "Nick",
                  "use_nickname": "yes", "elo": "2500"}, {"path": "/e3", "id_name": "Three"}])");
    const QJsonArray entries = readExternalEngineRegistry(path);
    QCOMPARE(entries.size(), 3);
    // Made-up ids count the kept entries, not the positions in the file: this one stands fourth in
    // the array and becomes ext_1, the last stands sixth and becomes ext_3. The second keeps its
    // own id "k".
    QCOMPARE(entries[0].toObject().value("id").toString(), QString("ext_1"));
    // A rating of 0 is no rating and becomes the default 2000. The value is text, as in the entry
    // that gives "2500".
    QCOMPARE(entries[0].toObject().value("elo").toString(), QString("2000"));
    // With neither a nickname nor an id_name, the name is taken from the file name in the path.
    QCOMPARE(externalEngineName(entries[0].toObject()), QString("e1"));
    QCOMPARE(externalEngineName(entries[1].toObject()), QString("Nick"));
    QCOMPARE(entries[2].toObject().value("id").toString(), QString("ext_3"));
    // A broken registry gives the same empty list as a missing one, so a damaged file costs the
    // external engines but does not stop the program.
    writeFile(path, "{ not json");
    QVERIFY(readExternalEngineRegistry(path).isEmpty());
    QVERIFY(readExternalEngineRegistry(dir.filePath("missing.json")).isEmpty());
}

void TstCompetitions::titles_data()
{
    QTest::addColumn<QString>("rating");
    QTest::addColumn<QString>("title");
    // The pairs 2900 and 2899, 1500 and 1499 stand on both sides of a limit: the lower limit
    // belongs to the higher title. Blanks around a number are ignored, but only a whole number is
    // a rating, so "12.5" is Unrated just like "?".
    const QList<QPair<QString, QString>> rows{
        {"3100", "World Elite"}, {"2900", "World Elite"}, {"2899", "Super GM"}, {"2850", "Super GM"}, {"2700", "GM"},
        {"2500", "IM"},          {"2300", "FM"},          {"2000", "CM"},       {"1800", "Expert"},   {"1500", "Strong Club"},
        {"1499", "Club"},        {"1000", "Intermediate"}, {"800", "Novice"},   {"500", "Beginner"},  {"120", "Beginner"},
        {" 1300 ", "Club"},      {"?", "Unrated"},        {"", "Unrated"},     {"12.5", "Unrated"}};
    for (const auto &[r, t] : rows)
        QTest::newRow(qPrintable(r.isEmpty() ? QString("empty") : r)) << r << t;
}

void TstCompetitions::titles()
{
    QFETCH(QString, rating);
    QTEST(csr_title(rating), "title");
}

void TstCompetitions::eloUpdates_data()
{
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("opponent");
    QTest::addColumn<double>("score");
    QTest::addColumn<int>("change");
    // Between equals the expected score is 0.5, so a win that moves the rating by 16 means a
    // factor of 32: 32 * (1 - 0.5) = 16.
    QTest::newRow("equal win") << 1200 << 1200 << 1.0 << 16;
    QTest::newRow("equal loss") << 1200 << 1200 << 0.0 << -16;
    QTest::newRow("equal draw") << 1200 << 1200 << 0.5 << 0;
    // The expected score of 1500 against 1700 is about 0.24, so a draw is worth 32 * (0.5 - 0.24),
    // about 8.3, rounded to 8.
    QTest::newRow("1500 draws 1700") << 1500 << 1700 << 0.5 << 8;
    // The favourite was expected to score about 0.76, and 32 * 0.24 is about 7.7, rounded to 8.
    QTest::newRow("favourite wins") << 1500 << 1300 << 1.0 << 8;
    // With a gap of 2800 the expected score is practically 1 and the change rounds to 0: there is
    // no minimum gain for a win.
    QTest::newRow("huge gap") << 2900 << 100 << 1.0 << 0;
}

void TstCompetitions::eloUpdates()
{
    QFETCH(int, own);
    QFETCH(int, opponent);
    QFETCH(double, score);
    QTEST(csrChange(own, opponent, score), "change");
    QVERIFY(qAbs(csrExpected(1500, 1700) - 0.24) < 0.005);
    // The score is seen from one side, White when the second argument is true. An unfinished game
    // gives 0.0, the same as a loss, so this function cannot tell the two apart.
    QCOMPARE(_rating_score("1-0", true), 1.0);
    QCOMPARE(_rating_score("1-0", false), 0.0);
    QCOMPARE(_rating_score("1/2-1/2", false), 0.5);
    QCOMPARE(_rating_score("*", true), 0.0);
}

void TstCompetitions::participantRatings()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Low.epr"), "Elo = 40\n");
    writeFile(dir.filePath("Odd.epr"), "Elo = ?\n");
    writeFile(dir.filePath("None.epr"), "Name = X\n");
    writeFile(dir.filePath("ZEL_Test.epr"), "Elo = 1000\n");
    ParticipantCatalogue c;
    c.load_personalities(dir.path());
    RatingStore s(c);
    // Ratings have a floor of 100, for the player here as well as for the personality file that
    // says 40.
    s.setPlayerElo(50);
    QCOMPARE(s._participant_rating(HUMAN_PARTICIPANT_ID), 100);
    QCOMPARE(s._participant_rating("Low"), 100);
    // A question mark and a missing Elo line both count as 1200.
    QCOMPARE(s._participant_rating("Odd"), 1200);
    QCOMPARE(s._participant_rating("None"), 1200);
    // The official rating wins over the file: the Elo = 1000 written in ZEL_Test.epr is ignored.
    QCOMPARE(s._participant_rating("ZEL_Test"), 2900);
    // Official names are recognised with blanks around them and whatever their case; besides the
    // zel_ prefix this name belongs to them.
    QVERIFY(_is_official_zel_personality(" Tavrel "));
    s.setPersonalityDynamicRating(true);
    // The personality switch is on, yet it frees only "Low": an official personality is fixed, and
    // neither the player nor an external engine is governed by this switch.
    QVERIFY(!s._participant_dynamic_rating_enabled("ZEL_Test"));
    QVERIFY(s._participant_dynamic_rating_enabled("Low"));
    QVERIFY(!s._participant_dynamic_rating_enabled(HUMAN_PARTICIPANT_ID));
    QVERIFY(!s._participant_dynamic_rating_enabled("ext:x"));
}

// What a rated match can change with the two switches, and the switches it needs.
void TstCompetitions::ratedMatchPlans_data()
{
    QTest::addColumn<QString>("white");
    QTest::addColumn<QString>("black");
    QTest::addColumn<bool>("personalities");
    QTest::addColumn<bool>("externals");
    QTest::addColumn<QString>("plan");  // white may, black may, needs personality switch, needs external switch, fixed
    // The first two digits tell who may change as the switches stand. The next two name a switch
    // only if it is off and would free one of the two participants, so with the switch on none is
    // needed.
    QTest::newRow("personalities, switch on") << "A" << "B" << true << false << "1100";
    QTest::newRow("personalities, switch off") << "A" << "B" << false << false << "0010";
    // One side can change and the other cannot: the match still counts for A, while the engine
    // would need its own switch.
    QTest::newRow("personality and engine, engines off") << "A" << "ext:e" << true << false << "1001";
    QTest::newRow("personality and engine, both off") << "A" << "ext:e" << false << false << "0011";
    QTest::newRow("engines, engine switch on") << "ext:e" << "ext:f" << false << true << "1100";
    // The official side needs no switch because none could free it; the one named here is needed
    // for A.
    QTest::newRow("against the official rating") << "ZEL_Ref" << "A" << false << false << "0010";
    // Even both switches on change nothing between two official personalities. F marks this as
    // fixed, which differs from a match that only waits for a switch.
    QTest::newRow("official pair: nothing can change") << "ZEL_Ref" << "tavrel" << true << true << "0000F";
}

void TstCompetitions::ratedMatchPlans()
{
    QFETCH(QString, white);
    QFETCH(QString, black);
    QFETCH(bool, personalities);
    QFETCH(bool, externals);
    QFETCH(QString, plan);
    // The plan depends on nothing but the two ids and the two switches: the prefix of an id and
    // the official names decide the kind of participant, without a catalogue.
    const RatedMatchPlan p = planRatedMatch(white, black, personalities, externals);
    QString got;
    for (bool b : {p.whiteMay, p.blackMay, p.needsPersonalitySwitch, p.needsExternalSwitch})
        got += b ? '1' : '0';
    if (p.fixed())
        got += 'F';
    QCOMPARE(got, plan);

    // The match applies its change once, however often its end is reported.
    QTemporaryDir dir;
    writeFile(dir.filePath("A.epr"), "[INFO]\nElo = 1200\n");
    writeFile(dir.filePath("B.epr"), "[INFO]\nElo = 1200\n");
    ParticipantCatalogue c;
    c.load_personalities(dir.path());
    RatingStore s(c);
    s.setPersonalityDynamicRating(true);
    MatchRatings match;
    match.begin("A", "B", true);
    // 1200 beats 1200 and gains 16. The second finish() below returns the change already made,
    // still ending at 1216, instead of counting the win again from 1216.
    QCOMPARE(match.finish(s, "1-0").value("A").delta, 16);
    QCOMPARE(match.finish(s, "1-0").value("A").after, 1216);
    QCOMPARE(s._participant_rating("A"), 1216);
    // begin() also forgets the match before it. With false nothing is applied and finish() returns
    // no changes, so A stays at 1216.
    match.begin("A", "B", false);
    QVERIFY(match.finish(s, "0-1").isEmpty());
    QCOMPARE(s._participant_rating("A"), 1216);
}

void TstCompetitions::nonhumanPair()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("A.epr"), "[INFO]\nElo = 1200\n");
    writeFile(dir.filePath("ZEL_Ref.epr"), "[INFO]\nElo = 2900\n");
    writeFile(dir.filePath("zel_two.epr"), "[INFO]\nElo = 2900\n");
    const QString registry = dir.filePath("external_uci_engines.json");
    // The "custom" field is unknown to the program. It is there to show later that rewriting the
    // rating leaves the rest of the entry alone.
    writeFile(registry, R"([{"id": "e", "path": "/bin/true", "elo": "1200", "custom": {"kept": true}}])");
    ParticipantCatalogue c;
    c.load_personalities(dir.path());
    c.load_external_engines(registry);
    RatingStore s(c);
    s.setPersonalityDynamicRating(true);
    // Only the personality may change: the engine keeps its rating with change 0.
    RatingChanges ch = s._apply_nonhuman_rating_pair("A", "ext:e", "1-0", true, true);
    QCOMPARE(ch.value("A").delta, 16);
    QCOMPARE(ch.value("ext:e").delta, 0);
    QCOMPARE(s._participant_rating("A"), 1216);
    QCOMPARE(readFile(dir.filePath("A.epr")), QByteArray("[INFO]\nElo = 1216\n"));
    // The count of rated games goes up together with the rating; it feeds the uncertainty shown
    // beside a rating.
    QCOMPARE(s.ratedGames("A"), 1);
    // Official pair: nothing; unrated or not forced: nothing.
    QVERIFY(s._apply_nonhuman_rating_pair("ZEL_Ref", "zel_two", "1-0", true, true).isEmpty());
    QVERIFY(s._apply_nonhuman_rating_pair("A", "ext:e", "1-0", false, true).isEmpty());
    QVERIFY(s._apply_nonhuman_rating_pair("A", "ext:e", "1-0", true, false).isEmpty());
    // The engine may change too: the registry's "elo" changes, every other field stays.
    s.setExternalDynamicRating(true);
    ch = s._apply_nonhuman_rating_pair("A", "ext:e", "0-1", true, true);
    QVERIFY(ch.value("ext:e").delta > 0);
    const QJsonArray reg = readExternalEngineRegistry(registry);
    // The new rating has to reach the registry file and not only memory, and it is written as
    // text, like the value it replaces.
    QCOMPARE(reg[0].toObject().value("elo").toString(), QString::number(ch.value("ext:e").after));
    QVERIFY(reg[0].toObject().value("custom").toObject().value("kept").toBool());
    // Never below 100.
    writeFile(dir.filePath("A.epr"), "[INFO]\nElo = 100\n");
    // The file was edited behind the catalogue's back, so it is loaded again for the 100 to count.
    c.load_personalities(dir.path());
    s._apply_nonhuman_rating_pair("A", "ext:e", "0-1", true, true);
    QCOMPARE(s._participant_rating("A"), 100);
}

void TstCompetitions::eloLineRewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("lf") << QByteArray("# c\n[INFO]\nName = \"V\"\nElo = 1250\n\n[TIME]\nThinkingPace = 35\n")
                        << QByteArray("# c\n[INFO]\nName = \"V\"\nElo = 1262\n\n[TIME]\nThinkingPace = 35\n");
    // The quotes around the old value go, but the CRLF ends stay and the last line does not gain
    // an end it never had.
    QTest::newRow("crlf and no final end")
        << QByteArray("[INFO]\r\nElo=\"1250\"\r\nName = V") << QByteArray("[INFO]\r\nElo=1262\r\nName = V");
    // Unlike the metadata reader, the rewriting finds the key whatever its case. Everything up to
    // the value is kept, indent and blanks included; the blanks after the value go with it.
    QTest::newRow("case and blanks") << QByteArray("[INFO]\n  eLO   =   7\t\n") << QByteArray("[INFO]\n  eLO   =   1262\n");
    // The literal is split in two because E is a hex digit: written together, it would be read as
    // part of the last escape. The mark stays at the front, and the line is found although there
    // is no section header.
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF" "Elo = 5\n") << QByteArray("\xEF\xBB\xBF" "Elo = 1262\n");
    // An Elo line outside [INFO] is changed only when [INFO] has none to change: here the 1 under
    // [TIME] stays.
    QTest::newRow("info line wins over a stray one")
        << QByteArray("[TIME]\nElo = 1\n[INFO]\nElo = 2\n") << QByteArray("[TIME]\nElo = 1\n[INFO]\nElo = 1262\n");
    // EloX must not be taken for Elo. With no Elo line in the section a new one goes to its end,
    // before [TIME], so that it does not land in the wrong section.
    QTest::newRow("not a prefix") << QByteArray("[INFO]\nEloX = 1\nName = A\n[TIME]\nX = 1\n")
                                  << QByteArray("[INFO]\nEloX = 1\nName = A\nElo = 1262\n[TIME]\nX = 1\n");
    // The last line has no end, so one is added first; without it the new line would stick to
    // "Name = A". The added ends are CRLF, taken from the rest of the file.
    QTest::newRow("no elo, info last") << QByteArray("[INFO]\r\nName = A") << QByteArray("[INFO]\r\nName = A\r\nElo = 1262\r\n");
    // A missing section is appended to the file, and the three line ends after the last entry
    // shrink to one blank line before it.
    QTest::newRow("no info section") << QByteArray("[TIME]\nX = 1\n\n\n") << QByteArray("[TIME]\nX = 1\n\n[INFO]\nElo = 1262\n");
    // The rewriting works on bytes, not on decoded text: reading these as UTF-8 and writing them
    // back would replace them for good.
    QTest::newRow("non-utf8 bytes kept") << QByteArray("[INFO]\nName = \xE9\xFF\nElo = 3\n")
                                         << QByteArray("[INFO]\nName = \xE9\xFF\nElo = 1262\n");
}

void TstCompetitions::eloLineRewrite()
{
    QFETCH(QByteArray, before);
    QTEST(rewritePersonalityEloBytes(before, 1262), "after");
}

void TstCompetitions::eloLineRewriteIsAtomic()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Velmar.epr");
    const QByteArray original = readFile(QStringLiteral(ZEL_SOURCE_DIR "/data/engines/ZEL_26.7/personality/Velmar.epr"));
    // Guards the comparison below: if the file of the source tree had another rating, the
    // replace() that builds the expected text would find nothing to replace.
    QVERIFY(original.contains("Elo = 1250"));
    writeFile(path, original);
    // The inode number tells a replaced file from one written in place: a rename brings in a new
    // inode, writing into the old file keeps it.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    const ino_t inode = st.st_ino;
    QString error;
    QVERIFY(rewritePersonalityElo(path, 1337, &error));
    const QByteArray now = readFile(path);
    // Every other line byte for byte.
    QByteArray expected = original;
    expected.replace("Elo = 1250", "Elo = 1337");
    QCOMPARE(now, expected);
    ::stat(QFile::encodeName(path).constData(), &st);
    QVERIFY(st.st_ino != inode);  // replaced by rename, never written in place
    QVERIFY(!QFileInfo::exists(path + ".tmp"));
    // A folder that cannot be written: an error, the file untouched.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // The outcome is only noted here and checked after the permissions are back. A failed QVERIFY
    // leaves the test at once, and the temporary folder could then not be emptied.
    const bool written = rewritePersonalityElo(path, 1400, &error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root writes into the folder whatever its permission bits say, so the refusal can be checked
    // only for other users.
    if (::geteuid() != 0) {
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), expected);
    }
    // A missing personality is an error, not a reason to create a file.
    QVERIFY(!rewritePersonalityElo(dir.filePath("missing.epr"), 1400, &error));
    // A personality of a system installation (marker two folders up) is never rewritten,
    // not even by root.
    QTemporaryDir installed;
    writeFile(installed.filePath("system-install"), "");
    QVERIFY(QDir().mkpath(installed.filePath("engines/personality")));
    const QString shipped = installed.filePath("engines/personality/Velmar.epr");
    writeFile(shipped, original);
    error.clear();
    QVERIFY(!rewritePersonalityElo(shipped, 1400, &error));
    QVERIFY(error.contains("system installation"));
    QCOMPARE(readFile(shipped), original);
}

void TstCompetitions::playerGameAndStatistics()
{
    // Only plain values go in: recordPlayerGame() needs no store and no files, and hands back the
    // history record together with the rating changes for the caller to store.
    PlayerGameInput in;
    in.date = "2025-03-01T14:05:09";
    in.color = "Black";
    in.opponent = "Velmar";
    in.opponentRating = 1200;
    in.result = "0-1";
    in.termination = "checkmate";
    in.playerElo = 1200;
    in.opponentMayChange = true;
    const PlayerGameRecord win = recordPlayerGame(in);
    // The outcome is seen from the player and the result from the board: "0-1" with Black is a
    // win, and the record keeps both.
    QCOMPARE(win.history.value("outcome").toString(), QString("win"));
    QCOMPARE(win.history.value("result").toString(), QString("0-1"));
    QCOMPARE(win.history.value("elo_after").toInt(), 1216);
    QCOMPARE(win.changes.value("Velmar").after, 1184);
    in.opponentMayChange = false;
    // 110 against 110 makes a loss cost 16, which would leave 94; the floor holds the player at
    // 100. The history then shows -10, the change that really happened, not the computed -16.
    in.playerElo = 110;
    in.opponentRating = 110;
    in.result = "1-0";
    const PlayerGameRecord loss = recordPlayerGame(in);
    QCOMPARE(loss.history.value("elo_after").toInt(), 100);
    QCOMPARE(loss.changes.value("Velmar").delta, 0);
    in.color = "White";
    in.result = "1/2-1/2";
    const PlayerGameRecord draw = recordPlayerGame(in);

    // The statistics count outcomes: a history keeping "1-0" in result still shows wins.
    QJsonArray history{win.history, loss.history, draw.history, QJsonValue("not a record"),
                       QJsonObject{{"color", "White"}, {"result", "1-0"}}};
    // Four of the five entries count, as the plain string is skipped. The last one has no outcome,
    // so it is worked out from colour and result: White with "1-0" is the second win. White has
    // the draw and that game, Black the first win and the loss.
    const PlayerStats s = get_player_stats(history);
    QCOMPARE(s.total, 4);
    QCOMPARE(s.white, 2);
    QCOMPARE(s.black, 2);
    QCOMPARE(s.wins, 2);
    QCOMPARE(s.losses, 1);
    QCOMPARE(s.draws, 1);
    // The history box speaks the interface language: Italian keeps V/S/P, English W/L/D.
    QVERIFY(LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages").isEmpty());
    QStringList lines = format_player_history(QJsonArray{win.history, loss.history}, "it").split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString("2025-03-01  S  Nero vs Velmar (110)  \u2605 CSR 100 -10"));
    QCOMPARE(lines[1], QString("2025-03-01  V  Nero vs Velmar (1200)  \u2605 CSR 1216 +16"));
    QCOMPARE(format_player_history({}, "it"), QString("Nessuna partita registrata."));
    lines = format_player_history(QJsonArray{win.history, loss.history, draw.history}, "en").split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("2025-03-01  D  "), qPrintable(lines[0]));
    QCOMPARE(lines[1], QString("2025-03-01  L  Black vs Velmar (110)  \u2605 CSR 100 -10"));
    QCOMPARE(lines[2], QString("2025-03-01  W  Black vs Velmar (1200)  \u2605 CSR 1216 +16"));
    QCOMPARE(format_player_history({}, "en"), QString("No games recorded yet."));
}

void TstCompetitions::finishedGameHooks()
{
    QTemporaryDir dir;
    writeFile(dir.filePath("Velmar.epr"), personalityText("Velmar", 1200));
    writeFile(dir.filePath("Kiko.epr"), personalityText("Kiko", 1200));
    ParticipantCatalogue c;
    c.load_personalities(dir.path());
    RatingStore s(c);
    int stored = 0;
    // The store hands a new player rating to this sink, which is how it leaves the store to be
    // kept elsewhere.
    s.setPlayerEloSink([&](int elo) { stored = elo; });
    s.setPersonalityDynamicRating(true);
    FinishedGame g;
    g.gameMode = "human_vs_zel";
    g.rated = true;
    g.whiteId = "Velmar";
    g.blackId = HUMAN_PARTICIPANT_ID;
    g.result = "0-1";
    g.termination = "resignation";
    QJsonArray history;
    // Does all of it in one call: appends to the history passed in, moves both ratings in the
    // store, rewrites the personality file and calls the sink. planFinishedGame(), used further
    // down, works out the same kind of record and leaves the storing to the event.
    const auto r = recordFinishedGame(g, s, history, "2026-01-02T03:04:05");
    QVERIFY(r);
    QCOMPARE(history.size(), 1);
    QCOMPARE(r->record.value("outcome").toString(), QString("win"));
    // The player's rating was never set, so the default 1200 applies: beating an equal opponent
    // gives 1216 and leaves Velmar at 1184.
    QCOMPARE(stored, 1216);
    QCOMPARE(s._participant_rating("Velmar"), 1184);
    QVERIFY(readFile(dir.filePath("Velmar.epr")).contains("Elo = 1184\n"));
    QCOMPARE(get_player_stats(history).wins, 1);
    // Not recorded: unrated, two people, an unfinished game.
    for (auto change : {+[](FinishedGame &x) { x.rated = false; }, +[](FinishedGame &x) { x.gameMode = "human_vs_human"; },
                        +[](FinishedGame &x) { x.result = "*"; }}) {
        // Each change is made to a fresh copy of the game that was recorded above, so the one
        // altered field is the only reason for the refusal.
        FinishedGame other = g;
        change(other);
        QVERIFY(!recordFinishedGame(other, s, history, "2026-01-02T03:04:05"));
    }
    QCOMPARE(history.size(), 1);
    // A rated match between two personalities.
    g.gameMode = "personality_match";
    g.blackId = "Kiko";
    g.result = "1/2-1/2";
    const RatingChanges ch = recordNonhumanRatings(g, s);
    // Velmar, now at 1184, was expected to score about 0.48, and 32 * 0.02 rounds to 1. Kiko gives
    // up the same point.
    QCOMPARE(ch.value("Velmar").delta, 1);  // 1184 draws 1200
    QCOMPARE(ch.value("Kiko").after, 1199);
}

void TstCompetitions::uncertaintyAndPerformance()
{
    // The interval shrinks roughly with the square root of the number of games: 136 after 24 games
    // and 68 after 100, about half for four times as many. With no games it is at its widest
    // instead of dividing by zero.
    QCOMPARE(ratingInterval95(0), 686);
    QVERIFY(ratingInterval95(10) < ratingInterval95(1));
    QVERIFY(qAbs(ratingInterval95(100) - 68) <= 1);
    QCOMPARE(ratingWithUncertainty(1630, 24), QString("1630 \u00B1136 (24 games)"));
    // No games give no value at all, which a rating of 0 would not make clear.
    QCOMPARE(performanceRating({}), std::nullopt);
    // The mean rating of the opponents plus 400 times wins minus losses over the games: 1600 + 400
    // * (1 - 0) / 2 = 1800. The draw adds nothing but still counts as a game.
    QCOMPARE(performanceRating({{1500, 1.0}, {1700, 0.5}}), std::optional<int>(1800));
}

void TstCompetitions::resultNormalisation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("white") << " 1-0 " << "1-0";
    QTest::newRow("en dash") << "0\u20131" << "0-1";
    QTest::newRow("half") << "\u00BD-\u00BD" << "1/2-1/2";
    QTest::newRow("colon") << "1/2 : 1/2" << "1/2-1/2";
    QTest::newRow("patta") << "Patta" << "1/2-1/2";
    QTest::newRow("tie") << "TIE" << "1/2-1/2";
    QTest::newRow("star") << "*" << "";
    QTest::newRow("junk") << "2-0" << "";
}

void TstCompetitions::resultNormalisation()
{
    QFETCH(QString, text);
    // An unrecognised text gives no value. The empty string in the rows stands for that, and the
    // star of an unfinished game falls under it too.
    QTEST(_normalise_tournament_result(text).value_or(QString()), "result");
}

void TstCompetitions::roundRobinShapes()
{
    const QStringList six{"a", "b", "c", "d", "e", "f"};
    QList<TournamentRound> rounds = roundRobinEvent(six, 1);
    // Six players need five rounds of three games, 15 pairings in all.
    QCOMPARE(rounds.size(), 5);
    QSet<QString> pairs;
    for (const TournamentRound &r : rounds) {
        QCOMPARE(r.size(), 3);
        // The separator keeps the colours: "|" when White's id sorts first, "#" otherwise. So c
        // with White against a is stored as "c#a".
        for (const TournamentPairing &p : r)
            pairs.insert(QStringList({p.white, *p.black}).join(p.white < *p.black ? "|" : "#"));
    }
    QSet<QString> unordered;
    // Turns "c#a" into "a|c". A pair that met twice, in either colours, would then fall together
    // and leave fewer than 15 entries.
    for (const QString &p : pairs)
        unordered.insert(p.contains('|') ? p : p.split('#')[1] + "|" + p.split('#')[0]);
    QCOMPARE(unordered.size(), 15);
    // Twice per pairing: ten rounds, the second cycle's colours reversed.
    rounds = roundRobinEvent(six, 2);
    QCOMPARE(rounds.size(), 10);
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 3; ++i) {
            // The second cycle repeats the first in the same order, so game i of round r comes
            // back as game i of round r + 5.
            QCOMPARE(rounds[r + 5][i].white, *rounds[r][i].black);
            QCOMPARE(*rounds[r + 5][i].black, rounds[r][i].white);
        }
    // Odd count: everyone sits out exactly once per cycle.
    rounds = _tournament_pairings_round_robin({"a", "b", "c", "d", "e"});
    QCOMPARE(rounds.size(), 5);
    QMap<QString, int> out;
    for (const TournamentRound &r : rounds) {
        // The player who sits out gets no entry of his own in the list: two games for five
        // players, and the test finds the missing one by looking for who is absent.
        QCOMPARE(r.size(), 2);
        QSet<QString> playing;
        for (const TournamentPairing &p : r)
            playing << p.white << *p.black;
        for (const QString &id : QStringList{"a", "b", "c", "d", "e"})
            if (!playing.contains(id))
                ++out[id];
    }
    for (const QString &id : QStringList{"a", "b", "c", "d", "e"})
        QCOMPARE(out.value(id), 1);
    // The limit is the base-2 logarithm of the number of players, rounded up: 8 players need 3
    // rounds, 9 already need 4.
    QCOMPARE(swissRoundLimit(7), 3);
    QCOMPARE(swissRoundLimit(8), 3);
    QCOMPARE(swissRoundLimit(9), 4);
    QCOMPARE(swissRoundLimit(16), 4);
    QCOMPARE(swissRoundLimit(17), 5);
}

void TstCompetitions::roundRobinOfFourByHand()
{
    const QJsonObject table = readTable("rr4.json");
    QVERIFY(!table.isEmpty());
    Event ev;
    writeTablePersonalities(table, ev.personalities());
    ev.open();
    PresetTournament::CreateOptions o;
    o.category = 4;
    o.candidates = ids(table.value("players").toArray());
    o.participants = 4;
    o.includePlayer = false;
    // Without shuffling the players keep the order of the table, and only then do the pairings
    // come out as worked by hand.
    o.shuffle = false;
    o.seed = 7;
    QVERIFY(ev.tournament->create_tournament(o));
    const TournamentState &s = ev.tournament->state();
    QCOMPARE(s.round_limit, 3);
    const QJsonArray rounds = table.value("rounds").toArray();
    for (int r = 0; r < rounds.size(); ++r) {
        // Nothing is called to start the next round: recording the last game of one round moves
        // the event on to the next.
        QCOMPARE(s.current_round, r);
        const QJsonArray games = rounds[r].toArray();
        QCOMPARE(s.rounds[r].size(), games.size());
        for (int i = 0; i < games.size(); ++i) {
            const QJsonObject g = games[i].toObject();
            QCOMPARE(s.rounds[r][i].white, g.value("white").toString());
            QCOMPARE(*s.rounds[r][i].black, g.value("black").toString());
            QVERIFY(ev.tournament->recordGame({r, i}, g.value("result").toString()));
            const TournamentPairing &p = ev.tournament->state().rounds[r][i];
            QCOMPARE(p.rating_delta.value(p.white), g.value("delta_white").toInt());
            // What one side wins the other loses, because both move by the same factor and nobody
            // here comes near the floor of 100.
            QCOMPARE(p.rating_delta.value(*p.black), -g.value("delta_white").toInt());
            // A second result for the same pairing changes nothing.
            QVERIFY(!ev.tournament->recordGame({r, i}, "1-0"));
        }
    }
    QVERIFY(ev.tournament->finished());
    QVERIFY(!s.completed.isEmpty());
    // Ratings: in the store, in the personality files, in the state.
    const QJsonObject after = table.value("ratings_after").toObject();
    for (auto it = after.begin(); it != after.end(); ++it) {
        // A rated event keeps each rating in several places, which have to agree: the store, the
        // personality file and the player entry of the event itself.
        QCOMPARE(ev.ratings._participant_rating(it.key()), it.value().toInt());
        QVERIFY(readFile(ev.personalities() + "/" + it.key() + ".epr").contains("Elo = " + QByteArray::number(it.value().toInt()) + "\n"));
        QCOMPARE(s.player(it.key())->rating, it.value().toInt());
        QCOMPARE(ev.ratings.ratedGames(it.key()), 3);
    }
    const QList<TournamentPlayer> standings = _state_standings(s);
    const QJsonArray expected = table.value("standings").toArray();
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject e = expected[i].toObject();
        QCOMPARE(standings[i].id, e.value("id").toString());
        QCOMPARE(standings[i].points, e.value("points").toDouble());
        QCOMPARE(_state_sonneborn_berger(s, standings[i].id), e.value("sb").toDouble());
        QCOMPARE(tournamentPerformance(s, standings[i].id), std::optional<int>(e.value("performance").toInt()));
    }
    const Crosstable ct = _tournament_crosstable(s);
    const QJsonArray cells = table.value("crosstable").toArray();
    for (int i = 0; i < cells.size(); ++i) {
        QStringList row;
        for (const QJsonValue &c : cells[i].toArray())
            row << c.toString();
        QCOMPARE(ct.cells[i], row);
    }
    const QStringList text = _tournament_crosstable_text(s).split('\n');
    QCOMPARE(text[0], QString("CROSS TABLE"));
    // Each column is headed by the place in the standings and the first three letters of the name,
    // so cells are found by rank and not by the order of entry.
    QCOMPARE(text[1], QString("Pos  Player").leftJustified(34) + "  1:Alb   2:Bru   3:Car   4:Din");
    // The row is read from its own player's side: a dash against himself, "=" for the draw with
    // Bru and 1 for each of the two wins, together the 2.5 points of the report.
    QCOMPARE(text[2], QString(" 1.  Alba                       ") + "      -       =       1       1");
    // Completed: one history line, written once even when the state is loaded again.
    QCOMPARE(readFile(ev.data("zeldb/tournament_history.jsonl")).count('\n'), 1);
    // Copied before open() below destroys the tournament that s refers into; s must not be used
    // after that.
    const QString reportFile = s.report_file;
    ev.open();
    QVERIFY(ev.tournament->load());
    QCOMPARE(readFile(ev.data("zeldb/tournament_history.jsonl")).count('\n'), 1);
    const QString report = QString::fromUtf8(readFile(reportFile));
    QVERIFY(report.startsWith("Premier Club Masters\n" + QString(68, '=') + "\nFormat: Round Robin\n"));
    QVERIFY(report.contains("Status: Completed"));
    // Rating, points, Sonneborn-Berger score and performance. The rating is the one after the
    // event, while the game line below shows the 1500 that Alba had before that game.
    QVERIFY(report.contains(" 1.  Alba                           1530    2.5   2.75   1764"));
    QVERIFY(report.contains("  Alba (1500) - Dino (1300)   1-0"));

    // The next event of the same name writes into a folder of its own; the finished
    // event's reports stay as they were.
    QVERIFY(ev.tournament->create_tournament(o));
    const QString nextReport = ev.tournament->state().report_file;
    QCOMPARE(ev.tournament->state().name, QString("Premier Club Masters"));
    QVERIFY(QFileInfo(nextReport).absolutePath() != QFileInfo(reportFile).absolutePath());
    QVERIFY(QFileInfo(nextReport).absolutePath().endsWith("Premier Club Masters (2)"));
    // Recording a game writes the reports of the running event, so this is the moment when a
    // shared folder would overwrite the finished one.
    QVERIFY(ev.tournament->recordGame({0, 0}, "0-1"));
    QCOMPARE(QString::fromUtf8(readFile(reportFile)), report);
}

void TstCompetitions::swissOfSevenByHand()
{
    const QJsonObject table = readTable("swiss7.json");
    QVERIFY(!table.isEmpty());
    Event ev;
    writeTablePersonalities(table, ev.personalities());
    ev.open();
    PresetTournament::CreateOptions o;
    o.format = FORMAT_SWISS;
    o.candidates = ids(table.value("players").toArray());
    o.participants = 7;
    o.includePlayer = false;
    o.shuffle = false;
    o.rated = false;
    // An explicit number of rounds goes beyond the usual limit, which would be 3 for seven
    // players.
    o.rounds = 5;
    QVERIFY(ev.tournament->create_tournament(o));
    const QJsonArray rounds = table.value("rounds").toArray();
    for (int r = 0; r < rounds.size(); ++r) {
        const TournamentState &s = ev.tournament->state();
        // A Swiss event knows only the rounds made so far, since each pairing depends on the
        // points before it: after r finished rounds there are r + 1.
        QCOMPARE(s.rounds.size(), r + 1);
        const QJsonObject round = rounds[r].toObject();
        const TournamentRound &made = s.rounds[r];
        // With an odd number of players the bye stands at index 0 and the games follow from index
        // 1, which is why both loops below use i + 1. The bye has its result from the start and is
        // not recorded by anyone.
        QCOMPARE(made[0].bye, true);
        QCOMPARE(made[0].white, round.value("bye").toString());
        QCOMPARE(made[0].key, QString("R%1B").arg(r + 1));
        QCOMPARE(*made[0].result, QString("1-0"));
        const QJsonArray games = round.value("games").toArray();
        QCOMPARE(made.size(), games.size() + 1);
        for (int i = 0; i < games.size(); ++i) {
            const QJsonObject g = games[i].toObject();
            QCOMPARE(QString("%1-%2").arg(made[i + 1].white, *made[i + 1].black),
                     QString("%1-%2").arg(g.value("white").toString(), g.value("black").toString()));
        }
        // A second loop, so that the whole round is checked before its first result. The last
        // result makes the event append the next round, and that may move the list which "made"
        // refers into.
        for (int i = 0; i < games.size(); ++i)
            QVERIFY(ev.tournament->recordGame({r, i + 1}, games[i].toObject().value("result").toString()));
    }
    const TournamentState &s = ev.tournament->state();
    QVERIFY(!s.active);
    const QList<TournamentPlayer> standings = _state_standings(s);
    const QJsonArray expected = table.value("standings").toArray();
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject e = expected[i].toObject();
        QCOMPARE(standings[i].id, e.value("id").toString());
        QCOMPARE(standings[i].points, e.value("points").toDouble());
        QCOMPARE(_state_sonneborn_berger(s, standings[i].id), e.value("sb").toDouble());
        // Five byes, to five different players: all but the two leaders after round 4.
        QCOMPARE(standings[i].swiss_bye, standings[i].id != "P1" && standings[i].id != "P2");
    }
    // Unrated: no rating moved, no file touched.
    QVERIFY(readFile(ev.personalities() + "/P1.epr").contains("Elo = 2000\n"));
}

void TstCompetitions::reportsEscapeAndLayout()
{
    TournamentState s;
    s.name = "Cup <b>&</b>";
    s.active = true;
    // The names are awkward on purpose: one is markup, the other holds %1 and %2, which a report
    // built by chained arg() calls would replace with other text.
    s.players = {{"x", "<script>alert(1)</script>", 1500, 1.0, false, false, "Italy", false, {}},
                 {"y", "%1 %2 Plain", 1400, 0.0, false, false, "", false, {}}};
    TournamentPairing p;
    p.white = "x";
    p.black = "y";
    p.result = "1-0";
    // Differs from the players' current 1500 and 1400, so that the report shows which of the two
    // ratings it used.
    p.rating_before = {{"x", 1490}, {"y", 1410}};
    TournamentPairing q;
    q.white = "y";
    q.black = "x";
    // The second game has neither a result nor stored ratings, so it appears as scheduled and with
    // the current ratings.
    s.rounds = {{p}, {q}};
    ReportContext ctx;
    ctx.hardware = "CPU \u00B7 RAM";
    const QString html = tournamentHtmlReport(s, ctx);
    QVERIFY(!html.contains("<script>"));
    QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    QVERIFY(html.contains("<title>Cup &lt;b&gt;&amp;&lt;/b&gt;</title>"));
    QVERIFY(html.contains("ITA &lt;script&gt;alert(1)&lt;/script&gt; (1490)"));  // historical rating
    QVERIFY(html.contains("--- %1 %2 Plain (1400)"));                              // live rating, no federation
    const QString text = tournamentTextReport(s, ctx);
    QVERIFY(text.contains("Status: In progress"));
    // One loss to an opponent who had 1490 at the time gives a performance of 1490 - 400 = 1090;
    // the rating before the game counts, not the current 1500.
    QVERIFY(text.contains(" 2.  %1 %2 Plain                    1400    0.0   0.00   1090\n"));
    // The text report is plain text, so names stay as they are. Escaping belongs to the HTML
    // report alone.
    QVERIFY(text.contains("  %1 %2 Plain (1400) - <script>alert(1)</script> (1500)   scheduled"));
    QVERIFY(text.contains("Round 2\n"));
    QStringList log;
    TournamentState bad = s;
    // A result that cannot be read is left out of the crosstable and logged; it does not spoil the
    // rest of the table.
    bad.rounds[0][0].result = "2-0";
    _tournament_crosstable_text(bad, "Cross table", [&](const QString &l) { log << l; });
    QCOMPARE(log, QStringList{" Crosstable: ignored unrecognised result \"2-0\" for x vs y"});
    QVERIFY(_tournament_hardware_summary().contains(" \u00B7 "));
}

void TstCompetitions::countryCodes_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("code");
    QTest::newRow("italy") << "Italy" << "ITA";
    // Blanks and case do not matter, and the adjective is accepted for the country.
    QTest::newRow("alias") << " italian " << "ITA";
    QTest::newRow("uk") << "United Kingdom" << "ENG";
    QTest::newRow("korea") << "Korea" << "KOR";
    QTest::newRow("colombia") << "Colombia" << "COL";
    // A country without an entry of its own falls back to its first three letters in capitals, so
    // this is not always its official code.
    QTest::newRow("other") << "New Zealand" << "NEW";
    QTest::newRow("empty") << "  " << "---";
}

void TstCompetitions::countryCodes()
{
    QFETCH(QString, country);
    QTEST(_tournament_country_code(country), "code");
}

void TstCompetitions::transcript()
{
    QTemporaryDir dir;
    TournamentDebugLog t(dir.filePath("zel.debug"));
    // Nothing is written before the log is begun; otherwise this line, and not the header, would
    // come first in the file.
    t._write_tournament_debug("White", ">", "ignored while off");
    t._begin_tournament_debug(true);
    t._write_tournament_debug("White", ">", "go wtime 1000");
    // The line break in the message becomes a blank, so that one message stays one line and engine
    // output cannot look like a log entry of its own.
    t._write_tournament_debug("Black", "<", "bestmove e7e5\ninjected");
    const QStringList lines = QString::fromUtf8(readFile(dir.filePath("zel.debug"))).split('\n');
    QCOMPARE(lines[0], QString("# ZEL Tavrel Chess tournament UCI debug"));
    QVERIFY(lines[1].startsWith("# Started: "));
    QCOMPARE(lines[2], QString());
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} --> White: go wtime 1000$").match(lines[3]).hasMatch());
    QVERIFY(lines[4].endsWith(" <-- Black: bestmove e7e5 injected"));
    // Header, start time, blank line and two messages, plus the empty piece after the last line
    // end.
    QCOMPARE(lines.size(), 6);
    // true starts the file anew with its header, false goes on writing at its end.
    t._begin_tournament_debug(false);  // a game of the same event appends
    t._write_tournament_debug("White", ">", "quit");
    QVERIFY(readFile(dir.filePath("zel.debug")).startsWith("# ZEL Tavrel Chess"));
    QCOMPARE(TournamentDebugLog::formatLine(QTime(9, 5, 3, 7), "White", ">", "uci"), QString("09:05:03.007 --> White: uci"));
}

void TstCompetitions::resumeFinishesInterruptedWrites()
{
    // A state saved with rating writes still pending (a crash right after the commit):
    // loading it writes them once, and a completed event gets its history line.
    Event ev;
    // A has CRLF line ends and B does not: finishing an interrupted write has to keep them just
    // like a normal one.
    writeFile(ev.personalities() + "/A.epr", personalityText("A", 1500, "\r\n"));
    writeFile(ev.personalities() + "/B.epr", personalityText("B", 1500));
    ev.open();
    PresetTournament::CreateOptions o;
    o.candidates = {"A", "B"};
    o.participants = 2;
    o.includePlayer = false;
    o.shuffle = false;
    QVERIFY(ev.tournament->create_tournament(o));
    // A copy, edited by hand into what the commit leaves behind: the result and the points are in,
    // the ratings still wait. Being a copy, it stays valid when open() replaces the tournament.
    TournamentState s = ev.tournament->state();
    s.rounds[0][0].result = "1-0";
    s.players[0].points = 1;
    s.active = false;
    s.completed = "2026-01-01T00:00:00";
    // The pending entries hold the final rating and the final count of games, not differences, so
    // writing them a second time changes nothing. The numbers are those of 1500 beating 1500.
    s.pending_ratings = QJsonObject{{"A", QJsonObject{{"rating", 1516}, {"games", 1}}},
                                    {"B", QJsonObject{{"rating", 1484}, {"games", 1}}}};
    ev.tournament->setState(s);
    QVERIFY(ev.tournament->save());
    // A torn last line in the history stays apart from the new one.
    writeFile(ev.data("zeldb/tournament_history.jsonl"), "{\"name\": \"older\"}\n{\"torn");
    // The second pass loads what the first one finished: the ratings, the count of games and the
    // history line must not grow again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ev.open();
        QVERIFY(ev.tournament->load());
        QVERIFY(ev.tournament->state().pending_ratings.isEmpty());
        QCOMPARE(ev.ratings._participant_rating("A"), 1516);
        QCOMPARE(ev.ratings.ratedGames("B"), 1);
    }
    QCOMPARE(readFile(ev.personalities() + "/A.epr"), personalityText("A", 1516, "\r\n"));
    const QList<QByteArray> history = readFile(ev.data("zeldb/tournament_history.jsonl")).split('\n');
    QCOMPARE(history.size(), 4);  // older, torn, this event, final newline
    QVERIFY(history[2].contains(s.event_id.toUtf8()));
    // A broken state file counts as none and is logged.
    writeFile(ev.data("zeldb/tournament_state.json"), "{ broken");
    ev.open();
    QVERIFY(!ev.tournament->load());
    QVERIFY(ev.log.last().startsWith(" Tournament load error: "));
    // Valid JSON without players is no event either.
    writeFile(ev.data("zeldb/tournament_state.json"), "{\"players\": []}");
    QVERIFY(!ev.tournament->load());
}

void TstCompetitions::aPlayersGameIsOneCommit_data()
{
    // Where the program stops while the player's rated game of an event is stored: the
    // files on disk are those written before that moment.
    QTest::addColumn<QString>("stop");
    // The row name is also the value that the test compares, so the texts here and in its branches
    // have to match. "not at all" matches no branch: the files stay as the finished game left
    // them.
    for (const char *stop : {"before the state", "after the state", "after the opponent's files", "after the profile",
                             "not at all"})
        QTest::newRow(stop) << QString::fromLatin1(stop);
}

// Plays the game to its end once, taking copies of the files on the way, then puts together the
// files as they would be at the chosen stop and opens the event from them. Whatever the stop, the
// end has to equal the uninterrupted run.
void TstCompetitions::aPlayersGameIsOneCommit()
{
    QFETCH(QString, stop);
    Event ev;
    writeFile(ev.personalities() + "/A.epr", personalityText("A", 1500));
    const QString profile = ev.data("profile.json");
    writeFile(profile, "{\"player_elo\": 1600, \"history\": []}");
    // The profile as the program keeps it: the rating and the history record written together.
    const auto openEvent = [&] {
        ev.open();
        const QJsonObject p = QJsonDocument::fromJson(readFile(profile)).object();
        // The player's rating comes from the profile, so after a restart the store knows only what
        // the profile had got by then.
        ev.ratings.setPlayerElo(p.value("player_elo").toInt());
        // Has to be set before load(), since loading delivers a record that was still pending
        // through this same function.
        ev.tournament->onPlayerRecord = [&ev, profile](const QJsonObject &record) {
            QJsonObject stored = QJsonDocument::fromJson(readFile(profile)).object();
            QJsonArray history = stored.value("history").toArray();
            // After a stop behind the profile write the same record arrives a second time. This
            // check keeps it single, and the rating is set rather than added to, so repeating the
            // call does no harm.
            if (!history.contains(record))
                history.append(record);
            stored.insert("history", history);
            // The rating is read from the store at this moment, so the store must hold the new one
            // before the record is delivered.
            stored.insert("player_elo", ev.ratings.playerElo());
            writeFile(profile, QJsonDocument(stored).toJson());
        };
    };
    openEvent();
    PresetTournament::CreateOptions o;
    o.candidates = {"A"};
    o.participants = 2;
    o.shuffle = false;
    QVERIFY(ev.tournament->create_tournament(o));
    // In the order in which a game is stored: the event's state, the opponent's file, the ledger
    // of rated games, the profile. The branches below pick files by these indexes.
    const QStringList files{ev.data("zeldb/tournament_state.json"), ev.personalities() + "/A.epr",
                            ev.data("zeldb/rating_games.json"), profile};
    const auto snapshot = [&] {
        QMap<QString, QByteArray> m;
        for (const QString &f : files)
            m.insert(f, QFileInfo::exists(f) ? readFile(f) : QByteArray());
        return m;
    };
    const auto restore = [&](const QMap<QString, QByteArray> &m, const QStringList &which) {
        for (const QString &f : which) {
            // Empty bytes mean that the file did not exist when the copies were taken. It is
            // removed, since an empty file would be something else than none.
            if (m.value(f).isEmpty())
                QFile::remove(f);
            else
                writeFile(f, m.value(f));
        }
    };
    // Plays the player's game: the record and changes are planned, the event stores them.
    const auto play = [&](std::function<void()> duringTheProfileWrite) {
        const auto ref = ev.tournament->nextPlayerPairing();
        QVERIFY(ref);
        const TournamentPairing *p = ev.tournament->pairing(*ref);
        FinishedGame g;
        g.gameMode = "human_vs_zel";
        g.rated = true;
        g.result = "1-0";
        g.termination = "checkmate";
        g.whiteId = p->white;
        g.blackId = *p->black;
        // Only works out the record and the changes. The event stores them, so that the game and
        // what follows from it are committed together.
        const auto r = planFinishedGame(g, ev.ratings, "2026-05-01T10:00:00");
        QVERIFY(r);
        const auto store = ev.tournament->onPlayerRecord;
        // Wraps the profile function for this one game, so that the copies are taken just before
        // the profile is written. The original is copied first and put back afterwards; otherwise
        // each call would add another layer.
        ev.tournament->onPlayerRecord = [&, store](const QJsonObject &record) {
            if (duringTheProfileWrite)
                duringTheProfileWrite();
            store(record);
        };
        QVERIFY(ev.tournament->recordGame(*ref, "1-0", r->changes, r->record));
        ev.tournament->onPlayerRecord = store;
    };
    const QMap<QString, QByteArray> before = snapshot();
    // Taken as the profile is about to be written: the state holds the game with its
    // pending changes, the opponent's files have theirs.
    QMap<QString, QByteArray> atCommit;
    play([&] { atCommit = snapshot(); });
    QVERIFY(atCommit.value(files[0]).contains("\"pending_ratings\""));
    QVERIFY(atCommit.value(files[0]).contains("\"history\""));
    QCOMPARE(atCommit.value(files[3]), before.value(files[3]));
    const QMap<QString, QByteArray> done = snapshot();
    const int playerAfter = QJsonDocument::fromJson(done.value(profile)).object().value("player_elo").toInt();
    // Only the difference is checked: "1-0" is recorded whichever colour the player has, so the
    // rating may go up or down.
    QVERIFY(playerAfter != 1600);
    QVERIFY(done.value(files[1]) != before.value(files[1]));

    if (stop == "before the state") {
        restore(before, files);
    } else if (stop == "after the state") {
        // Only the state was written; the opponent, the ledger and the profile are still the old
        // ones, and loading has to finish all three from the pending entries.
        restore(atCommit, {files[0]});
        restore(before, {files[1], files[2], files[3]});
    } else if (stop == "after the opponent's files") {
        // The opponent's file and the ledger keep their finished content, so loading must write
        // the profile without counting the game twice for A.
        restore(atCommit, {files[0]});
        restore(before, {files[3]});
    } else if (stop == "after the profile") {
        // Everything is written except the last step, the state without its pending entries.
        // Loading has only to clear them.
        restore(atCommit, {files[0]});
    }
    openEvent();
    QVERIFY(ev.tournament->load());
    if (stop == "before the state") {
        // Nothing of the game was stored: it is played again, and counts once.
        QVERIFY(ev.tournament->nextPlayerPairing());
        QCOMPARE(ev.ratings.playerElo(), 1600);
        play({});
    }
    QVERIFY(!ev.tournament->nextPlayerPairing());
    QVERIFY(ev.tournament->state().pending_ratings.isEmpty());
    QVERIFY(!readFile(files[0]).contains("pending_ratings"));
    // Byte for byte the files of the uninterrupted run, whichever way was taken.
    for (const QString &f : {files[1], files[2]})
        QCOMPARE(readFile(f), done.value(f));
    const QJsonObject p = QJsonDocument::fromJson(readFile(profile)).object();
    QCOMPARE(p.value("player_elo").toInt(), playerAfter);
    QCOMPARE(p.value("history").toArray().size(), 1);
    QCOMPARE(ev.ratings.ratedGames("A"), 1);
    // Loading once more changes nothing.
    openEvent();
    QVERIFY(ev.tournament->load());
    QCOMPARE(QJsonDocument::fromJson(readFile(profile)).object(), p);
    QCOMPARE(ev.ratings.ratedGames("A"), 1);
}

void TstCompetitions::presetFlowWithSimulatedGames()
{
    Event ev;
    const QList<QPair<QString, int>> roster{{"Ann", 1550}, {"Bob", 1600}, {"Cid", 1700}, {"Dea", 1750}, {"Eve", 2500}};
    for (const auto &[id, elo] : roster)
        writeFile(ev.personalities() + "/" + id + ".epr", personalityText(id, elo));
    ev.open();
    FakeClockSource clock;
    PresetTournamentFlow flow(*ev.tournament, clock);
    // Answers each computer game after 500 ms of the fake clock, so the test decides when a game
    // ends.
    SimulatedGamePlayer sim(*ev.tournament, clock, 500);
    flow.setGamePlayer(&sim);
    QSignalSpy stages(&flow, &PresetTournamentFlow::stageChanged);
    flow.begin();
    QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::ChoosingCategory);
    flow.options().participants = 4;  // the player and three opponents
    flow.options().format = FORMAT_SWISS;
    flow.options().seed = 11;
    flow.chooseCategory(4);  // Strong Club 1501-1800
    QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::ChoosingParticipants);
    // Eve's 2500 lies outside the category, so she is not offered.
    QCOMPARE(flow.candidates(), QStringList({"Ann", "Bob", "Cid", "Dea"}));
    // Called without ids, the flow chooses by itself: with the player in, three of the four
    // candidates make up the four participants.
    QVERIFY(flow.chooseParticipants());
    QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::Playing);
    const TournamentState &s = ev.tournament->state();
    QCOMPARE(s.players.size(), 4);
    QCOMPARE(s.players[0].id, HUMAN_PARTICIPANT_ID);
    QCOMPARE(s.round_limit, 3);
    flow.run();
    for (int round = 0; round < 3; ++round) {
        // The computer game of the round takes its 500 ms; then the player's game is due.
        clock.advance(0);
        // The step of 0 ms lets the flow start what is due without any time passing: the computer
        // game is running but not finished yet.
        QCOMPARE(ev.tournament->state().gamesPlayed(), round * 2);
        clock.advance(500);
        clock.advance(0);
        QCOMPARE(ev.tournament->state().gamesPlayed(), round * 2 + 1);
        QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::WaitingForPlayer);
        const auto mine = ev.tournament->nextPlayerPairing();
        QVERIFY(mine);
        const TournamentPairing *p = ev.tournament->pairing(*mine);
        // The player wins with either colour, which gives the 3 points checked at the end.
        const bool white = p->white == HUMAN_PARTICIPANT_ID;
        QVERIFY(flow.playerGameFinished(white ? "1-0" : "0-1", RatingChanges{}));
    }
    clock.advance(0);
    QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::Finished);
    QCOMPARE(ev.tournament->state().player(HUMAN_PARTICIPANT_ID)->points, 3.0);
    QVERIFY(!stages.isEmpty());
    // Forgetting the event returns to the category choice.
    ev.tournament->forget();
    // begin() goes by what the event holds: with its state and its file gone it starts from the
    // category choice.
    flow.begin();
    QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::ChoosingCategory);
    QVERIFY(!QFileInfo::exists(ev.data("zeldb/tournament_state.json")));
}

void TstCompetitions::simulationOdds()
{
    // Equal ratings: White's 35-point edge; draws 20 %, White about 55 % of the rest.
    const int n = 10000;
    int draws = 0, white = 0;
    for (int i = 0; i < n; ++i) {
        // The last argument takes the place of a random number. The middles of n equal slices of 0
        // to 1 stand in for chance, so the counts are the same on each run and the draws can be
        // compared exactly.
        const QString r = PresetTournament::simulateOutcome(1500, 1500, (i + 0.5) / n);
        draws += r == "1/2-1/2";
        white += r == "1-0";
    }
    QCOMPARE(draws, 2000);
    // An edge of 35 points gives an expected score of 1 / (1 + 10^(-35/400)), about 0.55. Draws
    // are taken out of the division because the share applies to the decided games only.
    QVERIFY(qAbs(double(white) / (n - draws) - 0.55) < 0.01);
    QCOMPARE(PresetTournament::simulateOutcome(2000, 1500, 0.15), QString("1-0"));  // wide gap: 12 % draws
}

void TstCompetitions::gamesOnTheController()
{
    // A round robin of three played by the game controller with scripted engines that
    // always play the fool's mate: every game ends 0-1 by checkmate on the board.
    Event ev;
    for (const QString &id : {QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid")})
        writeFile(ev.personalities() + "/" + id + ".epr", personalityText(id, 1500));
    ev.open();
    GameFixture fx(ev.personalities());
    // Flow, controller and engines all run on the fixture's clock. With a second one, advancing it
    // would move only part of the game.
    PresetTournamentFlow flow(*ev.tournament, fx.clock);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    QStringList made;
    ControllerGamePlayer player(
        *fx.game, *fx.session,
        [&](const QString &id, const QString &label) -> std::unique_ptr<EngineClient> {
            made << label + ":" + id;
            auto e = std::make_unique<ScriptedEngineClient>(&fx.clock, label);
            e->setResponder([line](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
                ScriptedEngineClient::Reply reply;
                // The number of moves already played picks the next one, so both engines share one
                // script: White plays the moves at 0 and 2, Black those at 1 and 3. The mate comes
                // with the fourth.
                reply.move = line.value(int(r.moves.size()));
                reply.delayMs = 100;
                return reply;
            });
            e->start();
            return e;
        },
        5000, 0);
    flow.setGamePlayer(&player);
    QStringList terminations;
    connect(&flow, &PresetTournamentFlow::gameFinished, this,
            [&](int, int, const QString &r, const QString &t) { terminations << r + " " + t; });
    flow.options().includePlayer = false;
    flow.options().participants = 3;
    flow.chooseCategory(4);
    // The ids are given outright, so the field does not depend on which candidates the flow would
    // choose.
    QVERIFY(flow.chooseParticipants({"Ann", "Bob", "Cid"}));
    flow.run();
    // A game needs four moves of 100 ms, so three games fit well within the 100 steps. The limit
    // keeps an event that hangs from blocking the test.
    for (int i = 0; i < 100 && flow.stage() != PresetTournamentFlow::Stage::Finished; ++i)
        fx.clock.advance(100);
    QCOMPARE(flow.stage(), PresetTournamentFlow::Stage::Finished);
    QCOMPARE(terminations, QStringList(3, "0-1 checkmate"));
    // Two engines for each of the three games: they are made anew for a game and not carried over.
    QCOMPARE(made.size(), 6);
    QCOMPARE(ev.tournament->state().gamesPlayed(), 3);
    QVERIFY(fx.game->hooks().tournament_result.empty());  // the listener is gone
}

// Needs no display, since it starts without a GUI application. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstCompetitions)
#include "tst_competitions.moc"
