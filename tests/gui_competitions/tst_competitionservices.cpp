// The main window's competitions over the game controller (fake clock, scripted engines):
// a rated game changes the player's rating, history and the personality's "Elo" line; a
// rated match changes both personalities; the tournament window creates an event, simulates,
// plays the player's game and watches a computer game on the board.

#include "../gui_game/gametestsupport.h"
#include "competitions_fixture.h"

#include "competitions/pairing.h"
#include "competitions/standings.h"
#include "widgets/competitionservices.h"
#include "widgets/competitionwindows.h"
#include "widgets/tournamentview.h"
#include "widgets/themepainter.h"
#include "widgets/gameresultdialog.h"
#include "widgets/uitext.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The engine answers by ply from a fixed line (fool's mate by default).
ScriptedEngineClient::Responder line(const QStringList &moves = {"f2f3", "e7e5", "g2g4", "d8h4"})
{
    // The number of moves already played picks the reply, so White and Black can both be given
    // this same line: with one move on the board, index 1 answers "e7e5". Past the end of the
    // list, value() returns an empty move instead of failing. The list is captured by copy and
    // outlives this call.
    return [moves](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = moves.value(int(r.moves.size()));
        // Shorter than the 50 ms step of runClock(), so an answer does not need several steps to
        // come due.
        reply.delayMs = 10;
        return reply;
    };
}

// Personalities written before the controller reads them.
struct Folder {
    // Holds the files on disk for as long as the Folder lives and deletes them with it.
    QTemporaryDir dir;
    QString personalities() const { return dir.filePath("personality"); }
    // The exact bytes written for each id, kept so that tests can show byte for byte that a game
    // left the shipped file alone.
    QMap<QString, QByteArray> files;
    Folder()
    {
        // The ratings are chosen for the event form: five people lie between 550 and 750, inside
        // the 500–800 range, and Velmar at 1250 lies outside it. Adding or moving one changes the
        // field note, the six-player event and the match list filters that the tests expect.
        const QList<QPair<QString, int>> people{{"Aldo", 700}, {"Bice", 650}, {"Ciro", 600},
                                                {"Dora", 550}, {"Ezio", 750}, {"Velmar", 1250}};
        for (const auto &p : people) {
            files[p.first] = personalityText(p.first, p.second);
            writeFile(personalities() + "/" + p.first + ".epr", files[p.first]);
        }
    }
    // Reads the file as it is on disk now, for comparison with the bytes kept in files.
    QByteArray read(const QString &id) const { return readFile(personalities() + "/" + id + ".epr"); }
};

// Builds the services over a real controller with a fake clock and scripted engines, and keeps
// what they report in talk, log and refreshes. The member order matters: folder is filled before
// fx reads its path, and services, declared last, is destroyed first, while the window, session
// and controller it points to still exist. The callbacks capture this, so a Setup must stay where
// it was built.
struct Setup {
    Folder folder;
    GameFixture fx{folder.personalities()};
    QWidget host;
    QStringList talk, log;
    int refreshes = 0;
    std::unique_ptr<CompetitionServices> services;
    Setup()
    {
        CompetitionContext c;
        c.window = &host;
        c.session = fx.session.get();
        c.controller = fx.game.get();
        c.personalityDir = folder.personalities();
        c.debugFile = fx.dir.filePath("zel.debug");
        c.log = [this](const QString &l) { log << l; };
        c.showTalk = [this](const QString &t) { talk << t; };
        c.refresh = [this] { ++refreshes; };
        services = std::make_unique<CompetitionServices>(c);
        // Long enough for the tournament test to see the window gone after a game, and shorter
        // than the 4 × 50 = 200 ms that runClock(4) advances before it looks for the window again.
        services->reopenDelayMs = 120;
        // Connects the services to the controller's hooks. It comes after construction because it
        // needs the finished object, and before a test starts a game.
        services->installInto(fx.game->hooks());
    }
    // Moves the fake clock in small steps, 40 × 50 = 2000 ms by default, which is ample for the
    // four moves of the fool's mate at 10 ms a reply.
    void runClock(int steps = 40)
    {
        for (int i = 0; i < steps; ++i) {
            fx.clock.advance(50);
            // Events are handled between steps, so that work queued by one move, such as the
            // request for the next, is done before time goes on. One single jump of the clock
            // would leave no room for that chain.
            QCoreApplication::processEvents();
        }
    }
};

}  // namespace

