// Choosing the opponent of a game against an engine: a registered WinBoard engine takes
// the playing engine's place and plays through the game controller; a personality
// brings the own engine's client back (the very same object, started again); a failed
// start leaves everything as it was. The analysis engine swaps the same way. A saved game
// brings back the engine it was played against, or is refused with nothing changed.

#include "../gui_game/gametestsupport.h"

#include "engines/enginemanager.h"
#include "engines/winboardenginemanager.h"
#include "game/externalopponents.h"
#include "persistence/savedgame.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks that ExternalOpponents swaps engine clients while keeping the session, the game
// controller and the stored settings in agreement. The own engines are scripted clients inside the
// test, while the registered ones are separate programs that follow a small script of lines to
// expect and to send. Each test builds a fresh Rig, makes a choice by id, and then compares the
// session's client with the active id held by the controller or the settings. Ids with the "ext:"
// prefix name registry entries, whereas a personality goes by its plain name. The analysis calls
// take the registry id without the prefix.
QString writeText(const QString &path, const QString &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

// A saved game's content as the file would give it back.
savedgame::Restorable restorable(const QJsonObject &game)
{
    const QJsonObject doc = savedgame::makeDocument(QString(), game, QString(), {}, {}, QJsonValue(),
                                                    QDateTime(QDate(2026, 12, 15), QTime(5, 0)));
    savedgame::Refusal refusal;
    const auto r = savedgame::check(QJsonDocument(doc).toJson(), QString(), &refusal);
    if (!r)
        qFatal("saved game refused: %s", qPrintable(refusal.key + QLatin1Char(' ') + refusal.reason));
    return *r;
}

// Member order matters: the registry file lives in the fixture's temporary directory, and
// opponents holds raw pointers to the registry, session and game. Reverse destruction therefore
// ends opponents before what it points to. The telemetry callback captures this, so a Rig has to
// stay where it was built.
struct Rig {
    GameFixture f;
    ExternalEngineRegistry registry{f.dir.filePath("external_uci_engines.json")};
    QString wbId, uciId, missingId;
    std::unique_ptr<ExternalOpponents> opponents;
    int telemetry = 0;

    Rig()
    {
        // Both scripted clients are marked as the own engine before ExternalOpponents is built on
        // the session that holds them.
        f.engine->setOwnEngine(true);
        f.analysis->setOwnEngine(true);
        ExternalEngineEntry wb, uci, missing;
        wb.path = FAKE_WINBOARD_PATH;
        // The script's path is passed as the engine's command line. After the handshake it waits
        // for "go", writes one thinking line (depth 1, score 15, 10 centiseconds, 1000 nodes), and
        // then answers Nf6. It holds one answer, so a second "go" would get no move.
        wb.command_line_parameters =
            writeText(f.dir.filePath("wb.txt"), "expect xboard\nexpect protover 2\n"
                                                "send feature myname=\"Fake WB\" setboard=1 done=1\n"
                                                "skip-until go\nsend 1 15 10 1000 Nf6\nsend move Nf6\n"
                                                "skip-until quit\n");
        wb.protocol = "WB2";
        wb.nickname = "Fairy Fake";
        // With this flag set, the plate is expected to show "Fairy Fake" and not the "Fake WB"
        // that the engine reports in its handshake.
        wb.use_nickname = true;
        wb.elo = "1650";
        wb.country = "Germany";
        uci.path = FAKE_ENGINE_PATH;
        // This entry sets neither protocol nor nickname. The analysis test relies on both
        // defaults: it expects an EngineManager, and the name "Fake UCI" taken from the handshake.
        uci.command_line_parameters =
            writeText(f.dir.filePath("uci.txt"), "expect uci\nsend id name Fake UCI\nsend uciok\n"
                                                 "expect isready\nsend readyok\nskip-until quit\n");
        // No file is created at this path, so starting this entry has to fail.
        missing.path = f.dir.filePath("not-there");
        // The order of these three calls fixes the order of the picker's last rows: the WinBoard
        // entry ends up third from the end.
        wbId = registry.upsert(wb);
        uciId = registry.upsert(uci);
        missingId = registry.upsert(missing);
        registry.save();
        ExternalOpponents::Context c;
        c.session = f.session.get();
        c.game = f.game.get();
        c.registry = &registry;
        c.ownEnginePath = FAKE_ENGINE_PATH;  // must exist; the kept client comes back instead
        c.personalityDir = QString::fromUtf8(ZEL_SOURCE_DIR) + "/data/engines/ZEL_26.7/personality";
        // Counts the thinking lines that reach the playing engine's telemetry. The contents don't
        // matter here.
        c.onPlayingAnalysis = [this](AnalysisInfo) { ++telemetry; };
        opponents = std::make_unique<ExternalOpponents>(c);
    }
};

}  // namespace

