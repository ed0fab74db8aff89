// What recording a game costs the runner of a large event: a Swiss of N players (N from
// the command line) played to the end with made-up results, the time of each recorded
// game and the bytes written for it (state file, PGN, and the reports: once per round as
// the runner writes them, or after every game as the GUI's events do).
//
//   tournament_reports_bench ROUNDS N... [--every-game]
#include "competitions/customtournament.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool everyGame = args.removeAll("--every-game") > 0;
    if (args.size() < 2) {
        std::fputs("usage: tournament_reports_bench ROUNDS N... [--every-game]\n", stderr);
        return 2;
    }
    const int rounds = args.takeFirst().toInt();
    std::printf("%8s %6s %7s %12s %14s %14s\n", "players", "rounds", "games", "ms/game", "bytes/game", "report bytes/game");
    for (const QString &n : args) {
        QTemporaryDir dir;
        CustomTournament t(dir.filePath("state.json"));
        t.setReportsAfterEachGame(everyGame);
        CustomTournament::CreateOptions o;
        o.name = QStringLiteral("Bench %1").arg(n);
        o.format = FORMAT_SWISS;
        o.rounds = rounds;
        o.outputFolder = dir.path();
        for (int i = 0; i < n.toInt(); ++i)
            o.players << CustomTournament::Player{QStringLiteral("P%1").arg(i), QStringLiteral("Player %1").arg(i), 1500,
                                                  false, true, {}};
        if (!t.create(o)) {
            std::fputs("cannot create the event\n", stderr);
            return 1;
        }
        const QString pgn = QStringLiteral("[Event \"Bench\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n");
        const QString report = t.state().base.report_file, html = t.state().base.html_report_file;
        qint64 bytes = 0, reportBytes = 0, ns = 0;
        int games = 0;
        QElapsedTimer clock;
        while (!t.finished()) {
            const QList<CustomPairingRef> playable = t.playablePairings();
            if (playable.isEmpty())
                break;
            for (const CustomPairingRef &ref : playable) {
                const char *result = games % 3 == 0 ? "1-0" : games % 3 == 1 ? "0-1" : "1/2-1/2";
                clock.restart();
                t.commitGame(ref, QString::fromLatin1(result), pgn, pgn);
                // The runner's policy: the reports once the round is complete.
                const auto &round = t.state().base.rounds.value(ref.round);
                const bool roundDone = std::all_of(round.begin(), round.end(),
                                                   [](const TournamentPairing &q) { return q.bye || q.finished(); });
                if (!everyGame && roundDone && !t.finished())
                    t.writeReports();
                ns += clock.nsecsElapsed();
                ++games;
                bytes += sizeOf(t.stateFile()) + 2 * pgn.size();
                if (everyGame || roundDone) {
                    bytes += sizeOf(report) + sizeOf(html);
                    reportBytes += sizeOf(report) + sizeOf(html);
                }
            }
        }
        std::printf("%8s %6d %7d %12.3f %14lld %14lld\n", qPrintable(n), rounds, games, ns / 1e6 / std::max(1, games),
                    static_cast<long long>(bytes / std::max(1, games)), static_cast<long long>(reportBytes / std::max(1, games)));
    }
    return 0;
}
