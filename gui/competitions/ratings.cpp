/*
 * Rating arithmetic and storage for rated games: expected scores and rating changes, rating
 * titles, the "Elo" line of personality files, the ledger of rated-game counts, and the player's
 * game history. The pure functions compute from their arguments alone, while RatingStore reads and
 * writes the current values through the participant catalogue, the external engine registry, the
 * personality files or a profile, and the ledger. A game without the human goes through
 * _apply_nonhuman_rating_pair, which reads both ratings, computes one change and, on commit,
 * stores the new ratings and then the game counts. MatchRatings wraps that call so that a match is
 * rated once, and begin must precede finish. The player's own games go through recordPlayerGame,
 * which only returns the changes and the history record and leaves storing them to the caller.
 */
#include "ratings.h"

#include "base/jsonfile.h"
#include "persistence/languagecatalog.h"
#include "platform/userdirs.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

// Must stay sorted from the highest threshold down, because csr_title takes the first band whose
// lower bound the rating reaches. The array size is fixed at 12, so adding a band means changing
// it as well.
const CsrBand CSR_TITLE_BANDS[12] = {
    {2900, "World Elite"}, {2850, "Super GM"}, {2700, "GM"},   {2500, "IM"},
    {2300, "FM"},          {2000, "CM"},       {1800, "Expert"}, {1500, "Strong Club"},
    {1300, "Club"},        {1000, "Intermediate"}, {800, "Novice"}, {500, "Beginner"},
};

QString csr_title(int rating)
{
    // The first match wins: 2600 fails 2900, 2850 and 2700, then reaches 2500 and gives "IM".
    // Ratings under the last bound of 500 fall through to the same title as the last band.
    for (const CsrBand &b : CSR_TITLE_BANDS)
        if (rating >= b.from)
            return QString::fromLatin1(b.title);
    return QStringLiteral("Beginner");
}

QString csr_title(const QString &rating)
{
    bool ok = false;
    const int value = rating.trimmed().toInt(&ok);
    // Only whole-number text counts as a rating here; empty text or a word gives "Unrated".
    return ok ? csr_title(value) : QStringLiteral("Unrated");
}

double _rating_score(const QString &result, bool white)
{
    if (result == QLatin1String("1/2-1/2"))
        return 0.5;
    if (result == QLatin1String("1-0"))
        return white ? 1.0 : 0.0;
    if (result == QLatin1String("0-1"))
        return white ? 0.0 : 1.0;
    return 0.0;
}

double csrExpected(int own, int opponent)
{
    // Logistic curve on a 400-point scale: 1600 against 2000 gives 1 / (1 + 10), about 0.09, and
    // the 2000 side gets the remaining 0.91. Both sides' expectations add up to 1, which is why
    // callers can negate one side's change to get the other's.
    return 1.0 / (1.0 + std::pow(10.0, (opponent - own) / 400.0));
}

int csrChange(int own, int opponent, double score)
{
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return int(std::nearbyint(CSR_K_FACTOR * (score - csrExpected(own, opponent))));
}

// Turns stored rating text into a usable number, never below CSR_FLOOR when the text is numeric.
// Text that is empty or not a finite number gives CSR_DEFAULT_RATING.
int ratingFromText(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) {
        // "1250.0" and similar numeric texts still count as numbers.
        const double d = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return CSR_DEFAULT_RATING;
        // The clamp comes before the rounding so the value fits an int: "99999999999" fails toInt,
        // parses as a double and ends as 1000000000. "1250.5" rounds away from zero to 1251.
        return std::max(CSR_FLOOR, int(std::lround(std::clamp(d, -1e9, 1e9))));
    }
    return std::max(CSR_FLOOR, v);
}

