/*
 * Turns a search into one SQL condition with a placeholder for each value. Every filled field adds
 * a term and appends its values in the same step, so the list keeps the order of the question
 * marks.
 */
#include "gamefilter.h"

#include <QStringList>

namespace gamedb {

namespace {

// Above every text that starts with prefix: the largest code point after it.
QString upperBound(const QString &prefix)
{
    // A prefix becomes a range, which an index on the column can serve: "B2" takes "B2" up to but
    // not including "B2" plus U+10FFFF, so "B20" and "B29" match and "B30" does not.
    return prefix + QString::fromUcs4(U"\U0010FFFF", 1);
}

void addPrefix(QStringList &terms, QVariantList *values, const QString &column, const QString &prefix)
{
    terms << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(column);
    *values << prefix << upperBound(prefix);
}

}  // namespace

bool GameFilter::isEmpty() const
{
    return *this == GameFilter();
}

QString whereClause(const GameFilter &f, QVariantList *values)
{
    QStringList terms;
    const QString player = f.player.trimmed();
    if (!player.isEmpty()) {
        terms << QStringLiteral("((white >= ? AND white < ?) OR (black >= ? AND black < ?))");
        *values << player << upperBound(player) << player << upperBound(player);
    }
    if (const QString event = f.event.trimmed(); !event.isEmpty())
        addPrefix(terms, values, QStringLiteral("event"), event);
    if (const QString from = f.dateFrom.trimmed(); !from.isEmpty()) {
        terms << QStringLiteral("date >= ?");
        *values << from;
    }
    if (const QString to = f.dateTo.trimmed(); !to.isEmpty()) {
        // The bound reaches past the prefix: "2005" still takes "2005.12.31" but not "2006.01.01".
        terms << QStringLiteral("date < ?");
        *values << upperBound(to);
    }
    if (const QString result = f.result.trimmed(); !result.isEmpty()) {
        terms << QStringLiteral("result = ?");
        *values << result;
    }
    // The eco column compares case exactly, unlike the names and the event, so the input is raised
    // to capitals.
    if (const QString eco = f.eco.trimmed().toUpper(); !eco.isEmpty())
        addPrefix(terms, values, QStringLiteral("eco"), eco);
    if (f.minRating > 0) {
        terms << QStringLiteral("white_elo >= ? AND black_elo >= ?");
        *values << f.minRating << f.minRating;
    }
    if (f.maxRating > 0) {
        terms << QStringLiteral("white_elo <= ? AND black_elo <= ?");
        *values << f.maxRating << f.maxRating;
    }
    if (f.minPlies > 0) {
        terms << QStringLiteral("plies >= ?");
        *values << f.minPlies;
    }
    if (f.maxPlies > 0) {
        terms << QStringLiteral("plies <= ?");
        *values << f.maxPlies;
    }
    return terms.join(QStringLiteral(" AND "));
}

}  // namespace gamedb
