// A preset tournament of four personalities run to its end with the real engine at a
// very short time control: the first round simulated, the rest played by ZEL_26.7 on the
// game controller (the main board's own game flow, with a recording view). Reports are written, ratings change, each personality file's
// "Elo" line follows its new rating and every other line stays as it was, and the
// transcript holds both engines' protocol lines.

#include "boardgames/controllergameplayer.h"
#include "competitions/presettournament.h"
#include "competitions/standings.h"
#include "competitions/tournamentdebug.h"
#include "competitions/tournamentflow.h"
#include "engines/enginemanager.h"
#include "engines/engineeventhub.h"
#include "base/clocksource.h"

#include "competitions_fixture.h"
#include "../gui_game/gametestsupport.h"

#include <QTemporaryDir>
#include <QtTest>

class TstRealTournament : public QObject {
    Q_OBJECT
private slots:
    void fourPersonalities();
};

void TstRealTournament::fourPersonalities()
{
    const QString stage = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7");
    if (!QFileInfo(stage + "/ZEL_26.7").isExecutable())
        QSKIP("ZEL_26.7 is not staged in this build");
    // A private engine folder: the program linked in, personalities copied (they get rewritten).
    QTemporaryDir dir;
    const QString engineDir = dir.filePath("engines/ZEL_26.7");
    const QString personality = engineDir + "/personality";
    QVERIFY(QDir().mkpath(personality));
    QVERIFY(QFile::link(stage + "/ZEL_26.7", engineDir + "/ZEL_26.7"));
    QFile::link(stage + "/personality/books", personality + "/books");
    const QStringList four{"Bartolo", "Greta", "Kiko", "Velmar"};
    QMap<QString, QByteArray> original;
    const QStringList copied{"Bartolo", "Greta", "Kiko", "Velmar", "ZEL_26.7_Tavrel"};
    for (const QString &id : copied) {
        original[id] = readFile(stage + "/personality/" + id + ".epr");
        QVERIFY(!original[id].isEmpty());
        writeFile(personality + "/" + id + ".epr", original[id]);
    }

    ParticipantCatalogue catalogue;
    catalogue.load_personalities(personality);
    QStringList log;
    RatingStore ratings(catalogue, [&](const QString &l) { log << l; });
    ratings.setPersonalityDynamicRating(true);
    ratings.setLedgerPath(dir.filePath("zeldb/rating_games.json"));
    PresetTournament tournament(catalogue, ratings,
                                {dir.filePath("zeldb/tournament_state.json"), dir.filePath("zeldb/tournament_history.jsonl"),
                                 dir.filePath("tournaments")},
                                [&](const QString &l) { log << l; });
    TournamentDebugLog transcript(dir.filePath("zel.debug"));
    SystemClockSource clock;
    PresetTournamentFlow flow(tournament, clock);
    flow.begin();
    flow.options().includePlayer = false;
    flow.options().participants = 4;
    flow.options().minutes = 1;
    flow.chooseCategory(0);
    QVERIFY(flow.chooseParticipants(four));
    transcript._begin_tournament_debug(true);
    QCOMPARE(tournament.state().rounds.size(), 3);

    // Round 1 simulated.
    QCOMPARE(tournament.simulate_tournament_round(), 2);
    QCOMPARE(tournament.state().current_round, 1);

    // Rounds 2 and 3 played by the engine on the game controller.
    EngineEventHub hub;
    hub.startTimers();
    GameSession session(dir.path(), dir.filePath("zel_settings.json"), clock);
    session.settings().hash = 16;
    session.settings().threads = 1;
    session.settings().talk_enabled = false;
    BoardModel model;
    RecordingView view;
    GameController controller(session, model, view, personality);
    QStringList started;
    ControllerGamePlayer engines(
        controller, session,
        [&](const QString &id, const QString &label) -> std::unique_ptr<EngineClient> {
            auto mgr = std::make_unique<EngineManager>(
                engineDir + "/ZEL_26.7", personality, &hub, EngineClient::GuiCallback(), &hub.logQueue(),
                EngineClient::AnalysisCallback(),
                [&transcript](const QString &l, const QString &d, const QString &line) {
                    transcript._write_tournament_debug(l, d, line);
                },
                label);
            if (!mgr->start())
                return nullptr;
            mgr->set_option("Threads", "1");
            mgr->set_option("Hash", "16");
            started << label + ":" + id;
            return mgr;
        },
        1000, 20);
    flow.setGamePlayer(&engines);
    QStringList terminations;
    connect(&flow, &PresetTournamentFlow::gameFinished, this,
            [&](int, int, const QString &, const QString &t) { terminations << t; });
    flow.run();
    // Four real games at a short control; on a loaded two-core runner beside the other slow
    // tests they have taken up to four minutes, so the wait is generous.
    QTRY_COMPARE_WITH_TIMEOUT(flow.stage(), PresetTournamentFlow::Stage::Finished, 480000);
    qInfo("terminations: %s", qPrintable(terminations.join(", ")));
    QCOMPARE(terminations.size(), 4);
    QVERIFY(!terminations.contains("engine failure"));
    QCOMPARE(started.size(), 8);
    QVERIFY(!controller.state().move_history.isEmpty());

    const TournamentState &s = tournament.state();
    QVERIFY(!s.active);
    QCOMPARE(s.gamesPlayed(), 6);
    // Reports.
    const QString report = QString::fromUtf8(readFile(s.report_file));
    QVERIFY(report.contains("Status: Completed"));
    QVERIFY(report.contains("CROSS TABLE"));
    QVERIFY(QString::fromUtf8(readFile(s.html_report_file)).contains("<h2>Crosstable</h2>"));
    // Ratings moved, and each file's Elo line says so with every other line unchanged.
    bool anyChange = false;
    for (const QString &id : four) {
        const int now = ratings._participant_rating(id);
        const QByteArray before = original[id];
        const int start = catalogue.match_participant_info(id).elo.toInt();
        QCOMPARE(start, now);
        QByteArray expected = before;
        const qsizetype at = expected.indexOf("\nElo = ") + 7;
        const qsizetype end = expected.indexOf('\n', at);
        const int old = expected.mid(at, end - at).trimmed().toInt();
        anyChange = anyChange || old != now;
        expected.replace(at, end - at, QByteArray::number(now) + (expected.mid(end - 1, 1) == "\r" ? "\r" : ""));
        QCOMPARE(readFile(personality + "/" + id + ".epr"), expected);
        QCOMPARE(ratings.ratedGames(id), 3);
    }
    QVERIFY(anyChange);
    // The transcript: both sides, both directions.
    const QString debug = QString::fromUtf8(readFile(dir.filePath("zel.debug")));
    QVERIFY(debug.startsWith("# ZEL Tavrel Chess tournament UCI debug\n"));
    QVERIFY(debug.contains(" --> White: go wtime"));
    QVERIFY(debug.contains(" <-- Black: bestmove "));
    QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
}

QTEST_GUILESS_MAIN(TstRealTournament)
#include "tst_realtournament.moc"
