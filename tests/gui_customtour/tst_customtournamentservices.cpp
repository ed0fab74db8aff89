// The main window's custom tournament over the game controller (fake clock, scripted
// engine) with the competitions' rating store: "Play my game" in the event's window puts
// the player's pairing on the board, the rated result changes the player's CSR once, the
// pairing keeps the snapshot, the game goes into the event's PGN with its key and into
// the archive once, and the window comes back with the event's status, whatever the
// order the features were installed in (those that take part in the game's end, and the
// analysis, book and sound features beside them: the book plays the engine's moves, the
// finished game is reviewed automatically, the moves and the result sound).

#include "../gui_competitions/competitions_fixture.h"
#include "../gui_game/gametestsupport.h"

#include "analysis/analysissession.h"
#include "game/booksession.h"
#include "game/gameannouncer.h"
#include "persistence/gamearchive.h"
#include "recordingsound.h"

#include "widgets/careerservices.h"
#include "widgets/competitionservices.h"
#include "widgets/customtournamentservices.h"
#include "widgets/customtournamentwindow.h"
#include "widgets/gamefilesservices.h"
#include "widgets/gamefilesdialogs.h"
#include "widgets/uitext.h"

#include <QJsonDocument>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <random>

class TstCustomTournamentServices : public QObject {
    Q_OBJECT
private slots:
    void playMyGameOnTheBoard_data();
    void playMyGameOnTheBoard();
    void savedGameOfThePlayersPairing();
    void firstSessionFilesFollowTheNewProfile();
    void watchedGamesOnTheBoardAndClosingDuringOne();
};

void TstCustomTournamentServices::playMyGameOnTheBoard_data()
{
    // Every order of the three features that take part in the game's end, each with the
    // analysis, book and sound features put in among them at shuffled places; then all
    // six forwards, backwards and in shuffled orders. The seed keeps the rows the same.
    QTest::addColumn<QStringList>("order");
    std::mt19937 rng(20270104);
    int row = 0;
    auto add = [&row](const QStringList &order) { QTest::newRow(qPrintable(QString::number(++row) + ": " + order.join(' '))) << order; };
    QStringList ends{"competitions", "custom", "files"};
    do {
        QStringList order = ends;
        for (const char *feature : {"analysis", "book", "shell"})
            order.insert(int(rng() % unsigned(order.size() + 1)), QString::fromLatin1(feature));
        add(order);
    } while (std::next_permutation(ends.begin(), ends.end()));
    QStringList all{"competitions", "custom", "files", "analysis", "book", "shell"};
    add(all);
    std::reverse(all.begin(), all.end());
    add(all);
    for (int i = 0; i < 6; ++i) {
        std::shuffle(all.begin(), all.end(), rng);
        add(all);
    }
}