// Returns the file's bytes with the rating set and the rest of the text kept. It tries three
// places in turn: an existing Elo line, the end of the [INFO] section's content, and a new [INFO]
// section at the end of the file. Working on bytes rather than decoded text keeps the encoding,
// line ends and comments of other lines unchanged.
QByteArray rewritePersonalityEloBytes(const QByteArray &bytes, int rating)
{
    const QByteArray number = QByteArray::number(rating);
    // Lines with their own ends kept: each entry is [start, contentEnd, lineEnd).
    struct Line {
        qsizetype start, contentEnd, end;
    };
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
        qsizetype contentEnd = nl < 0 ? bytes.size() : nl;
        // The carriage return belongs to the line end, not the content, so replacing the content
        // leaves a CRLF file with its CRLF.
        if (contentEnd > pos && bytes.at(contentEnd - 1) == '\r')
            --contentEnd;
        lines.append({pos, contentEnd, end});
        pos = end;
    }
    static const QRegularExpression eloLine(QStringLiteral("^\\s*Elo\\s*=\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression section(QStringLiteral("^\\s*\\[(.*)\\]\\s*$"));
    QString currentSection;
    int firstMatch = -1, infoMatch = -1, infoLast = -1;
    qsizetype prefixFirst = 0, prefixInfo = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray content = bytes.mid(lines[i].start, lines[i].contentEnd - lines[i].start);
        // A byte order mark would stop both patterns from matching on the first line, so it is
        // dropped from the copy being matched; the prefix length below adds its 3 bytes back.
        if (i == 0 && content.startsWith("\xEF\xBB\xBF"))
            content.remove(0, 3);
        // Latin-1 maps each byte to exactly one character, so a match length in the text is also a
        // byte offset in the file, whatever its real encoding.
        const QString text = QString::fromLatin1(content);
        const auto s = section.match(text);
        if (s.hasMatch()) {
            currentSection = s.captured(1).trimmed();
            continue;
        }
        // Remembers the last non-blank line inside [INFO], so that a new Elo line lands directly
        // after the section's content and before the blank lines that separate it from the next
        // section.
        if (currentSection == QLatin1String("INFO") && !text.trimmed().isEmpty())
            infoLast = i;
        const auto m = eloLine.match(text);
        if (!m.hasMatch())
            continue;
        const qsizetype prefix = m.capturedLength(0) + (lines[i].start == 0 && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
        // Both the first Elo line anywhere and the first one inside [INFO] are kept, since which
        // one to use is known only after the whole file has been scanned.
        if (firstMatch < 0) {
            firstMatch = i;
            prefixFirst = prefix;
        }
        if (infoMatch < 0 && currentSection == QLatin1String("INFO")) {
            infoMatch = i;
            prefixInfo = prefix;
        }
    }
    // The engine reads "Elo" only in [INFO]: that line wins over an earlier stray one.
    const int target = infoMatch >= 0 ? infoMatch : firstMatch;
    const qsizetype prefix = infoMatch >= 0 ? prefixInfo : prefixFirst;
    if (target >= 0) {
        const Line &l = lines[target];
        // Keeps everything up to and including the "=" and the spaces after it, then replaces the
        // rest of the line: "Elo=1500 old" with rating 1620 becomes "Elo=1620", followed by the
        // original line end.
        QByteArray out = bytes.left(l.start + prefix);
        out += number;
        out += bytes.mid(l.contentEnd);
        return out;
    }
    // New lines follow the file's own convention: one CRLF anywhere is enough to choose CRLF.
    const QByteArray eol = bytes.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    if (infoLast >= 0) {
        const Line &l = lines[infoLast];
        // Inserts between the content of the last [INFO] line and its line end, so that original
        // line end now closes the new Elo line.
        QByteArray out = bytes.left(l.contentEnd);
        out += eol + "Elo = " + number;
        if (l.end == l.contentEnd)  // the last line had no end of its own
            out += eol;
        else
            out += bytes.mid(l.contentEnd);
        return out;
    }
    // Trailing white space is trimmed first, so exactly one blank line separates the old text from
    // the new section; a file that was empty or all white space starts directly with [INFO].
    QByteArray out = bytes;
    while (!out.isEmpty() && QChar::isSpace(uchar(out.back())))
        out.chop(1);
    if (!out.isEmpty())
        out += eol + eol;
    out += "[INFO]" + eol + "Elo = " + number + eol;
    return out;
}

// Sets the rating in a personality file on disk. It returns false, with a message when error is
// given, if the path belongs to the system installation or if reading or writing fails.
bool rewritePersonalityElo(const QString &path, int rating, QString *error)
{
    if (UserDirs::belongsToSystemInstall(path)) {
        if (error)
            *error = QStringLiteral("%1 belongs to the system installation and is not written").arg(path);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    const QByteArray out = rewritePersonalityEloBytes(bytes, rating);
    // An unchanged rating counts as success without touching the disk.
    if (out == bytes)
        return true;
    // Keep the file's permissions across the rename.
    const QFileDevice::Permissions perms = QFile::permissions(path);
    if (!writeFileAtomically(path, out, error))
        return false;
    QFile::setPermissions(path, perms);
    return true;
}

// Half-width of a 95% interval around a rating. The prior and the games combine as inverse
// variances, so the interval narrows as games are added: 0 games give 1.96 * 350 = 686, and 10
// games give about 205. Negative counts are treated as 0.
int ratingInterval95(int games)
{
    const double prior = 350.0, perGame = 347.0;
    const double sigma = 1.0 / std::sqrt(1.0 / (prior * prior) + std::max(0, games) / (perGame * perGame));
    return int(std::lround(1.96 * sigma));
}

QString ratingWithUncertainty(int rating, int games)
{
    return QStringLiteral("%1 \u00B1%2 (%3 games)").arg(rating).arg(ratingInterval95(games)).arg(games);
}

// Linear performance rating: the mean opponent rating plus 400 times (wins - losses) / games. Wins
// against 1500 and 1600 and a draw against 1700 give (4800 + 800) / 3, rounded to 1867. An empty
// list has no performance, so it returns nullopt rather than dividing by zero.
std::optional<int> performanceRating(const QList<QPair<int, double>> &games)
{
    if (games.isEmpty())
        return std::nullopt;
    double opp = 0, balance = 0;
    for (const auto &g : games) {
        opp += g.first;
        // Scores are sorted into win, draw or loss by thresholds, which avoids comparing doubles
        // for equality.
        balance += g.second >= 0.75 ? 1 : (g.second <= 0.25 ? -1 : 0);
    }
    return int(std::lround((opp + 400.0 * balance) / games.size()));
}

RatingStore::RatingStore(ParticipantCatalogue &catalogue, Logger log) : m_catalogue(catalogue), m_log(std::move(log)) {}

// Switches to another ledger. The counts in memory are cleared first, so those of the previous
// ledger do not carry over, and a file that does not exist yet simply means no rated games.
void RatingStore::setLedgerPath(const QString &path)
{
    m_ledgerPath = path;
    m_games.clear();
    if (!QFileInfo::exists(path))
        return;
    QString error;
    const auto doc = readJsonFile(path, &error);
    if (!doc || !doc->isObject()) {
        if (m_log)
            m_log(QStringLiteral(" Rating ledger read error: ") + error);
        return;
    }
    const QJsonObject o = doc->toObject();
    // Entries that are not numbers are skipped and negative counts become 0.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isDouble())
            m_games.insert(it.key(), std::max(0, it.value().toInt()));
}

void RatingStore::setRatedGames(const QString &id, int games)
{
    // The default of -1 tells an unknown participant from one with 0 games, so a first count of 0
    // is still recorded while an unchanged count saves nothing.
    if (m_games.value(id, -1) == games)
        return;
    m_games.insert(id, std::max(0, games));
    _saveLedger();
}

void RatingStore::_saveLedger()
{
    // Without a path the counts live in memory only.
    if (m_ledgerPath.isEmpty())
        return;
    QJsonObject o;
    for (auto it = m_games.begin(); it != m_games.end(); ++it)
        o.insert(it.key(), it.value());
    QString error;
    if (!writeJsonAtomically(m_ledgerPath, o, 2, false, &error) && m_log)
        m_log(QStringLiteral(" Rating ledger save error: ") + error);
}

// The rating used for calculations, by kind of participant. Official personalities always count as
// CSR_OFFICIAL_RATING, whatever the catalogue holds for them; the others are parsed from the
// catalogue's text, with ratingFromText supplying the default.
int RatingStore::_participant_rating(const QString &id) const
{
    if (id == HUMAN_PARTICIPANT_ID)
        return m_playerElo;
    if (!id.startsWith(EXTERNAL_PARTICIPANT_PREFIX) && _is_official_zel_personality(id))
        return CSR_OFFICIAL_RATING;
    return ratingFromText(m_catalogue.match_participant_info(id).elo);
}

// Whether this store may change the participant's rating after a game between non-human
// participants. The human is excluded because his changes come from recordPlayerGame, and official
// personalities stay at their fixed rating.
bool RatingStore::_participant_dynamic_rating_enabled(const QString &id) const
{
    if (id == HUMAN_PARTICIPANT_ID || id.isEmpty())
        return false;
    if (id.startsWith(EXTERNAL_PARTICIPANT_PREFIX))
        return m_externalDynamic;
    if (_is_official_zel_personality(id))
        return false;
    return m_personalityDynamic;
}

// Stores an absolute rating where the participant's kind keeps it and returns the value after
// applying the floor. The value in memory is updated first; a failed write to disk is only logged,
// so the return value does not tell whether the file was saved.
int RatingStore::_set_participant_rating(const QString &id, int rating)
{
    rating = std::max(CSR_FLOOR, rating);
    if (id == HUMAN_PARTICIPANT_ID) {
        m_playerElo = rating;
        if (m_playerSink)
            m_playerSink(rating);
        return rating;
    }
    if (id.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
        m_catalogue.setExternalElo(id, rating);
        const QString path = m_catalogue.registryPath();
        if (path.isEmpty())
            return rating;
        // Only the entry's "elo" changes; every other field of the registry is kept as read.
        QString error;
        const auto doc = readJsonFile(path, &error);
        if (!doc || !doc->isArray()) {
            if (m_log)
                m_log(QStringLiteral(" External engines save error: ") + error);
            return rating;
        }
        QJsonArray entries = doc->toArray();
        // Registry entries carry the identifier without the participant prefix, so it is cut off
        // before comparing.
        const QString regId = id.mid(EXTERNAL_PARTICIPANT_PREFIX.size());
        for (int i = 0; i < entries.size(); ++i) {
            QJsonObject e = entries.at(i).toObject();
            if (entries.at(i).isObject() && e.value(QLatin1String("id")).toString() == regId) {
                // The rating is written as a string, not a JSON number.
                e.insert(QStringLiteral("elo"), QString::number(rating));
                entries.replace(i, e);
            }
        }
        if (!writeJsonAtomically(path, entries, 2, false, &error) && m_log)
            m_log(QStringLiteral(" External engines save error: ") + error);
        return rating;
    }
    m_catalogue.setPersonalityElo(id, rating);
    QString error;
    // A player profile keeps its own copy; the personality file stays as shipped.
    PersonalityRatings *profile = m_catalogue.personalityRatings();
    const bool ok = profile && profile->active() ? profile->store(id, rating, &error)
                                                 : rewritePersonalityElo(m_catalogue.personalityPath(id), rating, &error);
    if (!ok && m_log)
        m_log(QStringLiteral(" Personality rating save error: ") + error);
    return rating;
}

// Computes the changes of one game between non-human participants and, with commit, stores them.
// Without force, without rated, or when neither side may change, it returns an empty set. With
// commit false neither ratings nor game counts are touched, so a caller can first save the
// absolute new values elsewhere and store them later.
RatingChanges RatingStore::_apply_nonhuman_rating_pair(const QString &white, const QString &black,
                                                       const QString &result, bool rated, bool force, bool commit)
{
    RatingChanges changes;
    if (!force || !rated || white.isEmpty() || black.isEmpty())
        return changes;
    const bool wMay = _participant_dynamic_rating_enabled(white);
    const bool bMay = _participant_dynamic_rating_enabled(black);
    if (!wMay && !bMay)
        return changes;
    // Both ratings are read before anything is stored, so Black's change is not computed from
    // White's new rating.
    const int w = _participant_rating(white), b = _participant_rating(black);
    // One change serves both sides: if White gains 8, Black loses 8. A side that may not change
    // keeps its rating but still appears in the result with a delta of 0, and the floor can make a
    // loss smaller than the other side's gain.
    const int d = csrChange(w, b, _rating_score(result, true));
    const int wNew = wMay ? std::max(CSR_FLOOR, w + d) : w;
    const int bNew = bMay ? std::max(CSR_FLOOR, b - d) : b;
    changes.insert(white, {w, wNew, wNew - w});
    changes.insert(black, {b, bNew, bNew - b});
    if (commit) {
        if (wMay)
            _set_participant_rating(white, wNew);
        if (bMay)
            _set_participant_rating(black, bNew);
        // Only sides whose rating may move gain a rated game, so the ledger counts the games
        // behind a changing rating.
        for (const QString &id : {white, black})
            if (_participant_dynamic_rating_enabled(id))
                setRatedGames(id, ratedGames(id) + 1);
    }
    return changes;
}

void MatchRatings::begin(const QString &white, const QString &black, bool rated)
{
    m_white = white;
    m_black = black;
    m_rated = rated;
    m_applied = false;
    m_changes.clear();
}

// May be called repeatedly for the same match: the first call applies the rating change and later
// ones return the same changes without counting the game again. An unrated match returns an empty
// set. The reference points into this object, and the next begin clears what it shows.
const RatingChanges &MatchRatings::finish(RatingStore &store, const QString &result)
{
    if (m_rated && !m_applied) {
        m_applied = true;
        m_changes = store._apply_nonhuman_rating_pair(m_white, m_black, result, true, true);
    }
    return m_changes;
}

QJsonObject ratingChangesToJson(const RatingChanges &changes)
{
    QJsonObject o;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        o.insert(it.key(), QJsonObject{{QStringLiteral("before"), it->before},
                                       {QStringLiteral("after"), it->after},
                                       {QStringLiteral("delta"), it->delta}});
    return o;
}

// Works out before a match which sides could change rating under the two given switches, and which
// switches would have to be turned on. It sorts participants as
// _participant_dynamic_rating_enabled does, but changes no setting. The human, empty identifiers
// and official personalities never ask for a switch.
RatedMatchPlan planRatedMatch(const QString &white, const QString &black, bool personalitySwitch, bool externalSwitch)
{
    RatedMatchPlan plan;
    auto side = [&](const QString &id, bool &may) {
        if (id.isEmpty() || id == HUMAN_PARTICIPANT_ID)
            return;
        if (id.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
            may = externalSwitch;
            // Accumulates over both sides, so one side that needs the switch is enough to set the
            // flag.
            plan.needsExternalSwitch |= !externalSwitch;
        } else if (!_is_official_zel_personality(id)) {
            may = personalitySwitch;
            plan.needsPersonalitySwitch |= !personalitySwitch;
        }
    };
    side(white, plan.whiteMay);
    side(black, plan.blackMay);
    return plan;
}

// Works out the player's rating change and history record for one finished game. It stores
// nothing: the caller must save both the changes and the record.
PlayerGameRecord recordPlayerGame(const PlayerGameInput &in)
{
    PlayerGameRecord out;
    const bool white = in.color == QLatin1String("White");
    double score = 0.0;
    if (in.result == QLatin1String("1/2-1/2"))
        score = 0.5;
    else if ((white && in.result == QLatin1String("1-0")) || (!white && in.result == QLatin1String("0-1")))
        score = 1.0;
    const int d = csrChange(in.playerElo, in.opponentRating, score);
    const int after = std::max(CSR_FLOOR, in.playerElo + d);
    // The stored delta is the change after the floor, not the raw one: a player already at
    // CSR_FLOOR who loses gets a delta of 0. The history below uses the same values, so before +
    // delta equals after.
    out.changes.insert(HUMAN_PARTICIPANT_ID, {in.playerElo, after, after - in.playerElo});
    if (in.opponentMayChange) {
        // The opponent gets the negated change: if the player gains 8 against a 1600 opponent, the
        // opponent goes to 1592, again no lower than the floor.
        const int oppAfter = std::max(CSR_FLOOR, in.opponentRating - d);
        out.changes.insert(in.opponent, {in.opponentRating, oppAfter, oppAfter - in.opponentRating});
    } else {
        // The opponent is still listed, unchanged, so the result holds an entry for both sides.
        out.changes.insert(in.opponent, {in.opponentRating, in.opponentRating, 0});
    }
    const QString outcome = score == 0.5 ? QStringLiteral("draw") : (score == 1.0 ? QStringLiteral("win") : QStringLiteral("loss"));
    out.history = QJsonObject{
        {QStringLiteral("date"), in.date},
        {QStringLiteral("color"), white ? QStringLiteral("White") : QStringLiteral("Black")},
        {QStringLiteral("opponent"), in.opponent},
        {QStringLiteral("opponent_elo"), in.opponentRating},
        {QStringLiteral("result"), in.result},
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("termination"), in.termination},
        {QStringLiteral("elo_before"), in.playerElo},
        {QStringLiteral("elo_after"), after},
        {QStringLiteral("elo_delta"), after - in.playerElo},
    };
    return out;
}

namespace {
// The player's view of a record: its "outcome", or for records written without one,
// derived from the result and the colour.
QString recordOutcome(const QJsonObject &r)
{
    const QString outcome = r.value(QLatin1String("outcome")).toString();
    if (!outcome.isEmpty())
        return outcome;
    // The result is written from White's side, so "1-0" is a win for a White player and a loss
    // otherwise. An unknown result gives an empty string, which the statistics leave out and the
    // history list shows as "?".
    const QString result = r.value(QLatin1String("result")).toString();
    const bool white = r.value(QLatin1String("color")).toString() == QLatin1String("White");
    if (result == QLatin1String("1/2-1/2"))
        return QStringLiteral("draw");
    if (result == QLatin1String("1-0"))
        return white ? QStringLiteral("win") : QStringLiteral("loss");
    if (result == QLatin1String("0-1"))
        return white ? QStringLiteral("loss") : QStringLiteral("win");
    return {};
}
}  // namespace

PlayerStats get_player_stats(const QJsonArray &history)
{
    PlayerStats s;
    for (const QJsonValue &v : history) {
        if (!v.isObject())
            continue;
        const QJsonObject r = v.toObject();
        // Each object counts towards the total even when its colour or outcome is unknown, so
        // wins, losses and draws may add up to less than the total.
        ++s.total;
        const QString color = r.value(QLatin1String("color")).toString();
        if (color == QLatin1String("White"))
            ++s.white;
        else if (color == QLatin1String("Black"))
            ++s.black;
        const QString outcome = recordOutcome(r);
        if (outcome == QLatin1String("win"))
            ++s.wins;
        else if (outcome == QLatin1String("loss"))
            ++s.losses;
        else if (outcome == QLatin1String("draw"))
            ++s.draws;
    }
    return s;
}

QString format_player_history(const QJsonArray &history, const QString &language)
{
    if (history.isEmpty())
        return tr(language, QStringLiteral("player_history_empty"));
    QStringList lines;
    // Lists at most the 100 newest records, newest first, since records are read from the end of
    // the array: with 250 entries the loop runs from index 249 down to 150.
    const int first = std::max<qsizetype>(0, history.size() - 100);
    for (int i = int(history.size()) - 1; i >= first; --i) {
        const QJsonObject r = history.at(i).toObject();
        const QString date = r.value(QLatin1String("date")).toString();
        const QString outcome = recordOutcome(r);
        const QString mark = outcome == QLatin1String("win") ? tr(language, QStringLiteral("history_mark_win"))
                             : outcome == QLatin1String("loss") ? tr(language, QStringLiteral("history_mark_loss"))
                             : outcome == QLatin1String("draw") ? tr(language, QStringLiteral("history_mark_draw"))
                                                                 : QStringLiteral("?");
        // Accepts a field stored either as a number or as text; a missing field becomes an empty
        // string.
        auto text = [&](const char *key) {
            const QJsonValue v = r.value(QLatin1String(key));
            return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
        };
        auto colour = [&](const QString &stored) {
            const QString c = stored.toLower();
            return c == QLatin1String("white") || c == QLatin1String("black") ? tr(language, c) : stored;
        };
        const QJsonValue delta = r.value(QLatin1String("elo_delta"));
        QString deltaText;
        // A whole-number delta gets an explicit plus sign, also for zero ("+0"), while a negative
        // one brings its own minus. Records without a numeric delta leave this column empty.
        if (delta.isDouble() && delta.toDouble() == std::floor(delta.toDouble()))
            deltaText = (delta.toInteger() >= 0 ? QStringLiteral("+") : QString()) + QString::number(delta.toInteger());
        // Passing the values in a single arg call matters: they are substituted in one pass, so a
        // "%1" inside an opponent's name is not taken for a placeholder. The date is cut to 10
        // characters, which drops the time from a date such as "2024-05-01T12:30".
        lines << QStringLiteral("%1  %2  %3 vs %4 (%5)  \u2605 CSR %6 %7")
                     .arg(date.isEmpty() ? QStringLiteral("?") : date.left(10), mark, colour(text("color")), text("opponent"),
                          text("opponent_elo"), text("elo_after"), deltaText);
    }
    return lines.join(QLatin1Char('\n'));
}
