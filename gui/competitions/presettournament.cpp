/*
 * Carries one tournament from the draw of its field to its line in the history file.
 * create_tournament() or load() fills m_state, on which the other methods work; recordGame(), also
 * used for simulated games, books a result, lets _advance() open the next round or close the
 * event, and saves. Rating changes travel inside the saved state as pending_ratings until
 * _flushPendingRatings() has handed them on, so load() can complete what an interruption cut
 * short.
 */
#include "presettournament.h"
#include "persistence/usernotices.h"

#include "pairing.h"
#include "base/jsonfile.h"
#include "rules/chessboard.h"
#include "standings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <cmath>
#include <random>

namespace {

// A fixed integer mix without state: the same input gives the same output on every platform, and
// the unsigned arithmetic wraps by definition. Event identifiers and simulated results depend on
// it, so other constants would change the results a stored seed leads to.
quint64 splitmix64(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Holds the new rating and game count themselves, not differences, so that applying an entry twice
// ends with the same values as applying it once.
QJsonObject pendingEntry(int rating, int games)
{
    return QJsonObject{{QStringLiteral("rating"), rating}, {QStringLiteral("games"), games}};
}

}  // namespace

PresetTournament::PresetTournament(ParticipantCatalogue &catalogue, RatingStore &ratings, TournamentPaths paths,
                                   Logger log)
    : m_catalogue(catalogue), m_ratings(ratings), m_paths(std::move(paths)), m_log(std::move(log))
{
}

QString PresetTournament::_now() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

bool PresetTournament::load(const QString &playerCountry)
{
    // A failed load leaves no event behind. A missing file returns false silently, while damaged
    // JSON is logged and shown to the user.
    m_state.reset();
    if (!QFileInfo::exists(m_paths.stateFile))
        return false;
    QString error;
    const auto doc = readJsonFile(m_paths.stateFile, &error);
    if (!doc || !doc->isObject()) {
        if (m_log)
            m_log(QStringLiteral(" Tournament load error: ") + (error.isEmpty() ? QStringLiteral("not an object") : error));
        UserNotices::instance().post(m_paths.stateFile, QStringLiteral("tournament_state_damaged_notice"),
                                     {{"file", m_paths.stateFile}, {"reason", error.isEmpty() ? QStringLiteral("not an object") : error}});
        return false;
    }
    m_state = TournamentState::fromJson(doc->toObject(), playerCountry);
    if (!m_state)
        return false;
    // Finish what an interrupted save left behind.
    _flushPendingRatings();
    // A stop after the last save can leave a finished event without its history line. The call
    // looks for the event first, so loading repeatedly adds no second line.
    if (!m_state->active)
        _appendHistoryOnce();
    writeReports();
    return true;
}

// The event leaves memory even if its file cannot be removed; that is logged, and a later load()
// would find the file again.
void PresetTournament::forget()
{
    m_state.reset();
    if (QFileInfo::exists(m_paths.stateFile) && !QFile::remove(m_paths.stateFile) && m_log)
        m_log(QStringLiteral(" Tournament save error: cannot remove ") + m_paths.stateFile);
}

FieldChoice PresetTournament::categoryField(int category, int needed) const
{
    const TournamentCategory &c = TOURNAMENT_CATEGORIES[std::clamp(category, 0, 9)];
    QList<RatedEntry> all;
    for (const QString &id : m_catalogue.match_participant_ids()) {
        bool ok = false;
        // A rating that is not a number, such as "?", enters the choice as 0.
        const int elo = m_catalogue.match_participant_info(id).elo.trimmed().toInt(&ok);
        all.append({id, ok ? elo : 0});
    }
    return chooseField(all, c.low, c.high, needed);
}

bool PresetTournament::create_tournament(const CreateOptions &o)
{
    const TournamentCategory &cat = TOURNAMENT_CATEGORIES[std::clamp(o.category, 0, 9)];
    TournamentState s;
    s.name = QString::fromUtf8(cat.cup);
    s.category = QString::fromUtf8(cat.title);
    s.rangeLow = cat.low;
    s.rangeHigh = cat.high;
    if (!o.name.isEmpty())
        s.name = o.name;
    if (!o.categoryTitle.isEmpty())
        s.category = o.categoryTitle;
    if (o.range) {
        s.rangeLow = o.range->first;
        s.rangeHigh = o.range->second;
    }
    if (!o.career.isEmpty())
        s.extra.insert(QStringLiteral("career"), o.career);
    s.format = o.format == FORMAT_SWISS ? FORMAT_SWISS : FORMAT_ROUND_ROBIN;
    s.minutes = o.minutes;
    s.increment = o.increment;
    s.rated = o.rated;
    s.continue_after_time = o.continueAfterTime;
    s.turn_tolerance_ms = o.turnToleranceMs;
    // A seed of 0 means that none was given. The one drawn is kept in the state, so simulated
    // games can be repeated after a reload.
    s.seed = o.seed ? o.seed : QRandomGenerator::global()->generate64();
    s.created = o.createdAt.isEmpty() ? _now() : o.createdAt;
    // The suffix is the low 32 bits of the mixed seed as eight hexadecimal digits, so 0x1a2b gives
    // "00001a2b". _appendHistoryOnce() recognises the event by this text.
    s.event_id = QStringLiteral("%1-%2").arg(s.created).arg(splitmix64(s.seed) & 0xFFFFFFFFull, 8, 16, QLatin1Char('0'));
    // One generator serves the draw of the field and then the Chess960 index, so changing the
    // number or order of draws changes the start position for the same seed. The standard does not
    // fix the distribution's algorithm, so another standard library may draw differently.
    std::mt19937_64 rng(s.seed);

    // The player takes one of the places: 8 participants with the player need 7 others. At least
    // one is requested whatever the options say.
    const int needed = std::max(1, o.participants - (o.includePlayer ? 1 : 0));
    QStringList candidates;
    // Points, ratings and pairings are looked up by identifier, so a participant entered twice
    // would share one record. The player is added separately below.
    for (const QString &id : o.candidates)
        if (!candidates.contains(id) && id != HUMAN_PARTICIPANT_ID)
            candidates << id;
    if (candidates.isEmpty())
        candidates = categoryCandidates(o.category, needed);
    // Choose without repetition (a partial Fisher-Yates shuffle).
    const int take = std::min<int>(int(candidates.size()), needed);
    // Taking 3 of 10, the steps pick from places 0-9, 1-9 and 2-9, and the first three places are
    // then kept. Without shuffle the first ones are taken in the given order.
    for (int i = 0; i < take && o.shuffle; ++i) {
        std::uniform_int_distribution<int> pick(i, int(candidates.size()) - 1);
        candidates.swapItemsAt(i, pick(rng));
    }
    candidates = candidates.mid(0, take);

    if (o.includePlayer) {
        TournamentPlayer me;
        me.id = HUMAN_PARTICIPANT_ID;
        me.name = o.playerName.trimmed().isEmpty() ? QStringLiteral("Player") : o.playerName.trimmed();
        me.rating = m_ratings.playerElo();
        me.human = true;
        me.country = o.playerCountry.isEmpty() ? QStringLiteral("Italy") : o.playerCountry;
        s.players.append(me);
    }
    for (const QString &id : candidates) {
        const ParticipantInfo info = m_catalogue.match_participant_info(id);
        TournamentPlayer p;
        p.id = id;
        p.name = info.name;
        p.rating = m_ratings._participant_rating(id);
        p.external = info.external;
        p.country = info.country.isEmpty() ? QStringLiteral("pawn") : info.country;
        s.players.append(p);
    }
    // Returns before m_state is touched, so an event already loaded stays as it is.
    if (s.players.size() < 2) {
        if (m_log)
            m_log(QStringLiteral(" Tournament: not enough participants"));
        return false;
    }
    s.games_per_pair = std::clamp(o.gamesPerPair, 1, 20);
    if (o.chess960) {
        s.chess960 = true;
        s.chess960_index = std::uniform_int_distribution<int>(0, 959)(rng);
        s.chess960_fen = ChessBoard::chess960Fen(*s.chess960_index);
    }
    QStringList ids;
    for (const TournamentPlayer &p : s.players)
        ids << p.id;
    // A Swiss event fixes just the number of rounds, as each pairing depends on the results before
    // it. A round robin is laid out in full: 8 players with 2 games per pair give 14 rounds.
    if (s.isSwiss()) {
        s.round_limit = std::max(1, o.rounds.value_or(swissRoundLimit(int(ids.size()))));
    } else {
        s.rounds = roundRobinEvent(ids, s.games_per_pair);
        s.round_limit = int(s.rounds.size());
    }

    const QString clean = cleanEventName(s.name);
    QString folder = newEventFolder(m_paths.tournamentsFolder, clean);
    // If the event's own folder cannot be made, the reports go straight into the tournaments
    // folder.
    if (!QDir().mkpath(folder)) {
        folder = m_paths.tournamentsFolder;
        QDir().mkpath(folder);
    }
    s.output_dir = folder;
    s.report_file = QDir(folder).filePath(clean + QStringLiteral(".txt"));
    s.html_report_file = QDir(folder).filePath(clean + QStringLiteral(".html"));
    m_state = std::move(s);
    // Works on m_state, so it has to follow the move above. With no rounds yet, it draws the first
    // one and stops at its open games.
    if (m_state->isSwiss())
        _advance();  // appends the first round
    save();
    writeReports();
    return true;
}

// Null stands for no event or an index out of range. The pointer leads into m_state and must not
// be kept once a round is appended or the event is replaced.
const TournamentPairing *PresetTournament::pairing(PairingRef ref) const
{
    if (!m_state || ref.round < 0 || ref.round >= m_state->rounds.size() || ref.index < 0
        || ref.index >= m_state->rounds[ref.round].size())
        return nullptr;
    return &m_state->rounds[ref.round][ref.index];
}

// Looks in the current round alone. The later rounds of a round robin exist already but are not
// offered until this one is finished.
std::optional<PairingRef> PresetTournament::nextComputerPairing() const
{
    if (!m_state || !m_state->active || m_state->current_round >= m_state->rounds.size())
        return std::nullopt;
    const TournamentRound &r = m_state->rounds[m_state->current_round];
    for (int i = 0; i < r.size(); ++i)
        if (!r[i].finished() && !r[i].bye && !r[i].involves(HUMAN_PARTICIPANT_ID))
            return PairingRef{m_state->current_round, i};
    return std::nullopt;
}

std::optional<PairingRef> PresetTournament::nextPlayerPairing() const
{
    if (!m_state || !m_state->active || m_state->current_round >= m_state->rounds.size())
        return std::nullopt;
    const TournamentRound &r = m_state->rounds[m_state->current_round];
    for (int i = 0; i < r.size(); ++i)
        if (!r[i].finished() && !r[i].bye && r[i].involves(HUMAN_PARTICIPANT_ID))
            return PairingRef{m_state->current_round, i};
    return std::nullopt;
}

// Books a result once: a finished pairing, a bye, an unknown reference or an unreadable result
// returns false with the state unchanged. applied carries rating changes worked out by the caller;
// playerRecord is the player's history record, to be delivered after the state is saved.
bool PresetTournament::recordGame(PairingRef ref, const QString &resultText, const std::optional<RatingChanges> &applied,
                                  const std::optional<QJsonObject> &playerRecord)
{
    if (!pairing(ref))
        return false;
    TournamentPairing &p = m_state->rounds[ref.round][ref.index];
    if (p.finished() || p.bye || !p.black)
        return false;
    const auto result = _normalise_tournament_result(resultText);
    if (!result) {
        if (m_log)
            m_log(QStringLiteral(" Tournament: invalid result ignored: \"%1\"").arg(resultText));
        return false;
    }
    const QString white = p.white, black = *p.black;
    // Gives the pairing a starting rating even if no change follows. Where there is a change, its
    // own before value replaces this one below.
    for (const QString &id : {white, black})
        if (!p.rating_before.contains(id))
            p.rating_before.insert(id, m_ratings._participant_rating(id));

    RatingChanges changes;
    const bool human = p.involves(HUMAN_PARTICIPANT_ID);
    // Changes from the caller take precedence, and a game between computers is rated here. A game
    // of the player without applied changes gets none, and the ratings in the store are entered as
    // they stand.
    if (applied)
        changes = *applied;
    else if (!human)
        changes = m_ratings._apply_nonhuman_rating_pair(white, black, *result, m_state->rated, true, false);
    QJsonObject pending;
    for (const QString &id : {white, black}) {
        if (changes.contains(id)) {
            const RatingChange &c = changes.value(id);
            p.rating_before.insert(id, c.before);
            p.rating_after.insert(id, c.after);
            p.rating_delta.insert(id, c.delta);
            // The player's own rating belongs to his profile: record_finished_game stored it,
            // or it is stored with his history record once the state holds the game.
            const bool deferred = !applied || playerRecord;
            // Changes that came without a player record are already stored and are not queued. The
            // count is read before the flush, so 12 rated games are queued as 13, and a repeated
            // flush still ends at 13.
            if (deferred && m_ratings._participant_dynamic_rating_enabled(id))
                pending.insert(id, pendingEntry(c.after, m_ratings.ratedGames(id) + 1));
            else if (playerRecord && id == HUMAN_PARTICIPANT_ID)
                pending.insert(id, QJsonObject{{QStringLiteral("rating"), c.after}, {QStringLiteral("history"), *playerRecord}});
        } else {
            p.rating_after.insert(id, m_ratings._participant_rating(id));
        }
        // The state keeps its own copy of each rating, which the standings use to separate equal
        // players.
        if (TournamentPlayer *pl = m_state->player(id))
            pl->rating = p.rating_after.value(id);
    }
    p.result = *result;
    // The two scores add up to one: 0.5 for White leaves 0.5 for Black.
    const double ws = _rating_score(*result, true);
    if (TournamentPlayer *w = m_state->player(white))
        w->points += ws;
    if (TournamentPlayer *b = m_state->player(black))
        b->points += 1.0 - ws;
    // Merged into what is there, so that entries an earlier flush left behind survive; for the
    // same participant the newer values win.
    for (auto it = pending.begin(); it != pending.end(); ++it)
        m_state->pending_ratings.insert(it.key(), it.value());
    // Needs the result set above to see the round as finished. It may append a round, so the
    // reference p must not be used after this call.
    _advance();
    // Commit point: from here on the game counts, before and after any crash.
    save();
    _flushPendingRatings();
    if (!m_state->active)
        _appendHistoryOnce();
    writeReports();
    if (!m_state->active && onCompleted) {
        const TournamentState done = *m_state;  // the handler may replace the event
        onCompleted(done);
    }
    return true;
}

// Moves the event as far as its results allow: it stops at a round with open games, steps past a
// finished one, or ends the event at the round limit. With a limit of 5, finishing the round at
// index 3 moves to index 4, where a Swiss event draws its fifth round; finishing that gives 4 + 1
// >= 5 and ends the event.
void PresetTournament::_advance()
{
    TournamentState &s = *m_state;
    auto finish = [&] {
        s.active = false;
        s.completed = _now();
    };
    while (s.active) {
        if (s.current_round >= s.rounds.size()) {
            if (s.isSwiss() && s.rounds.size() < s.round_limit) {
                TournamentRound round = _new_swiss_round(s);
                // The point for a bye is given as the round is drawn, because recordGame() refuses
                // byes. The swiss_bye mark records that the player has had one.
                for (const TournamentPairing &p : round)
                    if (p.bye)
                        if (TournamentPlayer *pl = s.player(p.white)) {
                            pl->points += 1.0;
                            pl->swiss_bye = true;
                        }
                s.rounds.append(round);
                // Goes round again to examine the new round, which could consist of finished
                // pairings alone.
                continue;
            }
            finish();
            return;
        }
        const TournamentRound &round = s.rounds[s.current_round];
        if (!std::all_of(round.begin(), round.end(), [](const TournamentPairing &p) { return p.finished(); }))
            return;
        if (s.current_round + 1 >= s.round_limit) {
            finish();
            return;
        }
        ++s.current_round;
    }
}

bool PresetTournament::save()
{
    if (!m_state)
        return false;
    QDir().mkpath(QFileInfo(m_paths.stateFile).absolutePath());
    QString error;
    if (!writeJsonAtomically(m_paths.stateFile, m_state->toJson(), 2, false, &error)) {
        if (m_log)
            m_log(QStringLiteral(" Tournament save error: ") + error);
        return false;
    }
    return true;
}

// Hands the queued changes to the rating store and the player's profile, then empties the queue.
// It runs after the state is saved, so a stop at any point leaves the entries in the file for the
// next load().
void PresetTournament::_flushPendingRatings()
{
    if (!m_state || m_state->pending_ratings.isEmpty())
        return;
    const QJsonObject pending = m_state->pending_ratings;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        if (!e.value("rating").isDouble())
            continue;
        // The state takes over the value the store returns, which need not be the one requested.
        const int stored = m_ratings._set_participant_rating(it.key(), e.value("rating").toInt());
        if (e.value("games").isDouble())
            m_ratings.setRatedGames(it.key(), e.value("games").toInt());
        if (TournamentPlayer *pl = m_state->player(it.key()))
            pl->rating = stored;
    }
    // The player's record (and with it his rating) goes to his profile last, once the
    // other files hold theirs; only then does the state forget the pending changes.
    const QJsonObject player = pending.value(HUMAN_PARTICIPANT_ID).toObject();
    if (player.value("history").isObject() && onPlayerRecord)
        onPlayerRecord(player.value("history").toObject());
    // Emptied and saved last. A stop just before this save makes the next load() repeat the flush,
    // so onPlayerRecord can receive the same record twice and has to cope with that.
    m_state->pending_ratings = QJsonObject();
    save();
}

