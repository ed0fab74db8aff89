/*
 * Turns an event's state into JSON and back, and supplies small rules used around it: result
 * spelling, Swiss round count, file-safe names and event folders. Reading goes from the whole
 * object to players, then rounds, then single pairings, and writing walks the same tree. For the
 * event, its players and its pairings, unknown keys are carried in an extra object; writing starts
 * from that object, so known fields overwrite it. Missing values fall back to defaults, and a
 * state is refused only when no usable player is left.
 */
#include "tournamentstate.h"

#include "base/jsonfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <bit>

// The rating bands are inclusive and join without gaps: one ends at 800, the next starts at 801.
// The length 10 is also fixed in the header's declaration, so adding a band means changing both.
const TournamentCategory TOURNAMENT_CATEGORIES[10] = {
    {"Beginner", 500, 800, "Rising Knights Cup"},
    {"Novice", 801, 1000, "New Horizons Open"},
    {"Intermediate", 1001, 1300, "Tavrel Club Challenge"},
    {"Club", 1301, 1500, "Central Club Shield"},
    {"Strong Club", 1501, 1800, "Premier Club Masters"},
    {"Expert", 1801, 2000, "Expert's Arena"},
    {"CM", 2001, 2300, "Candidate Masters Cup"},
    {"FM", 2301, 2500, "FIDE Masters Invitational"},
    {"Elite", 2501, 3000, "World Elite Tavrel Cup"},
    {"Super Elite", 3001, 9999, "Super Elite Engine Cup"},
};

namespace {

// A key that fromJson or pairingFromJson reads into a field has to be listed here. Left out, it
// would also land in extra, and a field written only under a condition, such as key or completed,
// would come back with its old value after being cleared.
const QStringList PLAYER_KEYS{"id", "name", "rating", "points", "human", "external", "country", "swiss_bye"};
const QStringList PAIRING_KEYS{"white", "black", "result", "bye", "key", "rating_before", "rating_after", "rating_delta"};
const QStringList STATE_KEYS{"active", "name", "category", "range", "format", "minutes", "increment", "players",
                             "rounds", "games_per_pair", "current_round", "round_limit", "created", "completed",
                             "rated", "dynamic_rating", "continue_after_time", "turn_tolerance_ms", "chess960",
                             "chess960_index", "chess960_fen", "output_dir", "report_file", "html_report_file",
                             "event_id", "seed", "pending_ratings"};

QJsonObject extraOf(const QJsonObject &o, const QStringList &known)
{
    QJsonObject extra;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key()))
            extra.insert(it.key(), it.value());
    return extra;
}

QJsonObject mapToJson(const QMap<QString, int> &m)
{
    QJsonObject o;
    for (auto it = m.begin(); it != m.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

QMap<QString, int> mapFromJson(const QJsonValue &v)
{
    QMap<QString, int> m;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isDouble())
            m.insert(it.key(), it.value().toInt());
    return m;
}

}  // namespace

QJsonObject pairingToJson(const TournamentPairing &p)
{
    QJsonObject o = p.extra;
    o.insert("white", p.white);
    o.insert("black", p.black ? QJsonValue(*p.black) : QJsonValue(QJsonValue::Null));
    o.insert("result", p.result ? QJsonValue(*p.result) : QJsonValue(QJsonValue::Null));
    o.insert("bye", p.bye);
    // An empty key and empty rating maps are left out of the object; reading turns a missing one
    // back into an empty one.
    if (!p.key.isEmpty())
        o.insert("key", p.key);
    if (!p.rating_before.isEmpty())
        o.insert("rating_before", mapToJson(p.rating_before));
    if (!p.rating_after.isEmpty())
        o.insert("rating_after", mapToJson(p.rating_after));
    if (!p.rating_delta.isEmpty())
        o.insert("rating_delta", mapToJson(p.rating_delta));
    return o;
}

TournamentPairing pairingFromJson(const QJsonObject &o)
{
    TournamentPairing p;
    p.white = o.value("white").toString();
    // An empty string counts as no opponent, just like null.
    if (o.value("black").isString() && !o.value("black").toString().isEmpty())
        p.black = o.value("black").toString();
    if (o.value("result").isString())
        p.result = o.value("result").toString();
    // A record without a bye flag gets it from the opponent: no black player means a bye. This
    // needs p.black to be set first.
    p.bye = jsonBoolLenient(o.value("bye"), !p.black.has_value());
    p.key = o.value("key").toString();
    p.rating_before = mapFromJson(o.value("rating_before"));
    p.rating_after = mapFromJson(o.value("rating_after"));
    p.rating_delta = mapFromJson(o.value("rating_delta"));
    p.extra = extraOf(o, PAIRING_KEYS);
    return p;
}

