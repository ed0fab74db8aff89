/*
 * Runs a user-configured tournament from its pairings to its final reports. create() builds the
 * state, the output folder and two empty PGN files. After that commitGame() takes each finished
 * game: it appends the PGN, sets the result through recordResult() and _advance(), saves the JSON
 * state and only then passes ratings to the store. The saved state is the point of truth: it holds
 * the committed PGN sizes, and load() cuts the files back to them after an interrupted run. A
 * damaged state file blocks create() and save() until setDamagedFileAside() has moved it. The Elo
 * table at the end is computed from the recorded results alone.
 */
#include "customtournament.h"
#include "persistence/usernotices.h"

#include "pairing.h"
#include "standings.h"

#include "base/jsonfile.h"
#include "persistence/pgngame.h"
#include "persistence/pgnwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>
#include <limits>

#include <unistd.h>

// ---------------------------------------------------------------- records

QJsonObject CustomTimeControl::toJson() const
{
    return {{"mode", mode},
            {"minutes", minutes},
            {"increment", mode == QLatin1String("Fixed") ? 0 : increment},
            {"phase_moves", phase_moves}};
}

// Values are repaired rather than rejected: an unknown mode keeps the default one, minutes and
// phase moves are raised to at least 1, and a negative increment becomes 0. For example, mode
// "Fixed" with 0 minutes and increment 5 loads as 1 minute with increment 0.
CustomTimeControl CustomTimeControl::fromJson(const QJsonObject &o)
{
    CustomTimeControl t;
    const QString mode = o.value("mode").toString();
    if (mode == QLatin1String("Fixed") || mode == QLatin1String("Fischer") || mode == QLatin1String("40 moves")
        || mode == QLatin1String("Delay") || mode == QLatin1String("Bronstein"))
        t.mode = mode;
    t.minutes = std::max(1, o.value("minutes").toInt(10));
    // Tests the accepted t.mode, not the text read from the file, so the increment agrees with the
    // mode that is really in force.
    t.increment = t.mode == QLatin1String("Fixed") ? 0 : std::max(0, o.value("increment").toInt(0));
    t.phase_moves = std::max(1, o.value("phase_moves").toInt(40));
    return t;
}

// Samples: Fixed with 10 minutes gives "10+0", 40 moves in 90 minutes gives "40/90", Delay with 5
// minutes and 3 seconds gives "5+0 delay=3", and the remaining case gives "5+3".
QString CustomTimeControl::text() const
{
    if (mode == QLatin1String("Fixed"))
        return QStringLiteral("%1+0").arg(minutes);
    if (mode == QLatin1String("40 moves"))
        return QStringLiteral("%1/%2").arg(phase_moves).arg(minutes);
    if (delayed())
        return QStringLiteral("%1+0 %2=%3").arg(minutes).arg(mode.toLower()).arg(increment);
    return QStringLiteral("%1+%2").arg(minutes).arg(increment);
}

TimeControlSpec CustomTimeControl::engineSpec() const
{
    TimeControlSpec spec;
    // Widened to 64 bits before multiplying, because an int product would overflow above 35791
    // minutes.
    spec.baseMs = qint64(minutes) * 60000;
    spec.incrementMs = qint64(incrementSeconds()) * 1000;
    // 0 moves means there is no move-count phase; only the "40 moves" mode passes phase_moves on.
    spec.moves = mode == QLatin1String("40 moves") ? phase_moves : 0;
    // The delay seconds come from the same increment field that the other modes use as their
    // increment.
    if (delayed())
        spec.setDelay(mode == QLatin1String("Delay") ? QStringLiteral("delay") : QStringLiteral("bronstein"),
                      QString::number(increment));
    return spec;
}

// Keys owned by CustomTournamentState. fromJson() takes them out of base.extra so that the fields
// of this type stay their only holder; a key newly written by toJson() belongs in this list too.
static const QStringList CUSTOM_KEYS{"stopped",      "runtime_state",  "time_control",  "inter_match_pause_seconds",
                                     "has_human",    "recorded_matches", "pgn_file",    "live_pgn_file",
                                     "pause_until",  "pgn_size",       "live_pgn_size"};

QJsonObject CustomTournamentState::toJson() const
{
    // Works on a copy: time_control is the authority, and the base's minutes and increment are
    // derived from it for the output only.
    TournamentState b = base;
    b.minutes = time_control.minutes;
    b.increment = time_control.incrementSeconds();
    QJsonObject o = b.toJson();
    // The preset's own additions have no meaning here.
    o.remove("category");
    o.remove("range");  // pending_ratings stays: rating changes the state holds but the store may lack
    o.insert("stopped", stopped);
    o.insert("runtime_state", runtime_state);
    o.insert("time_control", time_control.toJson());
    o.insert("inter_match_pause_seconds", inter_match_pause_seconds);
    o.insert("has_human", has_human);
    o.insert("recorded_matches", QJsonArray::fromStringList(recorded_matches));
    o.insert("pgn_file", pgn_file);
    o.insert("live_pgn_file", live_pgn_file);
    // Written only while a pause is running. fromJson() does not read it back, so a reloaded event
    // has no pause pending.
    if (pause_until)
        o.insert("pause_until", *pause_until);
    // JSON numbers are doubles, which hold byte counts exactly up to 2^53.
    o.insert("pgn_size", double(pgn_size));
    o.insert("live_pgn_size", double(live_pgn_size));
    return o;
}

