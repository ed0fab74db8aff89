/*
 * Turns a tournament state into a plain-text report, an HTML page and short progress texts. Both
 * reports take their order from _state_standings(), compute tie-breaks and performance per player,
 * add the crosstable and then list the pairings round by round; the ReportContext decides whether
 * rating columns and uncertainty figures appear. writeTournamentReports() renders and stores each
 * report whose path is set in the state. The state is only read throughout, so a report can be
 * made at any point of the event.
 */
#include "tournamentreports.h"

#include "pairing.h"
#include "participants.h"
#include "base/jsonfile.h"
#include "persistence/interfacethemes.h"
#include "standings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <unistd.h>

// Looks the normalised key up in a table that holds several spellings for some countries, then
// falls back to the key itself: "new_zealand" is not listed, loses its underscore and gives "NEW".
// Such fallback codes need not be official ones and two countries may share one.
QString _tournament_country_code(const QString &country)
{
    const QString key = countryKey(country);
    if (key.isEmpty())
        return QStringLiteral("---");
    static const QMap<QString, QString> codes{
        {"italy", "ITA"},   {"italia", "ITA"},   {"france", "FRA"},  {"germany", "GER"},      {"deutschland", "GER"},
        {"spain", "ESP"},   {"russia", "RUS"},   {"romania", "ROU"}, {"usa", "USA"},          {"united_states", "USA"},
        {"england", "ENG"}, {"united_kingdom", "ENG"}, {"norway", "NOR"}, {"sweden", "SWE"},  {"finland", "FIN"},
        {"netherlands", "NED"}, {"poland", "POL"}, {"hungary", "HUN"}, {"ukraine", "UKR"},   {"serbia", "SRB"},
        {"india", "IND"},   {"china", "CHN"},    {"japan", "JPN"},   {"south_korea", "KOR"},  {"korea", "KOR"},
        {"brazil", "BRA"},  {"argentina", "ARG"}, {"colombia", "COL"}, {"columbia", "COL"},   {"mexico", "MEX"},
        {"canada", "CAN"},
    };
    if (codes.contains(key))
        return codes.value(key);
    QString letters = key;
    letters.remove(QLatin1Char('_'));
    return letters.left(3).toUpper();
}

QString _tournament_hardware_summary()
{
    // Windows sets this variable; where it is missing, the core count stands in for the processor
    // name.
    QString cpu = qEnvironmentVariable("PROCESSOR_IDENTIFIER").trimmed();
    if (cpu.isEmpty())
        cpu = QStringLiteral("%1 logical cores").arg(std::max(1, QThread::idealThreadCount()));
    QString memory = QStringLiteral("RAM unavailable");
    // sysconf returns -1 for a value it cannot supply, hence the checks. The product is formed in
    // double so that it cannot overflow a 32-bit long: 4194304 pages of 4096 bytes give "16.0 GB
    // RAM".
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0)
        memory = QStringLiteral("%1 GB RAM").arg(double(pages) * double(pageSize) / (1024.0 * 1024.0 * 1024.0), 0, 'f', 1);
    return cpu + QStringLiteral(" \u00B7 ") + memory;
}

QString pairingRatingText(const TournamentState &state, const TournamentPairing &p, const QString &id)
{
    // A finished game shows the rating stored with it, so old lines do not change when the
    // player's live rating moves on.
    if (p.finished() && p.rating_before.contains(id))
        return QString::number(p.rating_before.value(id));
    if (const TournamentPlayer *pl = state.player(id))
        return QString::number(pl->rating);
    return QStringLiteral("-");
}

namespace {

QString nameOf(const TournamentState &state, const QString &id)
{
    // An id without a player entry is shown as it is, so the pairing still gets a readable line.
    const TournamentPlayer *p = state.player(id);
    return p ? p->name : id;
}

QString esc(const QString &s)
{
    return s.toHtmlEscaped();
}

QString points(double v, int width)
{
    // Pads but never cuts: with width 4, 7 becomes " 7.0" and 10.5 fills the field exactly.
    return QString::number(v, 'f', 1).rightJustified(width);
}

}  // namespace