void TstCustomTournamentServices::playMyGameOnTheBoard()
{
    QFETCH(QStringList, order);
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir folder;
    const QString personalities = folder.filePath("personality");
    writeFile(personalities + "/Aldo.epr", personalityText("Aldo", 1200));
    GameFixture fx(personalities);
    fx.engine->setResponder([](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = QStringList{"f2f3", "e7e5", "g2g4", "d8h4"}.value(int(r.moves.size()));
        reply.delayMs = 10;
        return reply;
    });
    fx.session->settings().player_elo = 1200;
    QWidget host;
    CompetitionContext c;
    c.window = &host;
    c.session = fx.session.get();
    c.controller = fx.game.get();
    c.personalityDir = personalities;
    c.debugFile = fx.dir.filePath("zel.debug");
    c.log = [](const QString &) {};
    CompetitionServices competitions(c);

    CustomTournamentContext ct;
    ct.window = &host;
    ct.clock = &fx.clock;
    ct.databaseFolder = [&] { return fx.dir.filePath("zeldb"); };
    ct.tournamentsFolder = [&] { return fx.dir.filePath("tournaments"); };
    ct.personalityFolder = personalities;
    ct.controller = fx.game.get();
    ct.session = fx.session.get();
    ct.ratings = [&] { return &competitions.ratings(); };
    ct.lastRatingChanges = [&] { return competitions.last_dynamic_rating_changes(); };
    ct.ratingsChanged = [&](const RatingChanges &ch) { competitions.ratings_changed(ch); };
    ct.transcript = &competitions.transcript();
    CustomTournamentServices custom(ct);

    GameFilesContext fc;
    fc.window = &host;
    fc.game = fx.game.get();
    fc.model = &fx.model;
    fc.clock = &fx.clock;
    fc.assetsDir = QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/data/assets");
    fc.dataPaths = [&fx] {
        UserDataPaths p;
        p.database = fx.dir.filePath("zeldb");
        p.pgn = fx.dir.filePath("pgn");
        p.savedGames = fx.dir.filePath("pgn/savedgames");
        return p;
    };
    fc.showTalk = [](const QString &) {};
    GameFilesServices files(fc);

    // Live analysis and review: the finished game is reviewed at once (node-limited).
    fx.session->settings().auto_analyze_finished_human_games = true;
    AnalysisSessionContext ac;
    ac.game = fx.game.get();
    ac.board = &fx.model;
    ac.clock = &fx.clock;
    ac.analysisEngine = fx.analysis;
    ac.settings = &fx.session->settings();
    AnalysisSession analysis(ac);
    ReviewTiming timing;
    timing.nodes = 1000;
    timing.pause_ms = 0;
    analysis.setReviewTiming(timing);
    fx.analysis->setResponder([](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        if (r.nodes <= 0)
            return std::nullopt;
        return ScriptedEngineClient::Reply{std::nullopt, {{"score_type", "cp"}, {"score_val", "0"}, {"depth", "10"}}, 5, {}};
    });

    // The GUI book holds the whole game: the engine's moves come from it.
    const QString bookFile = fx.dir.filePath("fools.zbk");
    writeFile(bookFile, "f2f3 e7e5 g2g4 d8h4\n");
    fx.session->settings().gui_book_file = bookFile;
    fx.session->settings().gui_book_enabled = true;
    BookSessionContext bc;
    bc.settings = &fx.session->settings();
    bc.paths.resourceDir = QStringLiteral(ZEL_SOURCE_DIR "/data");
    BookSession books(bc);
    QVERIFY(books.load_gui_book());

    // Sounds and spoken moves.
    fx.session->settings().sound = true;
    fx.session->settings().move_announcements = true;
    RecordingSoundBackend sounds;
    auto speechProcess = std::make_unique<RecordingSpeechProcess>();
    const std::shared_ptr<RecordingSpeechProcess::Log> spoken = speechProcess->log;
    GameAnnouncer announcer(fx.session->settings(), QStringLiteral(ZEL_SOURCE_DIR "/data/assets/sounds"), &sounds, fx.clock,
                            std::move(speechProcess));

    for (const QString &feature : order) {
        if (feature == "competitions")
            competitions.installInto(fx.game->hooks());
        else if (feature == "custom")
            custom.installInto(fx.game->hooks());
        else if (feature == "files")
            files.installInto(fx.game->hooks());
        else if (feature == "analysis")
            analysis.installInto(fx.game->hooks());
        else if (feature == "book")
            books.attachGame(*fx.game, fx.model, fx.clock);
        else
            announcer.installInto(fx.game->hooks());
    }

    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Evening Cup");
    o.players << CustomTournament::Player{HUMAN_PARTICIPANT_ID, "Me", 1200, true, false, {}}
              << CustomTournament::Player{"Aldo", "Aldo", 1200, false, false, {}};
    o.outputFolder = fx.dir.filePath("tournaments");
    o.rated = true;
    o.timeControl.minutes = 5;
    QVERIFY(custom.event().create(o));
    const TournamentPairing first = *custom.event().pairing(custom.event().currentMatch());
    const bool white = first.white == HUMAN_PARTICIPANT_ID;

    custom.open();
    CustomTournamentWindow *w = custom.window();
    QVERIFY(w && w->isVisible());
    QPushButton *play = nullptr;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == T("play_my_game"))
            play = b;
    QVERIFY(play && play->isVisible());
    play->click();
    QVERIFY(custom.boardGame().pending());
    QVERIFY(!w->isVisible());
    QVERIFY(fx.game->state().game_active && fx.game->state().rated_game);
    QCOMPARE(fx.game->state().current_personality.name, QString("Aldo"));
    QCOMPARE(custom.eventAndRound()->second, first.key);
    // The start sequence ("scatter", "game-start") silences single sounds while it plays.
    QCOMPARE(sounds.plays.value(0), QString("scatter"));
    for (int i = 0; i < 100 && announcer.sound().sequencePlaying(); ++i)
        fx.clock.advance(50);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    for (int step = 0; step < 200 && !fx.game->state().game_finished; ++step) {
        if (fx.game->is_person_turn())
            QVERIFY(fx.play(line[fx.game->state().move_history.size()]));
        else
            fx.clock.advance(50);
    }
    QVERIFY(fx.game->state().game_finished);
    // Fool's mate: Black wins. The player's CSR moved once, the pairing keeps the snapshot.
    const int delta = white ? -16 : 16;
    QCOMPARE(fx.session->settings().player_elo, 1200 + delta);
    QCOMPARE(fx.session->settings().player_history.size(), 1);
    const TournamentPairing &done = custom.event().state().base.rounds[0][0];
    QCOMPARE(*done.result, QString("0-1"));
    QCOMPARE(done.rating_before.value(HUMAN_PARTICIPANT_ID), 1200);
    QCOMPARE(done.rating_delta.value(HUMAN_PARTICIPANT_ID), delta);
    QVERIFY(custom.event().finished());
    const QByteArray pgn = readFile(custom.event().state().pgn_file);
    QVERIFY(pgn.contains("[Event \"Evening Cup\"]"));
    QVERIFY(pgn.contains("[Round \"" + first.key.toUtf8() + "\"]"));
    QVERIFY(pgn.contains("[%clk "));
    const GameArchive::ReadResult archived = GameArchive(files.archivePath()).readAll();
    QCOMPARE(int(archived.records.size()), 1);
    QVERIFY(!custom.boardGame().pending());
    QVERIFY(!fx.game->state().tournament_game_pending);
    QVERIFY(custom.window() && custom.window()->isVisible());  // the event's status again

    // The book played the engine's moves; the moves and the result sounded and were said;
    // the finished game was reviewed.
    int engineMoves = 0;
    for (const ScriptedEngineClient::Request &r : fx.engine->requests())
        engineMoves += r.kind == ScriptedEngineClient::Request::Move;
    QCOMPARE(engineMoves, 0);
    QVERIFY2(sounds.plays.contains("move-check"), qPrintable(sounds.plays.join(' ')));
    QCOMPARE(sounds.plays.last(), QString(white ? "end" : "win"));
    QVERIFY2(spoken->lines.size() >= 4, qPrintable(QString::number(spoken->lines.size())));
    for (int i = 0; i < 100 && !analysis.review()->isActive(); ++i)
        fx.clock.advance(10);
    for (int i = 0; i < 2000 && analysis.review()->isActive(); ++i)
        fx.clock.advance(10);
    QCOMPARE(analysis.review()->records().size(), 4);
}