// Returns nothing when the rounds are missing or empty, when the base state cannot be read, or
// when there are no players; load() reports each of these as a damaged file. Other missing fields
// get defaults.
std::optional<CustomTournamentState> CustomTournamentState::fromJson(const QJsonObject &o, const QString &playerCountry)
{
    if (!o.value("rounds").isArray() || o.value("rounds").toArray().isEmpty())
        return std::nullopt;
    auto b = TournamentState::fromJson(o, playerCountry);
    if (!b || b->players.isEmpty())
        return std::nullopt;
    CustomTournamentState s;
    s.base = *b;
    for (const QString &k : CUSTOM_KEYS)
        s.base.extra.remove(k);
    s.base.active = o.value("active").toBool(false);
    s.stopped = o.value("stopped").toBool(false);
    s.runtime_state = o.value("runtime_state").toString(CustomPhase::Idle);
    s.time_control = CustomTimeControl::fromJson(o.value("time_control").toObject());
    // A missing pause becomes 60 seconds, and a stored 5 becomes 10. create() applies the same 10
    // to 240 range.
    s.inter_match_pause_seconds = std::clamp(o.value("inter_match_pause_seconds").toInt(60), 10, 240);
    s.has_human = o.value("has_human").toBool(false);
    for (const auto &k : o.value("recorded_matches").toArray())
        s.recorded_matches << k.toString();
    s.pgn_file = o.value("pgn_file").toString();
    s.live_pgn_file = o.value("live_pgn_file").toString();
    // -1 stands for an unknown size: _cutPgnToCommitted() then leaves the file alone and
    // _appendFile() writes at its present end.
    s.pgn_size = qint64(o.value("pgn_size").toDouble(-1));
    s.live_pgn_size = qint64(o.value("live_pgn_size").toDouble(-1));
    // A state found running was interrupted: it waits for the user.
    if (s.base.active) {
        s.base.active = false;
        s.stopped = true;
        s.runtime_state = CustomPhase::Stopped;
    }
    return s;
}

// ---------------------------------------------------------------- pairings

int customSwissRoundLimit(int players)
{
    // Counts the binary digits of players - 1, which is the base-2 logarithm of the field rounded
    // up. 8 players: 7 is 111, so 3 rounds; 9 players: 8 is 1000, so 4 rounds. Fields of 0 or 1
    // give 0 digits and are raised to 1 round.
    int bits = 0;
    for (unsigned v = unsigned(std::max(0, players - 1)); v; v >>= 1)
        ++bits;
    return std::max(1, bits);
}

// Six players with 2 games per pair give 5 * 2 = 10 games in a gauntlet, 15 * 2 = 30 in a round
// robin and 60 in a double one. A Swiss ignores games per pair: 3 default rounds of 3 boards make
// 9. The integer division there leaves out the player with the bye in an odd field.
int customTournamentGameCount(const QString &format, int players, int gamesPerPair)
{
    if (players < 2)
        return 0;
    const int g = std::clamp(gamesPerPair, 1, 20);
    if (format == FORMAT_GAUNTLET)
        return (players - 1) * g;
    if (format == FORMAT_SWISS)
        return customSwissRoundLimit(players) * (players / 2);
    const int rr = players * (players - 1) / 2 * g;
    return format == FORMAT_DOUBLE_ROUND_ROBIN ? rr * 2 : rr;
}

// Builds the whole schedule in advance. A Swiss gets an empty list because its rounds depend on
// results and are drawn one at a time by _new_custom_swiss_round(). The keys have to be unique
// within the event, since commitGame() uses them to recognise a game that was already recorded.
QList<TournamentRound> _custom_pairings(const QStringList &ids, const QString &format, int gamesPerPair,
                                        const QString &mainId)
{
    const int games = std::clamp(gamesPerPair, 1, 10000);  // the form offers 1 … 20
    QList<TournamentRound> rounds;
    if (format == FORMAT_SWISS || ids.size() < 2)
        return rounds;
    if (format == FORMAT_GAUNTLET) {
        // An id that is not in the field falls back to the first participant, so a gauntlet of two
        // or more always has a main player.
        const QString main = ids.contains(mainId) ? mainId : ids.first();
        // Each round is one pass over all opponents, so everybody is met once before anyone is met
        // again.
        for (int g = 0; g < games; ++g) {
            TournamentRound round;
            int n = 0;
            for (const QString &other : ids) {
                if (other == main)
                    continue;
                ++n;
                TournamentPairing p;
                // The main player has White in the first, third and later odd-numbered passes and
                // Black in the others. Key "G2-3" is the second pass against the third opponent.
                p.white = g % 2 == 0 ? main : other;
                p.black = g % 2 == 0 ? other : main;
                p.key = QStringLiteral("G%1-%2").arg(g + 1).arg(n);
                round << p;
            }
            rounds << round;
        }
        return rounds;
    }
    // A double round robin plays the schedule twice per requested game: 2 games per pair make 4
    // cycles.
    const int cycles = games * (format == FORMAT_DOUBLE_ROUND_ROBIN ? 2 : 1);
    const QList<TournamentRound> base = _tournament_pairings_round_robin(ids);
    int number = 0;
    for (int c = 0; c < cycles; ++c)
        for (const TournamentRound &r : base) {
            TournamentRound round;
            for (TournamentPairing p : r) {
                // Every second cycle is the return leg with colours reversed. A pairing without a
                // black player is left alone, as there is nobody to swap with.
                if (c % 2 == 1 && p.black)
                    std::swap(p.white, *p.black);
                // The match number runs on through the whole event instead of restarting: with two
                // pairings per round the keys are R1M1, R1M2, R2M3, R2M4.
                p.key = QStringLiteral("R%1M%2").arg(rounds.size() + 1).arg(++number);
                round << p;
            }
            rounds << round;
        }
    return rounds;
}

// Keeps the pairings of _new_swiss_round() and only replaces their keys. Match numbers restart in
// each round and a bye takes none, so round 3 has R3M1, R3M2 and R3B.
TournamentRound _new_custom_swiss_round(const TournamentState &state)
{
    TournamentRound round = _new_swiss_round(state);
    const int number = state.rounds.size() + 1;
    int n = 0;
    for (TournamentPairing &p : round)
        p.key = p.bye ? QStringLiteral("R%1B").arg(number) : QStringLiteral("R%1M%2").arg(number).arg(++n);
    return round;
}

// ---------------------------------------------------------------- event

CustomTournament::CustomTournament(QString stateFile, Logger log) : m_stateFile(std::move(stateFile)), m_log(std::move(log))
{
    m_report.text = nullptr;
}