// Tests the services through their public calls and through real window widgets. Each test
// function builds its own Setup, so ratings, history and profiles do not pass from one to the
// next; the language catalogue is the state they share. The slots with a _data partner run once
// per row of its table.
class TstCompetitionServices : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the texts looked up with T() are loaded
    // before a window is built or a text compared.
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"),
                                                                       [](const QString &) {});
    }
    void ratedGameAgainstPersonality_data();
    void ratedGameAgainstPersonality();
    void ratedMatchChangesBothPersonalities();
    void ratedMatchPromiseAndResultLines_data();
    void ratedMatchPromiseAndResultLines();
    void personalityRatingsBelongToTheProfile();
    void talkNamesTheSpeaker();
    void tournamentWindowPlaysAnEvent();
    void matchWindowListsAndStarts();
    void statisticsResetClearsHistoryAndRating();
};

// The profile tab's reset: the career hears of it, the history is emptied, the rating is
// 1200 again and both survive in the settings file.
void TstCompetitionServices::statisticsResetClearsHistoryAndRating()
{
    Setup s;
    Settings &settings = s.fx.session->settings();
    // The settings and the rating service are both moved away from 1200 first, so that the checks
    // after the reset show a real change in each of them.
    settings.player_elo = 1640;
    settings.player_history = QJsonArray{QJsonObject{{"outcome", "win"}, {"color", "white"}}};
    s.services->ratings().setPlayerElo(1640);
    int careerCancelled = 0;
    // Counts calls rather than setting a flag, so a reset that told the career twice would fail as
    // well.
    s.services->onStatisticsReset = [&] { ++careerCancelled; };
    s.services->reset_statistics();
    QCOMPARE(careerCancelled, 1);
    QVERIFY(settings.player_history.isEmpty());
    QCOMPARE(settings.player_elo, 1200);
    QCOMPARE(s.services->ratings().playerElo(), 1200);
    // A fresh object loaded from the store shows what was written to disk, not what the session
    // still holds in memory.
    Settings reread;
    s.fx.session->store().load(reread, SettingsContext{}, {});
    QCOMPARE(reread.player_elo, 1200);
    QVERIFY(reread.player_history.isEmpty());
}

// The switch for personality ratings and the rated choice are separate: with the switch off the
// player still loses 14 points while Velmar stays at 1250. In the first row the exchange is even,
// so Velmar gains the same 14 and reaches 1264.
void TstCompetitionServices::ratedGameAgainstPersonality_data()
{
    QTest::addColumn<bool>("rated");
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<int>("playerAfter");
    QTest::addColumn<int>("velmarAfter");
    // Player 1200 resigns against Velmar 1250: E = 0.4286, change round(32 × −0.4286) = −14.
    QTest::newRow("rated, personalities may change") << true << true << 1186 << 1264;
    QTest::newRow("rated, personalities fixed") << true << false << 1186 << 1250;
    QTest::newRow("unrated") << false << true << 1200 << 1250;
}

// Plays one move each and resigns, then follows the loss through the settings, the history, the
// profile's rating file, the result window's line, the board's plate and a second session reading
// the saved data.
void TstCompetitionServices::ratedGameAgainstPersonality()
{
    QFETCH(bool, rated);
    QFETCH(bool, dynamic);
    QFETCH(int, playerAfter);
    QFETCH(int, velmarAfter);
    Setup s;
    Settings &st = s.fx.session->settings();
    st.personality_dynamic_rating_enabled = dynamic;
    GameController &g = *s.fx.game;
    g.on_personality_changed("Velmar");
    // The call must return true in the unrated row too: the value says that the choice was
    // accepted, not that the game is rated.
    QVERIFY(g.on_rated_changed(rated));
    g.start_new_game();
    QVERIFY(s.fx.play("e2e4"));
    // This test sets no responder, so the engine's reply is handed over by the job number of its
    // latest request. With it both sides have moved before the player resigns.
    s.fx.engine->answer(s.fx.engine->lastMoveRequest()->job, QStringLiteral("e7e5"));
    g.resign_game();
    QCOMPARE(g.state().last_game_result, QStringLiteral("0-1"));

    QCOMPARE(st.player_elo, playerAfter);
    QCOMPARE(st.player_history.size(), rated ? 1 : 0);
    // The profile keeps its own rating; the personality file stays as shipped.
    QCOMPARE(s.folder.read("Velmar"), s.folder.files["Velmar"]);
    const QString ratings = s.fx.session->personalityRatings().file();
    // A rating that did not move is expected as 0, not as 1250, because the profile's file then
    // holds no entry for Velmar.
    QCOMPARE(storedRating(ratings, "Velmar"), velmarAfter == 1250 ? 0 : velmarAfter);
    // The unrated row ends here: its history is empty, so the first() below would have no entry to
    // read.
    if (!rated) {
        QCOMPARE(s.fx.view.results.back().ratingLine, QStringLiteral("★ Unrated game"));
        return;
    }
    const QJsonObject h = st.player_history.first().toObject();
    QCOMPARE(h.value("outcome").toString(), QStringLiteral("loss"));
    QCOMPARE(h.value("result").toString(), QStringLiteral("0-1"));
    QCOMPARE(h.value("opponent").toString(), QStringLiteral("Velmar"));
    QCOMPARE(h.value("elo_delta").toInt(), -14);
    const PlayerStats stats = get_player_stats(st.player_history);
    QCOMPARE(stats.losses, 1);
    // The person had White, so the one game counts under that colour as well as under the losses.
    QCOMPARE(stats.white, 1);
    QCOMPARE(s.fx.view.results.back().ratingLine, QStringLiteral("CSR 1200 → 1186 (-14)"));
    // The row with fixed personalities expects 1250 here, so a rated game has to leave an entry
    // for Velmar even when his rating stays put.
    QCOMPARE(s.services->last_dynamic_rating_changes().value("Velmar").after, velmarAfter);
    QCOMPARE(g.state().current_personality.elo, QString::number(velmarAfter));  // the plate follows
    // Saved: a new session reads the same rating and history back.
    GameSession again(s.fx.dir.path(), s.fx.dir.filePath("zel_settings.json"), s.fx.clock);
    // This session reads the same settings file as the running one, so it finds the new values
    // only if they were saved when the game ended.
    again.load(SettingsContext{});
    QCOMPARE(again.settings().player_elo, playerAfter);
    QCOMPARE(again.settings().player_history.size(), 1);
    // A second ending of the same game is not counted again.
    g.resign_game();
    QCOMPARE(st.player_history.size(), 1);
}

