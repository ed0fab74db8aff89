// Career mode: the ladder's rules as a table, event names and stage tiers, the state file
// (round trip, a damaged file reported and kept), and seasons run headless with simulated
// games over the shipped personalities: promotions, relegations, trophies, cups and the
// event that follows each one.

#include "competitions/career.h"
#include "competitions/pairing.h"

#include "competitions_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Thousands of simulated games each save the event atomically (with a flush to disk):
// on a memory file system when there is one, to keep the test quick.
QString scratchTemplate()
{
    // QTemporaryDir replaces the X's with random characters, so parallel runs do not share a
    // directory. Where /dev/shm is absent or not writable, the usual temporary folder serves.
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/tst_career-XXXXXX")
                                                              : QDir::tempPath() + QStringLiteral("/tst_career-XXXXXX");
}

// Both statics are initialised on the first call, so the catalogues are read once however many
// Installs are built. A failed load is ignored here; namesAndTiers checks loading on a catalogue
// of its own.
CareerTr shippedTexts()
{
    static LanguageCatalog cat;
    static const bool loaded = cat.load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages").isEmpty();
    Q_UNUSED(loaded);
    return [](const QString &key, const TrValues &v) { return cat.tr(QStringLiteral("en"), key, v); };
}

// A complete career in a temporary directory. The order of the members matters: each object is
// handed earlier ones, so the career goes first on destruction and the directory last. The loggers
// and the completion hook capture this, so an Install has to stay where it was built.
struct Install {
    QTemporaryDir dir{scratchTemplate()};
    ParticipantCatalogue catalogue;
    QStringList log;
    RatingStore ratings{catalogue, [this](const QString &l) { log << l; }};
    std::unique_ptr<PresetTournament> tournament;
    std::unique_ptr<Career> career;

    QString data(const QString &f) const { return dir.filePath(f); }
    // The default is the shipped set of personalities; a test that needs a small field passes its
    // own folder.
    explicit Install(const QString &personalities = QStringLiteral(ZEL_SOURCE_DIR "/data/engines/ZEL_26.7/personality"))
    {
        catalogue.load_personalities(personalities);
        tournament = std::make_unique<PresetTournament>(
            catalogue, ratings,
            TournamentPaths{data("zeldb/tournament_state.json"), data("zeldb/tournament_history.jsonl"), data("tournaments")},
            [this](const QString &l) { log << l; });
        career = std::make_unique<Career>(catalogue, ratings, *tournament, data("zeldb/career_state.json"),
                                          [this](const QString &l) { log << l; }, shippedTexts());
        // The fixed seed makes the career's own random choices the same on each run.
        career->seed(7);
        career->setPlayer("Tester", "Italy");
        // This hook joins the two halves: when the tournament finishes, its final state goes to
        // the career, which scores it. Without it a finished event would leave the history
        // unchanged.
        tournament->onCompleted = [this](const TournamentState &t) { career->_complete_career_event(t); };
    }
};

}  // namespace

class TstCareer : public QObject {
    Q_OBJECT
private slots:
    void ladderRules_data();
    void ladderRules();
    void namesAndTiers();
    void candidates();
    void fieldsByRange_data();
    void fieldsByRange();
    void shortFirstSeason();
    void stateFileRoundTrip();
    void damagedStateFileIsReportedAndKept();
    void seasonsRunHeadless();
    void completingTwiceRecordsOnce();
    void stopBetweenTheTwoWrites_data();
    void stopBetweenTheTwoWrites();
};