// False means either that there is no file or that it is damaged; m_damaged tells the two apart.
// The previous event is dropped in both cases. After a good read the PGN files are cut back before
// any new game can be appended.
bool CustomTournament::load(const QString &playerCountry)
{
    m_state.reset();
    m_damaged = false;
    m_damageText.clear();
    if (!QFileInfo::exists(m_stateFile))
        return false;
    QString error;
    const auto json = readJsonFile(m_stateFile, &error);
    if (!json || !json->isObject()) {
        m_damaged = true;
        m_damageText = error.isEmpty() ? QStringLiteral("not a JSON object") : error;
    } else if (auto s = CustomTournamentState::fromJson(json->toObject(), playerCountry)) {
        m_state = std::move(*s);
    } else {
        m_damaged = true;
        m_damageText = QStringLiteral("no players or no rounds");
    }
    if (m_damaged) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament state damaged: ") + m_stateFile + QStringLiteral(": ")
                  + m_damageText + QStringLiteral(" (the file is kept as it is)"));
        UserNotices::instance().post(m_stateFile, QStringLiteral("custom_tournament_damaged_notice"),
                                     {{"file", m_stateFile}, {"reason", m_damageText}});
        return false;
    }
    _cutPgnToCommitted();
    return true;
}

// True also when there was nothing to move. The damaged flag is cleared only after the rename
// succeeded, which lets create() and save() work again; if the rename fails, the file and the
// block both stay.
bool CustomTournament::setDamagedFileAside()
{
    if (!m_damaged)
        return true;
    const QString aside =
        m_stateFile + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_stateFile, aside)) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament save error: cannot move the damaged state aside"));
        return false;
    }
    if (m_log)
        m_log(QStringLiteral(" Custom tournament: damaged state kept as ") + aside);
    m_damaged = false;
    return true;
}

// commitGame() appends to the PGN files before it saves the state, so a stop between the two
// leaves a game that the state does not know. With 5000 bytes committed and 5800 in the file, the
// last 800 are removed. A file shorter than recorded is only logged, because the lost text cannot
// be rebuilt.
void CustomTournament::_cutPgnToCommitted()
{
    auto cut = [this](const QString &path, qint64 committed) {
        if (path.isEmpty() || committed < 0)
            return;
        QFile f(path);
        if (!f.exists())
            return;
        if (f.size() > committed) {
            if (m_log)
                m_log(QStringLiteral(" Custom tournament: %1 had %2 bytes of an unrecorded game; cut back to %3")
                          .arg(path)
                          .arg(f.size() - committed)
                          .arg(committed));
            f.resize(committed);
        } else if (f.size() < committed && m_log) {
            m_log(QStringLiteral(" Custom tournament PGN error: %1 is shorter than recorded (%2 < %3)")
                      .arg(path)
                      .arg(f.size())
                      .arg(committed));
        }
    };
    cut(m_state->pgn_file, m_state->pgn_size);
    cut(m_state->live_pgn_file, m_state->live_pgn_size);
}

// Everything is prepared in a local state, and m_state is replaced only once the folder and both
// PGN files exist. Failures before that point leave the event held so far untouched.
bool CustomTournament::create(const CreateOptions &o)
{
    if (m_damaged) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament: the saved state is damaged; set it aside before a new event"));
        return false;
    }
    QList<Player> players;
    QStringList ids;
    // Ids tie players to pairings, points and ratings, so entries with an empty id are dropped and
    // of duplicates the first one wins. The minimum of two participants is checked after this
    // filtering.
    for (const Player &p : o.players)
        if (!p.id.isEmpty() && !ids.contains(p.id)) {
            ids << p.id;
            players << p;
        }
    if (players.size() < 2) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament: fewer than two participants"));
        return false;
    }
    CustomTournamentState s;
    TournamentState &b = s.base;
    b.active = true;
    b.name = o.name.trimmed().isEmpty() ? QStringLiteral("Custom Tournament") : o.name.trimmed();
    b.format = o.format;
    for (const Player &p : players) {
        TournamentPlayer tp;
        tp.id = p.id;
        tp.name = p.name.isEmpty() ? p.id : p.name;
        tp.rating = p.rating;
        tp.human = p.human;
        tp.external = p.external;
        tp.country = p.country.isEmpty() ? QStringLiteral("pawn") : p.country;
        b.players << tp;
    }
    const bool swiss = o.format == FORMAT_SWISS;
    // A Swiss round has one game per pairing, whatever was asked for. The other formats stop at 20
    // games unless unlimitedGames raises the ceiling to 10000.
    b.games_per_pair = swiss ? 1 : std::clamp(o.gamesPerPair, 1, o.unlimitedGames ? 10000 : 20);
    // Only a Swiss uses round_limit. For the other formats it is 0 and _advance() takes the number
    // of scheduled rounds instead.
    b.round_limit = swiss ? std::max(1, o.rounds.value_or(customSwissRoundLimit(ids.size()))) : 0;
    b.rounds = _custom_pairings(ids, o.format, b.games_per_pair, o.gauntletMain);
    b.current_round = 0;
    b.created = o.createdAt.isEmpty() ? QDateTime::currentDateTime().toString(Qt::ISODate) : o.createdAt;
    b.rated = o.rated;
    b.continue_after_time = o.continueAfterTime;
    b.turn_tolerance_ms = o.turnToleranceMs;
    b.chess960 = o.chess960;
    if (o.chess960) {
        // The clock picks an index from 0 to 959, and the whole event shares this one start
        // position.
        const int index = int(QDateTime::currentMSecsSinceEpoch() % 960);
        b.chess960_index = index;
        b.chess960_fen = ChessBoard::chess960Fen(index);
    }
    b.extra = o.extra;
    s.time_control = o.timeControl;
    if (s.time_control.mode == QLatin1String("Fixed"))
        s.time_control.increment = 0;
    s.inter_match_pause_seconds = std::clamp(o.pauseSeconds, 10, 240);
    s.has_human = std::any_of(players.begin(), players.end(), [](const Player &p) { return p.human; });
    if (swiss) {
        // Drawn only after the players have been added and the limits set, because the pairing is
        // made from the state itself.
        TournamentRound first = _new_custom_swiss_round(b);
        b.rounds << first;
        for (const TournamentPairing &p : first)
            if (p.bye)
                if (TournamentPlayer *pl = b.player(p.white)) {
                    // A bye is scored at once, since recordResult() refuses byes and no later step
                    // would add the point. The flag marks that the player has had one.
                    pl->points += 1;
                    pl->swiss_bye = true;
                }
    }
    const QString folderName = cleanEventName(b.name, QStringLiteral("Custom Tournament"));
    const QDir parent(o.outputFolder.isEmpty() ? QDir::currentPath() : o.outputFolder);
    const QString folder = newEventFolder(parent.path(), folderName);
    if (!QDir().mkpath(folder)) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament: cannot create the folder ") + folder);
        return false;
    }
    b.output_dir = folder;
    b.report_file = QDir(folder).filePath(folderName + QStringLiteral(".txt"));
    b.html_report_file = QDir(folder).filePath(folderName + QStringLiteral(".html"));
    s.pgn_file = QDir(folder).filePath(folderName + QStringLiteral(".pgn"));
    s.live_pgn_file = QDir(folder).filePath(QStringLiteral("Live.pgn"));
    // Creating both files now reveals an unwritable folder before the first game, and it makes the
    // committed sizes start at a true 0.
    for (const QString &path : {s.pgn_file, s.live_pgn_file}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (m_log)
                m_log(QStringLiteral(" Custom tournament PGN error: ") + f.errorString());
            return false;
        }
    }
    s.pgn_size = s.live_pgn_size = 0;
    m_state = std::move(s);
    _advance();  // a Swiss first round of byes only, or an empty event
    if (!save())
        return false;
    writeReports();
    return true;
}