// Runs a rated and then an unrated match to the same mate, and checks that only the first one
// reaches the profile's rating file.
void TstCompetitionServices::ratedMatchChangesBothPersonalities()
{
    Setup s;
    s.fx.session->settings().personality_dynamic_rating_enabled = true;
    // Both engines get the same line; the ply decides which move is theirs, so White answers at
    // plies 0 and 2 and Black at 1 and 3.
    s.fx.engine->setResponder(line());
    s.fx.second->setResponder(line());
    QVERIFY(s.services->start_personality_match("Aldo", "Bice", 1, 0, true, false));
    s.runClock();
    QCOMPARE(s.fx.game->state().last_game_result, QStringLiteral("0-1"));
    // Aldo 700 loses to Bice 650 as White: E = 0.5714, change −18.
    const QString ratings = s.fx.session->personalityRatings().file();
    // The expected score is 1 / (1 + 10^(-50/400)) = 0.5714, and 32 × -0.5714 = -18.29 rounds to
    // -18. Aldo goes from 700 to 682 and Bice takes the same 18 points, from 650 to 668.
    QCOMPARE(storedRating(ratings, "Aldo"), 682);
    QCOMPARE(storedRating(ratings, "Bice"), 668);
    QCOMPARE(s.folder.read("Aldo"), s.folder.files["Aldo"]);
    QCOMPARE(s.services->last_dynamic_rating_changes().value("Aldo").delta, -18);
    const LastMatchSettings &last = s.fx.session->settings().last_match_settings;
    // Joining the two names checks both sides and their order in one comparison.
    QCOMPARE(last.white + last.black, QStringLiteral("AldoBice"));
    QCOMPARE(last.minutes, 1);
    QVERIFY(last.dynamic_rating);
    // The free-play clock comes back after the match.
    QCOMPARE(s.fx.game->clock().base_white_time_ms(), s.fx.session->settings().base_white_time_ms);

    // Unrated: nothing changes.
    QVERIFY(s.services->start_personality_match("Ciro", "Dora", 1, 0, false, false));
    s.runClock();
    // Zero means that the file has no entry for Ciro; his rating still comes from the personality
    // file.
    QCOMPARE(storedRating(ratings, "Ciro"), 0);
    QCOMPARE(storedRating(ratings, "Dora"), 0);
    // Invalid times start nothing.
    QVERIFY(!s.services->start_personality_match("Ciro", "Dora", 0, 0, true, false));
    // Here the minutes are valid and the increment, given in seconds, is refused: 3601 is one
    // second more than an hour.
    QVERIFY(!s.services->start_personality_match("Ciro", "Dora", 5, 3601, true, false));
}