// The first five columns are the input and the last five the expected step. The season is given as
// a difference because the test starts each row from the same season.
void TstCareer::ladderRules_data()
{
    QTest::addColumn<int>("division");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("rating");
    QTest::addColumn<int>("newDivision");
    QTest::addColumn<int>("newStage");
    QTest::addColumn<int>("seasonDelta");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("next");
    // Twelve players throughout: the bottom two are ranks 11 and 12.
    QTest::newRow("winner moves up a stage") << 0 << 0 << "official" << 1 << 600 << 0 << 1 << 0 << "promotion" << "cup";
    QTest::newRow("third moves up a stage") << 3 << 2 << "official" << 3 << 1600 << 3 << 3 << 0 << "promotion" << "cup";
    // Novice League has four stages, so stage 3 is its last. Second place with a rating of 800
    // leads to league 1, stage 0. The next row is one point short at 799: it goes back to stage 0
    // of the same league and the season rises by one.
    QTest::newRow("top of the last stage, rating enough") << 0 << 3 << "official" << 2 << 800 << 1 << 0 << 0 << "promotion" << "cup";
    QTest::newRow("third at the last stage, rating short") << 0 << 3 << "official" << 3 << 799 << 0 << 0 << 1 << "season_complete" << "cup";
    // League 4 has six stages, so its last is 5; the stage count has to come from the league and
    // not from a constant.
    QTest::newRow("six-event league, last stage") << 4 << 5 << "official" << 1 << 2000 << 5 << 0 << 0 << "promotion" << "cup";
    // There is no league above 9, so the champion stays in it, returns to stage 0 and begins a new
    // season.
    QTest::newRow("last league, last stage: champion") << 9 << 7 << "official" << 1 << 2999 << 9 << 0 << 1 << "champion" << "cup";
    QTest::newRow("fourth holds") << 2 << 1 << "official" << 4 << 1300 << 2 << 1 << 0 << "hold" << "cup";
    QTest::newRow("tenth holds") << 2 << 1 << "official" << 10 << 1300 << 2 << 1 << 0 << "hold" << "cup";
    QTest::newRow("eleventh goes down a stage") << 2 << 2 << "official" << 11 << 1300 << 2 << 1 << 0 << "relegation" << "cup";
    // Going down from stage 0 lands on the last stage of the league below: stage 3 in league 1,
    // which has four, and stage 5 in league 5, which has six.
    QTest::newRow("last at stage 0 of league 2") << 2 << 0 << "official" << 12 << 1300 << 1 << 3 << 0 << "relegation" << "cup";
    QTest::newRow("last at stage 0 of league 6") << 6 << 0 << "official" << 12 << 2300 << 5 << 5 << 0 << "relegation" << "cup";
    // Nothing lies below league 0, stage 0, so the position stays and the outcome gets a name of
    // its own.
    QTest::newRow("bottom of the first league holds") << 0 << 0 << "official" << 11 << 500 << 0 << 0 << 0 << "first_division_hold" << "cup";
    // Rank plays no part in events that are not official: first place here and twelfth in the next
    // row both keep league and stage and add a season.
    QTest::newRow("cup: season up, official next") << 3 << 2 << "cup" << 1 << 1600 << 3 << 2 << 1 << "cup_complete" << "official";
    QTest::newRow("memorial: season up, official next") << 0 << 0 << "memorial_tarn" << 12 << 500 << 0 << 0 << 1 << "cup_complete" << "official";
}

void TstCareer::ladderRules()
{
    QFETCH(int, division);
    QFETCH(int, stage);
    QFETCH(QString, type);
    QFETCH(int, rank);
    QFETCH(int, rating);
    // Season 4 is an arbitrary start; a row with a difference of 1 expects 5.
    const CareerStep step = careerNextStep(division, stage, 4, type, rank, CAREER_PARTICIPANTS, rating);
    QTEST(step.division, "newDivision");
    QTEST(step.stage, "newStage");
    QFETCH(int, seasonDelta);
    QCOMPARE(step.season, 4 + seasonDelta);
    QTEST(step.outcome, "outcome");
    QTEST(step.next_event, "next");
    // With three players the second is both in the top three and in the bottom two: up wins.
    QCOMPARE(careerNextStep(1, 0, 1, "official", 2, 3, 900).outcome, QString("promotion"));
}