void PresetTournament::_appendHistoryOnce()
{
    if (!m_state || m_state->active)
        return;
    // An event without an identifier is known by its creation time and name; the lines of the file
    // are keyed by the same rule below.
    const QString id = m_state->event_id.isEmpty() ? m_state->created + QLatin1Char('|') + m_state->name : m_state->event_id;
    QByteArray existing;
    QFile f(m_paths.historyFile);
    if (f.exists()) {
        // Going on with empty content would replace all earlier events with this one, as the file
        // is rewritten whole.
        if (!f.open(QIODevice::ReadOnly)) {
            if (m_log)
                m_log(QStringLiteral(" Tournament history error: ") + f.errorString());
            return;
        }
        existing = f.readAll();
        f.close();
    }
    for (const QByteArray &line : existing.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // A line that does not parse gives an empty object with the key "|"; it is kept in the
        // file and does not stop the search.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString other = o.value("event_id").toString().isEmpty()
                                  ? o.value("created").toString() + QLatin1Char('|') + o.value("name").toString()
                                  : o.value("event_id").toString();
        if (other == id)
            return;  // already there
    }
    if (!existing.isEmpty() && !existing.endsWith('\n'))
        existing += '\n';  // a torn last line stays on its own line
    // Compact form keeps the event on one line, which the split above depends on.
    existing += QJsonDocument(m_state->toJson()).toJson(QJsonDocument::Compact) + '\n';
    QDir().mkpath(QFileInfo(m_paths.historyFile).absolutePath());
    QString error;
    if (!writeFileAtomically(m_paths.historyFile, existing, &error) && m_log)
        m_log(QStringLiteral(" Tournament history error: ") + error);
}