// The match window's rated box and the hub's "Personalities' CSR may change": what the
// question says, what the switch becomes, and the result window's rating lines agree.
void TstCompetitionServices::ratedMatchPromiseAndResultLines_data()
{
    // Each row gives the two sides, the state of box and switch before the match and the answer to
    // the question, then what must follow. The answer has no effect on the result in the rows that
    // ask nothing.
    QTest::addColumn<QString>("white");
    QTest::addColumn<QString>("black");
    QTest::addColumn<bool>("ratedBox");
    QTest::addColumn<bool>("hubSwitch");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");       // yes/no questions asked
    QTest::addColumn<bool>("namesTheSwitch");  // the question says it turns the switch on
    QTest::addColumn<bool>("switchAfter");
    QTest::addColumn<QString>("whiteLine");
    QTest::addColumn<QString>("blackLine");
    // Fool's mate: White loses. Aldo 700 against Bice 650: E = 0.5714, change -18.
    const QString aldoPlain = "White: Aldo — CSR 700", bicePlain = "Black: Bice — CSR 650";
    const QString aldoRated = "White: Aldo — CSR 700 → 682 (-18)", biceRated = "Black: Bice — CSR 650 → 668 (+18)";
    QTest::newRow("unrated, switch off") << "Aldo" << "Bice" << false << false << true << 0 << false << false << aldoPlain << bicePlain;
    QTest::newRow("unrated, switch on") << "Aldo" << "Bice" << false << true << true << 0 << false << true << aldoPlain << bicePlain;
    QTest::newRow("rated, switch on") << "Aldo" << "Bice" << true << true << true << 1 << false << true << aldoRated << biceRated;
    QTest::newRow("rated, switch off, yes") << "Aldo" << "Bice" << true << false << true << 1 << true << true << aldoRated << biceRated;
    // Saying no cancels the rating, not the match: the game is still played to mate, but the
    // switch stays off and the lines show plain ratings without an arrow.
    QTest::newRow("rated, switch off, no") << "Aldo" << "Bice" << true << false << false << 1 << true << false << aldoPlain << bicePlain;
    // Against the official rating nothing moves, but the lines still say so.
    QTest::newRow("rated, against the official rating")
        << "Velmar" << "ZEL_26.7_Tavrel" << true << true << true << 1 << false << true
        << "White: Velmar — CSR 1250 → 1250 (0)" << "Black: ZEL_26.7_Tavrel — CSR 2900 → 2900 (0)";
}

// Drives the match window as a person would, with the questions answered by the test, and compares
// three things that have to agree: what was asked, what the switch became and what the result
// window shows.
void TstCompetitionServices::ratedMatchPromiseAndResultLines()
{
    QFETCH(QString, white);
    QFETCH(QString, black);
    QFETCH(bool, ratedBox);
    QFETCH(bool, hubSwitch);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(bool, namesTheSwitch);
    QFETCH(bool, switchAfter);
    QFETCH(QString, whiteLine);
    QFETCH(QString, blackLine);
    Setup s;
    // The folder has no such personality by default, so the file is written before the window
    // opens and one row can choose it.
    writeFile(s.folder.personalities() + "/ZEL_26.7_Tavrel.epr", personalityText("ZEL_26.7_Tavrel", 2900));
    Settings &st = s.fx.session->settings();
    st.personality_dynamic_rating_enabled = hubSwitch;
    // The box should start unchecked. setChecked(true) on a box that is already checked sends no
    // toggled signal, and then no question would come up.
    st.last_match_settings.dynamic_rating = false;
    QStringList asked;
    // Stands in for the message boxes, which would otherwise wait for a person. Plain notices get
    // the same answer but are not counted, since the table expects a number of questions.
    s.services->askUser = [&](const QString &, const QString &text, bool question) {
        if (question)
            asked << text;
        return answer;
    };
    s.services->open_personality_match();
    auto *w = qobject_cast<PersonalityMatchDialog *>(s.services->matchWindow());
    QVERIFY(w);
    // The active side decides which seat the next chosen participant takes: 0 is White, 1 is
    // Black. It has to be set before each choice.
    w->setActiveSide(0);
    w->chooseParticipant(white);
    w->setActiveSide(1);
    w->chooseParticipant(black);
    w->minutesField()->setText("1");
    w->incrementField()->setText("0");
    w->ratedBox()->setChecked(ratedBox);
    // The question is asked while the box is being checked, so a no has already cleared it again
    // by this line.
    QCOMPARE(w->ratedBox()->isChecked(), ratedBox && answer);
    s.fx.engine->setResponder(line());
    s.fx.second->setResponder(line());
    QTest::mouseClick(w->startButton(), Qt::LeftButton);
    s.runClock();
    QCOMPARE(s.fx.game->state().last_game_result, QStringLiteral("0-1"));

    QCOMPARE(asked.size(), questions);
    // The question has to quote the switch by the label the hub shows, and that label depends on
    // the language, so it is looked up rather than written out here.
    const QString switchName = T("personality_dynamic_rating");
    for (const QString &text : asked)
        QCOMPARE(text.contains(switchName), namesTheSwitch);
    QCOMPARE(st.personality_dynamic_rating_enabled, switchAfter);
    QVERIFY(!s.fx.view.results.empty());
    // The first two lines of the summary belong to White and Black, in that order; further lines
    // are not checked.
    const QStringList lines = s.fx.view.results.back().summary.split('\n');
    QCOMPARE(lines.value(0), whiteLine);
    QCOMPARE(lines.value(1), blackLine);
    // Pictures of the result window for the notes (ZEL_SHOT_DIR), in a dark and a light theme.
    if (const QString dir = qEnvironmentVariable("ZEL_SHOT_DIR"); !dir.isEmpty() && whiteLine.contains("→")) {
        QDir().mkpath(dir);
        for (const QString theme : {"graphite", "cream"}) {
            QWidget host;
            ThemePainter::panel(&host, QStringLiteral("#1a1a2e"));
            // Declared after its parent, so the dialog is destroyed first. In the other order the
            // parent would try to delete a child that lives on the stack.
            GameResultDialog d(s.fx.view.results.back(), T("game_result"), T("ok"), &host);
            ThemePainter::apply(&d, InterfaceThemes::byKey(theme));
            ThemePainter::assignGlyphFonts(&d, {});
            d.show();
            QCoreApplication::processEvents();
            // Makes a file name from the row's title by turning each run of other characters into
            // one underscore: "rated, switch on" becomes "rated_switch_on".
            const QString name = QString(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]+"), "_");
            d.grab().save(dir + "/match_result_" + name + "_" + theme + ".png");
        }
    }
    // The ratings shown last on each line are the stored ones.
    auto shown = [](const QString &l) { return l.section(l.contains("→") ? "→ " : "CSR ", 1).section(' ', 0, 0).toInt(); };
    // For "CSR 700 → 682 (-18)" the helper takes the number after the arrow, 682; without an arrow
    // it takes the one after "CSR ", 700. The window is thus held to the rating service and not
    // just to the table.
    QCOMPARE(s.services->ratings()._participant_rating(white), shown(whiteLine));
    QCOMPARE(s.services->ratings()._participant_rating(black), shown(blackLine));
}

