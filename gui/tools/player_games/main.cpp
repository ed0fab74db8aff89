// zel_player_games --data DIR --personalities DIR [--games N] [--seed N] [--linger-ms MS]
// Continues the preset tournament in DIR ("zeldb/tournament_state.json"), or starts one
// with every personality of the folder and the player, and plays N of the player's rated
// games with simulated results (the computer pairings of a round are simulated as they
// come). The player's rating and history live in DIR/profile.json, written as the
// program writes the profile: once the event's state holds the game. With --linger-ms
// the tool waits before that write, printing "between writes: profile" to stderr.
#include "competitions/gamerecording.h"
#include "competitions/presettournament.h"
#include "base/jsonfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <cstdio>
#include <random>

// Plays simulated rated games for one player inside a preset tournament and keeps that player's
// rating and history in a profile file. The profile is read first and its rating goes into the
// RatingStore, which the tournament and planFinishedGame() share. The loop then takes the player's
// next pairing, draws a result from the two ratings and hands it to recordGame(); while there is
// no such pairing, a simulated round moves the event on. The profile is written from
// onPlayerRecord, which therefore has to be set before the first game.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"data", "Folder for the tournament and profile files.", "dir"});
    p.addOption({"personalities", "Personality folder.", "dir"});
    p.addOption({"games", "The player's games to play.", "n", "1"});
    p.addOption({"seed", "Random seed.", "n", "2026"});
    p.addOption({"linger-ms", "Wait this long before writing the profile.", "ms", "0"});
    p.process(app);
    if (!p.isSet("data") || !p.isSet("personalities")) {
        std::fprintf(stderr, "--data and --personalities are required\n");
        return 2;
    }
    const QString data = QDir(p.value("data")).absolutePath();
    QDir().mkpath(data + "/zeldb");
    const QString profilePath = data + "/profile.json";
    auto log = [](const QString &l) { std::fprintf(stderr, "%s\n", qPrintable(l.trimmed())); };

    // The starting profile of a new folder: a rating of 1600 and no games.
    QJsonObject profile{{"player_elo", 1600}, {"history", QJsonArray()}};
    QString error;
    if (QFileInfo::exists(profilePath)) {
        const auto doc = readJsonFile(profilePath, &error);
        // An existing profile that cannot be read ends the run. Going on with the default would
        // replace the player's history at the next write.
        if (!doc || !doc->isObject()) {
            std::fprintf(stderr, "profile.json cannot be read: %s\n", qPrintable(error));
            return 1;
        }
        profile = doc->toObject();
    }
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(p.value("personalities"));
    RatingStore ratings(catalogue, log);
    ratings.setPersonalityDynamicRating(true);
    ratings.setLedgerPath(data + "/zeldb/rating_games.json");
    // Has to come before the games: results are drawn from the ratings in the store, and the
    // store's value is what goes back into the profile.
    ratings.setPlayerElo(profile.value("player_elo").toInt());
    PresetTournament tournament(catalogue, ratings,
                                {data + "/zeldb/tournament_state.json", data + "/zeldb/tournament_history.jsonl",
                                 data + "/tournaments"},
                                log);
    const int linger = p.value("linger-ms").toInt();
    // Captures the profile, the ratings and the path by reference; they are locals of main() and
    // outlive the calls made from its loop.
    tournament.onPlayerRecord = [&](const QJsonObject &record) {
        if (linger > 0) {
            std::fprintf(stderr, "between writes: profile\n");
            std::fflush(stderr);
            QThread::msleep(linger);
        }
        QJsonArray history = profile.value("history").toArray();
        // A record that is already in the history is not added again, so receiving the same one
        // twice leaves one entry. The rating below is copied from the store, not added up, and can
        // be repeated just as well.
        if (!history.contains(record))
            history.append(record);
        profile.insert("history", history);
        profile.insert("player_elo", ratings.playerElo());
        QString why;
        // A failed write is only reported; the profile in memory keeps the game, so the next
        // successful write includes it.
        if (!writeJsonAtomically(profilePath, profile, 2, false, &why))
            std::fprintf(stderr, "profile.json cannot be written: %s\n", qPrintable(why));
    };
    tournament.load();
    if (!tournament.hasState() || tournament.finished()) {
        PresetTournament::CreateOptions o;
        o.candidates = QDir(p.value("personalities")).entryList({"*.epr"}, QDir::Files, QDir::Name);
        // Takes off ".epr", so "Velmar.epr" becomes the candidate "Velmar".
        for (QString &c : o.candidates)
            c.chop(4);
        // One more than the candidates, for the player.
        o.participants = int(o.candidates.size()) + 1;
        o.shuffle = false;
        o.playerName = "Player";
        if (!tournament.create_tournament(o)) {
            std::fprintf(stderr, "the tournament cannot be made\n");
            return 1;
        }
    }
    // The same seed gives the same draws; text that is not a number counts as seed 0.
    std::mt19937_64 rng(p.value("seed").toULongLong());
    // n goes down only when a game of the player has been recorded, so simulated rounds do not use
    // up --games. The end of the tournament ends the loop early, with status 0.
    for (int n = p.value("games").toInt(); n > 0 && !tournament.finished();) {
        const auto ref = tournament.nextPlayerPairing();
        if (!ref) {
            // Zero means that nothing was simulated. Trying again would find the same state and
            // loop forever.
            if (tournament.simulate_tournament_round() == 0)
                break;
            continue;
        }
        const TournamentPairing *pairing = tournament.pairing(*ref);
        FinishedGame g;
        g.gameMode = "human_vs_zel";
        g.rated = true;
        g.termination = "checkmate";
        g.whiteId = pairing->white;
        // black is optional, so this relies on nextPlayerPairing() giving pairings that have an
        // opponent.
        g.blackId = *pairing->black;
        const double x = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        g.result = PresetTournament::simulateOutcome(ratings._participant_rating(g.whiteId),
                                                     ratings._participant_rating(g.blackId), x);
        // The plan works out the rating changes and the record, and recordGame() receives both
        // together with the result. The first 19 characters are the date and time down to the
        // second, without a zone suffix.
        const auto r = planFinishedGame(g, ratings, QDateTime::currentDateTime().toString(Qt::ISODate).left(19));
        if (!r || !tournament.recordGame(*ref, g.result, r->changes, r->record)) {
            std::fprintf(stderr, "the game cannot be recorded\n");
            return 1;
        }
        std::printf("game %s-%s %s: CSR %d\n", qPrintable(g.whiteId), qPrintable(g.blackId), qPrintable(g.result),
                    ratings.playerElo());
        --n;
    }
    return 0;
}