void TstCareer::namesAndTiers()
{
    QCOMPARE(careerTiers(0), QStringList({"IV", "III", "II", "I"}));
    QCOMPARE(careerTiers(4), QStringList({"VI", "V", "IV", "III", "II", "I"}));
    QCOMPARE(careerTiers(9).size(), 8);
    QCOMPARE(careerTiers(9).first(), QString("VIII"));
    const CareerTr tr = [](const QString &key, const TrValues &v) {
        return key == "career_league_division" ? "Division " + v.value("division") : "<" + key + ">";
    };
    QCOMPARE(careerStageName(0, 99, tr), QString("Division I"));  // stage clamped to the tiers
    CareerState s;
    s.division_index = 2;
    s.official_stage = 1;
    QCOMPARE(_career_event_name(s, "official", tr), QString("Intermediate League - Division III 1"));
    // The number at the end of a name is the history size plus one: 1 with no history, 8 after
    // these seven. Empty objects do, since just their count matters.
    for (int i = 0; i < 7; ++i)
        s.history.append(QJsonObject{});
    QCOMPARE(_career_event_name(s, "cup", tr), QString("Intermediate League - <career_cup_autumn_bishops> 8"));
    // A suffix in the type picks the memorial by name. The bare "memorial" and the unknown
    // "invitational" below still have to yield a usable title.
    QCOMPARE(_career_event_name(s, "memorial_velmar", tr), QString("Intermediate League - <career_memorial_velmar> 8"));
    QCOMPARE(_career_event_name(s, "memorial", tr), QString("Intermediate League - <career_memorial_lumen> 8"));
    QCOMPARE(_career_event_name(s, "invitational", tr), QString("Intermediate League - <career_official_crown_castle> 8"));
    // Every key read from the tables exists in both shipped catalogues.
    LanguageCatalog cat;
    QVERIFY(cat.load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages").isEmpty());
    // A missing text is recognised by the key coming back unchanged. The division value is passed
    // for the texts that have a placeholder for it.
    for (const QString &key : careerTableKeys() + QStringList{"career_league_division"})
        for (const char *lang : {"en", "it"})
            QVERIFY2(cat.tr(lang, key, {{"division", "I"}}) != key, qPrintable(QString(lang) + " " + key));
}

void TstCareer::candidates()
{
    Install in;
    std::mt19937_64 rng(3);
    // Novice League (500-799): four shipped personalities lie in range, so the 11 nearest to 649.5.
    const QStringList novice = _career_candidates(in.catalogue, 0, rng);
    QCOMPARE(novice.size(), CAREER_OPPONENTS);
    // Comparing the farthest chosen with the nearest left out proves that the nearest were taken
    // without naming them, so the test survives changes to the shipped ratings as long as too few
    // lie in range. Ties are allowed by the <= below.
    double farthestChosen = 0, nearestLeft = 1e9;
    for (const QString &id : in.catalogue.personalities()) {
        const double distance = std::abs(in.ratings._participant_rating(id) - 649.5);
        if (novice.contains(id))
            farthestChosen = std::max(farthestChosen, distance);
        else
            nearestLeft = std::min(nearestLeft, distance);
    }
    QVERIFY(farthestChosen <= nearestLeft);
    // Master League (2000-2299) with thirteen in range: eleven of those, at random.
    QTemporaryDir many;
    // Ratings run from 2000 to 2240 in steps of 20 for the first thirteen; the last three, at
    // 1000, must not be picked.
    for (int i = 0; i < 16; ++i)
        writeFile(many.filePath(QString("M%1.epr").arg(i)), personalityText(QString("M%1").arg(i), i < 13 ? 2000 + 20 * i : 1000));
    ParticipantCatalogue masters;
    masters.load_personalities(many.path());
    const QStringList chosen = _career_candidates(masters, 5, rng);
    QCOMPARE(chosen.size(), CAREER_OPPONENTS);
    // The lower bound is enough, as no file here is rated above 2240.
    for (const QString &id : chosen)
        QVERIFY(masters.metadata(id).elo.toInt() >= 2000);
    // A folder of five: all of them.
    QTemporaryDir few;
    for (int i = 0; i < 5; ++i)
        writeFile(few.filePath(QString("P%1.epr").arg(i)), personalityText(QString("P%1").arg(i), 600 + i));
    ParticipantCatalogue small;
    small.load_personalities(few.path());
    // Five is fewer than the eleven wanted, and the list is simply shorter: it is not filled up
    // with repeats.
    QCOMPARE(_career_candidates(small, 0, rng).size(), 5);
    // Time controls: the long ones for official events, the quick ones otherwise.
    for (int i = 0; i < 20; ++i) {
        QVERIFY(_career_time_control("official", rng).first >= 30);
        QVERIFY(_career_time_control("cup", rng).first <= 20);
    }
}

// Who fills a field of `needed` in a rating range: the catalogue's ratings (0: unknown).
void TstCareer::fieldsByRange_data()
{
    QTest::addColumn<QList<int>>("ratings");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("needed");
    QTest::addColumn<QList<int>>("pool");  // the ratings chosen, in pool order
    QTest::addColumn<bool>("shortOfRange");
    // The shipped personalities, from 500 to 2950.
    const QList<int> shipped{500, 550, 600, 750, 800, 850, 950, 1000, 1100, 1250, 1300, 1350, 1450, 1500, 1600, 1750, 1800,
                             1850, 1950, 2000, 2100, 2250, 2300, 2350, 2450, 2500, 2550, 2650, 2700, 2800, 2850, 2900, 2950};
    QTest::newRow("enough in range: all of them to draw from")
        << shipped << 1501 << 2300 << 5 << QList<int>{1600, 1750, 1800, 1850, 1950, 2000, 2100, 2250, 2300} << false;
    QTest::newRow("Intermediate 1001-1300 of 7: the nearest, never 2300+")
        << shipped << 1001 << 1300 << 7 << QList<int>{1100, 1250, 1300, 1000, 1350, 950, 1450} << true;
    QTest::newRow("Novice league 500-799 of 11: the nearest above")
        << shipped << 500 << 799 << 11 << QList<int>{500, 550, 600, 750, 800, 850, 950, 1000, 1100, 1250, 1300} << true;
    QTest::newRow("none in range: the nearest on both sides, ties in catalogue order")
        << QList<int>{900, 1400, 1100, 1300, 700} << 1150 << 1250 << 3 << QList<int>{1100, 1300, 1400} << true;
    QTest::newRow("unknown ratings come last") << QList<int>{0, 3100, 0, 2000} << 500 << 800 << 3 << QList<int>{2000, 3100, 0} << true;
    QTest::newRow("a catalogue smaller than the field: all of it")
        << QList<int>{2600, 700, 1500} << 500 << 800 << 5 << QList<int>{700, 1500, 2600} << true;
    QTest::newRow("exactly enough") << QList<int>{600, 3000, 700} << 500 << 800 << 2 << QList<int>{600, 700} << false;
}

void TstCareer::fieldsByRange()
{
    QFETCH(QList<int>, ratings);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, needed);
    QFETCH(QList<int>, pool);
    QFETCH(bool, shortOfRange);
    QList<RatedEntry> catalogue;
    for (int i = 0; i < ratings.size(); ++i)
        catalogue.append({QString("P%1").arg(i), ratings[i]});
    const FieldChoice f = chooseField(catalogue, low, high, needed);
    QList<int> chosen;
    for (const QString &id : f.ids)
        chosen << ratings[id.mid(1).toInt()];
    QCOMPARE(chosen, pool);
    QCOMPARE(f.shortOfRange(), shortOfRange);
    if (shortOfRange && !chosen.isEmpty()) {
        QList<int> known;
        for (int r : chosen)
            if (r > 0)
                known << r;
        QCOMPARE(f.lowest, *std::min_element(known.begin(), known.end()));
        QCOMPARE(f.highest, *std::max_element(known.begin(), known.end()));
    }

    // The same rule through a preset category (Intermediate is 1001-1300) over the same catalogue.
    if (low != 1001)
        return;
    QTemporaryDir dir;
    for (int i = 0; i < ratings.size(); ++i)
        writeFile(dir.filePath(QString("P%1.epr").arg(i, 2, 10, QLatin1Char('0'))),
                  personalityText(QString("P%1").arg(i), ratings[i]));
    Install in(dir.path());
    const FieldChoice category = in.tournament->categoryField(2, needed);
    QCOMPARE(category.ids.size(), pool.size());
    QCOMPARE(category.inRange, f.inRange);
    QCOMPARE(category.highest, 1450);
    PresetTournament::CreateOptions o;
    o.category = 2;
    o.participants = needed + 1;
    QVERIFY(in.tournament->create_tournament(o));
    for (const TournamentPlayer &p : in.tournament->state().players)
        QVERIFY2(p.id == HUMAN_PARTICIPANT_ID || (p.rating >= 950 && p.rating <= 1450), qPrintable(p.id));
}