// Two players on one installation: the first one's rated match moves the personalities in
// his profile only; the second starts from the personality files; each sees his own after
// switching back and forth, in the catalogue, on the board's plate and in a new session.
void TstCompetitionServices::personalityRatingsBelongToTheProfile()
{
    Setup s;
    GameSession &session = *s.fx.session;
    ProfileManager &profiles = session.profiles();
    // Creating a profile also makes it the active one, so the session's settings and rating file
    // used next are Anna's.
    const QString anna = profiles.create_player_profile("Anna", "Italy", false);
    session.settings().personality_dynamic_rating_enabled = true;
    s.fx.engine->setResponder(line());
    s.fx.second->setResponder(line());
    QVERIFY(s.services->start_personality_match("Aldo", "Bice", 1, 0, true, false));
    s.runClock();
    QCOMPARE(s.services->ratings()._participant_rating("Aldo"), 682);
    // The path is kept as text because file() follows the active profile and will name Bruno's
    // file once he exists.
    const QString annaFile = session.personalityRatings().file();
    QVERIFY(annaFile.startsWith(profiles.paths().database));
    QCOMPARE(storedRating(annaFile, "Aldo"), 682);

    const QString bruno = profiles.create_player_profile("Bruno", "Italy", false);
    QVERIFY(session.personalityRatings().file() != annaFile);
    // Reads the rating from the controller's state after choosing the personality, so calling it
    // also changes the opponent set on the board.
    auto plateOf = [&](const QString &id) {
        s.fx.game->on_personality_changed(id);
        return s.fx.game->state().current_personality.elo;
    };
    struct Seen {
        const char *profile;
        QString id;
        int aldo, bice;
    };
    // Bruno is still active from his creation, which is why the first pass needs no switch. His
    // second turn shows that Anna's 682 and 668 did not stay behind after her visit.
    for (const Seen &k : {Seen{"Bruno", bruno, 700, 650}, Seen{"Anna", anna, 682, 668}, Seen{"Bruno again", bruno, 700, 650}}) {
        if (session.settings().active_profile_id != k.id)
            QVERIFY(session.switch_profile(k.id));
        // The catalogue is loaded again after a change of profile, because the ratings it shows
        // depend on whose they are.
        s.services->load_personalities();
        QVERIFY2(s.services->ratings()._participant_rating("Aldo") == k.aldo, k.profile);
        QVERIFY2(s.services->catalogue().match_participant_info("Bice").elo == QString::number(k.bice), k.profile);
        QVERIFY2(plateOf("Aldo") == QString::number(k.aldo), k.profile);
    }
    // Bruno's own game changes his copy, not Anna's.
    QVERIFY(s.services->start_personality_match("Ciro", "Aldo", 1, 0, true, false));
    s.runClock();
    // Aldo wins as Black, starting from Bruno's 700: Ciro at 600 expects 0.36, so 12 points move
    // and Aldo reaches 712. Starting from Anna's 682 he would reach about 694, so a result above
    // 700 also proves the starting point.
    QVERIFY(storedRating(session.personalityRatings().file(), "Aldo") > 700);
    QCOMPARE(storedRating(annaFile, "Aldo"), 682);
    QCOMPARE(storedRating(annaFile, "Ciro"), 0);
    for (const char *id : {"Aldo", "Bice", "Ciro"})
        QCOMPARE(s.folder.read(id), s.folder.files[id]);

    // A damaged copy reads as the files' ratings and is kept aside at the next change.
    writeFile(annaFile, "{ not json");
    // The file was damaged while Bruno was active, so this switch makes the session meet the
    // damaged text when it turns to Anna.
    QVERIFY(session.switch_profile(anna));
    s.services->load_personalities();
    QCOMPARE(s.services->ratings()._participant_rating("Aldo"), 700);
    // The first change after the damage: it has to write a readable file again and put the old
    // content aside, and the next two checks look at one each.
    s.services->ratings()._set_participant_rating("Aldo", 710);
    QCOMPARE(storedRating(annaFile, "Aldo"), 710);
    QCOMPARE(readFile(annaFile + ".corrupt"), QByteArray("{ not json"));
}

