/*
 * Turns the -resign and -draw words into range-checked limits, converts them to and from JSON, and
 * decides after an engine's move whether the scores end the game. Both parse methods feed a table
 * of keys, targets and ranges to one shared parser. A move count of 0 switches a rule off in JSON
 * and in play alike. The adjudicator keeps three run lengths per side between calls, so it must be
 * given the moves of one game in order.
 */
#include "scoreadjudication.h"

#include <cstdlib>

namespace {

// Parses KEY=INTEGER words into the named slots; false with an error naming the word.
struct Slot {
    const char *key;
    int *value;
    int low, high;
};

// twoSided is null for an option without that switch, and "twosided" is then an unknown key like
// any other. A value is stored as soon as its word passes, so after false the words before the bad
// one have already changed their slots. A key given twice keeps the last value.
bool parseWords(const QString &option, const QStringList &words, std::initializer_list<Slot> fields, bool *twoSided,
                QString *error)
{
    for (const QString &w : words) {
        // The test eq > 0 leaves "=5" whole, so it is reported as an unknown key. A bare "score"
        // keeps its key but gets an empty value, which toInt refuses below.
        const qsizetype eq = w.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? w.left(eq) : w, value = eq > 0 ? w.mid(eq + 1) : QString();
        if (twoSided && key == QLatin1String("twosided")) {
            if (value != QLatin1String("true") && value != QLatin1String("false")) {
                *error = QStringLiteral("%1 twosided=\"%2\": true or false").arg(option, value);
                return false;
            }
            *twoSided = value == QLatin1String("true");
            continue;
        }
        const Slot *slot = nullptr;
        for (const Slot &s : fields)
            if (key == QLatin1String(s.key))
                slot = &s;
        if (!slot) {
            QStringList keys;
            for (const Slot &s : fields)
                keys << QLatin1String(s.key) + QLatin1Char('=');
            if (twoSided)
                keys << QStringLiteral("twosided=");
            *error = QStringLiteral("%1: unknown key \"%2\" (%3)").arg(option, key, keys.join(QLatin1Char(' ')));
            return false;
        }
        bool ok = false;
        const int v = value.toInt(&ok);
        // ok has to be tested as well as the range: for "3.5" or a number too large for int, v is
        // 0, which a slot with low 0 would accept.
        if (!ok || v < slot->low || v > slot->high) {
            *error = QStringLiteral("%1 %2=\"%3\": a whole number from %4 to %5")
                         .arg(option, key, value)
                         .arg(slot->low)
                         .arg(slot->high);
            return false;
        }
        *slot->value = v;
    }
    return true;
}

}  // namespace

// A rule that is off leaves no key, so with both off the object is empty, and fromJson reads that
// back as both off.
QJsonObject ScoreAdjudicationRules::toJson() const
{
    QJsonObject o;
    if (resignMoveCount > 0)
        o.insert("resign", QJsonObject{{"movecount", resignMoveCount}, {"score", resignScore}, {"twosided", resignTwoSided}});
    if (drawMoveCount > 0)
        o.insert("draw", QJsonObject{{"movenumber", drawMoveNumber}, {"movecount", drawMoveCount}, {"score", drawScore}});
    return o;
}

ScoreAdjudicationRules ScoreAdjudicationRules::fromJson(const QJsonObject &o)
{
    ScoreAdjudicationRules r;
    // A missing object reads as an empty one and its numbers as 0, which leaves that rule off. The
    // ranges of the parse methods are not applied here.
    const QJsonObject resign = o.value("resign").toObject(), draw = o.value("draw").toObject();
    r.resignMoveCount = resign.value("movecount").toInt();
    r.resignScore = resign.value("score").toInt();
    r.resignTwoSided = resign.value("twosided").toBool();
    r.drawMoveNumber = draw.value("movenumber").toInt();
    r.drawMoveCount = draw.value("movecount").toInt();
    r.drawScore = draw.value("score").toInt();
    return r;
}