class TestExternalOpponents : public QObject {
    Q_OBJECT
private slots:
    void pickerRowsAndWhenItMayOpen()
    {
        Rig r;
        const auto rows = opponentRows(QString::fromUtf8(ZEL_SOURCE_DIR) + "/data/engines/ZEL_26.7/personality", r.registry);
        QVERIFY(rows.size() > 3);
        QVERIFY(!rows.front().isEngine());                 // personalities first
        QCOMPARE(rows[rows.size() - 3].id, "ext:" + r.wbId);  // then the registry in file order
        QCOMPARE(rows[rows.size() - 3].name, QString("Fairy Fake"));
        QCOMPARE(rows[rows.size() - 3].rating, std::optional<int>(1650));
        QCOMPARE(rows[rows.size() - 3].protocol, QString("WB2"));
        QVERIFY(r.opponents->picker_allowed());
        r.f.game->start_new_game();
        QVERIFY(r.f.play("e2e4"));
        QVERIFY2(r.f.game->state().game_active && !r.f.game->state().game_finished, qPrintable(r.f.game->state().last_game_termination));
        QVERIFY(!r.opponents->picker_allowed());  // a game runs
        QVERIFY(!r.opponents->choose_opponent("ext:" + r.wbId, false));
        r.f.game->resign_game();
        QVERIFY(r.opponents->picker_allowed());  // the game is over
        r.f.game->on_mode_changed("human_vs_human");
        QVERIFY(!r.opponents->picker_allowed());  // not a game against an engine
    }

    // An engine registered without a rating plays at the default rating: 1200 on its plate.
    void engineWithoutRatingShowsTheDefaultRating()
    {
        Rig r;
        ExternalEngineEntry bare = *r.registry.get(r.uciId);
        bare.id.clear();
        bare.elo.clear();
        const QString bareId = r.registry.upsert(bare);
        QVERIFY(r.registry.get(bareId)->elo.isEmpty());
        QCOMPARE(r.opponents->registered_face("ext:" + bareId)->rating, QString("1200"));
        QCOMPARE(r.opponents->registered_face("ext:" + r.wbId)->rating, QString("1650"));
        QVERIFY(r.opponents->choose_opponent("ext:" + bareId, false));
        QCOMPARE(r.f.game->plate(Side::Black).rating, QString("1200"));
    }

