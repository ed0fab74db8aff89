/*
 * Loads the language files of a folder into one table of strings per language and answers text
 * lookups from it. load_external_language_catalogues reads and checks the files, picks or builds
 * an English base, compares each other language with it and merges the two, then replaces the
 * stored tables at the end. tr looks up a key and passes the text to fillPlaceholders. Language
 * codes are trimmed and lowered both when stored and when looked up, so the two sides must keep
 * doing the same.
 */
#include "languagecatalog.h"

#include "base/strictjson.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

LanguageCatalog &LanguageCatalog::instance()
{
    static LanguageCatalog catalog;
    return catalog;
}

// Replaces {name} with its value and turns doubled braces into single ones: with n = 3, "{{n}} =
// {n}" gives "{n} = 3". An unknown name, an unclosed brace or a lone closing brace returns false.
// The result is built separately, so out is untouched in those cases.
bool fillPlaceholders(const QString &text, const TrValues &values, QString *out)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            // The doubled brace must be tested first, or it would be read as the start of a name.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('{')) {
                result += c;
                ++i;
                continue;
            }
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                return false;
            const QString name = text.mid(i + 1, close - i - 1);
            if (!values.contains(name))
                return false;
            // The value is appended as it is and not scanned again, so braces inside it do no
            // harm. Setting i to the closing brace lets the loop go on right after it.
            result += values.value(name);
            i = close;
        } else if (c == QLatin1Char('}')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                result += c;
                ++i;
                continue;
            }
            return false;
        } else {
            result += c;
        }
    }
    *out = result;
    return true;
}

// Returns each name once and sorted, so two texts can be compared whatever the order or number of
// uses: "{b} {a} {b}" gives a and b.
QStringList placeholderNames(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    QSet<QString> names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    QStringList out(names.begin(), names.end());
    out.sort();
    return out;
}

