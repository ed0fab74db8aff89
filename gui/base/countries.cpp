/*
 * Turns free-form country texts into keys and uses them to look up a built-in table and to pick
 * flag images from a folder. Lookup, flag search and display names all compare through the same
 * key function, so a new alias affects all three. The table is built once, on first use.
 */
#include "countries.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

QList<CountryInfo> makeTable()
{
    QList<CountryInfo> table;
// The included list expands through this macro, so each entry needs three string literals.
#define ZEL_COUNTRY(name, code, stem) \
    table.append({QStringLiteral(name), QStringLiteral(code), QStringLiteral(stem)});
#include "countries.inc"
#undef ZEL_COUNTRY
    return table;
}

bool isFlagImage(const QFileInfo &fi)
{
    static const QStringList kExtensions{QStringLiteral("gif"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                         QStringLiteral("png")};
    return fi.isFile() && kExtensions.contains(fi.suffix().toLower());
}

}  // namespace

namespace Countries {

const QList<CountryInfo> &all()
{
    // The static table is never changed after it is built, so pointers returned by find stay valid
    // while the program runs.
    static const QList<CountryInfo> table = makeTable();
    return table;
}

QString countryKey(const QString &text)
{
    static const QRegularExpression kOthers(QStringLiteral("[^a-z0-9]+"));
    static const QHash<QString, QString> kAliases{
        {QStringLiteral("italian"), QStringLiteral("italy")},
        {QStringLiteral("italia"), QStringLiteral("italy")},
        {QStringLiteral("romanian"), QStringLiteral("romania")},
        {QStringLiteral("russian"), QStringLiteral("russia")},
        {QStringLiteral("united_states"), QStringLiteral("usa")},
        {QStringLiteral("united_states_of_america"), QStringLiteral("usa")},
        {QStringLiteral("us"), QStringLiteral("usa")},
        {QStringLiteral("korea"), QStringLiteral("south_korea")},
        {QStringLiteral("colombia"), QStringLiteral("columbia")},
        {QStringLiteral("czech_republic"), QStringLiteral("czech")},
        {QStringLiteral("united_kingdom"), QStringLiteral("england")},
        {QStringLiteral("great_britain"), QStringLiteral("england")},
    };
    // For example, " United-States of America!" becomes "united-states of america!", then
    // "united_states_of_america_", loses the outer underscore and ends as "usa".
    QString key = text.trimmed().toCaseFolded();
    key.replace(kOthers, QStringLiteral("_"));
    while (key.startsWith(QLatin1Char('_'))) key.remove(0, 1);
    while (key.endsWith(QLatin1Char('_'))) key.chop(1);
    // Aliases are applied once, not in a chain, so an alias must lead straight to the final key.
    return kAliases.value(key, key);
}

const CountryInfo *find(const QString &text)
{
    const QString key = countryKey(text);
    if (key.isEmpty()) return nullptr;
    for (const CountryInfo &c : all()) {
        // The name and the flag stem are both tried, and the first match in table order wins.
        if (countryKey(c.name) == key || countryKey(c.flagStem) == key) return &c;
    }
    return nullptr;
}

QString flagFile(const QString &flagsDir, const QString &country)
{
    const QString key = countryKey(country);
    QString pawn;
    const QFileInfoList files = QDir(flagsDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        if (!isFlagImage(fi)) continue;
        // Aliases apply to file names as well, so "Czech_Republic.png" serves "Czech".
        const QString stemKey = countryKey(fi.completeBaseName());
        if (!key.isEmpty() && stemKey == key) return fi.absoluteFilePath();
        // The pawn file is just remembered and the scan goes on, since the country's own flag may
        // come later in the folder.
        if (pawn.isEmpty() && stemKey == QStringLiteral("pawn")) pawn = fi.absoluteFilePath();
    }
    return pawn;
}

QString displayName(const QString &country)
{
    if (const CountryInfo *c = find(country)) return c->name;
    QString s = country.trimmed();
    s.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Raises the first letter and leaves the rest alone: an unlisted "some_small-isle" shows as
    // "Some Small Isle".
    for (QString &w : words) w = w.left(1).toUpper() + w.mid(1);
    return words.join(QLatin1Char(' '));
}

}  // namespace Countries