// The first unplayed pairing in schedule order, byes left out. A stopped event still answers, so
// the place where it will continue can be shown; a completed one gives an empty reference.
CustomPairingRef CustomTournament::currentMatch() const
{
    if (!m_state || (!m_state->base.active && !m_state->stopped))
        return {};
    const auto &rounds = m_state->base.rounds;
    for (int r = std::max(0, m_state->base.current_round); r < rounds.size(); ++r)
        for (int i = 0; i < rounds[r].size(); ++i)
            if (!rounds[r][i].finished() && !rounds[r][i].bye)
                return {r, i};
    return {};
}

// All pairings that may be started now, which can be more than one at a time and out of order.
QList<CustomPairingRef> CustomTournament::playablePairings() const
{
    QList<CustomPairingRef> out;
    if (!m_state || (!m_state->base.active && !m_state->stopped))
        return out;
    const auto &rounds = m_state->base.rounds;
    const int first = std::max(0, m_state->base.current_round);
    // In a Swiss only the current round is open, because the next one depends on its results;
    // elsewhere all remaining rounds are. The minimum keeps the range inside the list when
    // current_round is already past the last round.
    const int last = m_state->base.isSwiss() ? std::min<int>(first + 1, rounds.size()) : rounds.size();
    for (int r = first; r < last; ++r)
        for (int i = 0; i < rounds[r].size(); ++i)
            if (!rounds[r][i].finished() && !rounds[r][i].bye)
                out << CustomPairingRef{r, i};
    return out;
}

// Null for a reference outside the rounds. The pointer leads into the state's own lists, so do not
// keep it across recordResult(), which may append a Swiss round and move them.
const TournamentPairing *CustomTournament::pairing(CustomPairingRef ref) const
{
    if (!m_state || ref.round < 0 || ref.round >= m_state->base.rounds.size() || ref.index < 0
        || ref.index >= m_state->base.rounds[ref.round].size())
        return nullptr;
    return &m_state->base.rounds[ref.round][ref.index];
}

TournamentPairing *CustomTournament::mutablePairing(CustomPairingRef ref)
{
    return const_cast<TournamentPairing *>(pairing(ref));
}

// Changes the state in memory only: it writes no PGN, touches no rating and does not save;
// commitGame() does those around it. A bye, a finished pairing or a text that is no valid result
// changes nothing, so points cannot be added twice.
bool CustomTournament::recordResult(CustomPairingRef ref, const QString &text)
{
    TournamentPairing *p = mutablePairing(ref);
    if (!p || p->finished() || p->bye)
        return false;
    const auto result = _normalise_tournament_result(text);
    if (!result) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament: invalid result ignored: \"%1\"").arg(text));
        return false;
    }
    p->result = *result;
    TournamentState &b = m_state->base;
    TournamentPlayer *w = b.player(p->white);
    TournamentPlayer *bl = p->black ? b.player(*p->black) : nullptr;
    // Whatever is neither "1-0" nor "0-1" counts as half a point. Black gets 1 minus this value,
    // so a game between two listed players hands out exactly one point.
    const double ws = *result == QLatin1String("1-0") ? 1 : *result == QLatin1String("0-1") ? 0 : 0.5;
    if (w)
        w->points += ws;
    if (bl)
        bl->points += 1 - ws;
    // Must follow the scoring, because it may draw the next Swiss round from the updated state.
    _advance();
    return true;
}

// Moves current_round past finished rounds and, in a Swiss, draws the next one when it is needed.
// Example with a limit of 2: the last result of round 1 moves the index from 0 to 1, round 2 is
// appended, and the loop stops because it has open games. After round 2 the index is 2, which
// equals the limit, and the event is completed.
void CustomTournament::_advance()
{
    TournamentState &b = m_state->base;
    auto roundDone = [&](int r) {
        return std::all_of(b.rounds[r].begin(), b.rounds[r].end(), [](const TournamentPairing &p) { return p.finished(); });
    };
    // Loops because a round just drawn may hold nothing to play, in which case it is passed over
    // at once.
    for (;;) {
        while (b.current_round < b.rounds.size() && roundDone(b.current_round))
            ++b.current_round;
        if (!b.isSwiss() || b.current_round < b.rounds.size() || b.rounds.size() >= b.round_limit)
            break;
        TournamentRound next = _new_custom_swiss_round(b);
        if (next.isEmpty())
            break;
        for (const TournamentPairing &p : next)
            if (p.bye)
                if (TournamentPlayer *pl = b.player(p.white)) {
                    pl->points += 1;
                    pl->swiss_bye = true;
                }
        b.rounds << next;
    }
    const int limit = b.isSwiss() ? b.round_limit : b.rounds.size();
    // A stopped event can complete as well, when a game still running at the stop delivers the
    // last result. Once completed it is neither active nor stopped, so the completion time is not
    // overwritten by a later call.
    if (b.current_round >= limit && (b.active || m_state->stopped)) {
        b.active = false;
        m_state->stopped = false;
        m_state->runtime_state = CustomPhase::Completed;
        m_state->pause_until.reset();
        b.completed = QDateTime::currentDateTime().toString(Qt::ISODate);
    }
}

