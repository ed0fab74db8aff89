/*
 * Runs a career of league and cup events on top of the preset tournament: it picks each next
 * event, creates its tournament, scores the finished one and keeps the career in a JSON file.
 * _start_career_event stores one record in the tournament and the same record, with the same id,
 * as the career's current event. When the tournament ends, _complete_career_event matches that id,
 * asks careerNextStep for the new division, stage and season, and appends the result to the
 * history. Tournament and career are saved separately, so load_career_state reconciles them before
 * the career is used.
 */
#include "career.h"

#include "pairing.h"
#include "base/jsonfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

// The rating ranges join without gaps: 799 is followed by 800, 1199 by 1200. The row number is
// saved as division_index, so inserting or reordering rows would move saved careers to another
// league.
const CareerDivision CAREER_DIVISIONS[10] = {
    {"Novice League", 500, 799, 4, 4},
    {"Amateur League", 800, 1199, 4, 4},
    {"Intermediate League", 1200, 1499, 4, 6},
    {"Advanced League", 1500, 1799, 4, 6},
    {"Expert League", 1800, 1999, 6, 8},
    {"Master League", 2000, 2299, 6, 8},
    {"International Master League", 2300, 2499, 8, 8},
    {"Grandmaster League", 2500, 2699, 8, 10},
    {"Super Grandmaster League", 2700, 2799, 8, 10},
    {"World Elite League", 2800, 2899, 8, 10},
};

// Text keys, not display names. _career_event_name picks one by position with a fixed modulus of
// 6, so the array size and that modulus must change together.
const char *const CAREER_CUP_NAMES[6] = {"career_cup_summer_knights", "career_cup_autumn_bishops",
                                         "career_cup_winter_crown",   "career_cup_spring_gambit",
                                         "career_cup_open_files",     "career_cup_rapid_crown"};
const char *const CAREER_OFFICIAL_NAMES[6] = {
    "career_official_rising_knights", "career_official_crown_castle",   "career_official_heritage_masters",
    "career_official_royal_files",    "career_official_northern_crown", "career_official_queens_gambit"};
// The type string is stored in event records and must begin with "memorial", because
// isCareerMemorial tests only that prefix. The key string is looked up for the display name.
const CareerMemorial CAREER_MEMORIAL_KEYS[3] = {{"memorial_lumen", "career_memorial_lumen"},
                                                {"memorial_velmar", "career_memorial_velmar"},
                                                {"memorial_tarn", "career_memorial_tarn"}};