// The first season's official event: as the league says by default (4 games per opponent
// at 30-45 minutes in the first league), one game at quick time controls when asked; the
// introduction's record says when the league's range could not fill the field.
void TstCareer::shortFirstSeason()
{
    for (const bool shorter : {false, true}) {
        Install in;
        in.career->shortFirstSeason = shorter;
        QVERIFY(in.career->_begin_new_career());
        QCOMPARE(in.career->_start_career_event(), Career::StartStatus::Started);
        const QJsonObject e = *in.career->state().current_event;
        QCOMPARE(e.value("type").toString(), QStringLiteral("official"));
        QCOMPARE(e.value("games_per_pair").toInt(), shorter ? 1 : CAREER_DIVISIONS[0].games);
        QVERIFY(shorter ? e.value("minutes").toInt() <= 20 : e.value("minutes").toInt() >= 30);
        QCOMPARE(e.value("short_season").toBool(), shorter);
        QCOMPARE(in.tournament->state().games_per_pair, e.value("games_per_pair").toInt());
        // The shipped personalities: four in 500-799, the field reaches up to 1300.
        QCOMPARE(e.value("field_in_range").toInt(), 4);
        QCOMPARE(e.value("field_low").toInt(), 500);
        QCOMPARE(e.value("field_high").toInt(), 1300);
    }
}