    void registeredEngineTakesOverAndTheOwnEngineComesBack()
    {
        Rig r;
        ScriptedEngineClient *own = r.f.engine;
        QSignalSpy changed(r.opponents.get(), &ExternalOpponents::opponentChanged);

        QVERIFY(r.opponents->choose_opponent("ext:" + r.wbId, true));
        auto *wb = qobject_cast<WinBoardEngineManager *>(r.f.session->playing());
        QVERIFY(wb && wb->isRunning());
        QCOMPARE(own->stopCount(), 1);  // kept aside, stopped
        QCOMPARE(r.f.game->state().active_external_engine_id, r.wbId);
        QCOMPARE(r.f.session->settings().active_external_engine_id, r.wbId);
        QVERIFY(r.f.game->state().rated_game);
        QCOMPARE(r.opponents->current_opponent(), "ext:" + r.wbId);
        const GameController::Plate plate = r.f.game->plate(Side::Black);
        QCOMPARE(plate.name, QString("Fairy Fake"));
        QCOMPARE(plate.rating, QString("1650"));
        QCOMPARE(plate.country, QString("Germany"));
        QCOMPARE(changed.count(), 1);

        // A failed start leaves the registered engine in place.
        QVERIFY(!r.opponents->choose_opponent("ext:" + r.missingId, false));
        QCOMPARE(r.f.session->playing(), wb);
        QCOMPARE(r.f.game->state().active_external_engine_id, r.wbId);

        // A game: the person opens, the WinBoard engine answers through the controller.
        r.f.game->start_new_game();
        QVERIFY(r.f.play("e2e4"));
        QTRY_COMPARE_WITH_TIMEOUT(r.f.game->state().move_history, (QStringList{"e2e4", "g8f6"}), 5000);
        QVERIFY(r.telemetry >= 1);  // its thinking line reached the playing engine's telemetry
        QCOMPARE(r.f.game->state().move_uci_info.size(), 1);  // its thinking came with its move
        QCOMPARE(r.f.game->state().move_uci_info.first().value("depth"), QString("1"));
        r.f.game->resign_game();
        QCOMPARE(r.f.archived, QStringList{"0-1 resignation"});

        // A personality: the own engine's own client returns, started and in character.
        const QString personality = r.f.game->state().current_personality.name;
        QVERIFY(r.opponents->choose_opponent(personality, false));
        QCOMPARE(static_cast<EngineClient *>(r.f.session->playing()), static_cast<EngineClient *>(own));
        QVERIFY(own->isRunning());
        QCOMPARE(own->optionValue("Personality"), personality);
        QVERIFY(r.f.game->state().active_external_engine_id.isEmpty());
        QVERIFY(r.f.session->settings().active_external_engine_id.isEmpty());
        QCOMPARE(r.f.game->plate(Side::Black).name, r.f.game->state().current_personality.display);
        // Its answers still reach the controller.
        own->setResponder([](const ScriptedEngineClient::Request &) {
            return std::optional<ScriptedEngineClient::Reply>(ScriptedEngineClient::Reply{QString("e7e5"), {}, 0, {}});
        });
        r.f.game->start_new_game();
        r.f.play("e2e4");
        r.f.clock.run_due();
        QCOMPARE(r.f.game->state().move_history, (QStringList{"e2e4", "e7e5"}));
    }

    void modeChangesBringTheOwnEngineBack()
    {
        Rig r;
        QVERIFY(r.opponents->choose_opponent("ext:" + r.wbId, false));
        r.f.game->start_new_game();
        r.f.play("e2e4");
        QVERIFY(!r.opponents->use_own_engine());  // not while a game runs
        QVERIFY(qobject_cast<WinBoardEngineManager *>(r.f.session->playing()));
        r.f.game->resign_game();
        r.f.game->on_mode_changed("personality_match");
        QVERIFY(r.opponents->use_own_engine());
        QCOMPARE(static_cast<EngineClient *>(r.f.session->playing()), static_cast<EngineClient *>(r.f.engine));
        QCOMPARE(r.f.game->state().game_mode, QString("personality_match"));  // the mode stays
        QVERIFY(r.f.game->state().active_external_engine_id.isEmpty());
        QVERIFY(r.f.session->settings().active_external_engine_id.isEmpty());
    }

    void storedChoicesAtStartUp()
    {
        Rig r;
        r.f.session->settings().active_external_engine_id = r.wbId;
        r.f.session->settings().analysis_external_engine_id = r.wbId;  // WinBoard: cannot analyse here
        r.opponents->apply_stored_choices();
        QVERIFY(qobject_cast<WinBoardEngineManager *>(r.f.session->playing()));
        QCOMPARE(r.f.game->state().active_external_engine_id, r.wbId);
        QVERIFY(r.f.session->settings().analysis_external_engine_id.isEmpty());  // forgotten

        Rig gone;
        gone.f.session->settings().active_external_engine_id = "ext_999";
        gone.opponents->apply_stored_choices();
        QCOMPARE(static_cast<EngineClient *>(gone.f.session->playing()), static_cast<EngineClient *>(gone.f.engine));
        QVERIFY(gone.f.session->settings().active_external_engine_id.isEmpty());
        QVERIFY(gone.f.game->state().active_external_engine_id.isEmpty());
        r.f.session->stop_engines();
    }