namespace {

// The keys CareerState reads itself. Other keys in the file land in extra and are written back
// unchanged, so a new field must be listed here as well, or it is also carried in extra.
const QStringList STATE_KEYS{"active",      "started", "division_index", "official_stage", "season", "next_event",
                             "history",     "current_event", "league_naming_revision"};
const char *const TROPHY_PIECES[6] = {"wp", "wn", "wb", "wr", "wq", "wk"};

// Greedy from the largest value; the pairs for 9 and 4 give the subtractive forms, so 4 becomes IV
// and 14 becomes XIV. Zero and negative numbers give an empty string.
QString romanNumeral(int n)
{
    static const QPair<int, const char *> parts[] = {{10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    QString out;
    for (const auto &[value, text] : parts)
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    return out;
}

// Uniform over 0 to count - 1. count must be at least 1, since the distribution needs a non-empty
// range.
int pick(std::mt19937_64 &rng, int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }

}  // namespace

// Collects text keys that are built or chosen at run time and so cannot be found by searching for
// their use. The outcome names must stay equal to the ones careerNextStep sets.
QStringList careerTableKeys()
{
    QStringList keys;
    for (const char *k : CAREER_CUP_NAMES)
        keys << QString::fromLatin1(k);
    for (const char *k : CAREER_OFFICIAL_NAMES)
        keys << QString::fromLatin1(k);
    for (const CareerMemorial &m : CAREER_MEMORIAL_KEYS)
        keys << QString::fromLatin1(m.key);
    for (const char *o : {"promotion", "relegation", "first_division_hold", "hold", "champion", "season_complete",
                          "cup_complete"})
        keys << QStringLiteral("career_outcome_") + QLatin1String(o);
    return keys;
}

// Guards table lookups against indexes from a damaged or edited file: -1 becomes 0, and anything
// past the end becomes the last league.
int careerDivisionIn(int index) { return std::clamp(index, 0, CAREER_DIVISION_COUNT - 1); }

// The tiers count down, so the list index is the stage: with 4 events the list is IV, III, II, I,
// and a player starts in IV and finishes the league in I.
QStringList careerTiers(int division)
{
    QStringList tiers;
    for (int n = CAREER_DIVISIONS[careerDivisionIn(division)].events; n >= 1; --n)
        tiers << romanNumeral(n);
    return tiers;
}

// A stage past the last tier shows the last tier, because fromJson limits the stored stage only
// from below. Without a translator the English form is used, such as "Division IV" for stage 0 of
// the Novice League.
QString careerStageName(int division, int stage, const CareerTr &tr)
{
    const QStringList tiers = careerTiers(division);
    const QString part = tiers.isEmpty() ? QString::number(stage + 1)
                                         : tiers[std::clamp(stage, 0, int(tiers.size()) - 1)];
    return tr ? tr(QStringLiteral("career_league_division"), {{QStringLiteral("division"), part}})
              : QStringLiteral("Division ") + part;
}

bool isCareerMemorial(const QString &type) { return type.startsWith(QLatin1String("memorial")); }

// Starts from extra and inserts the known fields over it, so unknown keys survive a load and save
// while a known field takes its value from the state. A missing current event is written as an
// explicit null.
QJsonObject CareerState::toJson() const
{
    QJsonObject o = extra;
    o.insert("active", active);
    o.insert("started", started);
    o.insert("division_index", division_index);
    o.insert("official_stage", official_stage);
    o.insert("season", season);
    o.insert("next_event", next_event);
    o.insert("history", history);
    o.insert("current_event", current_event ? QJsonValue(*current_event) : QJsonValue(QJsonValue::Null));
    o.insert("league_naming_revision", league_naming_revision);
    return o;
}

// Repairs rather than rejects: the division is clamped to the table, the stage is at least 0 and
// the season at least 1. Whether the career counts at all is left to the caller, which checks
// active.
CareerState CareerState::fromJson(const QJsonObject &o)
{
    CareerState s;
    s.active = jsonBoolLenient(o.value("active"));
    s.started = o.value("started").toString();
    s.division_index = careerDivisionIn(jsonIntLenient(o.value("division_index"), 0));
    s.official_stage = std::max(0, jsonIntLenient(o.value("official_stage"), 0));
    s.season = std::max(1, jsonIntLenient(o.value("season"), 1));
    // Anything but the cup value, including a missing key, means an official event.
    s.next_event = o.value("next_event").toString() == CAREER_CUP ? CAREER_CUP : CAREER_OFFICIAL;
    // Entries that are not objects are dropped. The length of this list gives the next event's
    // serial number, so dropping one also shifts that number.
    for (const QJsonValue &h : o.value("history").toArray())
        if (h.isObject())
            s.history.append(h);
    if (o.value("current_event").isObject())
        s.current_event = o.value("current_event").toObject();
    // A career without any event yet must open with an official one, whatever the file says.
    if (s.history.isEmpty() && !s.current_event)
        s.next_event = CAREER_OFFICIAL;
    s.league_naming_revision = jsonIntLenient(o.value("league_naming_revision"), 0);
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!STATE_KEYS.contains(it.key()))
            s.extra.insert(it.key(), it.value());
    return s;
}

// Pure calculation of where the player goes after an event; the caller applies the step. By
// default a cup follows, so official events and cups alternate. The season grows after a cup, or
// when the last stage ends without a move to a higher league; a promotion into the next league
// leaves it unchanged.
CareerStep careerNextStep(int division, int stage, int season, const QString &type, int rank, int players,
                          int playerRating)
{
    CareerStep step{careerDivisionIn(division), std::max(0, stage), std::max(1, season), {}, CAREER_CUP};
    // Cups and memorials both come through here. Rank has no effect: division and stage stay, and
    // the season goes up by one.
    if (type != CAREER_OFFICIAL) {
        step.outcome = QStringLiteral("cup_complete");
        step.next_event = CAREER_OFFICIAL;
        ++step.season;
        return step;
    }
    const int d = step.division, s = step.stage;
    const CareerDivision &div = CAREER_DIVISIONS[d];
    // In a field of 12 this is rank 11 or 12. The lower bound of 1 keeps the threshold valid for
    // very small fields.
    const bool bottomTwo = rank >= std::max(1, players - 1);
    // Tested before the bottom two, so in a field of four, rank 3 still moves up.
    if (rank >= 1 && rank <= 3) {
        // Greater-or-equal also catches a stored stage beyond the league's last one.
        if (s + 1 >= div.events) {
            const bool last = d == CAREER_DIVISION_COUNT - 1;
            // A top-three place in the final stage is not enough; the rating must reach the next
            // league's lower bound. From the Novice League's stage 3, a rating of 800 leads to the
            // Amateur League at stage 0, while 799 restarts the Novice League at stage 0 in a new
            // season.
            if (!last && playerRating >= CAREER_DIVISIONS[d + 1].low) {
                step.division = d + 1;
                step.stage = 0;
                step.outcome = QStringLiteral("promotion");
            } else {
                step.stage = 0;
                ++step.season;
                step.outcome = last ? QStringLiteral("champion") : QStringLiteral("season_complete");
            }
        } else {
            step.stage = s + 1;
            step.outcome = QStringLiteral("promotion");
        }
    } else if (bottomTwo) {
        // Relegation goes back one stage at a time. From stage 0 it enters the league below at its
        // last stage, not its first, so one good result can lead back up. At the bottom of the
        // lowest league nothing moves.
        if (s > 0) {
            step.stage = s - 1;
            step.outcome = QStringLiteral("relegation");
        } else if (d > 0) {
            step.division = d - 1;
            step.stage = CAREER_DIVISIONS[d - 1].events - 1;
            step.outcome = QStringLiteral("relegation");
        } else {
            step.outcome = QStringLiteral("first_division_hold");
        }
    } else {
        step.outcome = QStringLiteral("hold");
    }
    return step;
}

// Joins league, part and serial, for example "Novice League - Division IV 1" for the first event
// without a translator. The serial is one more than the history length, so events of all types
// share one numbering.
QString _career_event_name(const CareerState &state, const QString &type, const CareerTr &tr)
{
    const int serial = int(state.history.size()) + 1;
    auto text = [&](const char *key) { return tr ? tr(QString::fromLatin1(key), {}) : QString::fromLatin1(key); };
    QString part;
    if (type == CAREER_OFFICIAL) {
        part = careerStageName(state.division(), state.official_stage, tr);
    } else if (isCareerMemorial(type)) {
        // A memorial type that is not in the table falls back to the first memorial's name.
        const char *key = CAREER_MEMORIAL_KEYS[0].key;
        for (const CareerMemorial &m : CAREER_MEMORIAL_KEYS)
            if (type == QLatin1String(m.type))
                key = m.key;
        part = text(key);
    } else if (type == CAREER_CUP) {
        // The names repeat after six serials: serial 7 gives (7 - 1) % 6 = 0, the first name
        // again.
        part = text(CAREER_CUP_NAMES[(serial - 1) % 6]);
    } else {
        part = text(CAREER_OFFICIAL_NAMES[(serial - 1) % 6]);
    }
    return QStringLiteral("%1 - %2 %3").arg(QString::fromUtf8(CAREER_DIVISIONS[state.division()].name), part).arg(serial);
}

// Returns minutes and increment. Official events draw from the slow list; cups and memorials draw
// from the quick one. The counts passed to pick must match the array lengths.
QPair<int, int> _career_time_control(const QString &type, std::mt19937_64 &rng)
{
    static const QPair<int, int> quick[] = {{3, 1}, {3, 2}, {5, 0}, {5, 3}, {10, 5}, {15, 10}, {20, 10}};
    static const QPair<int, int> slow[] = {{30, 0}, {30, 10}, {45, 0}, {45, 10}};
    if (type == CAREER_OFFICIAL)
        return slow[pick(rng, 4)];
    return quick[pick(rng, 7)];
}

// Rates the personalities by the Elo in their metadata. Text that does not parse as a whole number
// counts as the default rating, so such a personality stays in the pool.
FieldChoice _career_field(const ParticipantCatalogue &catalogue, int division)
{
    const CareerDivision &div = CAREER_DIVISIONS[careerDivisionIn(division)];
    QList<RatedEntry> pool;
    for (const QString &id : catalogue.personalities()) {
        bool ok = false;
        const int elo = catalogue.metadata(id).elo.trimmed().toInt(&ok);
        pool.append({id, ok ? elo : CSR_DEFAULT_RATING});
    }
    return chooseField(pool, div.low, div.high, CAREER_OPPONENTS);
}

QStringList _career_candidates(const ParticipantCatalogue &catalogue, int division, std::mt19937_64 &rng)
{
    // Enough in the league's range: 11 of them at random. Otherwise the nearest ratings
    // (nearest to the range is nearest to its middle for those outside it).
    FieldChoice field = _career_field(catalogue, division);
    if (field.shortOfRange())
        return field.ids;
    // Shuffled before the cut, so that leagues with many candidates do not meet the same opponents
    // each time.
    std::shuffle(field.ids.begin(), field.ids.end(), rng);
    return field.ids.mid(0, CAREER_OPPONENTS);
}

Career::Career(ParticipantCatalogue &catalogue, RatingStore &ratings, PresetTournament &tournament, QString stateFile,
               Logger log, CareerTr tr)
    : m_tr(std::move(tr)), m_catalogue(catalogue), m_ratings(ratings), m_tournament(tournament),
      m_file(std::move(stateFile)), m_log(std::move(log))
{
}

// Local time to the second, without a zone. A clock set in m_now replaces the system one.
QString Career::_now() const
{
    return (m_now ? m_now() : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The state is reset first, so each early return leaves no career in memory. A damaged file is
// only remembered in m_damaged here; save_career_state moves it aside before writing. Reconciling
// comes last because it needs the loaded state and may save it.
Career::LoadStatus Career::load_career_state()
{
    m_state = CareerState();
    m_damaged.clear();
    if (!QFileInfo::exists(m_file))
        return LoadStatus::NoFile;
    QString error;
    const auto doc = readJsonFile(m_file, &error);
    if (!doc || !doc->isObject()) {
        m_damaged = error.isEmpty() ? QStringLiteral("not a JSON object") : error;
        if (m_log)
            m_log(QStringLiteral(" Career load error: ") + m_damaged + QStringLiteral(" (") + m_file
                  + QStringLiteral(" kept as it is)"));
        return LoadStatus::Damaged;
    }
    const CareerState s = CareerState::fromJson(doc->toObject());
    if (!s.active)
        return LoadStatus::NotActive;
    m_state = s;
    _reconcile_with_tournament();
    return LoadStatus::Loaded;
}

// Brings the career in line with a tournament that got ahead of it: one created before the career
// was saved, or one finished before it was scored. The event id decides. An id already in the
// history is left alone, so an event cannot be scored twice. Returns true when it adopted or
// scored an event.
bool Career::_reconcile_with_tournament()
{
    if (!m_state.active || !m_tournament.hasState() || !m_tournament.state().hasCareer())
        return false;
    const TournamentState &t = m_tournament.state();
    const QJsonObject record = t.extra.value(QStringLiteral("career")).toObject();
    const QString id = record.value(QStringLiteral("id")).toString();
    if (id.isEmpty())
        return false;
    for (const QJsonValue &h : m_state.history)
        if (h.toObject().value(QStringLiteral("id")).toString() == id)
            return false;  // scored already
    const bool known = m_state.current_event && m_state.current_event->value(QStringLiteral("id")).toString() == id;
    if (!known) {
        if (m_state.current_event && m_state.current_event->value(QStringLiteral("status")).toString() != QLatin1String("completed"))
            return false;  // the career is in another event: the tournament is not its own
        // Rebuilds the current event from the tournament's copy of the record plus its live
        // settings, using the same keys that _start_career_event writes.
        QJsonObject current = record;
        current.insert("status", QStringLiteral("active"));
        current.insert("format", t.format);
        current.insert("minutes", t.minutes);
        current.insert("increment", t.increment);
        current.insert("games_per_pair", t.games_per_pair);
        m_state.current_event = current;
        if (m_log)
            m_log(QStringLiteral(" Career: the event '%1' started before the career was saved is its current event").arg(t.name));
        // A running event only needs the save. A finished one goes on to be scored below.
        if (t.active) {
            save_career_state();
            return true;
        }
    }
    if (!t.active) {
        const TournamentState done = t;
        if (m_log)
            m_log(QStringLiteral(" Career: the finished event '%1' is scored now").arg(t.name));
        // Scoring saves by itself. If it declines, an event adopted above would still be unsaved,
        // hence the save here.
        if (!_complete_career_event(done))
            save_career_state();
        return true;
    }
    return false;
}

// A file that failed to load is never overwritten: it is first renamed to the first free name
// among .damaged, .damaged-2, .damaged-3 and so on. If the rename fails, nothing is written and
// m_damaged stays set, so the next save tries again.
bool Career::save_career_state()
{
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    if (!m_damaged.isEmpty() && QFileInfo::exists(m_file)) {
        QString aside = m_file + QStringLiteral(".damaged");
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = m_file + QStringLiteral(".damaged-") + QString::number(n);
        if (!QFile::rename(m_file, aside)) {
            if (m_log)
                m_log(QStringLiteral(" Career save error: cannot move the damaged file aside: ") + m_file);
            return false;
        }
        if (m_log)
            m_log(QStringLiteral(" Career: the damaged state file was kept as ") + aside);
    }
    m_damaged.clear();
    QString error;
    if (!writeJsonAtomically(m_file, m_state.toJson(), 2, false, &error)) {
        if (m_log)
            m_log(QStringLiteral(" Career save error: ") + error);
        return false;
    }
    return true;
}

// Forgets the tournament and removes the other listed state files. A file that cannot be removed
// is logged and does not stop the caller.
void Career::_clearTournamentStates()
{
    m_tournament.forget();
    for (const QString &f : m_otherStateFiles)
        if (QFileInfo::exists(f) && !QFile::remove(f) && m_log)
            m_log(QStringLiteral(" Career tournament state clear error: cannot remove ") + f);
}

// Clears old tournaments before the new state is stored, since a leftover career tournament would
// otherwise block or be mistaken for the new career's event. The player's rating also restarts,
// because promotion depends on it.
bool Career::_begin_new_career()
{
    _clearTournamentStates();
    m_ratings._set_participant_rating(HUMAN_PARTICIPANT_ID, CAREER_START_RATING);
    CareerState s;
    s.active = true;
    s.started = _now();
    // A new career already uses the current league names (no renaming notice later).
    s.league_naming_revision = 1;
    m_state = s;
    return save_career_state();
}

// Draws the event's type, time control, format and opponents, creates the tournament and then
// stores the current event. A running tournament stops it early: ShowExisting if it belongs to a
// career, Blocked if not. The career state is changed only after the tournament exists, so a
// failed start leaves it as it was.
Career::StartStatus Career::_start_career_event()
{
    if (!m_state.active)
        return StartStatus::NoCareer;
    if (m_tournament.hasState() && m_tournament.state().active)
        return m_tournament.state().hasCareer() ? StartStatus::ShowExisting : StartStatus::Blocked;

    QString type = m_state.history.isEmpty() && !m_state.current_event ? CAREER_OFFICIAL : m_state.next_event;
    // One cup in four becomes a memorial, chosen evenly among the three. The record keeps the
    // memorial type, which careerNextStep later handles like a cup.
    if (type == CAREER_CUP && std::uniform_int_distribution<int>(0, 3)(m_rng) == 0)
        type = QString::fromLatin1(CAREER_MEMORIAL_KEYS[pick(m_rng, 3)].type);
    const int d = m_state.division();
    const CareerDivision &div = CAREER_DIVISIONS[d];
    const QString name = _career_event_name(m_state, type, m_tr);
    auto [minutes, increment] = _career_time_control(type, m_rng);
    QString format = FORMAT_ROUND_ROBIN;
    int games = div.games;
    // The shorter first season: its official event is one game against each opponent at
    // the cups' quick time controls (11 games instead of up to 44 at 30-45 minutes).
    const bool shortened = shortFirstSeason && type == CAREER_OFFICIAL && m_state.season <= 1;
    if (shortened) {
        const QPair<int, int> quick = _career_time_control(CAREER_CUP, m_rng);
        minutes = quick.first;
        increment = quick.second;
        games = 1;
    }
    // Memorials keep the round robin with two games per pair. A plain cup is, with equal chance,
    // that same format or a Swiss with single games. Official events keep the values set above.
    if (isCareerMemorial(type)) {
        games = 2;
    } else if (type == CAREER_CUP) {
        if (pick(m_rng, 2) == 0) {
            games = 2;
        } else {
            format = FORMAT_SWISS;
            games = 1;
        }
    }
    m_catalogue.load_personalities(m_catalogue.personalityFolder());
    const QStringList opponents = _career_candidates(m_catalogue, d, m_rng);
    // Computed again without the shuffle for its range figures, which the list of ids does not
    // carry.
    const FieldChoice field = _career_field(m_catalogue, d);
    if (opponents.size() < 2) {
        if (m_log)
            m_log(QStringLiteral(" Career start failed: insufficient personalities"));
        return StartStatus::Failed;
    }
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    const int serial = int(m_state.history.size()) + 1;
    // This record goes into the tournament and, extended, into the career state. Its id, made of
    // the time and the serial, is what reconciling and scoring compare.
    QJsonObject record{{"id", QStringLiteral("career-%1-%2").arg(now.toString(QStringLiteral("yyyyMMddHHmmss"))).arg(serial)},
                       {"name", name},
                       {"type", type},
                       {"division_index", d},
                       {"division_name", QString::fromUtf8(div.name)},
                       {"stage", m_state.official_stage},
                       {"season", m_state.season},
                       {"created", _now()}};

    PresetTournament::CreateOptions o;
    o.format = format;
    o.participants = CAREER_PARTICIPANTS;
    o.minutes = minutes;
    o.increment = increment;
    o.gamesPerPair = games;
    o.rated = true;
    o.candidates = opponents;
    o.playerName = m_playerName;
    o.playerCountry = m_playerCountry;
    // The tournament's seed comes from the career's own generator, so a fixed generator state also
    // fixes this value.
    o.seed = m_rng();
    o.createdAt = _now();
    o.name = name;
    o.categoryTitle = QString::fromUtf8(div.name);
    o.range = qMakePair(div.low, div.high);
    o.career = record;
    if (!m_tournament.create_tournament(o)) {
        if (m_log)
            m_log(QStringLiteral(" Career start failed: the tournament could not be created"));
        return StartStatus::Failed;
    }
    QJsonObject current = record;
    current.insert("status", QStringLiteral("active"));
    current.insert("format", format);
    current.insert("minutes", minutes);
    current.insert("increment", increment);
    current.insert("games_per_pair", games);
    if (shortened)
        current.insert("short_season", true);
    if (field.shortOfRange()) {
        // The introduction says that the league's range could not fill the field.
        current.insert("field_in_range", field.inRange);
        current.insert("range_low", div.low);
        current.insert("range_high", div.high);
        current.insert("field_low", field.lowest);
        current.insert("field_high", field.highest);
    }
    // Hook for the moment when the tournament exists but the career does not know it yet.
    // _reconcile_with_tournament repairs a stop at this point on the next load.
    if (betweenWrites)
        betweenWrites();
    m_state.current_event = current;
    save_career_state();
    return StartStatus::Started;
}

// Counts from 1. A player missing from the standings is ranked last. Empty standings give 0, which
// careerNextStep treats as neither top three nor bottom two.
int Career::playerRank(const TournamentState &tournament)
{
    const QList<TournamentPlayer> standings = _state_standings(tournament);
    for (int i = 0; i < standings.size(); ++i)
        if (standings[i].id == HUMAN_PARTICIPANT_ID)
            return i + 1;
    return int(standings.size());
}

// Scores the event once: the ids must match and the status must not be completed, so a repeated
// call returns nullopt and changes nothing. It takes the rank, computes the step, writes the
// history entry, then moves the career and saves.
std::optional<Career::Completion> Career::_complete_career_event(const TournamentState &t)
{
    if (!m_state.active || !m_state.current_event || !t.hasCareer())
        return std::nullopt;
    QJsonObject &current = *m_state.current_event;
    const QJsonObject career = t.extra.value(QStringLiteral("career")).toObject();
    const QString id = career.value("id").toString();
    if (id.isEmpty() || id != current.value("id").toString()
        || current.value("status").toString() == QLatin1String("completed"))
        return std::nullopt;

    const int rank = playerRank(t);
    const QString type = current.value("type").toString(CAREER_OFFICIAL);
    // Uses the division, stage and season from before the event, so it must run before the state
    // is updated below. The rating is the one in the store now, with changes already stored from
    // the event's games.
    const CareerStep step = careerNextStep(m_state.division_index, m_state.official_stage, m_state.season, type, rank,
                                           int(t.players.size()), m_ratings.playerElo());
    const QString now = _now();

    // League and season come from the event's own record, as it was played; the career's present
    // values only fill in when the record lacks them.
    QJsonObject h{{"id", id},
                  {"name", t.name},
                  {"date", now},
                  {"type", type},
                  {"division", current.value("division_name").toString(QString::fromUtf8(CAREER_DIVISIONS[m_state.division()].name))},
                  {"season", current.value("season").toInt(m_state.season)},
                  {"format", t.format},
                  {"time_control", QStringLiteral("%1+%2").arg(t.minutes).arg(t.increment)},
                  {"rank", rank},
                  {"outcome", step.outcome}};
    QJsonArray standings;
    const QList<TournamentPlayer> table = _state_standings(t);
    for (int i = 0; i < table.size(); ++i)
        standings.append(QJsonObject{{"position", i + 1},
                                     {"name", table[i].name},
                                     {"rating", table[i].rating},
                                     {"points", table[i].points}});
    h.insert("standings", standings);
    // Only first place earns a trophy; its piece is random, so it is stored with the entry instead
    // of being drawn again for display.
    if (rank == 1)
        h.insert("trophy", QJsonObject{{"piece", QString::fromLatin1(TROPHY_PIECES[pick(m_rng, 6)])}, {"event_type", type}});

    m_state.history.append(h);
    m_state.division_index = step.division;
    m_state.official_stage = step.stage;
    m_state.season = step.season;
    m_state.next_event = step.next_event;
    current.insert("status", QStringLiteral("completed"));
    current.insert("rank", rank);
    current.insert("outcome", step.outcome);
    current.insert("completed", now);
    save_career_state();
    return Completion{rank, step.outcome, t.name, h};
}

// Tournament states are cleared when a career is active or the tournament carries a career record.
// A standalone tournament without a career is left in place.
void Career::cancel_career_for_statistics_reset()
{
    const bool careerTournament = m_tournament.hasState() && m_tournament.state().hasCareer();
    if (m_state.active || careerTournament)
        _clearTournamentStates();
    m_state = CareerState();
    if (QFileInfo::exists(m_file) && !QFile::remove(m_file) && m_log)
        m_log(QStringLiteral(" Career state clear error: cannot remove ") + m_file);
    m_damaged.clear();
}

// Runs once per career, guarded by the saved revision number. Only a current official event is
// renamed; the history keeps its old names. Returns true on that one run, even when there was no
// event to rename.
bool Career::applyLeagueNamingRevision()
{
    if (!m_state.active || m_state.league_naming_revision >= 1)
        return false;
    if (m_state.current_event && m_state.current_event->value("type").toString() == CAREER_OFFICIAL) {
        QJsonObject &e = *m_state.current_event;
        const int d = m_state.division();
        const QString divisionName = QString::fromUtf8(CAREER_DIVISIONS[d].name);
        e.insert("division_index", d);
        e.insert("division_name", divisionName);
        e.insert("name", divisionName + QStringLiteral(" - ") + careerStageName(d, m_state.official_stage, m_tr));
        // The tournament holds its own copy of these fields, and scoring takes the history name
        // from it, so both are updated when the ids agree.
        if (m_tournament.hasState() && m_tournament.state().hasCareer()
            && m_tournament.state().extra.value("career").toObject().value("id") == e.value("id")) {
            TournamentState &t = m_tournament.mutableState();
            QJsonObject career = t.extra.value("career").toObject();
            for (const char *k : {"division_index", "division_name", "name"})
                career.insert(QLatin1String(k), e.value(QLatin1String(k)));
            t.extra.insert("career", career);
            t.name = e.value("name").toString();
            m_tournament.save();
        }
    }
    m_state.league_naming_revision = 1;
    save_career_state();
    return true;
}

// Plays the event to its end without a board: computer pairings first, then the player's next one,
// until the tournament is no longer active. A pairing that cannot be found, simulated or recorded
// ends the loop, which would otherwise repeat forever. Returns the number of games recorded.
int simulateCareerEventGames(PresetTournament &tournament, RatingStore &ratings, int playerStrength,
                             std::mt19937_64 &rng)
{
    int n = 0;
    while (tournament.hasState() && tournament.state().active) {
        if (const auto ref = tournament.nextComputerPairing()) {
            if (!tournament.simulate_tournament_match(*ref))
                break;
            ++n;
            continue;
        }
        const auto ref = tournament.nextPlayerPairing();
        if (!ref)
            break;
        const TournamentPairing &p = *tournament.pairing(*ref);
        const bool white = p.white == HUMAN_PARTICIPANT_ID;
        const QString opponent = white ? p.black.value_or(QString()) : p.white;
        const int opponentRating = ratings._participant_rating(opponent);
        const double x = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        // simulateOutcome takes White's rating first, so the arguments swap with the player's
        // colour. The player's chances follow the fixed playerStrength, while the stored rating
        // moves with the results.
        const QString result = white ? PresetTournament::simulateOutcome(playerStrength, opponentRating, x)
                                     : PresetTournament::simulateOutcome(opponentRating, playerStrength, x);
        PlayerGameInput in;
        in.date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        in.color = white ? QStringLiteral("White") : QStringLiteral("Black");
        in.opponent = opponent;
        in.opponentRating = opponentRating;
        in.opponentMayChange = false;
        in.result = result;
        in.termination = QStringLiteral("simulated");
        in.playerElo = ratings.playerElo();
        const PlayerGameRecord rec = recordPlayerGame(in);
        RatingChanges changes = rec.changes;
        // Stored after each game, so the next game's playerElo starts from the updated rating.
        ratings._set_participant_rating(HUMAN_PARTICIPANT_ID, changes.value(HUMAN_PARTICIPANT_ID).after);
        if (!tournament.recordGame(*ref, result, changes))
            break;
        ++n;
    }
    return n;
}