void TstCareer::stateFileRoundTrip()
{
    Install in;
    QVERIFY(in.career->_begin_new_career());
    QCOMPARE(in.ratings.playerElo(), CAREER_START_RATING);
    // An event is started first so that the saved state also holds a current event.
    QCOMPARE(in.career->_start_career_event(), Career::StartStatus::Started);
    CareerState s = in.career->state();
    // The accented name tests the encoding, and the unknown key added below tests that fields this
    // program does not know survive loading and saving.
    s.history.append(QJsonObject{{"id", "career-1"}, {"name", "Città di Trento"}, {"rank", 1},
                                 {"trophy", QJsonObject{{"piece", "wq"}, {"event_type", "cup"}}}});
    s.extra.insert("future_key", 5);
    in.career->setState(s);
    QVERIFY(in.career->save_career_state());
    const QByteArray bytes = readFile(in.data("zeldb/career_state.json"));
    QVERIFY(bytes.contains("\"Città di Trento\""));  // UTF-8 as is
    QVERIFY(bytes.contains("\n  \"active\": true"));   // indented by 2
    // No temporary file may be left beside the state after a successful save.
    QVERIFY(!QFileInfo::exists(in.data("zeldb/career_state.json.tmp")));

    // A second Career on the same file has nothing in memory, so what it reports can only come
    // from disk. Comparing as JSON covers the extra key too.
    Career again(in.catalogue, in.ratings, *in.tournament, in.data("zeldb/career_state.json"));
    QCOMPARE(again.load_career_state(), Career::LoadStatus::Loaded);
    QCOMPARE(again.state().toJson(), s.toJson());
    QCOMPARE(again.state().current_event->value("status").toString(), QString("active"));
    // The tournament carries the same record.
    QCOMPARE(in.tournament->state().extra.value("career").toObject().value("id"), s.current_event->value("id"));

    // Without "active" true there is no career; defaults fill what is missing.
    writeFile(in.data("zeldb/career_state.json"), R"({"division_index": 4})");
    QCOMPARE(again.load_career_state(), Career::LoadStatus::NotActive);
    QVERIFY(!again.active());
    // The string "yes" is accepted as active. League 42 is brought down to 9, the last one, and
    // the absent season becomes 1. The "cup" is overruled because a career without any event has
    // to open with an official one.
    writeFile(in.data("zeldb/career_state.json"), R"({"active": "yes", "division_index": 42, "next_event": "cup"})");
    QCOMPARE(again.load_career_state(), Career::LoadStatus::Loaded);
    QCOMPARE(again.state().division(), 9);
    QCOMPARE(again.state().season, 1);
    QCOMPARE(again.state().next_event, QString("official"));  // neither history nor an event yet
    QVERIFY(again.applyLeagueNamingRevision());               // an older file: renamed once
    QVERIFY(!again.applyLeagueNamingRevision());
}