    // The settings window's flows: a configuration is stored into the entry (the engine's
    // own name only where the entry has none), the picker's analysis choice is told even
    // when nothing is swapped, and the mode selector starts every mode from the own engine.
    void configurationAnalysisChoiceAndModeFlows()
    {
        Rig r;
        const QJsonObject options{{"Hash", 64}};
        QVERIFY(r.opponents->store_configuration(r.uciId, options, "Fake UCI 2", "UCI"));
        QVERIFY(r.opponents->store_configuration(r.uciId, options, "Another name", QString()));
        ExternalEngineRegistry reread(r.registry.filePath());
        reread.load();
        QCOMPARE(reread.get(r.uciId)->uci_options, options);
        QCOMPARE(reread.get(r.uciId)->id_name, QString("Fake UCI 2"));
        QCOMPARE(reread.get(r.uciId)->protocol, QString("UCI"));
        QVERIFY(!r.opponents->store_configuration("gone", options, "X", "UCI"));

        QSignalSpy changed(r.opponents.get(), &ExternalOpponents::analysisEngineChanged);
        r.opponents->choose_analysis_engine({});  // the own engine again: only the names
        QCOMPARE(changed.count(), 1);
        r.opponents->choose_analysis_engine(r.missingId);  // cannot start: logged, the names told
        QCOMPARE(r.f.session->settings().analysis_external_engine_id, QString());
        QCOMPARE(changed.count(), 2);
        r.opponents->choose_analysis_engine(r.uciId);
        QCOMPARE(r.f.session->settings().analysis_external_engine_id, r.uciId);
        QCOMPARE(changed.count(), 3);

        QVERIFY(r.opponents->choose_opponent("ext:" + r.wbId, false));
        r.f.game->on_mode_changed("human_vs_human");
        QVERIFY(!r.opponents->mode_chosen("human_vs_human"));
        QVERIFY(r.f.game->state().active_external_engine_id.isEmpty());  // the own engine plays again
        r.f.game->on_mode_changed("human_vs_zel");
        QVERIFY(r.opponents->mode_chosen("human_vs_zel"));  // the picker opens
        r.f.game->start_new_game();
        QVERIFY(r.f.play("e2e4"));
        QVERIFY(!r.opponents->mode_chosen("human_vs_human"));  // refused while the game runs
    }