// Appends one game and moves *size only after the text was written and flushed. The sync pushes
// the bytes towards the disk before the caller saves a state that counts them.
bool CustomTournament::_appendFile(const QString &path, const QString &text, qint64 *size)
{
    QFile f(path);
    // ReadWrite keeps the existing content; opening with WriteOnly alone would empty the file.
    if (!f.open(QIODevice::ReadWrite)) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament PGN error: ") + f.errorString());
        return false;
    }
    // Write at the committed end: anything after it is a game the state never counted.
    const qint64 at = *size >= 0 ? *size : f.size();
    f.resize(at);
    f.seek(at);
    // Sizes are file offsets, so they count encoded bytes and not characters: a name like "Zoë"
    // takes 4 bytes for 3 letters.
    const QByteArray bytes = text.toUtf8() + "\n";
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament PGN error: ") + f.errorString());
        // Takes back a half-written game so that the file still ends where the last complete one
        // did.
        f.resize(at);
        return false;
    }
    ::fsync(f.handle());
    *size = at + bytes.size();
    return true;
}

// Notes both players' ratings before the game. Ids already present are kept, so the first snapshot
// wins and calling this again, as commitGame() does, cannot replace it with later values. Does
// nothing for a bye or without a rating store.
void CustomTournament::captureRatings(CustomPairingRef ref)
{
    TournamentPairing *p = mutablePairing(ref);
    RatingStore *store = ratingStore ? ratingStore() : nullptr;
    if (!p || !p->black || p->bye || !store)
        return;
    for (const QString &id : {p->white, *p->black})
        if (!p->rating_before.contains(id))
            p->rating_before.insert(id, store->_participant_rating(id));
}

// The order is what makes this survive a stop: PGN text first, then the result in memory, then the
// saved state with the new sizes and the pending ratings, and the rating store last. Stopped
// before the save, the game counts as unplayed and its PGN text is cut on loading. Stopped after
// it, the ratings are still listed in the state. False means that nothing was recorded.
bool CustomTournament::commitGame(CustomPairingRef ref, const QString &result, const QString &eventPgn,
                                  const QString &livePgn, const std::optional<RatingChanges> &applied)
{
    const TournamentPairing *p = pairing(ref);
    if (!p || p->finished() || p->bye || m_state->recorded_matches.contains(p->key))
        return false;
    // Copied because recordResult() can append a round, after which p may no longer point to this
    // pairing.
    const QString key = p->key;
    m_lastChanges.clear();
    // Ratings: the snapshot of the pairing, and the forced change of a rated engine pairing
    // (computed now, stored once the state holds the result).
    RatingChanges toStore;
    RatingStore *store = ratingStore ? ratingStore() : nullptr;
    const auto normalised = _normalise_tournament_result(result);
    if ((store || applied) && normalised && p->black) {
        captureRatings(ref);
        TournamentPairing &mp = *mutablePairing(ref);
        const QString white = mp.white, black = *mp.black;
        // Changes handed in by the caller are copied to the pairing but not queued for the store.
        // A rated game without the human, and without a delta so far, is computed here and queued
        // through toStore. In the remaining cases the list stays empty and only the current
        // ratings are noted. The computing branch has a store, because the outer test demands one
        // when no changes were handed in.
        RatingChanges changes;
        if (applied)
            changes = *applied;
        else if (m_state->base.rated && !mp.involves(HUMAN_PARTICIPANT_ID) && mp.rating_delta.isEmpty())
            changes = toStore = store->_apply_nonhuman_rating_pair(white, black, *normalised, true, true, false);
        for (const QString &id : {white, black}) {
            if (changes.contains(id)) {
                const RatingChange &c = changes.value(id);
                mp.rating_before.insert(id, c.before);
                mp.rating_after.insert(id, c.after);
                mp.rating_delta.insert(id, c.delta);
            } else if (store) {
                mp.rating_after.insert(id, store->_participant_rating(id));
            }
            // The standings' copy of the rating follows the pairing, so reports show the value
            // after this game.
            if (TournamentPlayer *pl = m_state->base.player(id); pl && mp.rating_after.contains(id))
                pl->rating = mp.rating_after.value(id);
        }
    }
    // Works on copies of the sizes. The state takes them over only when both files were written
    // and the result was accepted; otherwise its known sizes still end before this game, and the
    // next append cuts the surplus away.
    qint64 pgnSize = m_state->pgn_size, liveSize = m_state->live_pgn_size;
    bool written = _appendFile(m_state->pgn_file, eventPgn, &pgnSize);
    // The call stands on the left of && so that the live file is tried even when the event file
    // has failed.
    written = _appendFile(m_state->live_pgn_file, livePgn, &liveSize) && written;
    if (!recordResult(ref, result))
        return false;
    if (written) {
        m_state->pgn_size = pgnSize;
        m_state->live_pgn_size = liveSize;
        m_state->recorded_matches << key;
    }
    // Commit point: the state holds the result, the snapshot and the ratings still to store;
    // a kill after it stores them on the next load, never twice.
    for (auto it = toStore.cbegin(); it != toStore.cend(); ++it)
        if (store->_participant_dynamic_rating_enabled(it.key())) {
            // The new rating and the new game count are stored as absolute values, not as steps: a
            // player with 24 rated games gets "games": 25. Repeating the transfer therefore ends
            // in the same numbers. Participants whose dynamic rating is off are left out.
            m_state->base.pending_ratings.insert(
                it.key(), QJsonObject{{"rating", it->after}, {"games", store->ratedGames(it.key()) + 1}});
            m_lastChanges.insert(it.key(), *it);
        }
    // Has to come before the flush: if the store were changed first, a stop in between would leave
    // new ratings beside a state that still lists the game as unplayed.
    save();
    flushPendingRatings();
    // Reports after each game are optional, but the last game always writes them.
    if (m_reportsAfterEachGame || finished())
        writeReports();
    return true;
}