void TstCareer::damagedStateFileIsReportedAndKept()
{
    Install in;
    const QString file = in.data("zeldb/career_state.json");
    // Cut off inside the history array, like a write that was interrupted, so that it cannot be
    // parsed.
    const QByteArray damaged = "{\"active\": true, \"division_index\": 3, \"history\": [";
    writeFile(file, damaged);
    QCOMPARE(in.career->load_career_state(), Career::LoadStatus::Damaged);
    QVERIFY(!in.career->active());
    QVERIFY(!in.career->damagedReason().isEmpty());
    // The lines are joined because the message may be in any entry of the log.
    QVERIFY(in.log.join('\n').contains(" Career load error: "));
    QCOMPARE(readFile(file), damaged);  // loading leaves it alone
    // A new career moves it aside first; nothing is lost.
    QVERIFY(in.career->_begin_new_career());
    QCOMPARE(readFile(file + ".damaged"), damaged);
    QVERIFY(in.log.join('\n').contains(" Career: the damaged state file was kept as "));
    // The new career wrote a fresh file at the old path, so loading works again.
    QCOMPARE(in.career->load_career_state(), Career::LoadStatus::Loaded);
    // A second damaged file does not replace the first one kept.
    writeFile(file, "not json");
    QCOMPARE(in.career->load_career_state(), Career::LoadStatus::Damaged);
    QVERIFY(in.career->_begin_new_career());
    QCOMPARE(readFile(file + ".damaged"), damaged);
    // The next free name is used, so both damaged files stay readable for recovery.
    QCOMPARE(readFile(file + ".damaged-2"), QByteArray("not json"));
}