// The talk panel's speaker: the participant the client plays, by display name.
void TstCompetitionServices::talkNamesTheSpeaker()
{
    Setup s;
    // The id has an underscore and the display name a space, so a speaker named by id would not
    // pass for one named by display name.
    writeFile(s.folder.personalities() + "/Nonna_Rosa.epr", personalityText("Nonna Rosa", 550));
    GameController &g = *s.fx.game;
    using C = GameController::TalkClient;
    // The name handed to talk_speaker() as the fallback; it is expected back when the client plays
    // no participant.
    const QString own = "ZEL 26.7";
    struct Case {
        const char *name;
        std::function<void()> setUp;
        C client;
        QString speaker;
    };
    // The rows share one controller and are set up one after the other, so their order counts. The
    // setup functions are stored here and run in the loop, not while the list is built.
    const QList<Case> cases{
        {"against the person: the personality's display name", [&] { g.on_personality_changed("Nonna_Rosa"); },
         C::Primary, "Nonna Rosa"},
        {"against the person: a client that plays nothing", [&] { g.on_personality_changed("Nonna_Rosa"); }, C::Other, own},
        {"match: White on the primary client", [&] { s.services->start_personality_match("Aldo", "Nonna_Rosa", 1, 0, false, false); },
         C::Primary, "Aldo"},
        {"match: Black on the second client", [&] { s.services->start_personality_match("Aldo", "Nonna_Rosa", 1, 0, false, false); },
         C::Second, "Nonna Rosa"},
        {"two people: the engine's own name", [&] { g.on_mode_changed("human_vs_human"); }, C::Primary, own},
    };
    for (const Case &k : cases) {
        k.setUp();
        QVERIFY2(g.talk_speaker(k.client, own) == k.speaker, qPrintable(QString("%1: %2").arg(k.name, g.talk_speaker(k.client, own))));
        // A match left running would carry over into the next row, and two rows in succession
        // start one.
        if (g.state().game_mode == "personality_match")
            g.stop_match(true);
    }
}