    // Follows the change signal through three requests: one that changes nothing, one swap, and
    // one removal that swaps back.
    void analysisEngineSwapsAndComesBackOnRemoval()
    {
        Rig r;
        ScriptedEngineClient *ownAnalysis = r.f.analysis;
        QSignalSpy changed(r.opponents.get(), &ExternalOpponents::analysisEngineChanged);
        QCOMPARE(r.opponents->analysis_engine_name(), QString("ZEL 26.7 Tavrel Tolq"));
        // An empty id stands for the own engine. The call succeeds, but listeners hear nothing
        // because the client stays the same.
        QVERIFY(r.opponents->set_analysis_engine({}));  // already the own engine: nothing swapped
        QCOMPARE(changed.count(), 0);

        QVERIFY(r.opponents->set_analysis_engine(r.uciId));
        QVERIFY(qobject_cast<EngineManager *>(r.f.session->analysis()));
        QCOMPARE(r.f.session->settings().analysis_external_engine_id, r.uciId);
        QCOMPARE(r.opponents->analysis_engine_name(), QString("Fake UCI"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ownAnalysis->stopCount(), 1);

        // Removing it brings the own analysis client back, talk off.
        QVERIFY(r.opponents->remove_engine(r.uciId));
        QCOMPARE(static_cast<EngineClient *>(r.f.session->analysis()), static_cast<EngineClient *>(ownAnalysis));
        QVERIFY(ownAnalysis->isRunning());
        QCOMPARE(ownAnalysis->optionValue("Talk"), QString("false"));
        // Removing the engine in use counts as a change of its own, so the signal goes from 1 to
        // 2.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!r.registry.get(r.uciId));
        // A second registry object reads the same file, which shows that the removal was saved and
        // not just made in memory. Three entries less one leaves two.
        ExternalEngineRegistry reread(r.registry.filePath());
        reread.load();
        QCOMPARE(reread.entries().size(), std::size_t(2));
    }

    void savedGameBringsBackItsRegisteredOpponent()
    {
        Rig r;
        r.opponents->installInto(r.f.game->hooks());
        ScriptedEngineClient *own = r.f.engine;
        const QString personality = r.f.game->state().current_personality.name;
        // A game against the registered engine, saved after its first answer.
        QVERIFY(r.opponents->choose_opponent("ext:" + r.wbId, false));
        r.f.game->start_new_game();
        QVERIFY(r.f.play("e2e4"));
        QTRY_COMPARE_WITH_TIMEOUT(r.f.game->state().move_history, (QStringList{"e2e4", "g8f6"}), 5000);
        const QJsonObject saved = r.f.game->saved_game_state();
        QCOMPARE(saved.value("active_external_engine_id").toString(), r.wbId);
        r.f.game->resign_game();

        // The own engine plays now; restoring starts the registered engine as the opponent.
        QVERIFY(r.opponents->choose_opponent(personality, false));
        QCOMPARE(static_cast<EngineClient *>(r.f.session->playing()), static_cast<EngineClient *>(own));
        QString error;
        QVERIFY2(r.f.game->restore_saved_game(restorable(saved), &error), qPrintable(error));
        auto *wb = qobject_cast<WinBoardEngineManager *>(r.f.session->playing());
        QVERIFY(wb && wb->isRunning());
        QCOMPARE(r.f.game->state().active_external_engine_id, r.wbId);
        QCOMPARE(r.f.session->settings().active_external_engine_id, r.wbId);
        QCOMPARE(r.f.game->plate(Side::Black).name, QString("Fairy Fake"));
        QVERIFY(r.f.game->state().game_active && !r.f.game->state().game_finished);
        QCOMPARE(r.f.game->state().move_history, (QStringList{"e2e4", "g8f6"}));
        r.f.game->resign_game();

        // An engine that is gone or cannot start: refused, and nothing has changed.
        const QString fenBefore = r.f.game->board().fen();
        for (const QString &id : {r.missingId, QString("ext_999")}) {
            QJsonObject other = saved;
            other.insert("active_external_engine_id", id);
            other.insert("move_history", QJsonArray{"d2d4"});
            other.insert("fen", "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");
            error.clear();
            QVERIFY2(!r.f.game->restore_saved_game(restorable(other), &error), qPrintable(id));
            QCOMPARE(error, LanguageCatalog::instance().tr(r.f.session->settings().language, "saved_game_engine_unavailable"));
            QCOMPARE(static_cast<EngineClient *>(r.f.session->playing()), static_cast<EngineClient *>(wb));
            QCOMPARE(r.f.game->state().active_external_engine_id, r.wbId);
            QCOMPARE(r.f.game->state().move_history, (QStringList{"e2e4", "g8f6"}));
            QCOMPARE(r.f.game->board().fen(), fenBefore);
            QVERIFY(r.f.game->state().game_finished);
        }

        // A game against a personality brings the own engine back in its place.
        QJsonObject mine = saved;
        mine.insert("active_external_engine_id", QString());
        QVERIFY2(r.f.game->restore_saved_game(restorable(mine), &error), qPrintable(error));
        QCOMPARE(static_cast<EngineClient *>(r.f.session->playing()), static_cast<EngineClient *>(own));
        QVERIFY(own->isRunning());
        QVERIFY(r.f.game->state().active_external_engine_id.isEmpty());
        QCOMPARE(own->optionValue("Personality"), personality);
        r.f.session->stop_engines();
    }
};

// No widgets are used, so a core application is enough: its event loop serves the engine processes
// and needs no display.
QTEST_GUILESS_MAIN(TestExternalOpponents)
#include "tst_externalopponents.moc"
