// Preset-tournament and match games on the main board (fake clock, scripted own engines,
// registered engines played by the scripted fake_engine): registered participants on
// either side of a match and as the player's opponent, a failed start leaving the pairing
// unplayed, the stop window's choices, the event's Chess960 start and clock rules, and the
// tournament data written into archive records and saved games and read back.

#include "../gui_game/gametestsupport.h"
#include "competitions_fixture.h"

#include "boardgames/presettournamentgames.h"
#include "engines/enginemanager.h"
#include "engines/externalengines.h"
#include "game/externalopponents.h"
#include "persistence/savedgame.h"
#include "widgets/competitionservices.h"
#include "widgets/competitionwindows.h"
#include "widgets/gamefilesdialogs.h"
#include "widgets/gamefilesservices.h"
#include "widgets/panels.h"

#include <QVBoxLayout>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// The own engine answers by ply from a fixed line (White's half of fool's mate).
ScriptedEngineClient::Responder line(const QStringList &moves = {"f2f3", "e7e5", "g2g4", "d8h4"})
{
    return [moves](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        ScriptedEngineClient::Reply reply;
        reply.move = moves.value(int(r.moves.size()));
        reply.delayMs = 10;
        return reply;
    };
}

// An engine that thinks for ever (the game runs until it is stopped).
ScriptedEngineClient::Responder silent()
{
    return [](const ScriptedEngineClient::Request &) -> std::optional<ScriptedEngineClient::Reply> { return std::nullopt; };
}

QString writeText(const QString &path, const QByteArray &text)
{
    writeFile(path, text);
    return path;
}

struct Rig {
    QTemporaryDir people;
    GameFixture fx{people.filePath("personality")};
    QWidget host;
    QStringList talk, log;
    ExternalEngineRegistry registry{fx.dir.filePath("external_uci_engines.json")};
    QString blackId, missingId;
    int blackTelemetry = 0;
    std::unique_ptr<ExternalOpponents> opponents;
    std::unique_ptr<CompetitionServices> services;

    Rig()
    {
        for (const auto &p : QList<QPair<QString, int>>{{"Aldo", 700}, {"Bice", 650}, {"Velmar", 1250}})
            writeFile(people.filePath("personality/" + p.first + ".epr"), personalityText(p.first, p.second));
        fx.engine->setOwnEngine(true);
        fx.second->setOwnEngine(true);
        // A registered UCI engine that answers Black's half of fool's mate.
        ExternalEngineEntry black, missing;
        black.path = FAKE_ENGINE_PATH;
        black.command_line_parameters = writeText(
            fx.dir.filePath("black.txt"),
            "expect uci\nsend id name Fake Black\nsend uciok\nskip-until isready\nsend readyok\n"
            "skip-until go*\nsend info depth 3 score cp 20 pv e7e5\nsend bestmove e7e5\n"
            "skip-until go*\nsend bestmove d8h4\nskip-until quit\n");
        black.nickname = "Nero Finto";
        black.use_nickname = true;
        black.elo = "1400";
        black.country = "Germany";
        missing.path = fx.dir.filePath("not-there");
        missing.nickname = "Ghost";
        missing.use_nickname = true;
        blackId = registry.upsert(black);
        missingId = registry.upsert(missing);
        registry.save();

        ExternalOpponents::Context oc;
        oc.session = fx.session.get();
        oc.game = fx.game.get();
        oc.registry = &registry;
        oc.ownEnginePath = FAKE_ENGINE_PATH;  // must exist; the kept own client comes back instead
        oc.personalityDir = people.filePath("personality");
        oc.onMatchAnalysis = [this](AnalysisInfo) { ++blackTelemetry; };
        opponents = std::make_unique<ExternalOpponents>(oc);

        CompetitionContext c;
        c.window = &host;
        c.session = fx.session.get();
        c.controller = fx.game.get();
        c.personalityDir = people.filePath("personality");
        c.registryPath = registry.filePath();
        c.debugFile = fx.dir.filePath("zel.debug");
        c.log = [this](const QString &l) { log << l; };
        c.showTalk = [this](const QString &t) { talk << t; };
        c.external = opponents.get();
        services = std::make_unique<CompetitionServices>(c);
        services->reopenDelayMs = 0;
        services->installInto(fx.game->hooks());
    }
    ~Rig() { fx.session->stop_engines(); }

