// zel_career_season --data DIR [--personalities DIR] [--events N] [--strength CSR[,CSR...]]
//                   [--seed N] [--language CODE] [--languages DIR]
// Begins a career in DIR (its "zeldb/career_state.json", tournament state and reports) or
// continues the one there, and plays N events with simulated games. The player's games are
// drawn as if he played at the given strength; a list gives one strength per event (the
// last one repeats). Prints one line per event and the career's final state.
#include "competitions/career.h"
#include "persistence/languagecatalog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

// Builds the catalogue, ratings, tournament and career in that order, since each is handed the
// ones before it. It then loads or begins the career and plays events in a loop, checking after
// each that the career's history has grown. Returns 2 for missing arguments and 1 when the career
// or an event fails.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({"data", "Folder for the career and tournament files.", "dir"});
    p.addOption({"personalities", "Personality folder.", "dir",
                 QStringLiteral(ZEL_DATA_DIR "/engines/ZEL_26.7/personality")});
    p.addOption({"events", "Events to play.", "n", "9"});
    p.addOption({"strength", "The player's simulated strength, one per event (comma-separated).", "csr", "1800"});
    p.addOption({"seed", "Random seed.", "n", "2026"});
    p.addOption({"start-next", "After the events, start the next one and leave it unplayed."});
    p.addOption({"linger-ms", "Wait this long between the two writes of starting and of finishing an event "
                              "(printing \"between writes\" to stderr), for the crash script.", "ms", "0"});
    p.addOption({"language", "Language of the event names.", "code", "en"});
    p.addOption({"languages", "Language catalogue folder.", "dir",
                 QStringLiteral(ZEL_DATA_DIR "/assets/languages")});
    // Prints the help or a parsing error and ends the program by itself, so the code below runs
    // with known options.
    p.process(app);
    if (!p.isSet("data")) {
        std::fprintf(stderr, "--data is required\n");
        return 2;
    }
    const QString data = QDir(p.value("data")).absolutePath();
    QList<int> strengths;
    // Empty parts are skipped, so "1800,,1900" gives two strengths. An entry that is not a number
    // becomes 0.
    for (const QString &s : p.value("strength").split(',', Qt::SkipEmptyParts))
        strengths << s.trimmed().toInt();
    // The list must hold at least one value, because the loop below reads its last entry when it
    // runs out of strengths.
    if (strengths.isEmpty())
        strengths << 1800;
    const quint64 seed = p.value("seed").toULongLong();
    // Messages are trimmed so that one with its own line end does not leave a blank line. They go
    // to stderr, apart from the table on stdout.
    auto log = [](const QString &l) { std::fprintf(stderr, "%s\n", qPrintable(l.trimmed())); };

    LanguageCatalog &cat = LanguageCatalog::instance();
    cat.load_external_language_catalogues(p.value("languages"), log);
    const QString language = p.value("language");
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(p.value("personalities"));
    RatingStore ratings(catalogue, log);
    PresetTournament tournament(catalogue, ratings,
                                {data + "/zeldb/tournament_state.json", data + "/zeldb/tournament_history.jsonl",
                                 data + "/tournaments"},
                                log);
    // The translation callback keeps references to cat and language, so both must outlive the
    // career.
    Career career(catalogue, ratings, tournament, data + "/zeldb/career_state.json", log,
                  [&](const QString &key, const TrValues &v) { return cat.tr(language, key, v); });
    // The same seed also starts the generator for the simulated games below, so one option governs
    // both.
    career.seed(seed);
    career.setPlayer(QStringLiteral("Player"), QStringLiteral("Italy"));
    // Loaded before the branch below, which reads the player's rating from the tournament state.
    tournament.load();
    const auto status = career.load_career_state();
    // Stops before a new career could be begun over the damaged file.
    if (status == Career::LoadStatus::Damaged) {
        std::fprintf(stderr, "the career file is damaged (%s); it is left as it is\n", qPrintable(career.damagedReason()));
        return 1;
    }
    // The rating falls back to CAREER_START_RATING when there is no tournament state or it has no
    // record of the player.
    if (career.active()) {
        // The player's CSR lives in his profile; the tournament's player record carries it here.
        ratings.setPlayerElo(tournament.hasState() && tournament.state().player(HUMAN_PARTICIPANT_ID)
                                 ? tournament.state().player(HUMAN_PARTICIPANT_ID)->rating
                                 : CAREER_START_RATING);
    } else if (!career._begin_new_career()) {
        return 1;
    }
    const int linger = p.value("linger-ms").toInt();
    // The line is flushed before the sleep so that a script waiting for it can act while the pause
    // lasts. With 0, the default, nothing is printed and nothing waits.
    auto pause = [linger](const char *where) {
        if (linger <= 0)
            return;
        std::fprintf(stderr, "between writes: %s\n", where);
        std::fflush(stderr);
        QThread::msleep(linger);
    };
    career.betweenWrites = [&] { pause("start"); };
    // Hands the finished tournament on to the career. The pause comes first, so a process killed
    // during it has not yet run the career's own completion.
    tournament.onCompleted = [&](const TournamentState &t) {
        pause("finish");
        career._complete_career_event(t);
    };
    // One generator serves the whole run, so the games of an event also depend on how many numbers
    // the earlier events drew.
    std::mt19937_64 rng(seed);
    std::printf("%-3s %-16s %-44s %4s %-20s %-28s %6s %4s  %s\n", "#", "type", "event", "rank", "outcome",
                "next league and stage", "season", "CSR", "trophy");
    const int events = p.value("events").toInt();
    for (int e = 0; e < events; ++e) {
        // A copy, not a reference: the history size below must be the one from before the event
        // was played.
        const CareerState before = career.state();
        const auto started = career._start_career_event();
        // These three results end the run; any other status goes on to the games.
        if (started == Career::StartStatus::Failed || started == Career::StartStatus::Blocked
            || started == Career::StartStatus::NoCareer) {
            std::fprintf(stderr, "the next event could not start\n");
            return 1;
        }
        // With strengths 1700,1900 and four events the player gets 1700, 1900, 1900 and 1900: the
        // index stops at the last entry.
        const int strength = strengths.value(std::min<int>(e, int(strengths.size()) - 1));
        const int games = simulateCareerEventGames(tournament, ratings, strength, rng);
        const CareerState &after = career.state();
        // Exactly one new history entry is expected. Without this check an unfinished event would
        // print the row of an older one, or read from an empty history.
        if (after.history.size() != before.history.size() + 1) {
            std::fprintf(stderr, "the event did not complete\n");
            return 1;
        }
        const QJsonObject h = after.history.last().toObject();
        const QString trophy = h.value("trophy").toObject().value("piece").toString();
        // The number is the history size, so a career continued after 9 events goes on with row
        // 10. Rank and outcome come from the history entry, while league, stage and season come
        // from the state after the event.
        std::printf("%-3d %-16s %-44s %4d %-20s %-28s %6d %4d  %s\n", int(after.history.size()),
                    qPrintable(h.value("type").toString()), qPrintable(h.value("name").toString()),
                    h.value("rank").toInt(), qPrintable(h.value("outcome").toString()),
                    qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(CAREER_DIVISIONS[after.division()].name),
                                                          careerStageName(after.division(), after.official_stage,
                                                                          [&](const QString &k, const TrValues &v) {
                                                                              return cat.tr(language, k, v);
                                                                          }))),
                    after.season, ratings.playerElo(), qPrintable(trophy.isEmpty() ? QStringLiteral("-") : trophy));
        // Kept off stdout so that the table there stays at one line per event.
        std::fprintf(stderr, "  %d games, %s, %s\n", games, qPrintable(h.value("format").toString()),
                     qPrintable(h.value("time_control").toString()));
    }
    // The option is tested first, so without it no further event is started. The name is read from
    // current_event once the start has reported Started.
    if (p.isSet("start-next") && career._start_career_event() == Career::StartStatus::Started)
        std::printf("started: %s\n", qPrintable(career.state().current_event->value("name").toString()));
    std::printf("next event: %s; history %d events; state file %s\n", qPrintable(career.state().next_event),
                int(career.state().history.size()), qPrintable(career.stateFile()));
    return 0;
}