void TstCareer::seasonsRunHeadless()
{
    // Five opponents (the whole pool is taken when it is this small) keep the events short;
    // the shipped personalities play the same season in zel_career_season.
    QTemporaryDir pool(scratchTemplate());
    for (const auto &[name, elo] : QList<QPair<QString, int>>{{"Ada", 520}, {"Bea", 600}, {"Cleo", 680}, {"Dora", 740}, {"Eva", 790}})
        writeFile(pool.filePath(name + ".epr"), personalityText(name, elo));
    Install in(pool.path());
    const int players = 6;
    QVERIFY(in.career->_begin_new_career());
    std::mt19937_64 rng(2026);
    // A strong start, then a slump: climbs, a division promotion, then relegations.
    QSet<QString> outcomes;
    int trophies = 0;
    QString lastType;
    for (int event = 0; event < 9; ++event) {
        const CareerState before = in.career->state();
        QCOMPARE(in.career->_start_career_event(), Career::StartStatus::Started);
        const QJsonObject current = *in.career->state().current_event;
        const QString type = current.value("type").toString();
        QCOMPARE(type == "official", before.next_event == "official");  // official events alternate
        QVERIFY(type != lastType || type != "official");
        const TournamentState &t = in.tournament->state();
        QCOMPARE(t.players.size(), players);
        QCOMPARE(t.name, current.value("name").toString());
        if (type == "official") {
            QCOMPARE(t.format, FORMAT_ROUND_ROBIN);
            QCOMPARE(t.games_per_pair, CAREER_DIVISIONS[before.division()].games);
        }
        const int strength = event < 7 ? 1800 : 150;
        QVERIFY(simulateCareerEventGames(*in.tournament, in.ratings, strength, rng) > 0);
        QVERIFY(!in.tournament->state().active);
        const CareerState after = in.career->state();
        QCOMPARE(after.history.size(), before.history.size() + 1);  // scored by the completion hook
        const QJsonObject h = after.history.last().toObject();
        const int rank = h.value("rank").toInt();
        QCOMPARE(rank, Career::playerRank(in.tournament->state()));
        QCOMPARE(h.value("standings").toArray().size(), players);
        QCOMPARE(h.contains("trophy"), rank == 1);
        trophies += h.contains("trophy");
        const CareerStep expected = careerNextStep(before.division_index, before.official_stage, before.season, type, rank,
                                                   players, in.ratings.playerElo());
        QCOMPARE(h.value("outcome").toString(), expected.outcome);
        QCOMPARE(after.division_index, expected.division);
        QCOMPARE(after.official_stage, expected.stage);
        QCOMPARE(after.season, expected.season);
        QCOMPARE(after.next_event, expected.next_event);
        QCOMPARE(after.current_event->value("status").toString(), QString("completed"));
        outcomes << expected.outcome;
        lastType = type;
        qInfo("%2d %-16s %-44s rank %2d  %-19s -> %-20s stage %d season %d  CSR %d%s", event + 1, qPrintable(type),
              qPrintable(h.value("name").toString()), rank, qPrintable(expected.outcome),
              CAREER_DIVISIONS[after.division_index].name, after.official_stage, after.season, in.ratings.playerElo(),
              h.contains("trophy") ? qPrintable(" trophy " + h.value("trophy").toObject().value("piece").toString()) : "");
    }
    QVERIFY2(outcomes.contains("promotion"), qPrintable(QStringList(outcomes.values()).join(',')));
    QVERIFY(outcomes.contains("relegation"));
    QVERIFY(outcomes.contains("cup_complete"));
    QVERIFY(trophies > 0);
    QVERIFY(in.career->state().history.first().toObject().value("division").toString() == "Novice League");
    // The state on disk says the same.
    Career reread(in.catalogue, in.ratings, *in.tournament, in.data("zeldb/career_state.json"));
    QCOMPARE(reread.load_career_state(), Career::LoadStatus::Loaded);
    QCOMPARE(reread.state().toJson(), in.career->state().toJson());
}

void TstCareer::completingTwiceRecordsOnce()
{
    Install in;
    // With the hook in place the simulation would already have scored the event, and the first
    // call below would return false.
    in.tournament->onCompleted = nullptr;  // completed by hand below
    QVERIFY(in.career->_begin_new_career());
    QCOMPARE(in.career->_start_career_event(), Career::StartStatus::Started);
    // Another active event blocks a second start; the career one is shown instead.
    QCOMPARE(in.career->_start_career_event(), Career::StartStatus::ShowExisting);
    std::mt19937_64 rng(1);
    simulateCareerEventGames(*in.tournament, in.ratings, 600, rng);
    // A copy, so that the same finished tournament can be offered twice.
    const TournamentState done = in.tournament->state();
    QVERIFY(in.career->_complete_career_event(done));
    // A repeated completion is refused and adds no second record, so a result delivered twice does
    // no harm to the history.
    QVERIFY(!in.career->_complete_career_event(done));
    QCOMPARE(in.career->state().history.size(), 1);
    // A tournament of another career event is not scored.
    TournamentState other = done;
    QJsonObject rec = other.extra.value("career").toObject();
    rec.insert("id", "career-19990101000000-1");
    // The object taken out above is a copy, so the changed id counts only after it is put back.
    // All else equals the finished tournament.
    other.extra.insert("career", rec);
    QVERIFY(!in.career->_complete_career_event(other));
    // The statistics reset ends the career and deletes its file and the tournament state.
    in.career->cancel_career_for_statistics_reset();
    QVERIFY(!in.career->active());
    QVERIFY(!QFileInfo::exists(in.data("zeldb/career_state.json")));
    QVERIFY(!in.tournament->hasState());
    // After the reset an event can be started only once a new career has begun.
    QCOMPARE(in.career->_start_career_event(), Career::StartStatus::NoCareer);
    // Too few personalities: nothing is created and the career stays as it was.
    QTemporaryDir one;
    writeFile(one.filePath("Solo.epr"), personalityText("Solo", 600));
    // A separate Install whose folder holds a single opponent, too few for an event.
    Install lonely(one.path());
    QVERIFY(lonely.career->_begin_new_career());
    // The whole state is kept as JSON, so that any field changed by the failed start would show.
    const QJsonObject before = lonely.career->state().toJson();
    QCOMPARE(lonely.career->_start_career_event(), Career::StartStatus::Failed);
    QVERIFY(lonely.log.join('\n').contains(" Career start failed: insufficient personalities"));
    QCOMPARE(lonely.career->state().toJson(), before);
    QVERIFY(!lonely.tournament->hasState());
}