    // Runs the fake clock and the event loop (engine processes answer in real time)
    // until done holds or a generous real-time bound passes.
    bool runUntil(const std::function<bool()> &done, int boundMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > boundMs)
                return false;
            fx.clock.advance(20);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return true;
    }
    void settle() { runUntil([] { return false; }, 200); }

    // An event of the player and the given computer participants, in this order.
    PresetTournament &event(const QStringList &others, bool chess960 = false)
    {
        PresetTournament::CreateOptions o;
        o.candidates = others;
        o.participants = int(others.size()) + 1;
        o.shuffle = false;
        o.minutes = 3;
        o.increment = 2;
        o.chess960 = chess960;
        o.continueAfterTime = true;
        o.turnToleranceMs = 2500;
        o.seed = 7;
        PresetTournament &t = services->tournament();
        services->load_personalities();
        if (!t.create_tournament(o))
            qFatal("event not created");
        return t;
    }
};

}  // namespace

class TstTournamentGames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"),
                                                                       [](const QString &) {});
    }

    // A match from the match window with a registered engine as Black: it plays on its own
    // client, its plate shows its registry name, and the own second engine comes back.
    void registeredEngineAsBlackInAMatch()
    {
        Rig r;
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(line());
        QVERIFY(r.services->start_personality_match("Aldo", "ext:" + r.blackId, 1, 0, false, false));
        QVERIFY(qobject_cast<EngineManager *>(r.fx.session->second()));
        QCOMPARE(g.plate(Side::Black).name, QStringLiteral("Nero Finto"));
        QCOMPARE(g.plate(Side::Black).rating, QStringLiteral("1400"));
        QVERIFY(r.runUntil([&] { return g.state().game_finished; }));
        QCOMPARE(g.state().last_game_result, QStringLiteral("0-1"));
        QCOMPARE(g.state().move_history, (QStringList{"f2f3", "e7e5", "g2g4", "d8h4"}));
        QCOMPARE(g.state().move_uci_info.value(2).value("depth"), QStringLiteral("3"));  // its thinking came with its move
        QVERIFY(r.blackTelemetry >= 1);                                        // and reached Black's display
        QVERIFY(r.runUntil([&] { return r.fx.session->second() == r.fx.second; }));
        QCOMPARE(r.fx.session->playing(), static_cast<EngineClient *>(r.fx.engine));

        // Stopped by hand (no tournament: no question): the own engines come back too.
        r.fx.engine->setResponder(silent());
        QVERIFY(r.services->start_personality_match("Aldo", "ext:" + r.blackId, 1, 0, false, false));
        QVERIFY(r.fx.session->second() != r.fx.second);
        g.handle_primary_action();
        QVERIFY(!r.services->stopWindow());
        QVERIFY(!g.state().game_active);
        QVERIFY(r.runUntil([&] { return r.fx.session->second() == r.fx.second; }));
        QCOMPARE(g.clock().base_white_time_ms(), r.fx.session->settings().base_white_time_ms);
    }

    // The player's tournament game against a registered engine: it replaces the primary
    // engine for the game, the result and the rated history name it, and the own engine
    // plays again afterwards. A registered engine that cannot start leaves the pairing
    // unplayed, the controls free and the own engine in place, with a message.
    void playerGameAgainstRegisteredEngine()
    {
        {
            Rig r;
            PresetTournament &t = r.event({"ext:" + r.blackId});
            GameController &g = *r.fx.game;
            QVERIFY(r.services->start_tournament_player_game());
            QCOMPARE(g.state().active_external_engine_id, r.blackId);
            QVERIFY(qobject_cast<EngineManager *>(r.fx.session->playing()));
            QCOMPARE(g.plate(Side::Black).name, QStringLiteral("Nero Finto"));
            QVERIFY(g.state().rated_game);
            QVERIFY(r.fx.play("f2f3"));
            QVERIFY(r.runUntil([&] { return g.state().move_history.size() == 2; }));
            QVERIFY(r.fx.play("g2g4"));
            QVERIFY(r.runUntil([&] { return g.state().game_finished; }));
            QCOMPARE(g.state().last_game_result, QStringLiteral("0-1"));
            QCOMPARE(*t.pairing({0, 0})->result, QStringLiteral("0-1"));
            QVERIFY(!t.state().active);
            const QJsonObject h = r.fx.session->settings().player_history.last().toObject();
            QCOMPARE(h.value("opponent").toString(), "ext:" + r.blackId);
            // Stored once, with the event's result, as the event's state holds it.
            QCOMPARE(r.fx.session->settings().player_history.size(), 1);
            QCOMPARE(r.fx.session->settings().player_elo, t.pairing({0, 0})->rating_after.value(HUMAN_PARTICIPANT_ID));
            QVERIFY(t.state().pending_ratings.isEmpty());
            QVERIFY(r.runUntil([&] { return r.fx.session->playing() == r.fx.engine; }));
            QVERIFY(g.state().active_external_engine_id.isEmpty());
            QVERIFY(r.fx.session->settings().active_external_engine_id.isEmpty());
            QVERIFY(!g.state().tournament_controls_locked);
        }
        {
            Rig r;
            PresetTournament &t = r.event({"ext:" + r.missingId});
            GameController &g = *r.fx.game;
            QVERIFY(!r.services->start_tournament_player_game());
            QVERIFY(!t.pairing({0, 0})->finished());
            QVERIFY(!r.services->tournamentGamePending());
            QVERIFY(!g.state().game_active);
            QVERIFY(!g.state().tournament_controls_locked);
            QCOMPARE(r.fx.session->playing(), static_cast<EngineClient *>(r.fx.engine));
            QVERIFY(r.talk.last().contains("Ghost"));
        }
    }

    // A watched computer game with a registered Black: recorded once, kept out of the
    // archive, and the own second engine comes back.
    void watchedGameWithRegisteredBlack()
    {
        Rig r;
        PresetTournament &t = r.event({"ext:" + r.blackId, "Aldo"});  // round 1: Aldo - ext, the player free
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(line());
        const PairingRef ref = *t.nextComputerPairing();
        QCOMPARE(t.pairing(ref)->white, QStringLiteral("Aldo"));
        QVERIFY(r.services->observe_tournament_match());
        QVERIFY(r.services->tournamentGames().skipArchive());
        QVERIFY(!r.services->tournamentGames().archiveTournament());
        const auto er = r.services->tournamentGames().eventAndRound();
        QVERIFY(er);
        QCOMPARE(er->first, t.state().name);
        QCOMPARE(er->second, QStringLiteral("1"));
        QVERIFY(r.runUntil([&] { return t.pairing(ref)->finished(); }));
        QCOMPARE(*t.pairing(ref)->result, QStringLiteral("0-1"));
        QCOMPARE(r.fx.archived.size(), 1);  // the fixture's own hook sees it; the archive's skips it
        QVERIFY(!r.services->tournamentGames().skipArchive());
        QVERIFY(r.runUntil([&] { return r.fx.session->second() == r.fx.second; }));
        QVERIFY(!g.state().tournament_game_pending);
    }

    // Closing the program during a watched game asks: no keeps the game, yes leaves the
    // pairing unplayed (no result, ratings unchanged) for the event to play again.
    void closingDuringAWatchedGameAsks()
    {
        Rig r;
        PresetTournament &t = r.event({"Aldo", "Bice"});
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(silent());
        r.fx.second->setResponder(silent());
        QVERIFY(r.services->confirmQuit());  // nothing watched yet: no question
        const PairingRef ref = *t.nextComputerPairing();
        QVERIFY(r.services->observe_tournament_match());
        auto answer = [](QMessageBox::StandardButton button) {
            QTimer::singleShot(0, [button] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->button(button)->click();
            });
        };
        answer(QMessageBox::No);
        QVERIFY(!r.services->confirmQuit());
        QVERIFY(g.state().game_active && r.services->tournamentGamePending());
        answer(QMessageBox::Yes);
        QVERIFY(r.services->confirmQuit());
        r.settle();
        QVERIFY(!g.state().game_active);
        QVERIFY(!r.services->tournamentGamePending());
        QVERIFY(!t.pairing(ref)->finished());
        QCOMPARE(t.state().current_round, 0);
        QVERIFY(t.nextComputerPairing() == ref);
    }

    // The stop window of a watched game: a result ends it by adjudication and records it
    // (ratings changed once, the event advanced and saved); no result leaves it unplayed.
    void stopWindowChoices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("result");
        QTest::newRow("white wins") << int(TournamentStopChoice::WhiteWins) << "1-0";
        QTest::newRow("black wins") << int(TournamentStopChoice::BlackWins) << "0-1";
        QTest::newRow("draw") << int(TournamentStopChoice::Draw) << "1/2-1/2";
        QTest::newRow("no result") << int(TournamentStopChoice::NoResult) << "";
    }
    void stopWindowChoices()
    {
        QFETCH(int, choice);
        QFETCH(QString, result);
        Rig r;
        r.fx.session->settings().personality_dynamic_rating_enabled = true;
        PresetTournament &t = r.event({"Aldo", "Bice"});  // round 1: Aldo - Bice, the player free
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(silent());
        r.fx.second->setResponder(silent());
        const PairingRef ref = *t.nextComputerPairing();
        QVERIFY(r.services->observe_tournament_match());
        QCOMPARE(g.primary_action(), GameController::PrimaryAction::StopMatch);
        g.handle_primary_action();
        auto *w = qobject_cast<TournamentStopDialog *>(r.services->stopWindow());
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(430, 250));
        QVERIFY(g.state().game_active && !g.state().game_finished);  // the window asks first
        QTest::mouseClick(w->choiceButton(TournamentStopChoice(choice)), Qt::LeftButton);
        r.settle();
        QVERIFY(!g.state().game_active);
        QVERIFY(!g.state().tournament_controls_locked);
        QVERIFY(!r.services->tournamentGamePending());
        QCOMPARE(r.fx.session->second(), static_cast<EngineClient *>(r.fx.second));
        const TournamentPairing &p = *t.pairing(ref);
        if (result.isEmpty()) {
            QVERIFY(!p.finished());
            QCOMPARE(t.state().current_round, 0);
        } else {
            QCOMPARE(*p.result, result);
            QCOMPARE(g.state().last_game_termination, QStringLiteral("adjudication"));
            QCOMPARE(r.fx.archived.last(), result + " adjudication");
            QCOMPARE(t.state().current_round, 1);
            // Aldo 700 - Bice 650: every result moves both ratings, once.
            QVERIFY(p.rating_delta.value("Aldo") != 0);
            QCOMPARE(p.rating_delta.value("Aldo"), -p.rating_delta.value("Bice"));
            QCOMPARE(storedRating(r.fx.session->personalityRatings().file(), "Aldo"), p.rating_after.value("Aldo"));
            QCOMPARE(r.services->ratings()._participant_rating("Aldo"), p.rating_after.value("Aldo"));
        }
        QVERIFY(r.services->tournamentWindow());  // the event's window is back
    }

    // The event's settings reach its games: one Chess960 start for all, the time-loss
    // continuation and the turn tolerance of the state; free play gets its own back.
    void eventSettingsInItsGames()
    {
        Rig r;
        PresetTournament &t = r.event({"Aldo", "Bice"}, true);
        const TournamentState &s = t.state();
        QVERIFY(s.chess960 && s.chess960_index && !s.chess960_fen.isEmpty());
        const Chess960Config c = eventChess960Config(s);
        QVERIFY(c.enabled);
        QCOMPARE(c.index, s.chess960_index);
        QCOMPARE(c.fen, s.chess960_fen);
        // A state with the index only gives the index's position; a broken one a standard game.
        TournamentState indexOnly = s;
        indexOnly.chess960_fen.clear();
        QCOMPARE(eventChess960Config(indexOnly).fen, ChessBoard::chess960Fen(*s.chess960_index));
        TournamentState broken = s;
        broken.chess960_fen = "not a position";
        broken.chess960_index = 2000;
        QVERIFY(!eventChess960Config(broken).enabled);

        GameController &g = *r.fx.game;
        Settings &st = r.fx.session->settings();
        st.continue_after_time = false;
        st.clock_turn_tolerance_ms = 0;
        g.set_continue_after_time(false);
        r.fx.engine->setResponder(silent());
        r.fx.second->setResponder(silent());
        QVERIFY(!r.services->tournamentGames()._event_chess960_config(g).enabled);  // free play: off
        QVERIFY(r.services->observe_tournament_match());  // Aldo - Bice
        QCOMPARE(r.services->tournamentGames()._event_chess960_config(g).fen, s.chess960_fen);
        const QString start = ChessBoard::fromFen(s.chess960_fen, true)->fen();
        QVERIFY(g.state().current_chess960_active);
        QCOMPARE(g.state().chess960_starting_fen, start);
        QCOMPARE(g.board().fen(), start);
        QCOMPARE(g.clock().base_white_time_ms(), qint64(3 * 60000));
        QCOMPARE(g.clock().base_increment_ms(), qint64(2000));
        r.services->apply_tournament_stop_choice(TournamentStopChoice::Draw);
        r.settle();
        QVERIFY(t.nextPlayerPairing());
        QVERIFY(r.services->start_tournament_player_game());
        QCOMPARE(g.state().chess960_starting_fen, start);  // the same start for every game
        QCOMPARE(g.board().fen(), start);
        QVERIFY(g.state().continue_after_time);
        QCOMPARE(g.clock().clock_turn_tolerance_ms(), 2500);
        g.resign_game();
        r.settle();
        QVERIFY(!g.state().continue_after_time);
        QCOMPARE(g.clock().clock_turn_tolerance_ms(), 0);
        QCOMPARE(g.clock().base_white_time_ms(), st.base_white_time_ms);
    }

    // The event allows play to go on after the player's loss on time: the result counts at
    // the forfeit, and the event's window comes back only when the continuation ends.
    void windowAfterTheTimeLossContinuation()
    {
        Rig r;
        PresetTournament &t = r.event({"Aldo"});  // the player has White, 3+2
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(line({"e2e4", "e7e5", "g1f3", "b8c6"}));
        QVERIFY(r.services->start_tournament_player_game());
        QVERIFY(r.fx.play("e2e4"));
        QVERIFY(r.runUntil([&] { return g.state().move_history.size() == 2; }));
        for (int i = 0; i < 200 && !g.state().informal_time_continuation; ++i) {
            r.fx.clock.advance(1000);
            QCoreApplication::processEvents();
        }
        QVERIFY(g.state().informal_time_continuation);
        QCOMPARE(*t.pairing({0, 0})->result, QStringLiteral("0-1"));
        r.settle();
        QVERIFY(!r.services->tournamentWindow());  // not while the game goes on
        g.resign_game();                           // ends the continuation
        r.settle();
        QVERIFY(r.services->tournamentWindow());
        QCOMPARE(*t.pairing({0, 0})->result, QStringLiteral("0-1"));  // counted once
        QCOMPARE(r.fx.session->settings().player_history.size(), 1);
    }

    // The archive record's tournament, with the career of a career event.
    void archiveTournamentOfThePlayersGame()
    {
        Rig r;
        PresetTournament &t = r.event({"Aldo"});
        t.mutableState().extra.insert("career", QJsonObject{{"id", "career-1"},
                                                            {"type", "cup"},
                                                            {"division_name", "Novice League"},
                                                            {"season", 3}});
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(silent());
        PresetTournamentGames &games = r.services->tournamentGames();
        QVERIFY(!games.archiveTournament());  // no game pending
        QVERIFY(r.services->start_tournament_player_game());
        const auto a = games.archiveTournament();
        QVERIFY(a);
        QCOMPARE(a->name, t.state().name);
        QCOMPARE(a->format, FORMAT_ROUND_ROBIN);
        QCOMPARE(a->round, 1);
        QVERIFY(a->career);
        QCOMPARE(a->careerEventId, QStringLiteral("career-1"));
        QCOMPARE(a->careerEventType, QStringLiteral("cup"));
        QCOMPARE(a->careerDivision, QStringLiteral("Novice League"));
        QCOMPARE(a->careerSeason, 3);
        QVERIFY(!games.skipArchive());
        // The record as the archive writes it.
        const QString archive = r.fx.dir.filePath("dbgames.zdb");
        r.fx.game->hooks().archive_game.listen([&](const FinishedGame &fg) {
            const auto tour = games.archiveTournament();
            QString error;
            QVERIFY(GameArchive(archive).archiveFinishedGame(fg, QDateTime::currentDateTime(), &error, tour ? &*tour : nullptr));
        });
        QCOMPARE(g.state().human_side, QStringLiteral("white"));
        QVERIFY(r.fx.play("e2e4"));
        g.resign_game();
        const GameArchive::ReadResult read = GameArchive(archive).readAll();
        QCOMPARE(read.records.size(), std::size_t(1));
        const QJsonObject rec = read.records.front().value("tournament").toObject();
        QCOMPARE(rec.value("round").toInt(), 1);
        QCOMPARE(rec.value("career").toObject().value("event_id").toString(), QStringLiteral("career-1"));
        QVERIFY(read.records.front().value("pgn").toString().contains("[Event \"" + t.state().name + "\"]"));
    }

    // Through the game files of the main window: the saved game and the saved PGN carry the
    // event; loading the saved game after a restart puts the event's game back, and its end
    // is recorded and archived with the tournament; a game played since is refused.
    void gameFilesCarryTheEvent()
    {
        Rig r;
        auto *v = new QVBoxLayout(&r.host);
        const InformationPanel info = buildInformationPanel(&r.host, QString(), true);
        v->addWidget(info.widget);
        GameFilesContext ctx;
        ctx.window = &r.host;
        ctx.game = r.fx.game.get();
        ctx.model = &r.fx.model;
        ctx.clock = &r.fx.clock;
        ctx.assetsDir = QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/data/assets");
        ctx.dataPaths = [&r] {
            UserDataPaths p;
            p.database = r.fx.dir.filePath("zeldb");
            p.pgn = r.fx.dir.filePath("pgn");
            p.savedGames = r.fx.dir.filePath("pgn/savedgames");
            return p;
        };
        ctx.activeProfile = [] { return QStringLiteral("ada"); };
        QStringList talk;
        ctx.showTalk = [&talk](const QString &t) { talk << t; };
        GameFilesServices files(ctx);
        files.installInto(r.fx.game->hooks());
        files.connectPanels(info);
        QJsonObject career{{"id", "career-9"}, {"type", "official"}, {"division_name", "Novice League"}, {"season", 2}};
        int careerRestored = 0;
        r.services->connectGameFiles(files, [&] { return QJsonValue(QJsonObject{{"active", true}, {"season", 2}}); },
                                     [&](const QJsonObject &c) { careerRestored += c.value("season").toInt(); });

        PresetTournament &t = r.event({"Aldo"});  // the player has White against Aldo
        t.mutableState().extra.insert("career", career);
        GameController &g = *r.fx.game;
        r.fx.engine->setResponder(line({"e2e4", "e7e5", "g1f3", "b8c6"}));
        QVERIFY(r.services->start_tournament_player_game());
        QVERIFY(r.fx.play("e2e4"));
        QVERIFY(r.runUntil([&] { return g.state().move_history.size() == 2; }));
        const QString pgn = files.current_pgn_text();
        QVERIFY2(pgn.contains("[Event \"" + t.state().name + "\"]") && pgn.contains("[Round \"1\"]"), qPrintable(pgn));

        info.saveGameButton->click();
        auto *preview = qobject_cast<PgnPreviewDialog *>(files.lastDialog());
        QVERIFY(preview);
        const QString gam = r.fx.dir.filePath("tournament.gam");
        QVERIFY(preview->saveTo(gam));
        const QJsonObject doc = QJsonDocument::fromJson(readFile(gam)).object();
        QCOMPARE(doc.value("tournament_kind").toString(), QStringLiteral("preset"));
        QCOMPARE(doc.value("tournament_pending").toObject().value("kind").toString(), QStringLiteral("player"));
        QCOMPARE(doc.value("tournament_state").toObject().value("name").toString(), t.state().name);
        QCOMPARE(doc.value("career_state").toObject().value("season").toInt(), 2);
        QVERIFY(!readFile(gam).contains("\"rating\""));

        // As after a restart: no game waits any more and the game on the board ended.
        r.services->drop_tournament_game();
        g.resign_game();
        QVERIFY(!t.pairing({0, 0})->finished());
        QVERIFY(files.load_saved_game_path(gam));
        QVERIFY(r.services->tournamentGamePending());
        QVERIFY(g.state().tournament_controls_locked);
        QCOMPARE(careerRestored, 2);
        QCOMPARE(g.state().move_history, (QStringList{"e2e4", "e7e5"}));
        QVERIFY(r.fx.play("g1f3"));
        QVERIFY(r.runUntil([&] { return g.state().move_history.size() == 4; }));
        g.resign_game();
        QCOMPARE(*t.pairing({0, 0})->result, QStringLiteral("0-1"));
        const GameArchive::ReadResult archived = GameArchive(files.archivePath()).readAll();
        QVERIFY(!archived.records.empty());
        const QJsonObject rec = archived.records.back();
        QCOMPARE(rec.value("tournament").toObject().value("name").toString(), t.state().name);
        QCOMPARE(rec.value("tournament").toObject().value("career").toObject().value("event_id").toString(),
                 QStringLiteral("career-9"));
        QVERIFY(rec.value("pgn").toString().contains("[Round \"1\"]"));

        // The same file again: the pairing has been played; the game loads as a casual one.
        QVERIFY(files.load_saved_game_path(gam));
        QVERIFY(!r.services->tournamentGamePending());
        QVERIFY(talk.last().contains("Tournament game already played"));
        QVERIFY(!g.state().tournament_controls_locked);
    }

    // A career event's window has the career progress button; another event's has none.
    void careerProgressButton()
    {
        Rig r;
        int opened = 0;
        r.services->openCareerProgress = [&] { ++opened; };
        PresetTournament &t = r.event({"Aldo", "Bice"});
        r.services->open_tournament();
        auto *w = qobject_cast<PresetTournamentWindow *>(r.services->tournamentWindow());
        QVERIFY(w && w->careerButton());
        QVERIFY(!w->careerButton()->isVisibleTo(w));
        t.mutableState().extra.insert("career", QJsonObject{{"id", "career-1"}, {"type", "official"}});
        w->refresh();
        QVERIFY(w->careerButton()->isVisibleTo(w));
        QTest::mouseClick(w->careerButton(), Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    // Saved games carry the event without ratings; restoring puts the event and its pending
    // game back so the finished game is recorded; a pairing played since is refused.
    void savedGameCarriesTheEvent()
    {
        Rig r;
        PresetTournament &t = r.event({"Aldo", "Bice"});
        GameController &g = *r.fx.game;
        r.services->simulate_tournament_round();
        const PairingRef mine = *t.nextPlayerPairing();
        QVERIFY(r.services->start_tournament_player_game());
        const PresetTournamentGames::SavedCopies copies = r.services->tournamentGames().savedCopies();
        QCOMPARE(copies.kind, QStringLiteral("preset"));
        QCOMPARE(copies.pending.value("kind").toString(), QStringLiteral("player"));
        QCOMPARE(copies.pending.value("round").toInt(), mine.round);
        const QJsonObject doc = savedgame::makeDocument("p1", g.saved_game_state(), copies.kind, copies.state, copies.pending,
                                                        QJsonValue(), QDateTime::currentDateTime());
        QVERIFY(!QJsonDocument(doc).toJson().contains("\"rating\""));
        savedgame::Refusal refusal;
        const auto restorable = savedgame::check(QJsonDocument(doc).toJson(), "p1", &refusal);
        QVERIFY2(restorable, qPrintable(refusal.reason));
        QCOMPARE(restorable->tournamentKind, QStringLiteral("preset"));

        // As after a restart: the game and its pending pairing are gone; the event was replaced.
        r.services->drop_tournament_game();
        t.forget();
        QVERIFY(!r.services->tournamentGamePending());
        QString error;
        QVERIFY2(r.services->restore_saved_tournament(restorable->tournamentState, restorable->tournamentPending, &error),
                 qPrintable(error));
        QVERIFY(r.services->tournamentGamePending());
        QVERIFY(g.state().tournament_controls_locked);
        QCOMPARE(t.state().player("Aldo")->rating, 700);  // the current rating, not a copy's
        QCOMPARE(t.state().player(HUMAN_PARTICIPANT_ID)->rating, r.fx.session->settings().player_elo);
        // The restored game goes on and ends: the event records it.
        r.fx.engine->setResponder(line());
        g.set_rated_game(true);
        g.start_new_game();
        QVERIFY(r.runUntil([&] { return g.state().move_history.size() == 1; }));
        QVERIFY(r.fx.play("e7e5"));
        g.resign_game();
        QVERIFY(t.pairing(mine)->finished());
        QVERIFY(!g.state().tournament_controls_locked);

        // The same copy again: that pairing has been played.
        QVERIFY(!r.services->restore_saved_tournament(restorable->tournamentState, restorable->tournamentPending, &error));
        QCOMPARE(error, QStringLiteral("Tournament game already played"));
        QVERIFY(!r.services->tournamentGamePending());
    }
};

QTEST_MAIN(TstTournamentGames)
#include "tst_tournamentgames.moc"