// Hands the listed ratings to the store and then empties the list. Entries whose rating is not a
// number are skipped and disappear with the rest. Nothing happens without a store, so the list
// waits until one is available.
void CustomTournament::flushPendingRatings()
{
    RatingStore *store = ratingStore ? ratingStore() : nullptr;
    if (!m_state || !store || m_state->base.pending_ratings.isEmpty())
        return;
    const QJsonObject pending = m_state->base.pending_ratings;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        if (!e.value("rating").isDouble())
            continue;
        const int stored = store->_set_participant_rating(it.key(), e.value("rating").toInt());
        if (e.value("games").isDouble())
            store->setRatedGames(it.key(), e.value("games").toInt());
        if (TournamentPlayer *pl = m_state->base.player(it.key()))
            pl->rating = stored;
    }
    // Cleared only after the store has the values. A stop before this save leaves the list in the
    // file, and the next flush sets the same values once more.
    m_state->base.pending_ratings = QJsonObject();
    save();
}

// Changes memory only; the phase reaches the file with the next save().
void CustomTournament::setPhase(const QString &phase)
{
    if (m_state)
        m_state->runtime_state = phase;
}

// Does not save, so the caller has to. Open pairings stay as they are, and a game still running
// can be committed afterwards, because commitGame() does not ask whether the event is stopped.
void CustomTournament::stop()
{
    if (!m_state || finished())
        return;
    m_state->stopped = true;
    m_state->base.active = false;
    m_state->runtime_state = CustomPhase::Stopped;
    m_state->pause_until.reset();
}

// The counterpart of stop(), also without saving. A completed event cannot be revived.
void CustomTournament::resume()
{
    if (!m_state || finished())
        return;
    m_state->stopped = false;
    m_state->base.active = true;
    m_state->runtime_state = CustomPhase::Idle;
    m_state->pause_until.reset();
}

// Forgets the event and deletes its state file, but leaves a damaged file in place. The PGN files
// and reports already written are not touched.
void CustomTournament::cancel()
{
    m_state.reset();
    if (QFileInfo::exists(m_stateFile) && !m_damaged && !QFile::remove(m_stateFile) && m_log)
        m_log(QStringLiteral(" Custom tournament save error: cannot remove ") + m_stateFile);
}

// Refuses to write while the file on disk is marked as damaged, since that would destroy the only
// copy of the unreadable state.
bool CustomTournament::save()
{
    if (!m_state)
        return false;
    if (m_damaged) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament save error: the state file is damaged and kept; not overwritten"));
        return false;
    }
    QDir().mkpath(QFileInfo(m_stateFile).absolutePath());
    QString error;
    if (!writeJsonAtomically(m_stateFile, m_state->toJson(), 2, false, &error)) {
        if (m_log)
            m_log(QStringLiteral(" Custom tournament save error: ") + error);
        return false;
    }
    return true;
}

QString CustomTournament::textReport() const
{
    if (!m_state)
        return {};
    TournamentState b = m_state->base;
    b.minutes = m_state->time_control.minutes;
    b.increment = m_state->time_control.incrementSeconds();
    QString text = tournamentTextReport(b, m_report);
    // The report text has no wording for a stopped event, so the finished line is replaced. This
    // depends on the exact phrase: if the report's wording changes, the replacement silently finds
    // nothing.
    if (m_state->stopped)
        text.replace(QStringLiteral("Status: In progress"), QStringLiteral("Status: Stopped"));
    return text;
}

// Builds both reports from a copy of the base state, so the adjusted clock values and file names
// never reach the saved event. A failed write is logged and has no effect on the recorded results.
void CustomTournament::writeReports()
{
    if (!m_state)
        return;
    TournamentState b = m_state->base;
    b.minutes = m_state->time_control.minutes;
    b.increment = m_state->time_control.incrementSeconds();
    // States without stored report paths get names derived from the event name inside the output
    // folder.
    if (b.report_file.isEmpty())
        b.report_file = QDir(b.output_dir).filePath(cleanEventName(b.name, QStringLiteral("Custom Tournament")) + ".txt");
    if (b.html_report_file.isEmpty())
        b.html_report_file =
            QDir(b.output_dir).filePath(cleanEventName(b.name, QStringLiteral("Custom Tournament")) + ".html");
    ReportContext ctx = m_report;
    if (const QJsonObject runner = b.extra.value("runner").toObject(); !runner.isEmpty()) {
        // The command-line runner's event: what the run used, no ratings or countries.
        ctx.unrated = true;
        // Collects the settings line, for example "concurrency 2 · A: personality X, Hash=64". An
        // engine without settings of its own is not listed, and a missing concurrency counts as 1.
        QStringList parts{QStringLiteral("concurrency %1").arg(runner.value("concurrency").toInt(1))};
        for (const auto &e : runner.value("engines").toArray()) {
            const EngineSpec spec = EngineSpec::fromJson(e.toObject());
            QStringList own;
            if (!spec.personality.isEmpty())
                own << QStringLiteral("personality ") + spec.personality;
            for (const auto &[k, v] : spec.options)
                own << k + QLatin1Char('=') + v;
            if (spec.timeControl && !spec.limits.clockless)
                own << QStringLiteral("tc ") + spec.timeControl->text();
            if (spec.limits.any())
                own << spec.limits.uciWords();
            if (!own.isEmpty())
                parts << spec.name + QStringLiteral(": ") + own.join(QStringLiteral(", "));
        }
        ctx.settings = parts.join(QStringLiteral(" \u00B7 "));
    }
    QString text = tournamentTextReport(b, ctx);
    QString html = tournamentHtmlReport(b, ctx);
    // Events of the command-line runner keep their clock in seconds ("2+0.05").
    if (const QString tc = b.extra.value("runner").toObject().value("tc").toString(); !tc.isEmpty()) {
        // The clock exactly as the report prints it from whole minutes and seconds; it serves as
        // the search text for the two replacements below.
        const QString shown = QStringLiteral("%1+%2").arg(b.minutes).arg(b.increment);
        // Engines on fixed limits only (tc=inf, st=): their limits are in the settings line.
        const QJsonArray engines = b.extra.value("runner").toObject().value("engines").toArray();
        // The test for an empty list is needed because all_of is true for no elements, which would
        // label an event without engine records as having no clock.
        const bool clockless = !engines.isEmpty() && std::all_of(engines.begin(), engines.end(), [](const QJsonValue &e) {
            return EngineSpec::fromJson(e.toObject()).limits.clockless;
        });
        text.replace(QStringLiteral("Time control: ") + shown,
                     QStringLiteral("Time control: ") + (clockless ? QStringLiteral("none (fixed limits)") : tc + QStringLiteral(" (seconds)")));
        // The separators are part of the search text, so the same digits elsewhere on the page are
        // left alone.
        html.replace(QStringLiteral(" · ") + shown + QStringLiteral(" · "),
                     QStringLiteral(" · ") + (clockless ? QStringLiteral("fixed limits") : tc + QStringLiteral(" s")) + QStringLiteral(" · "));
    }
    if (m_state->stopped) {
        text.replace(QStringLiteral("Status: In progress"), QStringLiteral("Status: Stopped"));
        // The angle brackets limit the replacement to an element whose whole text is the status.
        html.replace(QStringLiteral(">In progress<"), QStringLiteral(">Stopped<"));
    }
    // Only the text report gets the Elo table.
    text += QLatin1Char('\n') + eloStandingsText(b);
    QString error;
    if (!writeFileAtomically(b.report_file, text.toUtf8(), &error) && m_log)
        m_log(QStringLiteral(" Custom tournament report error: ") + error);
    if (!writeFileAtomically(b.html_report_file, html.toUtf8(), &error) && m_log)
        m_log(QStringLiteral(" Custom tournament HTML report error: ") + error);
}