// A run stopped after the tournament's write and before the career's (simulated by
// putting the career file back as it was before the second write): the next run puts the
// career back in step, so the event is played and scored exactly once.
void TstCareer::stopBetweenTheTwoWrites_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("starting an event") << "start";
    QTest::newRow("finishing an event") << "finish";
    QTest::newRow("starting the second event") << "second start";
}

void TstCareer::stopBetweenTheTwoWrites()
{
    QFETCH(QString, between);
    QTemporaryDir pool(scratchTemplate());
    for (const auto &[name, elo] : QList<QPair<QString, int>>{{"Ada", 520}, {"Bea", 600}, {"Cleo", 680}})
        writeFile(pool.filePath(name + ".epr"), personalityText(name, elo));
    Install in(pool.path());
    const QString careerFile = in.data("zeldb/career_state.json");
    const QString historyFile = in.data("zeldb/tournament_history.jsonl");
    std::mt19937_64 rng(3);
    QVERIFY(in.career->_begin_new_career());
    int events = 0;
    if (between == "second start") {
        QCOMPARE(in.career->_start_career_event(), Career::StartStatus::Started);
        QVERIFY(simulateCareerEventGames(*in.tournament, in.ratings, 600, rng) > 0);
        events = 1;
    }
    const QByteArray beforeSecondWrite = readFile(careerFile);
    QCOMPARE(in.career->_start_career_event(), Career::StartStatus::Started);
    const QString eventId = in.tournament->state().extra.value("career").toObject().value("id").toString();
    if (between == "finish") {
        in.tournament->onCompleted = nullptr;  // the career never hears of the end
        QVERIFY(simulateCareerEventGames(*in.tournament, in.ratings, 600, rng) > 0);
        QVERIFY(!in.tournament->state().active);
    } else {
        writeFile(careerFile, beforeSecondWrite);
    }

    // The next run, from the files alone.
    PresetTournament tournament(in.catalogue, in.ratings,
                                TournamentPaths{in.data("zeldb/tournament_state.json"), historyFile, in.data("tournaments")});
    QVERIFY(tournament.load("Italy"));
    Career career(in.catalogue, in.ratings, tournament, careerFile, {}, shippedTexts());
    career.setPlayer("Tester", "Italy");
    tournament.onCompleted = [&](const TournamentState &t) { career._complete_career_event(t); };
    QCOMPARE(career.load_career_state(), Career::LoadStatus::Loaded);
    QVERIFY(career.state().current_event);
    QCOMPARE(career.state().current_event->value("id").toString(), eventId);
    if (tournament.state().active) {
        QCOMPARE(career._start_career_event(), Career::StartStatus::ShowExisting);  // not a second event
        QVERIFY(simulateCareerEventGames(tournament, in.ratings, 600, rng) > 0);
    }
    QCOMPARE(career.state().current_event->value("status").toString(), QString("completed"));
    QCOMPARE(career.state().history.size(), events + 1);
    QCOMPARE(career.state().history.last().toObject().value("id").toString(), eventId);
    QCOMPARE(readFile(historyFile).count('\n'), events + 1);  // the tournament history holds it once
    QVERIFY(!career._reconcile_with_tournament());           // and a further run changes nothing
    Career third(in.catalogue, in.ratings, tournament, careerFile);
    QCOMPARE(third.load_career_state(), Career::LoadStatus::Loaded);
    QCOMPARE(third.state().history.size(), events + 1);
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TstCareer)
#include "tst_career.moc"