// The first player with the id wins; nullptr when there is none. The pointer refers into the
// players list, so it must not be kept across changes to that list.
TournamentPlayer *TournamentState::player(const QString &id)
{
    for (TournamentPlayer &p : players)
        if (p.id == id)
            return &p;
    return nullptr;
}

const TournamentPlayer *TournamentState::player(const QString &id) const
{
    return const_cast<TournamentState *>(this)->player(id);
}

int TournamentState::gamesPlayed() const
{
    int n = 0;
    for (const TournamentRound &r : rounds)
        for (const TournamentPairing &p : r)
            n += (!p.bye && p.finished()) ? 1 : 0;
    return n;
}

int TournamentState::gamesTotal() const
{
    int n = 0;
    for (const TournamentRound &r : rounds)
        for (const TournamentPairing &p : r)
            n += p.bye ? 0 : 1;
    return n;
}

QJsonObject TournamentState::toJson() const
{
    QJsonObject o = extra;
    o.insert("active", active);
    o.insert("name", name);
    o.insert("category", category);
    o.insert("range", QJsonArray{rangeLow, rangeHigh});
    o.insert("format", format);
    o.insert("minutes", minutes);
    o.insert("increment", increment);
    QJsonArray ps;
    for (const TournamentPlayer &p : players) {
        QJsonObject j = p.extra;
        j.insert("id", p.id);
        j.insert("name", p.name);
        j.insert("rating", p.rating);
        j.insert("points", p.points);
        j.insert("human", p.human);
        // For a human the flag is not saved; reading then derives it from the id prefix.
        if (!p.human)
            j.insert("external", p.external);
        j.insert("country", p.country);
        if (p.swiss_bye)
            j.insert("swiss_bye", true);
        ps.append(j);
    }
    o.insert("players", ps);
    QJsonArray rs;
    for (const TournamentRound &r : rounds) {
        QJsonArray jr;
        for (const TournamentPairing &p : r)
            jr.append(pairingToJson(p));
        rs.append(jr);
    }
    o.insert("rounds", rs);
    o.insert("games_per_pair", games_per_pair);
    o.insert("current_round", current_round);
    o.insert("round_limit", round_limit);
    o.insert("created", created);
    if (!completed.isEmpty())
        o.insert("completed", completed);
    o.insert("rated", rated);
    // Written with the same value as rated; fromJson looks at it only when rated is absent.
    o.insert("dynamic_rating", rated);
    o.insert("continue_after_time", continue_after_time);
    o.insert("turn_tolerance_ms", turn_tolerance_ms);
    o.insert("chess960", chess960);
    o.insert("chess960_index", chess960_index ? QJsonValue(*chess960_index) : QJsonValue(QJsonValue::Null));
    o.insert("chess960_fen", chess960_fen);
    o.insert("output_dir", output_dir);
    o.insert("report_file", report_file);
    o.insert("html_report_file", html_report_file);
    if (!event_id.isEmpty())
        o.insert("event_id", event_id);
    // Written as text because JSON numbers are commonly read as doubles, exact only up to 2^53,
    // while a seed may use all 64 bits.
    o.insert("seed", QString::number(seed));
    if (!pending_ratings.isEmpty())
        o.insert("pending_ratings", pending_ratings);
    return o;
}