bool ScoreAdjudicationRules::parseResign(const QStringList &words, QString *error)
{
    // 0 can mark a key as not given because both slots accept nothing below 1.
    resignMoveCount = 0;
    resignScore = 0;
    if (!parseWords(QStringLiteral("-resign"), words,
                    {{"movecount", &resignMoveCount, 1, 1000}, {"score", &resignScore, 1, 100000}}, &resignTwoSided, error))
        return false;
    if (resignMoveCount == 0 || resignScore == 0) {
        *error = QStringLiteral("-resign needs movecount= and score=");
        return false;
    }
    return true;
}

bool ScoreAdjudicationRules::parseDraw(const QStringList &words, QString *error)
{
    // A score of 0 is legal here, so -1 marks a missing key instead. movenumber is optional, and 0
    // lets the rule act from the first move.
    drawMoveNumber = 0;
    drawMoveCount = -1;
    drawScore = -1;
    if (!parseWords(QStringLiteral("-draw"), words,
                    {{"movenumber", &drawMoveNumber, 0, 10000}, {"movecount", &drawMoveCount, 1, 1000},
                     {"score", &drawScore, 0, 100000}},
                    nullptr, error))
        return false;
    if (drawMoveCount < 0 || drawScore < 0) {
        *error = QStringLiteral("-draw needs movecount= and score=");
        // Replaces the -1 mark, or a count given without a score, by the value that means no draw
        // rule.
        drawMoveCount = 0;
        return false;
    }
    return true;
}

std::optional<ScoreAdjudicator::Verdict> ScoreAdjudicator::add(int side, std::optional<int> score, int fullMove)
{
    if (side != 0 && side != 1)
        return std::nullopt;
    if (!score) {
        // The runs of both sides go, not just the mover's, so a full movecount has to build up
        // again.
        m_losing[0] = m_losing[1] = m_winning[0] = m_winning[1] = m_level[0] = m_level[1] = 0;
        return std::nullopt;
    }
    const int s = *score;
    if (m_rules.resignMoveCount > 0) {
        // With movecount=3 score=600, White's -650, -700, -600 count 1, 2, 3 and give "0-1"; a
        // -599 in between would set the run back to 0.
        m_losing[side] = s <= -m_rules.resignScore ? m_losing[side] + 1 : 0;
        m_winning[side] = s >= m_rules.resignScore ? m_winning[side] + 1 : 0;
        const int other = 1 - side;
        // Two-sided, the second condition can be met on either side's move. If White's third
        // losing score comes when Black has only two winning ones, nothing happens yet; Black's
        // next winning score makes three, and the check further down, made from Black's side, then
        // ends the game.
        const bool agreed = !m_rules.resignTwoSided || m_winning[other] >= m_rules.resignMoveCount;
        if (m_losing[side] >= m_rules.resignMoveCount && agreed)
            return Verdict{side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"),
                           side == 0 ? QStringLiteral("White resigns by score") : QStringLiteral("Black resigns by score")};
        // The opponent's moves just reached the count while this side wins (two-sided).
        if (m_rules.resignTwoSided && m_winning[side] >= m_rules.resignMoveCount
            && m_losing[other] >= m_rules.resignMoveCount)
            return Verdict{other == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"),
                           other == 0 ? QStringLiteral("White resigns by score") : QStringLiteral("Black resigns by score")};
    }
    if (m_rules.drawMoveCount > 0) {
        // Runs also grow before drawMoveNumber, which holds back only the verdict. With
        // movenumber=40 movecount=8, scores level since move 30 give the draw on White's move 40.
        m_level[side] = std::abs(s) <= m_rules.drawScore ? m_level[side] + 1 : 0;
        if (fullMove >= m_rules.drawMoveNumber && m_level[0] >= m_rules.drawMoveCount && m_level[1] >= m_rules.drawMoveCount)
            return Verdict{QStringLiteral("1/2-1/2"), QStringLiteral("draw by score")};
    }
    return std::nullopt;
}