// Takes one event from the form to its end: a simulated round, the player's own game, a watched
// game, then the remaining rounds. Along the way the event, the settings, the rating file and the
// window have to tell the same story.
void TstCompetitionServices::tournamentWindowPlaysAnEvent()
{
    Setup s;
    s.fx.session->settings().personality_dynamic_rating_enabled = true;
    s.services->open_tournament();
    auto *w = qobject_cast<PresetTournamentWindow *>(s.services->tournamentWindow());
    QVERIFY(w);
    QVERIFY(w->showsForm());
    // Eight players need seven opponents, and five lie in 500-800: the form says how far
    // the field reaches; six need five, and the note goes.
    QVERIFY(w->fieldNote()->isVisibleTo(w));
    // The bounds 550 and 1250 are the ratings of Dora and Velmar, the lowest and the highest in
    // the folder.
    QCOMPARE(w->fieldNote()->text(),
             QStringLiteral("Only 5 participants are rated 500–800: the nearest ratings complete the field (550–1250)."));
    if (const QString shots = qEnvironmentVariable("ZEL_SHOT_DIR"); !shots.isEmpty()) {
        ThemePainter::apply(w, InterfaceThemes::byKey(QStringLiteral("graphite")));
        w->show();
        QCoreApplication::processEvents();
        w->grab().save(shots + "/preset_form_field_note.png");
    }
    w->participantsBox()->setCurrentIndex(0);  // 6: the player and the five of the Beginner range
    QVERIFY(!w->fieldNote()->isVisibleTo(w));
    QTest::mouseClick(w->createButton(), Qt::LeftButton);
    QVERIFY(!w->showsForm());
    // The services own the event, so this reference stays usable while the window closes and comes
    // back; w has to be fetched anew.
    PresetTournament &t = s.services->tournament();
    QCOMPARE(t.state().players.size(), 6);
    // With six players each one meets the five others once, which takes five rounds of three
    // games: the player's own and two between computers.
    QCOMPARE(t.state().rounds.size(), 5);
    QCOMPARE(w->view()->standingsTable()->rowCount(), 6);
    QVERIFY(QFileInfo::exists(t.state().html_report_file));

    // Round 1: the two computer games simulated, then the player's own game on the board.
    QVERIFY(w->simulateButton()->isEnabled());
    QTest::mouseClick(w->simulateButton(), Qt::LeftButton);
    QVERIFY(!t.nextComputerPairing());
    QVERIFY(w->playButton()->isVisibleTo(w));
    QVERIFY(!w->observeButton()->isVisibleTo(w));
    // The reference finds the pairing again after the game. The copy on the next line keeps the
    // sides as they were before it.
    const PairingRef mine = *t.nextPlayerPairing();
    const TournamentPairing p = *t.pairing(mine);
    const QString opponent = p.white == HUMAN_PARTICIPANT_ID ? *p.black : p.white;
    // Taken as a number before the game, since the player's entry in the event changes when the
    // result comes in.
    const int opponentBefore = t.state().player(opponent)->rating;
    QTest::mouseClick(w->playButton(), Qt::LeftButton);
    GameController &g = *s.fx.game;
    QVERIFY(g.state().game_active);
    QCOMPARE(g.state().game_mode, QStringLiteral("human_vs_zel"));
    QCOMPARE(g.state().current_personality.name, opponent);
    QCOMPARE(g.state().human_side, p.white == HUMAN_PARTICIPANT_ID ? QStringLiteral("white") : QStringLiteral("black"));
    QVERIFY(g.state().rated_game);
    QVERIFY(g.state().tournament_controls_locked);
    QVERIFY(!g.selectors_enabled());
    // The test leaves the form's time choice alone, so this is its preselected ten minutes, 600000
    // ms.
    QCOMPARE(g.clock().base_white_time_ms(), qint64(10 * 60000));
    g.resign_game();
    QVERIFY(!g.state().tournament_controls_locked);
    const TournamentPairing &done = *t.pairing(mine);
    // Resigning loses for the player whichever colour the draw gave, so the expected score depends
    // on the side.
    QCOMPARE(*done.result, p.white == HUMAN_PARTICIPANT_ID ? QStringLiteral("0-1") : QStringLiteral("1-0"));
    // Rounds count from 0: the value 1 means that round 1 is finished and the second is current.
    QCOMPARE(t.state().current_round, 1);
    QCOMPARE(s.fx.session->settings().player_history.size(), 1);
    QVERIFY(t.state().player(opponent)->rating > opponentBefore);
    QCOMPARE(t.state().player(HUMAN_PARTICIPANT_ID)->rating, s.fx.session->settings().player_elo);
    QVERIFY(s.talk.last().contains("2"));  // the next round's game is announced
    // The window comes back once the result is in.
    QTRY_VERIFY(s.services->tournamentWindow() == nullptr || !s.services->tournamentWindow()->isVisible());
    s.runClock(4);
    QTRY_VERIFY(s.services->tournamentWindow() && s.services->tournamentWindow()->isVisible());
    // The window may have been built anew since the game, so the old pointer must not be used any
    // more.
    w = qobject_cast<PresetTournamentWindow *>(s.services->tournamentWindow());

    // Round 2: a computer game watched on the board; a rated one changes both files.
    QVERIFY(w->observeButton()->isVisibleTo(w));
    const PairingRef watched = *t.nextComputerPairing();
    // The names are copied before the game, as they serve as keys to the deltas, the new ratings
    // and the files afterwards.
    const QString white = t.pairing(watched)->white, black = *t.pairing(watched)->black;
    s.fx.engine->setResponder(line());
    s.fx.second->setResponder(line());
    QTest::mouseClick(w->observeButton(), Qt::LeftButton);
    QVERIFY(g.state().tournament_game_pending);
    QCOMPARE(g.state().game_mode, QStringLiteral("personality_match"));
    s.runClock();
    QCOMPARE(*t.pairing(watched)->result, QStringLiteral("0-1"));
    QVERIFY(!g.state().tournament_game_pending);
    QVERIFY(!g.state().tournament_game);
    // The scripted mate makes White lose, so White's change is negative whoever was paired, and
    // Black must gain exactly the same amount.
    const int whiteDelta = t.pairing(watched)->rating_delta.value(white);
    QVERIFY(whiteDelta < 0);
    QCOMPARE(t.pairing(watched)->rating_delta.value(black), -whiteDelta);
    // The event's record and the profile's file are written for the same game and have to end on
    // the same number.
    QCOMPARE(storedRating(s.fx.session->personalityRatings().file(), white), t.pairing(watched)->rating_after.value(white));
    QCOMPARE(s.folder.read(white), s.folder.files[white]);
    QVERIFY(QFileInfo::exists(s.fx.dir.filePath("zel.debug")));

    // The rest simulated and the player's games resigned: the event ends and can be replaced.
    for (int guard = 0; guard < 20 && t.state().active; ++guard) {
        // Finishes the computer games of the current round first; resigning the player's game then
        // completes it. Four rounds are left, so four passes are enough, and the limit of 20 stops
        // the loop if the event does not advance.
        s.services->simulate_tournament_round();
        if (t.nextPlayerPairing()) {
            QVERIFY(s.services->start_tournament_player_game());
            g.resign_game();
        }
    }
    QVERIFY(!t.state().active);
    // One game in each of the five rounds; the simulated and watched games between computers are
    // not part of the player's history.
    QCOMPARE(s.fx.session->settings().player_history.size(), 5);
    QVERIFY(s.talk.last().contains(_state_standings(t.state()).first().name));
    s.runClock(4);
    w = qobject_cast<PresetTournamentWindow *>(s.services->tournamentWindow());
    QVERIFY(w && w->newButton()->isVisibleTo(w));
    QVERIFY(readFile(t.state().report_file).contains("Status: Completed"));
    QTest::mouseClick(w->newButton(), Qt::LeftButton);
    QVERIFY(w->showsForm());
}