QStringList LanguageCatalog::load_external_language_catalogues(const QString &folder,
                                                               const std::function<void(const QString &)> &logger)
{
    // Problems are collected rather than ending the load, so one bad file does not keep the others
    // from being used.
    QStringList messages;
    struct Loaded {
        QString code, name;
        QHash<QString, QString> strings;
    };
    QList<Loaded> loaded;

    QDir dir(folder);
    QStringList files;
    if (!dir.exists() || !dir.isReadable()) {
        messages << QStringLiteral("Languages folder unavailable: ") + QStringLiteral("cannot read '%1'").arg(folder);
    } else {
        // Sorting by name makes the outcome repeatable, because file order decides which duplicate
        // wins and which language stands in for English.
        for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
            if (f.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
                files << f;
    }

    for (const QString &file : files) {
        // Skipped before it is opened, so the template causes no message.
        if (file.compare(QLatin1String("language_template.json"), Qt::CaseInsensitive) == 0)
            continue;
        QString error;
        QFile f(dir.filePath(file));
        // Stays empty when the file cannot be opened or parsed, which leads to the message at the
        // end of the loop with the reason in error.
        std::optional<QJsonDocument> doc;
        if (!f.open(QIODevice::ReadOnly))
            error = f.errorString();
        else
            doc = parseStrictJson(f.readAll(), &error);
        if (doc && !doc->isObject()) {
            doc.reset();
            error = QStringLiteral("language_code, language_name, author, version or strings missing/invalid");
        }
        if (doc) {
            const QJsonObject o = doc->object();
            const QJsonValue version = o.value(QStringLiteral("version"));
            // The version must be a whole number: 2 and 2.0 pass, while 2.5 and the text "2" do
            // not.
            const bool versionOk = version.isDouble() && version.toDouble() == double(qint64(version.toDouble()));
            const QString code = o.value(QStringLiteral("language_code")).toString().trimmed().toLower();
            const QString name = o.value(QStringLiteral("language_name")).toString().trimmed();
            const QString author = o.value(QStringLiteral("author")).toString().trimmed();
            if (code.isEmpty() || name.isEmpty() || author.isEmpty() || !versionOk
                || !o.value(QStringLiteral("strings")).isObject()) {
                error = QStringLiteral("language_code, language_name, author, version or strings missing/invalid");
            } else if (std::any_of(loaded.begin(), loaded.end(), [&](const Loaded &l) { return l.code == code; })) {
                messages << QStringLiteral("Duplicate language code '%1' in '%2'; ignored").arg(code, file);
                continue;
            } else {
                Loaded l{code, name, {}};
                const QJsonObject strings = o.value(QStringLiteral("strings")).toObject();
                // Entries that are not strings are left out here. For a language other than
                // English such a key then counts as missing if English has it.
                for (auto it = strings.begin(); it != strings.end(); ++it)
                    if (it.value().isString())
                        l.strings.insert(it.key(), it.value().toString());
                loaded << l;
                continue;
            }
        }
        messages << QStringLiteral("Invalid language file '%1': %2").arg(file, error);
    }

    auto englishIt = std::find_if(loaded.begin(), loaded.end(), [](const Loaded &l) { return l.code == QLatin1String("en"); });
    QHash<QString, QString> english;
    if (englishIt != loaded.end()) {
        // This is a copy, so merging into the list entries below does not change the base that
        // they are compared with.
        english = englishIt->strings;
    } else {
        Loaded en{QStringLiteral("en"), QStringLiteral("English"), {}};
        if (!loaded.isEmpty()) {
            // The first valid file supplies the texts under the code "en", so a lookup gives
            // readable words of another language instead of bare keys.
            en.strings = loaded.first().strings;
            messages << QStringLiteral("English language catalogue missing; valid alternate fallback enabled");
        } else {
            messages << QStringLiteral("English language catalogue missing; technical-key fallback enabled");
        }
        english = en.strings;
        // An entry for "en" therefore exists after every load, even from an empty or unreadable
        // folder, and tr can rely on it as its fallback.
        loaded.prepend(en);
    }

    QList<QPair<QString, QString>> names;
    QHash<QString, QHash<QString, QString>> strings;
    for (Loaded &l : loaded) {
        // The keys are taken before the merge, so the checks see only what the language's own file
        // provides.
        QStringList keys = l.strings.keys();
        keys.sort();
        if (l.code != QLatin1String("en")) {
            // If English has a, b and c and the language has a and d, then missing is 2 and
            // unknown is 1.
            int missing = 0, unknown = 0;
            for (auto it = english.begin(); it != english.end(); ++it)
                if (!l.strings.contains(it.key()))
                    ++missing;
            for (const QString &k : keys)
                if (!english.contains(k))
                    ++unknown;
            if (missing)
                messages << QStringLiteral("Language '%1' missing %2 English keys").arg(l.code).arg(missing);
            if (unknown)
                messages << QStringLiteral("Language '%1' has %2 unknown keys").arg(l.code).arg(unknown);
        }
        // An empty text is reported but kept, and it still replaces the English one in the merge.
        for (const QString &k : keys)
            if (l.strings.value(k).trimmed().isEmpty())
                messages << QStringLiteral("Language '%1' has an empty value for '%2'").arg(l.code, k);
        if (l.code != QLatin1String("en")) {
            for (const QString &k : keys) {
                // Unknown keys have no English text to compare with. A mismatch in the others is
                // only reported, and the translation stays in use.
                if (!english.contains(k))
                    continue;
                const QStringList expected = placeholderNames(english.value(k));
                const QStringList found = placeholderNames(l.strings.value(k));
                if (expected != found)
                    messages << QStringLiteral("Language '%1' placeholder mismatch for '%2': expected [%3], found [%4]")
                                    .arg(l.code, k, expected.join(QStringLiteral(", ")), found.join(QStringLiteral(", ")));
            }
            // English goes in first and the language's own strings over it, so each gap shows
            // English text. Unknown keys are kept as well.
            QHash<QString, QString> merged = english;
            for (auto it = l.strings.begin(); it != l.strings.end(); ++it)
                merged.insert(it.key(), it.value());
            l.strings = merged;
        }
        names.append({l.code, l.name});
        strings.insert(l.code, l.strings);
    }
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) {
        return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
    });
    // The stored tables are replaced only now, so lookups made during the load would still see the
    // old ones. The logger runs after this and can already use the new texts.
    m_names = names;
    m_strings = strings;
    if (logger)
        for (const QString &m : messages)
            logger(m);
    return messages;
}

bool LanguageCatalog::language_exists(const QString &code) const
{
    return m_strings.contains(code.trimmed().toLower());
}

// An unknown code gets the name stored for "en", or the fixed word when nothing has been loaded.
QString LanguageCatalog::language_display_name(const QString &code) const
{
    const QString c = code.trimmed().toLower();
    QString english = QStringLiteral("English");
    for (const auto &[k, name] : m_names) {
        if (k == c)
            return name;
        if (k == QLatin1String("en"))
            english = name;
    }
    return english;
}

// The name must match exactly, including case, as it would when taken from the list of names.
// Anything else gives "en".
QString LanguageCatalog::language_code_from_name(const QString &name) const
{
    for (const auto &[code, n] : m_names)
        if (n == name)
            return code;
    return QStringLiteral("en");
}

QString LanguageCatalog::tr(const QString &language, const QString &key, const TrValues &values) const
{
    const QString code = language.trimmed().toLower();
    const auto langIt = m_strings.constFind(code);
    const auto &english = m_strings.value(QStringLiteral("en"));
    QString text;
    // After the merge a loaded language already holds every English key, so the second step mainly
    // serves unknown language codes. When English lacks the key too, the key itself is shown,
    // which is also what happens before the first load.
    if (langIt != m_strings.constEnd() && langIt->contains(key))
        text = langIt->value(key);
    else if (english.contains(key))
        text = english.value(key);
    else
        text = key;
    QString filled;
    // If a placeholder cannot be filled, the raw text is returned: "{n} moves" without a value for
    // n appears as written, rather than as nothing.
    if (fillPlaceholders(text, values, &filled))
        return filled;
    return text;
}

QString tr(const QString &language, const QString &key, const TrValues &values)
{
    return LanguageCatalog::instance().tr(language, key, values);
}