void PresetTournament::writeReports()
{
    if (!m_state)
        return;
    // Works on a copy, so the substitute report path does not enter the saved state.
    TournamentState s = *m_state;
    if (s.report_file.isEmpty())
        s.report_file = QDir(m_paths.tournamentsFolder).filePath(cleanEventName(s.name) + QStringLiteral(".txt"));
    writeTournamentReports(s, m_report, m_log);
}

// Divides the range from 0 to 1 into draw, White win and Black win, and x picks the part. For two
// players rated 2000 the gap is 35, the expected score about 0.55 and the draw share 0.20, so
// White wins from 0.20 up to about 0.64: an x of 0.5 gives "1-0", 0.7 gives "0-1".
QString PresetTournament::simulateOutcome(int whiteRating, int blackRating, double x)
{
    const double gap = whiteRating + 35 - blackRating;
    const double expected = 1.0 / (1.0 + std::pow(10.0, -gap / 400.0));
    // The 35 points for White count here too: 2100 against 2000 is a gap of 135 and gets the
    // smaller draw share, while with the colours reversed it is -65 and gets the larger.
    const double draw = std::abs(gap) < 120 ? 0.20 : 0.12;
    if (x < draw)
        return QStringLiteral("1/2-1/2");
    if (x < draw + (1.0 - draw) * expected)
        return QStringLiteral("1-0");
    return QStringLiteral("0-1");
}