void TstCustomTournamentServices::savedGameOfThePlayersPairing()
{
    // The player's pairing saved through the game files (kind "custom", the event and the
    // pending pairing, no ratings), loaded after a "restart": the game's end is recorded
    // once; the same file again is refused as played; a casual game drops a pending one.
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir folder;
    const QString personalities = folder.filePath("personality");
    writeFile(personalities + "/Aldo.epr", personalityText("Aldo", 1200));
    GameFixture fx(personalities);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    fx.engine->setResponder([line](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = line.value(int(r.moves.size()));
        reply.delayMs = 10;
        return reply;
    });
    QWidget host;
    CompetitionContext c;
    c.window = &host;
    c.session = fx.session.get();
    c.controller = fx.game.get();
    c.personalityDir = personalities;
    c.debugFile = fx.dir.filePath("zel.debug");
    c.log = [](const QString &) {};
    CompetitionServices competitions(c);
    competitions.installInto(fx.game->hooks());
    GameFilesContext fc;
    fc.window = &host;
    fc.game = fx.game.get();
    fc.model = &fx.model;
    fc.clock = &fx.clock;
    fc.assetsDir = QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/data/assets");
    fc.dataPaths = [&fx] {
        UserDataPaths p;
        p.database = fx.dir.filePath("zeldb");
        p.pgn = fx.dir.filePath("pgn");
        p.savedGames = fx.dir.filePath("pgn/savedgames");
        return p;
    };
    fc.activeProfile = [] { return QStringLiteral("ada"); };
    QStringList talk;
    fc.showTalk = [&talk](const QString &t) { talk << t; };
    GameFilesServices files(fc);
    files.installInto(fx.game->hooks());
    competitions.connectGameFiles(files, {}, {});

    CustomTournamentContext ct;
    ct.window = &host;
    ct.clock = &fx.clock;
    ct.databaseFolder = [&] { return fx.dir.filePath("zeldb"); };
    ct.tournamentsFolder = [&] { return fx.dir.filePath("tournaments"); };
    ct.personalityFolder = personalities;
    ct.controller = fx.game.get();
    ct.session = fx.session.get();
    ct.ratings = [&] { return &competitions.ratings(); };
    ct.lastRatingChanges = [&] { return competitions.last_dynamic_rating_changes(); };
    ct.ratingsChanged = [&](const RatingChanges &ch) { competitions.ratings_changed(ch); };
    CustomTournamentServices custom(ct);
    custom.installInto(fx.game->hooks());
    custom.connectGameFiles(files);

    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Saved Cup");
    o.players << CustomTournament::Player{HUMAN_PARTICIPANT_ID, "Me", 1200, true, false, {}}
              << CustomTournament::Player{"Aldo", "Aldo", 1200, false, false, {}};
    o.outputFolder = fx.dir.filePath("tournaments");
    QVERIFY(custom.event().create(o));
    const TournamentPairing first = *custom.event().pairing(custom.event().currentMatch());
    QVERIFY(custom.playMyGame());
    for (int step = 0; step < 100 && fx.game->state().move_history.size() < 2; ++step) {
        if (fx.game->is_person_turn())
            QVERIFY(fx.play(line[fx.game->state().move_history.size()]));
        else
            fx.clock.advance(50);
    }
    QCOMPARE(fx.game->state().move_history.size(), 2);

    files.save_current_game();
    auto *preview = qobject_cast<PgnPreviewDialog *>(files.lastDialog());
    QVERIFY(preview);
    const QString gam = fx.dir.filePath("custom.gam");
    QVERIFY(preview->saveTo(gam));
    preview->close();
    const QJsonObject doc = QJsonDocument::fromJson(readFile(gam)).object();
    QCOMPARE(doc.value("tournament_kind").toString(), QString("custom"));
    QCOMPARE(doc.value("tournament_pending").toObject().value("key").toString(), first.key);
    QCOMPARE(doc.value("tournament_state").toObject().value("name").toString(), QString("Saved Cup"));
    QVERIFY(!readFile(gam).contains("\"rating\""));

    // As after a restart: the game waits no more (the event is stopped) and the board's game ended.
    custom.boardGame().drop();
    custom.event().stop();
    custom.event().save();
    fx.game->resign_game();
    QVERIFY(!custom.event().pairing(custom.event().currentMatch())->finished());
    QVERIFY(files.load_saved_game_path(gam));
    QVERIFY2(custom.boardGame().pending(), qPrintable(talk.join(" | ")));
    QCOMPARE(fx.game->state().move_history.size(), 2);
    for (int step = 0; step < 200 && !fx.game->state().game_finished; ++step) {
        if (fx.game->state().game_active && fx.game->is_person_turn())
            QVERIFY(fx.play(line[fx.game->state().move_history.size()]));
        else
            fx.clock.advance(50);
    }
    QVERIFY(fx.game->state().game_finished);
    QCOMPARE(custom.event().state().recorded_matches, QStringList{first.key});
    QVERIFY(custom.event().finished());
    QCOMPARE(int(readFile(custom.event().state().pgn_file).count("[Round \"" + first.key.toUtf8() + "\"]")), 1);

    // The same file again: the pairing has been played; the game loads as a casual one.
    QVERIFY(files.load_saved_game_path(gam));
    QVERIFY(!custom.boardGame().pending());
    QVERIFY(talk.last().contains("Tournament game already played"));
    QCOMPARE(int(custom.event().state().recorded_matches.size()), 1);
}