// ---------------------------------------------------------------- PGN

static QString clockText(qint64 ms)
{
    // Cuts down to tenths instead of rounding, and shows a negative clock as zero. 3725678 ms is
    // 37256 tenths or 3725 whole seconds, shown as 1:02:05.6.
    const qint64 tenths = std::max<qint64>(0, ms) / 100;
    const qint64 s = tenths / 10;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

// A mate score goes before centipawns: mate in -3 gives "#-3", 35 centipawns give "0.35". The text
// is empty when the ply has neither.
static QString evalText(const PlyRecord &r)
{
    if (r.mateIn)
        return QLatin1Char('#') + QString::number(*r.mateIn);
    if (!r.whiteCp)
        return {};
    return QString::asprintf("%.2f", *r.whiteCp / 100.0);
}

// Writes the headers, then replays the plies on a board to turn UCI moves into game nodes, with
// evaluation and clock as comments. The exact reason for the end goes into the last comment,
// because the Termination header has only a few broad values.
QString customGamePgn(const QString &event, const QString &roundKey, const QString &white, const QString &black,
                      const EngineGameResult &game, const QString &timeControl, const QString &date, bool withEval,
                      const QString &whiteElo, const QString &blackElo)
{
    PgnGame pgn;
    pgn.setHeader(QStringLiteral("Event"), event);
    pgn.setHeader(QStringLiteral("Site"), QStringLiteral("?"));
    pgn.setHeader(QStringLiteral("Date"), date);
    pgn.setHeader(QStringLiteral("Round"), roundKey.isEmpty() ? QStringLiteral("?") : roundKey);
    pgn.setHeader(QStringLiteral("White"), white);
    pgn.setHeader(QStringLiteral("Black"), black);
    pgn.setHeader(QStringLiteral("Result"), game.result);
    if (!whiteElo.isEmpty())
        pgn.setHeader(QStringLiteral("WhiteElo"), whiteElo);
    if (!blackElo.isEmpty())
        pgn.setHeader(QStringLiteral("BlackElo"), blackElo);
    if (game.chess960)
        pgn.setHeader(QStringLiteral("Variant"), QStringLiteral("Chess960"));
    // The start position is given when it differs from the normal one, and always for Chess960,
    // even if the pieces happen to stand in the usual order.
    if (!game.startFen.isEmpty() && (game.startFen != ChessBoard::StartFen || game.chess960)) {
        pgn.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
        pgn.setHeader(QStringLiteral("FEN"), game.startFen);
    }
    pgn.setHeader(QStringLiteral("TimeControl"), timeControl);
    // Illegal moves, crashes and engine failures all become "rules infraction", while a time
    // forfeit keeps its own value. Reasons not listed here, such as a mate, become "normal".
    const bool fault = game.termination == QLatin1String("time forfeit") || game.termination == QLatin1String("illegal move")
                       || game.termination == QLatin1String("engine crash")
                       || game.termination == QLatin1String("engine failure");
    pgn.setHeader(QStringLiteral("Termination"),
                  game.termination == QLatin1String("time forfeit") ? QStringLiteral("time forfeit")
                  : fault                                           ? QStringLiteral("rules infraction")
                  : game.termination == QLatin1String("adjudication") ? QStringLiteral("adjudication")
                                                                      : QStringLiteral("normal"));
    pgn.setHeader(QStringLiteral("PlyCount"), QString::number(game.plies.size()));
    // Taken after the headers are set, so that a FEN header decides where the replay begins.
    ChessBoard board = pgn.startBoard();
    PgnNode *node = pgn.root();
    for (const PlyRecord &r : game.plies) {
        const auto mv = board.parseUci(r.uci);
        // The first move that cannot be read ends the move text, since later plies only make sense
        // from the position after it.
        if (!mv)
            break;
        node = node->addVariation(*mv);
        // The board must keep step with the node, or the next UCI move would be read in the wrong
        // position.
        board.push(*mv);
        if (r.book) {
            // Book moves were not calculated, so they carry neither an evaluation nor a clock.
            node->comment = QStringLiteral("book");
            continue;
        }
        // A full comment looks like "[%eval 0.35,18] [%clk 0:04:59.2]"; the depth is left out when
        // it is not above 0, and the evaluation when it is missing or not wanted.
        QStringList parts;
        if (withEval)
            if (const QString e = evalText(r); !e.isEmpty())
                parts << QStringLiteral("[%eval %1%2]").arg(e, r.depth > 0 ? QStringLiteral(",%1").arg(r.depth) : QString());
        parts << QStringLiteral("[%clk %1]").arg(clockText(r.clockMs));
        node->comment = parts.join(QLatin1Char(' '));
    }
    QString reason = game.termination;
    if (!game.detail.isEmpty())
        reason += QStringLiteral(": ") + game.detail;
    // Added after the last move's comment instead of replacing it. In a game without moves the
    // node is still the root, so the reason stands before the move text.
    if (!reason.isEmpty())
        node->comment = (node->comment.isEmpty() ? QString() : node->comment + QLatin1Char(' ')) + reason;
    return pgn::writeGame(pgn);
}

// ---------------------------------------------------------------- Elo

EloEstimate eloEstimate(int wins, int losses, int draws)
{
    // Turns a score into an Elo difference to the opposition, with a 95 % margin and the
    // likelihood of superiority. 6 wins, 2 losses and 2 draws score 0.7, which gives about +147
    // with a margin of about 269 and a likelihood of 0.92.
    EloEstimate e;
    e.games = wins + losses + draws;
    // Without games the defaults are returned, as the shares below would divide by zero.
    if (e.games == 0)
        return e;
    const double n = e.games;
    const double w = wins / n, l = losses / n, d = draws / n;
    const double mu = w + d / 2;
    e.score = mu;
    auto elo = [](double s) { return -400.0 * std::log10(1.0 / s - 1.0); };
    // A score of 0 or 100 % has no finite Elo: the formula would divide by zero or take the
    // logarithm of zero. Both value and margin are set to infinity, which the table prints as
    // "inf" or "-inf".
    if (mu <= 0 || mu >= 1) {
        e.elo = mu <= 0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        e.error95 = std::numeric_limits<double>::infinity();
        e.los = mu >= 1 ? 1 : 0;
        return e;
    }
    e.elo = elo(mu);
    // The spread of single results 1, 0 and 0.5 around the mean, divided by n to get the variance
    // of the mean. In the example: (0.054 + 0.098 + 0.008) / 10 = 0.016, a deviation of about
    // 0.126.
    const double var = (w * (1 - mu) * (1 - mu) + l * mu * mu + d * (0.5 - mu) * (0.5 - mu)) / n;
    const double sd = std::sqrt(var);
    // The bounds are kept just inside 0 and 1, because in short matches the interval can reach
    // past them, where the Elo formula has no finite value.
    const double lo = std::clamp(mu - 1.959964 * sd, 1e-9, 1 - 1e-9), hi = std::clamp(mu + 1.959964 * sd, 1e-9, 1 - 1e-9);
    // The Elo curve is not linear, so the two sides of the interval differ in length; the margin
    // is half of its whole width.
    e.error95 = (elo(hi) - elo(lo)) / 2;
    // Draws do not count here, only the balance of wins and losses. With draws alone the value is
    // 0.5, which avoids dividing zero by zero.
    e.los = wins + losses > 0 ? 0.5 * (1 + std::erf((wins - losses) / std::sqrt(2.0 * (wins + losses)))) : 0.5;
    return e;
}

// One row per player in standings order. Wins, losses and draws are counted again from the rounds,
// while the points come from the state. A Swiss player with two wins and a bye therefore shows 2
// games but 3 points. The Elo column uses the score only and does not weigh the opponents'
// ratings.
QString eloStandingsText(const TournamentState &state)
{
    struct Row {
        QString name;
        int w = 0, l = 0, d = 0;
        double points = 0;
    };
    QList<Row> rows;
    QMap<QString, int> index;
    for (const TournamentPlayer &p : _state_standings(state)) {
        index.insert(p.id, rows.size());
        rows << Row{p.name, 0, 0, 0, p.points};
    }
    for (const TournamentRound &r : state.rounds)
        for (const TournamentPairing &p : r) {
            // Byes and open pairings say nothing about strength and stay out of the Elo figures.
            if (!p.finished() || p.bye || !p.black)
                continue;
            const int wi = index.value(p.white, -1), bi = index.value(*p.black, -1);
            // Pairings that name somebody outside the standings are skipped, because there is no
            // row to count them in.
            if (wi < 0 || bi < 0)
                continue;
            if (*p.result == QLatin1String("1-0")) {
                ++rows[wi].w;
                ++rows[bi].l;
            } else if (*p.result == QLatin1String("0-1")) {
                ++rows[wi].l;
                ++rows[bi].w;
            } else {
                ++rows[wi].d;
                ++rows[bi].d;
            }
        }
    // Starts at 4, the length of the heading "Name", and grows to the longest name so that the
    // columns line up.
    int width = 4;
    for (const Row &r : rows)
        width = std::max<int>(width, r.name.size());
    // A negative width in arg() aligns to the left; the numbers in the rows are aligned to the
    // right.
    QString out = QStringLiteral("Rank %1   Elo    +/-  Games  Score  Draw    W    L    D  Points\n")
                      .arg(QStringLiteral("Name"), -width);
    int rank = 0;
    for (const Row &r : rows) {
        const EloEstimate e = eloEstimate(r.w, r.l, r.d);
        // Infinities get their own text because rounding them to an int has no meaningful result.
        auto num = [](double v) {
            return std::isinf(v) ? QString(v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"))
                                 : QString::number(qRound(v));
        };
        // Players without a counted game show "-" for Elo and margin, and the draw share avoids
        // dividing by their zero games.
        out += QStringLiteral("%1 %2 %3 %4 %5 %6% %7% %8 %9 %10 %11\n")
                   .arg(++rank, 4)
                   .arg(r.name, -width)
                   .arg(e.games ? num(e.elo) : QStringLiteral("-"), 5)
                   .arg(e.games ? num(e.error95) : QStringLiteral("-"), 6)
                   .arg(e.games, 6)
                   .arg(e.score * 100, 5, 'f', 1)
                   .arg(e.games ? 100.0 * r.d / e.games : 0.0, 4, 'f', 1)
                   .arg(r.w, 4)
                   .arg(r.l, 4)
                   .arg(r.d, 4)
                   .arg(r.points, 7, 'f', 1);
    }
    return out;
}
