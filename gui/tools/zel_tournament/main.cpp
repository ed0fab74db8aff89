// zel_tournament: runs a preset tournament headless, from the category choice to the
// final standings, and resumes the event saved in the data folder when there is one.
//
//   zel_tournament --data DIR --personalities DIR [--registry FILE] [--engine PATH]
//                  [--category N] [--format "Round Robin"|Swiss] [--participants N]
//                  [--ids a,b,c] [--rounds N] [--games-per-pair N] [--seed N]
//                  [--simulate [--delay-ms N]] [--base-ms N] [--inc-ms N] [--quiet]
//
// DIR holds zeldb/tournament_state.json, zeldb/tournament_history.jsonl, tournaments/
// and zel.debug. Personality ratings change (the event is rated and personalities may
// change), so point --personalities at a folder you are willing to see rewritten.

#include "competitions/headlessenginegame.h"
#include "competitions/presettournament.h"
#include "competitions/standings.h"
#include "competitions/tournamentdebug.h"
#include "competitions/tournamentflow.h"
#include "engines/engineeventhub.h"
#include "base/clocksource.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

// Sets up the data, loads or creates the event, attaches a game player and runs the flow in the
// event loop until it finishes. Returns 0 after the final report, 1 when the event can't be
// created, 2 when a required option is missing and 3 when a game of the human player is due.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption data("data", "Data folder.", "dir");
    const QCommandLineOption personalities("personalities", "Personality folder.", "dir");
    const QCommandLineOption registry("registry", "external_uci_engines.json.", "file");
    const QCommandLineOption engine("engine", "The ZEL_26.7 executable (real games).", "path");
    const QCommandLineOption category("category", "Category index 0-9.", "n", "0");
    const QCommandLineOption format("format", "Round Robin or Swiss.", "name", "Round Robin");
    const QCommandLineOption participants("participants", "Number of participants.", "n", "4");
    const QCommandLineOption ids("ids", "Participant identifiers, comma-separated.", "list");
    const QCommandLineOption rounds("rounds", "Swiss rounds.", "n");
    const QCommandLineOption gpp("games-per-pair", "Games per pairing.", "n", "1");
    const QCommandLineOption seed("seed", "Seed of the event.", "n", "0");
    const QCommandLineOption simulate("simulate", "Simulate the games.");
    const QCommandLineOption delay("delay-ms", "Pause before each simulated result.", "n", "0");
    const QCommandLineOption baseMs("base-ms", "Engine games: base time per side.", "n", "4000");
    const QCommandLineOption incMs("inc-ms", "Engine games: increment.", "n", "50");
    const QCommandLineOption quiet("quiet", "Print only the final standings.");
    cli.addOptions({data, personalities, registry, engine, category, format, participants, ids, rounds, gpp, seed,
                    simulate, delay, baseMs, incMs, quiet});
    cli.process(app);
    if (!cli.isSet(data) || !cli.isSet(personalities)) {
        std::fprintf(stderr, "zel_tournament: --data and --personalities are required\n");
        return 2;
    }
    QTextStream out(stdout);
    const QDir dir(cli.value(data));
    // The state, history and ledger files below lie in this folder, so it is made before the
    // objects that are given their paths.
    QDir().mkpath(dir.filePath("zeldb"));
    // Log lines go to stderr, which keeps stdout for the progress lines and the final report.
    auto log = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };

    // The objects from here on are declared in order of use: each is handed to later ones, and C++
    // destroys them in reverse, so users go before what they use.
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(cli.value(personalities));
    if (cli.isSet(registry))
        catalogue.load_external_engines(cli.value(registry));
    RatingStore ratings(catalogue, log);
    ratings.setPersonalityDynamicRating(true);
    ratings.setExternalDynamicRating(true);
    ratings.setLedgerPath(dir.filePath("zeldb/rating_games.json"));
    PresetTournament tournament(catalogue, ratings,
                                {dir.filePath("zeldb/tournament_state.json"),
                                 dir.filePath("zeldb/tournament_history.jsonl"), dir.filePath("tournaments")},
                                log);
    tournament.reportContext().hash = 16;
    // Captures ratings by reference. That holds because ratings is declared before the tournament
    // and so outlives it.
    tournament.reportContext().ratedGames = [&](const QString &id) { return ratings.ratedGames(id); };
    TournamentDebugLog transcript(dir.filePath("zel.debug"), log);

    SystemClockSource clock;
    PresetTournamentFlow flow(tournament, clock);
    // Loading comes before begin(), and the stage after begin() decides what follows. The event
    // options of the command line are read only while a category is still to be chosen; a resumed
    // event past that stage ignores them.
    const bool resumed = tournament.load();
    flow.begin();
    if (flow.stage() == PresetTournamentFlow::Stage::ChoosingCategory) {
        auto &o = flow.options();
        // Nobody can play a game here, so a new event is created without the player.
        o.includePlayer = false;
        o.format = cli.value(format);
        // toInt() yields 0 for text that isn't a number, so "--participants four" is passed on as
        // 0.
        o.participants = cli.value(participants).toInt();
        o.gamesPerPair = cli.value(gpp).toInt();
        o.seed = cli.value(seed).toULongLong();
        o.minutes = 1;
        // Without --rounds the value already in the options stands.
        if (cli.isSet(rounds))
            o.rounds = cli.value(rounds).toInt();
        flow.chooseCategory(cli.value(category).toInt());
        // Empty parts are dropped, so "a,,b" gives two identifiers. Without --ids the list is
        // empty.
        const QStringList chosen = cli.isSet(ids) ? cli.value(ids).split(',', Qt::SkipEmptyParts) : QStringList();
        if (!flow.chooseParticipants(chosen)) {
            std::fprintf(stderr, "zel_tournament: the event could not be created\n");
            return 1;
        }
        // Called only for an event created in this run; a resumed one skips it.
        transcript._begin_tournament_debug(true);
    }
    if (!cli.isSet(quiet))
        out << (resumed ? "resumed " : "created ") << tournament.state().name << " ("
            << tournament.state().gamesPlayed() << " games played)\n" << Qt::flush;

    // Declared before the player, which holds pointers to the hub and its log queue, so the player
    // is destroyed first.
    EngineEventHub hub;
    hub.startTimers();
    std::unique_ptr<TournamentGamePlayer> player;
    if (cli.isSet(simulate)) {
        player = std::make_unique<SimulatedGamePlayer>(tournament, clock, cli.value(delay).toInt());
    } else {
        if (!cli.isSet(engine)) {
            std::fprintf(stderr, "zel_tournament: --engine or --simulate is required\n");
            return 2;
        }
        HeadlessEngineGamePlayer::Options o;
        o.enginePath = cli.value(engine);
        o.baseMs = cli.value(baseMs).toLongLong();
        o.incrementMs = cli.value(incMs).toLongLong();
        player = std::make_unique<HeadlessEngineGamePlayer>(o, catalogue, &hub, &hub.logQueue(), &transcript);
    }
    // The flow gets a plain pointer, while the unique_ptr here keeps ownership and must hold the
    // player until the event loop has ended.
    flow.setGamePlayer(player.get());
    // Rounds count from 0 inside and from 1 in print, so r = 0 shows as "round 1". A pairing
    // without a black side is printed as BYE.
    QObject::connect(&flow, &PresetTournamentFlow::gameFinished, [&](int r, int i, const QString &res, const QString &term) {
        if (cli.isSet(quiet))
            return;
        const TournamentPairing *p = tournament.pairing({r, i});
        out << "game " << tournament.state().gamesPlayed() << ": round " << r + 1 << " " << p->white << " - "
            << p->black.value_or("BYE") << " " << res << " (" << term << ")\n" << Qt::flush;
    });
    // quit() makes app.exec() below return 0, which leads on to the final report.
    QObject::connect(&flow, &PresetTournamentFlow::finished, &app, [&] { app.quit(); });
    // A resumed event may still include the player. Exit code 3 then comes back from app.exec()
    // and is returned below without printing the standings.
    QObject::connect(&flow, &PresetTournamentFlow::stageChanged, &app, [&](PresetTournamentFlow::Stage s) {
        if (s == PresetTournamentFlow::Stage::WaitingForPlayer) {
            std::fprintf(stderr, "zel_tournament: the player's own game is due; play it in the program\n");
            app.exit(3);
        }
    });
    // An event that is already finished skips the event loop and goes straight to its report. The
    // signals are connected above, before run(), so that nothing it emits is missed.
    if (flow.stage() != PresetTournamentFlow::Stage::Finished) {
        flow.run();
        const int rc = app.exec();
        if (rc != 0)
            return rc;
    }
    // Printed with --quiet as well, which silences only the progress lines.
    out << tournamentTextReport(tournament.state(), tournament.reportContext()) << Qt::flush;
    return 0;
}