// A new installation: the services are built before the first profile exists (its folders
// are the roots then), the player creates the profile, creates an event, and restarts.
// Every per-profile file of the first session lies in the profile's folder, and the
// restarted program finds the event there.
void TstCustomTournamentServices::firstSessionFilesFollowTheNewProfile()
{
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir base, folder;
    const QString personalities = folder.filePath("personality");
    writeFile(personalities + "/Aldo.epr", personalityText("Aldo", 1200));
    writeFile(personalities + "/Bice.epr", personalityText("Bice", 1400));
    FakeClockSource clock;
    QWidget host;
    struct Program {
        std::unique_ptr<GameSession> session;
        std::unique_ptr<CompetitionServices> competitions;
        std::unique_ptr<CareerServices> career;
        std::unique_ptr<CustomTournamentServices> custom;
    };
    auto start = [&](Program &p) {
        p.session = std::make_unique<GameSession>(base.path(), base.filePath("zel_settings.json"), clock);
        p.session->profiles().prepareRootFolders();
        p.session->load(SettingsContext{});
        GameSession *session = p.session.get();
        CompetitionContext c;
        c.window = &host;
        c.session = session;
        c.personalityDir = personalities;
        c.debugFile = base.filePath("zel.debug");
        c.log = [](const QString &) {};
        p.competitions = std::make_unique<CompetitionServices>(c);
        CompetitionServices *competitions = p.competitions.get();
        CareerContext cc;
        cc.window = &host;
        cc.session = session;
        cc.catalogue = &competitions->catalogue();
        cc.ratings = &competitions->ratings();
        cc.tournament = &competitions->tournament();
        p.career = std::make_unique<CareerServices>(cc);
        CustomTournamentContext ct;
        ct.window = &host;
        ct.clock = &clock;
        ct.databaseFolder = [session] { return session->profiles().paths().database; };
        ct.tournamentsFolder = [session] { return session->profiles().paths().tournaments; };
        ct.personalityFolder = personalities;
        ct.session = session;
        ct.ratings = [competitions] { return &competitions->ratings(); };
        p.custom = std::make_unique<CustomTournamentServices>(ct);
    };
    auto stop = [](Program &p) {
        p.custom.reset();
        p.career.reset();
        p.competitions.reset();
        p.session.reset();
    };

    Program first;
    start(first);
    const QString root = first.session->profiles().rootDatabase();
    QCOMPARE(first.custom->event().stateFile(), root + "/custom_tournament_state.json");
    QVERIFY(!first.session->profiles().create_player_profile("Anna", "Italy", true).isEmpty());
    first.session->save_settings();
    const QString db = first.session->profiles().paths().database;
    QVERIFY(db != root);
    // What each feature keeps for the player, in the new profile's folder.
    const QList<QPair<const char *, QString>> files{
        {"custom event", first.custom->event().stateFile()},
        {"preset event", first.competitions->tournament().paths().stateFile},
        {"preset history", first.competitions->tournament().paths().historyFile},
        {"rating ledger", first.competitions->ratings().ledgerPath()},
        {"career", first.career->career().stateFile()},
    };
    for (const auto &[what, file] : files)
        QVERIFY2(QFileInfo(file).absolutePath() == db, qPrintable(QString("%1: %2").arg(what, file)));
    QCOMPARE(first.competitions->tournament().paths().tournamentsFolder, first.session->profiles().paths().tournaments);

    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("First Evening");
    o.players << CustomTournament::Player{"Aldo", "Aldo", 1200, false, false, {}}
              << CustomTournament::Player{"Bice", "Bice", 1400, false, false, {}};
    o.outputFolder = first.session->profiles().paths().tournaments;
    QVERIFY(first.custom->event().create(o));
    QVERIFY(first.custom->event().save());
    QVERIFY(QFileInfo::exists(db + "/custom_tournament_state.json"));
    QVERIFY(!QFileInfo::exists(root + "/custom_tournament_state.json"));
    stop(first);

    Program second;
    start(second);
    QCOMPARE(second.session->profiles().paths().database, db);
    QCOMPARE(second.custom->event().stateFile(), db + "/custom_tournament_state.json");
    QVERIFY(second.custom->event().hasState());
    QCOMPARE(second.custom->event().state().base.name, QString("First Evening"));
    QCOMPARE(second.competitions->ratings().ledgerPath(), db + "/rating_games.json");
    QCOMPARE(second.career->career().stateFile(), db + "/career_state.json");
    stop(second);
}