QString PresetTournament::simulatedResult(PairingRef ref) const
{
    const TournamentPairing *p = pairing(ref);
    if (!p || !p->black)
        return {};
    // The number depends on the seed and the pairing's place alone, so the order in which games
    // are simulated does not affect it. The multiplier keeps round and index apart, and the inner
    // mix spreads neighbouring pairings.
    const quint64 h = splitmix64(m_state->seed ^ splitmix64(quint64(ref.round) * 1000003ull + quint64(ref.index)));
    // The top 53 bits fit a double exactly; scaled by 2^-53 they give a value from 0 up to, but
    // never reaching, 1.
    const double x = double(h >> 11) * 0x1.0p-53;
    // Ratings already noted in the pairing take precedence over the store's present ones.
    const int w = p->rating_before.value(p->white, m_ratings._participant_rating(p->white));
    const int b = p->rating_before.value(*p->black, m_ratings._participant_rating(*p->black));
    return simulateOutcome(w, b, x);
}

bool PresetTournament::simulate_tournament_match(PairingRef ref)
{
    const TournamentPairing *p = pairing(ref);
    // The player's own games are never simulated, so recordGame() can be called without applied
    // changes and rates the game itself.
    if (!p || p->finished() || p->bye || p->involves(HUMAN_PARTICIPANT_ID))
        return false;
    return recordGame(ref, simulatedResult(ref));
}

int PresetTournament::simulate_tournament_round()
{
    if (!m_state || !m_state->active)
        return 0;
    // Remembered because recording the last open game moves current_round on, and the loop must
    // not run into the next round.
    const int round = m_state->current_round;
    int n = 0;
    while (m_state->active && m_state->current_round == round) {
        const auto ref = nextComputerPairing();
        // Ends the loop when just the player's game is left. A refused game also ends it, since
        // the same pairing would be found again without end.
        if (!ref || !simulate_tournament_match(*ref))
            break;
        ++n;
    }
    return n;
}