std::optional<TournamentState> TournamentState::fromJson(const QJsonObject &o, const QString &playerCountry)
{
    const QJsonArray ps = o.value("players").toArray();
    TournamentState s;
    for (const QJsonValue &v : ps) {
        if (!v.isObject())
            continue;
        const QJsonObject j = v.toObject();
        TournamentPlayer p;
        p.id = j.value("id").toString();
        // Pairings refer to players by id, so an entry without one is dropped.
        if (p.id.isEmpty())
            continue;
        p.name = j.value("name").toString(p.id);
        p.rating = jsonIntLenient(j.value("rating"), CSR_DEFAULT_RATING);
        p.points = j.value("points").toDouble(0);
        p.human = jsonBoolLenient(j.value("human"), p.id == HUMAN_PARTICIPANT_ID);
        p.external = jsonBoolLenient(j.value("external"), p.id.startsWith(EXTERNAL_PARTICIPANT_PREFIX));
        p.country = j.value("country").toString();
        // Only a human takes the playerCountry given by the caller; the others, and a human when
        // it is empty, get pawn.
        if (p.country.isEmpty())
            p.country = (p.human && !playerCountry.isEmpty()) ? playerCountry : QStringLiteral("pawn");
        p.swiss_bye = jsonBoolLenient(j.value("swiss_bye"), false);
        p.extra = extraOf(j, PLAYER_KEYS);
        s.players.append(p);
    }
    if (s.players.isEmpty())
        return std::nullopt;
    s.active = jsonBoolLenient(o.value("active"), true);
    s.name = o.value("name").toString();
    s.category = o.value("category").toString();
    const QJsonArray range = o.value("range").toArray();
    s.rangeLow = jsonIntLenient(range.at(0), 0);
    s.rangeHigh = jsonIntLenient(range.at(1), 0);
    s.format = o.value("format").toString(FORMAT_ROUND_ROBIN);
    s.minutes = jsonIntLenient(o.value("minutes"), 10);
    s.increment = jsonIntLenient(o.value("increment"), 0);
    for (const QJsonValue &r : o.value("rounds").toArray()) {
        TournamentRound round;
        for (const QJsonValue &p : r.toArray())
            if (p.isObject())
                round.append(pairingFromJson(p.toObject()));
        s.rounds.append(round);
    }
    // Values outside 1 to 20 are pulled to the nearest end, so 0 becomes 1 and 50 becomes 20.
    s.games_per_pair = std::clamp(jsonIntLenient(o.value("games_per_pair"), 1), 1, 20);
    s.current_round = std::max(0, jsonIntLenient(o.value("current_round"), 0));
    const int n = int(s.players.size());
    // The default limit depends on the players already read, so entries skipped above do not
    // count. With 6 players it is 5 for a round robin and 3 for another format; the max below
    // lifts a lone player's 0 to 1.
    const int defLimit = s.format == FORMAT_ROUND_ROBIN ? n - 1 : swissRoundLimit(n);
    s.round_limit = std::max(1, jsonIntLenient(o.value("round_limit"), defLimit));
    s.created = o.value("created").toString();
    s.completed = o.value("completed").toString();
    s.rated = o.contains("rated") ? jsonBoolLenient(o.value("rated"), true) : jsonBoolLenient(o.value("dynamic_rating"), true);
    s.continue_after_time = jsonBoolLenient(o.value("continue_after_time"), false);
    s.turn_tolerance_ms = jsonIntLenient(o.value("turn_tolerance_ms"), 1000);
    s.chess960 = jsonBoolLenient(o.value("chess960"), false);
    // An absent or null index leaves the optional empty, which toJson writes back as null; 0 stays
    // distinct from none.
    if (o.value("chess960_index").isDouble())
        s.chess960_index = o.value("chess960_index").toInt();
    s.chess960_fen = o.value("chess960_fen").toString();
    s.output_dir = o.value("output_dir").toString();
    s.report_file = o.value("report_file").toString();
    s.html_report_file = o.value("html_report_file").toString();
    s.event_id = o.value("event_id").toString();
    // A missing seed, or text that is not a decimal number, reads as 0.
    s.seed = o.value("seed").toString().toULongLong();
    s.pending_ratings = o.value("pending_ratings").toObject();
    s.extra = extraOf(o, STATE_KEYS);
    return s;
}

// Reduces the text to one spelling before comparing: trimmed, lower case, long dashes as hyphens,
// no blanks. So " 1 – 0 " becomes 1-0 and "Draw" becomes 1/2-1/2, while the * of an unfinished
// game gives nullopt.
std::optional<QString> _normalise_tournament_result(const QString &text)
{
    QString t = text.trimmed().toLower();
    t.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    t.remove(blanks);
    if (t == QLatin1String("1-0"))
        return QStringLiteral("1-0");
    if (t == QLatin1String("0-1"))
        return QStringLiteral("0-1");
    static const QStringList draws{QStringLiteral("1/2-1/2"), QStringLiteral("\u00BD-\u00BD"), QStringLiteral("1/2:1/2"),
                                   QStringLiteral("draw"), QStringLiteral("patta"), QStringLiteral("tie")};
    if (draws.contains(t))
        return QStringLiteral("1/2-1/2");
    return std::nullopt;
}

int swissRoundLimit(int players)
{
    // Raising the count to at least 1 keeps the difference from going negative and turning huge as
    // unsigned. The bit width is the number of halvings that bring the field down to one: 9
    // players give 8, four bits, 4 rounds; 8 players give 7, three bits, 3 rounds.
    const unsigned n = unsigned(std::max(1, players) - 1);
    return std::max(3, int(std::bit_width(n)));
}

QString cleanEventName(const QString &name, const QString &fallback)
{
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*]"));
    QString out = name;
    out.remove(unsafe);
    out = out.trimmed();
    // Windows does not keep trailing dots in names. Blanks uncovered by the removal are trimmed
    // afterwards: "Cup 1/2 ..." becomes "Cup 12".
    while (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    out = out.trimmed();
    return out.isEmpty() ? fallback : out;
}

QString newEventFolder(const QString &parent, const QString &cleanName)
{
    const QDir dir(parent);
    QString folder = dir.filePath(cleanName);
    // An existing but empty folder is taken as it is; hidden files count as content. Nothing is
    // created here, so repeated calls give the same path until files appear in it.
    for (int n = 2; QFileInfo::exists(folder) && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); ++n)
        folder = dir.filePath(QStringLiteral("%1 (%2)").arg(cleanName).arg(n));
    return folder;
}
