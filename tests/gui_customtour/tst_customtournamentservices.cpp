// The main window's custom tournament over the game controller (fake clock, scripted
// engine) with the competitions' rating store: "Play my game" in the event's window puts
// the player's pairing on the board, the rated result changes the player's CSR once, the
// pairing keeps the snapshot, the game goes into the event's PGN with its key, and the
// window comes back with the event's status.

#include "../gui_competitions/competitions_fixture.h"
#include "../gui_game/gametestsupport.h"

#include "widgets/competitionservices.h"
#include "widgets/customtournamentservices.h"
#include "widgets/customtournamentwindow.h"
#include "widgets/uitext.h"

#include <QPushButton>
#include <QTest>

class TstCustomTournamentServices : public QObject {
    Q_OBJECT
private slots:
    void playMyGameOnTheBoard();
};

void TstCustomTournamentServices::playMyGameOnTheBoard()
{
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
    competitions.installInto(fx.game->hooks);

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
    custom.installInto(fx.game->hooks);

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
    QVERIFY(fx.game->game_active && fx.game->rated_game);
    QCOMPARE(fx.game->current_personality.name, QString("Aldo"));
    QCOMPARE(custom.eventAndRound()->second, first.key);
    const QStringList line{"f2f3", "e7e5", "g2g4", "d8h4"};
    for (int step = 0; step < 200 && !fx.game->game_finished; ++step) {
        if (fx.game->is_person_turn())
            QVERIFY(fx.play(line[fx.game->move_history.size()]));
        else
            fx.clock.advance(50);
    }
    QVERIFY(fx.game->game_finished);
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
    QVERIFY(!custom.boardGame().pending());
    QVERIFY(!fx.game->tournament_game_pending);
    QVERIFY(custom.window() && custom.window()->isVisible());  // the event's status again
}

QTEST_MAIN(TstCustomTournamentServices)
#include "tst_customtournamentservices.moc"