void TstCustomTournamentServices::watchedGamesOnTheBoardAndClosingDuringOne()
{
    // Three personalities, 1+0: the computer games are matches on the board (clock of the
    // event, out of the archive), the board's stop opens the event's stop window, and
    // closing the program during a game asks first; a confirmed close leaves the event
    // stopped with the game unplayed, and after a restart it resumes on the board.
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir folder;
    const QString personalities = folder.filePath("personality");
    for (const char *name : {"Aldo", "Bea", "Cleo"})
        writeFile(personalities + "/" + name + ".epr", personalityText(name, 1200));
    GameFixture fx(personalities);
    auto responder = [](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = QStringList{"f2f3", "e7e5", "g2g4", "d8h4"}.value(int(r.moves.size()));
        reply.delayMs = 10;
        return reply;
    };
    fx.engine->setResponder(responder);
    fx.second->setResponder(responder);
    QWidget host;
    CompetitionContext c;
    c.window = &host;
    c.session = fx.session.get();
    c.controller = fx.game.get();
    c.personalityDir = personalities;
    c.debugFile = fx.dir.filePath("zel.debug");
    c.log = [](const QString &) {};
    std::unique_ptr<CustomTournamentServices> custom;
    c.otherStopRequested = [&] { return custom && custom->stopFromBoard(); };
    CompetitionServices competitions(c);
    competitions.installInto(fx.game->hooks());
    GameFilesContext fc;
    fc.window = &host;
    fc.game = fx.game.get();
    fc.model = &fx.model;
    fc.clock = &fx.clock;
    fc.assetsDir = QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/data/assets");
    fc.dataPaths = [&fx] {
        UserDataPaths p;
        p.database = fx.dir.filePath("zeldb");
        p.pgn = fx.dir.filePath("pgn");
        p.savedGames = fx.dir.filePath("pgn/savedgames");
        return p;
    };
    fc.showTalk = [](const QString &) {};
    GameFilesServices files(fc);
    files.installInto(fx.game->hooks());
    auto makeServices = [&] {
        CustomTournamentContext ct;
        ct.window = &host;
        ct.clock = &fx.clock;
        ct.databaseFolder = [&] { return fx.dir.filePath("zeldb"); };
        ct.tournamentsFolder = [&] { return fx.dir.filePath("tournaments"); };
        ct.personalityFolder = personalities;
        ct.controller = fx.game.get();
        ct.session = fx.session.get();
        ct.ratings = [&] { return &competitions.ratings(); };
        ct.transcript = &competitions.transcript();
        custom = std::make_unique<CustomTournamentServices>(ct);
        custom->installInto(fx.game->hooks());
        custom->connectGameFiles(files);
    };
    makeServices();
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Night Cup");
    for (const char *name : {"Aldo", "Bea", "Cleo"})
        o.players << CustomTournament::Player{name, name, 1200, false, false, {}};
    o.outputFolder = fx.dir.filePath("tournaments");
    o.timeControl.minutes = 1;
    QVERIFY(custom->event().create(o));
    host.show();
    custom->flow().startNextGame();
    QVERIFY(custom->watchingBoardGame());
    QCOMPARE(fx.game->clock().base_white_time_ms(), 60000);
    for (int step = 0; step < 200 && custom->watchingBoardGame(); ++step)
        fx.clock.advance(50);
    QVERIFY(!custom->watchingBoardGame());
    QCOMPARE(custom->event().state().recorded_matches.size(), 1);
    QCOMPARE(custom->event().state().runtime_state, CustomPhase::WaitingNextGame);
    QCOMPARE(int(GameArchive(files.archivePath()).readAll().records.size()), 0);  // watched: not archived
    QVERIFY(custom->window() && custom->window()->isVisible());  // standings and countdown after the game

    // The second game: the board's stop asks for a result in the event's own window.
    custom->flow().resumeNow();
    for (int step = 0; step < 10 && !custom->watchingBoardGame(); ++step)
        fx.clock.advance(50);
    QVERIFY(custom->watchingBoardGame());
    const CustomPairingRef second = custom->flow().pendingPairing();
    QCOMPARE(fx.game->primary_action(), GameController::PrimaryAction::StopMatch);
    fx.game->handle_primary_action();
    QVERIFY(custom->stopWindow());
    custom->stopWindow()->close();
    QVERIFY(custom->watchingBoardGame());  // closing the stop window keeps the game

    // Closing the program: "No" keeps the game, "Yes" leaves it unplayed and the event stopped.
    auto answer = [](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(button)->click();
        });
    };
    answer(QMessageBox::No);
    QVERIFY(!custom->confirmQuit());
    QVERIFY(custom->watchingBoardGame());
    answer(QMessageBox::Yes);
    QVERIFY(custom->confirmQuit());
    QVERIFY(!custom->watchingBoardGame());
    QVERIFY(custom->event().state().stopped);
    QVERIFY(!custom->event().pairing(second)->finished());
    custom.reset();

    // The next start: the event waits, stopped; resume plays the unplayed pairing on the board.
    makeServices();
    QVERIFY(custom->event().hasState());
    QCOMPARE(custom->event().state().runtime_state, CustomPhase::Stopped);
    QVERIFY(custom->event().currentMatch() == second);
    custom->flow().resumeEvent();
    QVERIFY(custom->watchingBoardGame());
    for (int guard = 0; guard < 40 && !custom->event().finished(); ++guard)
        fx.clock.advance(5000);
    QVERIFY(custom->event().finished());
    QCOMPARE(custom->event().state().recorded_matches.size(), 3);
    // Closed and opened again at once: the closing window goes, a new one stays.
    custom->open();
    QPointer<CustomTournamentWindow> closing = custom->window();
    closing->close();
    custom->open();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closing);
    QVERIFY(custom->window() && custom->window()->isVisible());
    custom.reset();
}

QTEST_MAIN(TstCustomTournamentServices)
#include "tst_customtournamentservices.moc"