// Checks the list filter by itself first, then the window: which names it starts with, that it
// refuses a bad time, and that a valid choice reaches the controller and its clock.
void TstCompetitionServices::matchWindowListsAndStarts()
{
    Setup s;
    ParticipantCatalogue &c = s.services->catalogue();
    // Filter table: ranges, search, order.
    struct Case {
        const char *name;
        MatchListFilter filter;
        QStringList expected;
    };
    // The default filter has its six rating ranges switched on and sorts by rating; the variants
    // below are copies with one thing changed.
    MatchListFilter all;
    MatchListFilter byName = all;
    byName.byRating = false;
    MatchListFilter low = all;
    for (int i = 1; i < 6; ++i)
        low.ranges[i] = false;
    MatchListFilter high = all;
    high.ranges[0] = false;
    MatchListFilter search = all;
    // Digits are matched against the rating: 650 and 600 contain a 6, while 700, 550, 750 and 1250
    // do not.
    search.search = "6";
    const QList<Case> cases{
        {"by CSR", all, {"Velmar", "Ezio", "Aldo", "Bice", "Ciro", "Dora"}},
        {"by name", byName, {"Aldo", "Bice", "Ciro", "Dora", "Ezio", "Velmar"}},
        {"500-1000 only", low, {"Ezio", "Aldo", "Bice", "Ciro", "Dora"}},
        {"above 1000", high, {"Velmar"}},
        {"search by rating digits", search, {"Bice", "Ciro"}},
    };
    for (const Case &k : cases)
        QVERIFY2(filterMatchParticipants(c, k.filter) == k.expected, k.name);

    s.fx.session->settings().last_match_settings.white = "Ezio";
    s.fx.session->settings().last_match_settings.black = "Gone";  // no longer installed
    s.services->open_personality_match();
    auto *w = qobject_cast<PersonalityMatchDialog *>(s.services->matchWindow());
    QVERIFY(w);
    QCOMPARE(w->choice().white, QStringLiteral("Ezio"));
    // The saved name no longer exists, so the side falls back to the personality currently set for
    // play instead of staying empty.
    QCOMPARE(w->choice().black, s.fx.session->settings().current_personality);
    w->setActiveSide(1);
    w->chooseParticipant("Ciro");
    QCOMPARE(w->choice().black, QStringLiteral("Ciro"));
    w->minutesField()->setText("0");
    QTest::mouseClick(w->startButton(), Qt::LeftButton);
    QVERIFY(w->isVisible());  // an invalid time starts nothing
    w->minutesField()->setText("3");
    w->incrementField()->setText("2");
    s.fx.engine->setResponder(line());
    s.fx.second->setResponder(line());
    QTest::mouseClick(w->startButton(), Qt::LeftButton);
    QCOMPARE(s.fx.game->state().game_mode, QStringLiteral("personality_match"));
    QCOMPARE(s.fx.game->state().match_personalities[0], QStringLiteral("Ezio"));
    QCOMPARE(s.fx.game->state().match_personalities[1], QStringLiteral("Ciro"));
    // Minutes and seconds from the form arrive as milliseconds: 3 becomes 180000, and the
    // increment of 2 becomes 2000.
    QCOMPARE(s.fx.game->clock().base_white_time_ms(), qint64(3 * 60000));
    QCOMPARE(s.fx.game->clock().base_increment_ms(), qint64(2000));
    s.runClock();
    QCOMPARE(s.fx.game->state().last_game_result, QStringLiteral("0-1"));
}

QTEST_MAIN(TstCompetitionServices)
#include "tst_competitionservices.moc"
