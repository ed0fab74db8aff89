#pragma once
// The text and HTML reports of a tournament, federation codes and the hardware line.
// Every text put into the HTML page is escaped.

#include "tournamentstate.h"

#include <QString>
#include <functional>

struct ReportContext {
    // The built-in engine's settings and the machine, for the page's information box.
    int threads = 1;
    int hash = 128;
    bool ponder = false;
    QString hardware;  // _tournament_hardware_summary()
    QString themeKey;  // interface theme; unknown keys use the default theme
    // Message lookup (`cross_table`, ...); without one the English texts are used.
    std::function<QString(const QString &key, const QString &fallback)> text;
    // Rated games behind a participant's rating; when set, the standings show the
    // number and the 95 % interval next to each rating.
    std::function<int(const QString &id)> ratedGames;
    // An event of engines without ratings or countries (the command-line runner): no
    // rating and federation columns; settings, when given, replaces the built-in engine's
    // threads, hash and ponder in the information box.
    bool unrated = false;
    QString settings;
    QString tr(const QString &key, const QString &fallback) const { return text ? text(key, fallback) : fallback; }
};

// ITA, FRA, GER, ... for known countries; else the key's first three letters in capitals; "---" when empty.
QString _tournament_country_code(const QString &country);
// "<processor> · <memory>": PROCESSOR_IDENTIFIER or "<n> logical cores"; "<x.y> GB RAM" or "RAM unavailable".
QString _tournament_hardware_summary();

// A pairing side's rating as shown: a finished pairing's rating_before entry, else the
// player's live rating, else "-".
QString pairingRatingText(const TournamentState &state, const TournamentPairing &p, const QString &id);

// Where the event stands: "Round 2 of 5" while it runs (the Swiss round limit, else the
// rounds made), "Stopped · Round 2 of 5" when stopped with games left, "Completed" when over.
QString tournamentRoundStatus(const TournamentState &state, bool stopped = false);
// The same as numbers, for texts in the interface language.
struct RoundProgress {
    int round = 1, rounds = 0;
    bool completed = false, stopped = false;
};
RoundProgress tournamentRoundProgress(const TournamentState &state, bool stopped = false);

QString tournamentTextReport(const TournamentState &state, const ReportContext &ctx);
QString tournamentHtmlReport(const TournamentState &state, const ReportContext &ctx);

// Writes both reports to the state's files (atomically); failures go to log with the
// " Tournament report error: " / " Tournament HTML report error: " tags.
bool writeTournamentReports(const TournamentState &state, const ReportContext &ctx,
                            const std::function<void(const QString &)> &log);