QString tournamentTextReport(const TournamentState &state, const ReportContext &ctx)
{
    QStringList out;
    out << state.name << QString(68, QLatin1Char('='));
    out << QStringLiteral("Format: ") + state.format;
    out << QStringLiteral("Time control: %1+%2").arg(state.minutes).arg(state.increment);
    if (state.hasCareer()) {
        const QJsonObject c = state.extra.value("career").toObject();
        // "type" wins over "event_type", and "official" applies when neither is a string. An empty
        // string counts as given, which is why the capital letter below needs its own check.
        QString type = c.value("type").toString(c.value("event_type").toString(QStringLiteral("official")));
        if (!type.isEmpty())
            type[0] = type[0].toUpper();
        // Going through QVariant prints the season whether the JSON holds it as a number or as a
        // string.
        out << QStringLiteral("Career: %1 | %2 | Season %3")
                   .arg(c.value("division_name").toString(), type, c.value("season").toVariant().toString());
    }
    if (!ctx.settings.isEmpty())
        out << QStringLiteral("Settings: ") + ctx.settings;
    out << QStringLiteral("Status: ") + (state.active ? QStringLiteral("In progress") : QStringLiteral("Completed"));
    out << QString() << QStringLiteral("STANDINGS");
    // The interval column depends on the callback being set, not on its counts; header and rows
    // must test the same flag.
    const bool uncertainty = bool(ctx.ratedGames);
    out << QStringLiteral("Pos  Player                           %1Points    SB   Perf")
                   .arg(ctx.unrated ? QString() : QStringLiteral("CSR   "))
               + (uncertainty ? QStringLiteral("   \u00B195% (games)") : QString());
    out << QString(61, QLatin1Char('-'));
    const QList<TournamentPlayer> standings = _state_standings(state);
    for (int i = 0; i < standings.size(); ++i) {
        const TournamentPlayer &p = standings[i];
        // Empty when no performance can be given; the row then shows "-" in a field of the same
        // width.
        const auto perf = tournamentPerformance(state, p.id);
        // Built by concatenation: a name must never be read as a placeholder.
        QString line = QString::number(i + 1).rightJustified(2) + QStringLiteral(".  ") + p.name.left(30).leftJustified(30)
                       + QLatin1Char(' ')
                       + (ctx.unrated ? QString() : QString::number(p.rating).rightJustified(4) + QStringLiteral("   "))
                       + points(p.points, 4) + QStringLiteral("  ")
                       + QString::number(_state_sonneborn_berger(state, p.id), 'f', 2).rightJustified(5)
                       + QStringLiteral("  ") + (perf ? QString::number(*perf).rightJustified(5) : QStringLiteral("    -"));
        // People get no interval, so their lines end after the performance column.
        if (uncertainty && !p.human) {
            const int games = ctx.ratedGames(p.id);
            line += QStringLiteral("   \u00B1%1 (%2)").arg(ratingInterval95(games)).arg(games);
        }
        out << line;
    }
    out << QString() << _tournament_crosstable_text(state, ctx.tr("cross_table", "Cross table")) << QString();
    out << QStringLiteral("GAMES AND RESULTS") << QString(68, QLatin1Char('-'));
    for (int r = 0; r < state.rounds.size(); ++r) {
        out << QStringLiteral("Round %1").arg(r + 1);
        for (const TournamentPairing &p : state.rounds[r]) {
            const QString black = p.black ? nameOf(state, *p.black) : QStringLiteral("BYE");
            const QString blackRating = p.black ? pairingRatingText(state, p, *p.black) : QString();
            // A bye is tested before the result, so it reads "BYE" even if a result is stored; a
            // pairing with neither is still to be played.
            const QString result = p.bye ? QStringLiteral("BYE") : (p.result ? *p.result : QStringLiteral("scheduled"));
            // All texts go into one arg() call, which fills the placeholders in a single pass.
            // With chained calls a name containing "%2" would be taken for a placeholder.
            if (ctx.unrated)
                out << QStringLiteral("  %1 - %2   %3").arg(nameOf(state, p.white), black, result);
            else
                out << QStringLiteral("  %1 (%2) - %3 (%4)   %5")
                           .arg(nameOf(state, p.white), pairingRatingText(state, p, p.white), black, blackRating, result);
        }
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString tournamentHtmlReport(const TournamentState &state, const ReportContext &ctx)
{
    // The key is checked first so that an unknown or empty one gives the default colours.
    const InterfaceTheme &theme = InterfaceThemes::byKey(InterfaceThemes::isKnown(ctx.themeKey) ? ctx.themeKey
                                                                                               : InterfaceThemes::defaultKey());
    const QList<TournamentPlayer> standings = _state_standings(state);
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n").arg(esc(state.name));
    // The "100%" in the style text survives arg() because no digit follows the percent sign; keep
    // it that way when editing the CSS. The six colours go in by position, %1 to %6.
    h += QStringLiteral(
             "<style>\nbody{background:%1;color:%2;font:15px 'Segoe UI',Arial,sans-serif;margin:0;}\n"
             "main{max-width:1050px;margin:0 auto;padding:28px;}\nh1,h2{color:%3;}\n"
             ".box,table{background:%4;border:1px solid %5;border-radius:7px;}\n.box{padding:10px 14px;}\n"
             "table{border-collapse:separate;border-spacing:0;width:100%;}\nth{background:%6;}\n"
             "th,td{padding:4px 8px;text-align:left;}\n.scroll{overflow-x:auto;}\n</style>\n</head>\n<body>\n<main>\n")
             .arg(theme.root, theme.text, theme.accent, theme.panel, theme.border, theme.button);
    h += QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n")
             .arg(esc(state.name), state.active ? QStringLiteral("In progress") : QStringLiteral("Completed"));
    const QString sep = QStringLiteral(" \u00B7 ");
    // The parts are joined first and escaped once as a whole, so settings and hardware must arrive
    // here as plain text. Given settings replace the threads, hash and ponder entries together,
    // and the hardware is only looked up when the context brings none.
    h += QStringLiteral("<div class=\"box\">%1</div>\n")
             .arg(esc(QStringList{state.format, QStringLiteral("%1+%2").arg(state.minutes).arg(state.increment),
                                  QStringLiteral("%1 participants").arg(state.players.size()),
                                  ctx.settings.isEmpty() ? QStringList{QStringLiteral("Threads %1").arg(ctx.threads),
                                                                       QStringLiteral("Hash %1 MB").arg(ctx.hash),
                                                                       QStringLiteral("Ponder ")
                                                                           + (ctx.ponder ? QStringLiteral("On") : QStringLiteral("Off"))}
                                                                           .join(sep)
                                                         : ctx.settings,
                                  ctx.hardware.isEmpty() ? _tournament_hardware_summary() : ctx.hardware}
                          .join(sep)));
    // The two headers have five and seven columns and must match the two row forms in the loop
    // below.
    h += ctx.unrated ? QStringLiteral("<h2>Standings</h2>\n<table>\n<tr><th>#</th><th>Player</th><th>Points</th><th>SB</th><th>Perf</th></tr>\n")
                     : QStringLiteral("<h2>Standings</h2>\n<table>\n<tr><th>#</th><th>FED</th><th>Player</th><th>CSR</th><th>Points</th><th>SB</th><th>Perf</th></tr>\n");
    for (int i = 0; i < standings.size(); ++i) {
        const TournamentPlayer &p = standings[i];
        const auto perf = tournamentPerformance(state, p.id);
        QString csr = QString::number(p.rating);
        if (ctx.ratedGames && !p.human)
            csr += QStringLiteral(" \u00B1%1 (%2)").arg(ratingInterval95(ctx.ratedGames(p.id))).arg(ctx.ratedGames(p.id));
        if (ctx.unrated) {
            // The row number is filled in first, which is harmless as it contains no percent sign.
            // The remaining texts follow in one call, so a name such as "A%3" stays as written.
            h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                     .arg(i + 1)
                     .arg(esc(p.name), QString::number(p.points, 'f', 1),
                          QString::number(_state_sonneborn_berger(state, p.id), 'f', 2),
                          perf ? QString::number(*perf) : QStringLiteral("-"));
            continue;
        }
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td></tr>\n")
                 .arg(i + 1)
                 .arg(esc(_tournament_country_code(p.country)), esc(p.name), esc(csr), QString::number(p.points, 'f', 1),
                      QString::number(_state_sonneborn_berger(state, p.id), 'f', 2),
                      perf ? QString::number(*perf) : QStringLiteral("-"));
    }
    h += QStringLiteral("</table>\n<h2>Crosstable</h2>\n<div class=\"scroll\">\n<table>\n<tr><th>#</th><th>Player</th><th>Pts</th><th>SB</th>");
    // Headings and rows below both run over ct.standings, not the list used above, because
    // ct.cells is indexed by position in it.
    const Crosstable ct = _tournament_crosstable(state);
    // The name is cut before it is escaped: "A&Bot" gives "A&B" and then "A&amp;B". Cutting
    // afterwards could split an entity.
    for (int i = 0; i < ct.standings.size(); ++i)
        h += QStringLiteral("<th>%1 %2</th>").arg(i + 1).arg(esc(ct.standings[i].name.left(3)));
    h += QStringLiteral("</tr>\n");
    for (int i = 0; i < ct.standings.size(); ++i) {
        const TournamentPlayer &p = ct.standings[i];
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td>")
                 .arg(i + 1)
                 .arg(esc(p.name), QString::number(p.points, 'f', 1),
                      QString::number(_state_sonneborn_berger(state, p.id), 'f', 2));
        for (const QString &c : ct.cells[i])
            h += QStringLiteral("<td>%1</td>").arg(esc(c));
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n</div>\n<h2>Games and results</h2>\n<table>\n<tr><th>Round</th><th>White</th><th>Result</th><th>Black</th></tr>\n");
    // Returns plain text, which the caller escapes. An absent id means the free side of a bye; an
    // id without a player entry gets the country code "---".
    auto side = [&](const TournamentPairing &p, const std::optional<QString> &id) {
        if (!id)
            return QStringLiteral("BYE");
        const TournamentPlayer *pl = state.player(*id);
        if (ctx.unrated)
            return nameOf(state, *id);
        return QStringLiteral("%1 %2 (%3)")
            .arg(_tournament_country_code(pl ? pl->country : QString()), nameOf(state, *id), pairingRatingText(state, p, *id));
    };
    for (int r = 0; r < state.rounds.size(); ++r)
        for (const TournamentPairing &p : state.rounds[r]) {
            const QString result = p.bye ? QStringLiteral("BYE") : (p.result ? *p.result : QStringLiteral("scheduled"));
            h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                     .arg(r + 1)
                     .arg(esc(side(p, p.white)), esc(result), esc(side(p, p.black)));
        }
    h += QStringLiteral("</table>\n</main>\n</body>\n</html>\n");
    return h;
}

// The two reports are independent: a failure of the text report is logged and the HTML one is
// still tried, with false returned if either fails. An empty path skips that report and does not
// count as a failure, so a state with no paths returns true. The log callback may be empty.
bool writeTournamentReports(const TournamentState &state, const ReportContext &ctx,
                            const std::function<void(const QString &)> &log)
{
    bool ok = true;
    QString error;
    if (!state.report_file.isEmpty()) {
        // The target folder may not exist yet, so it is created before the write.
        QDir().mkpath(QFileInfo(state.report_file).absolutePath());
        if (!writeFileAtomically(state.report_file, tournamentTextReport(state, ctx).toUtf8(), &error)) {
            ok = false;
            if (log)
                log(QStringLiteral(" Tournament report error: ") + error);
        }
    }
    if (!state.html_report_file.isEmpty()) {
        QDir().mkpath(QFileInfo(state.html_report_file).absolutePath());
        if (!writeFileAtomically(state.html_report_file, tournamentHtmlReport(state, ctx).toUtf8(), &error)) {
            ok = false;
            if (log)
                log(QStringLiteral(" Tournament HTML report error: ") + error);
        }
    }
    return ok;
}

// A stopped event is never reported as completed, even if the state is no longer active.
RoundProgress tournamentRoundProgress(const TournamentState &s, bool stopped)
{
    RoundProgress p;
    // Without a round limit, the total is the number of rounds made so far.
    p.rounds = s.round_limit > 0 ? s.round_limit : int(s.rounds.size());
    p.completed = !s.active && !stopped;
    p.stopped = stopped;
    // current_round counts from 0, so 1 is shown as round 2. With 5 rounds, a current_round of 5
    // would give 6 and is held at 5. The inner max keeps the upper bound at 1 or more when there
    // are no rounds, since std::clamp requires low <= high.
    p.round = std::clamp(s.current_round + 1, 1, std::max(1, p.rounds));
    return p;
}

// Puts the numbers of tournamentRoundProgress() into English; round 2 of 5 reads "Round 2 of 5",
// with "Stopped" in front when the event was halted. The completed case returns first because it
// shows no round.
QString tournamentRoundStatus(const TournamentState &s, bool stopped)
{
    const RoundProgress p = tournamentRoundProgress(s, stopped);
    if (p.completed)
        return QStringLiteral("Completed");
    const QString progress = QStringLiteral("Round %1 of %2").arg(p.round).arg(p.rounds);
    return p.stopped ? QStringLiteral("Stopped \u00B7 ") + progress : progress;
}
