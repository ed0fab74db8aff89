/*
 * Turns the saved list of chess engines into entries and back, and derives from each entry the
 * names, labels and option values other code needs. Loading runs each array element through
 * ExternalEngineEntry::fromJson, which repairs weak fields or rejects the element, and saving
 * writes each entry back through toJson. The registry's entries live in memory: upsert and remove
 * change just that list, so a change reaches the disk when save is called. Ids tie the parts
 * together, so load and upsert call newId wherever one is duplicated or empty. The option helpers
 * decide which stored settings go to an engine and in what form.
 */
#include "externalengines.h"
#include "persistence/usernotices.h"

#include "base/jsonfile.h"
#include "persistence/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>

namespace {

// Reads a scalar as text whatever its JSON type, so an elo saved as the number 1850 and one saved
// as "1850" both give "1850". Fifteen significant digits keep whole numbers of that length free of
// an exponent. A missing key, null, an array or an object gives an empty string, which fromJson
// then replaces by a default where it has one.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Keys that fromJson reads into fields; a key outside this list goes to extra instead. A key added
// here must also be written by toJson, or it vanishes from the file at the next save.
const QStringList kKnownKeys = {"id", "path", "command_line_parameters", "id_name", "nickname", "use_nickname",
                                "elo", "country", "author", "use_main_book", "uci_options", "protocol"};

}  // namespace

// The path is the one field that can reject an element; the other fields fall back to something
// usable. Texts that are compared or tested for emptiness are trimmed first, while the parameters,
// names and author are kept exactly as stored.
std::optional<ExternalEngineEntry> ExternalEngineEntry::fromJson(const QJsonValue &value, int position)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ExternalEngineEntry e;
    e.path = text(o, "path").trimmed();
    if (e.path.isEmpty())
        return std::nullopt;
    e.id = text(o, "id").trimmed();
    // Position counts from 0, so an entry without an id that is the first one kept becomes
    // "ext_1". The result depends on the order in the file, and load resolves a clash with an id
    // already taken.
    if (e.id.isEmpty())
        e.id = QStringLiteral("ext_%1").arg(position + 1);
    e.command_line_parameters = text(o, "command_line_parameters");
    e.id_name = text(o, "id_name");
    e.nickname = text(o, "nickname");
    e.use_nickname = _saved_bool(o.value(QLatin1String("use_nickname")), false);
    e.elo = text(o, "elo").trimmed();
    // Text that is no number converts to 0.0, so "abc", "0" and an empty elo all end as "2000".
    if (e.elo.isEmpty() || e.elo.toDouble() == 0.0)
        e.elo = QStringLiteral("2000");
    e.country = text(o, "country").trimmed();
    if (e.country.isEmpty())
        e.country = QStringLiteral("Italy");
    e.author = text(o, "author");
    e.use_main_book = _saved_bool(o.value(QLatin1String("use_main_book")), false);
    // A value that is not an object gives an empty one here, so the entry then simply has no
    // stored options.
    e.uci_options = o.value(QLatin1String("uci_options")).toObject();
    // Case and outer blanks don't matter: " wb2 " becomes "WB2". Unknown names become "UCI", so
    // protocol holds one of three spellings, which isWinBoard relies on.
    const QString protocol = text(o, "protocol").trimmed().toUpper();
    e.protocol = protocol == QLatin1String("WB") || protocol == QLatin1String("WB2") ? protocol : QStringLiteral("UCI");
    // Whatever is left over is carried along untouched, so that loading and saving doesn't strip
    // the file of it.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!kKnownKeys.contains(it.key()))
            e.extra.insert(it.key(), it.value());
    return e;
}

QJsonObject ExternalEngineEntry::toJson() const
{
    // Starting from extra and inserting the fields afterwards makes a field win should extra hold
    // the same key.
    QJsonObject o = extra;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("path"), path);
    o.insert(QStringLiteral("command_line_parameters"), command_line_parameters);
    o.insert(QStringLiteral("id_name"), id_name);
    o.insert(QStringLiteral("nickname"), nickname);
    o.insert(QStringLiteral("use_nickname"), use_nickname);
    o.insert(QStringLiteral("elo"), elo);
    o.insert(QStringLiteral("country"), country);
    o.insert(QStringLiteral("author"), author);
    o.insert(QStringLiteral("use_main_book"), use_main_book);
    o.insert(QStringLiteral("uci_options"), uci_options);
    o.insert(QStringLiteral("protocol"), protocol);
    return o;
}

namespace ExternalEngines {

bool savedBool(const QJsonValue &value, bool fallback)
{
    return _saved_bool(value, fallback);
}

// Reduces the stored shapes of an option to one text. Plain text comes back untrimmed and even
// when empty; fallback is for null, arrays and descriptors that hold no usable value. Booleans
// become "true" or "false", and numbers are written as in text().
QString normaliseOptionValue(const QJsonValue &stored, const QString &fallback)
{
    QJsonObject descriptor;
    if (stored.isObject()) {
        descriptor = stored.toObject();
    } else if (stored.isString()) {
        const QString s = stored.toString();
        const QString t = s.trimmed();
        // Just text wrapped in braces is examined as a descriptor; a path or a name leaves here
        // unchanged.
        if (!(t.startsWith(QLatin1Char('{')) && t.endsWith(QLatin1Char('}'))))
            return s;
        // Older files kept whole descriptors as text, in JSON or in Python's quoting.
        const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
        if (doc.isObject()) {
            descriptor = doc.object();
        } else {
            // Text that isn't valid JSON is searched by pattern, "value" before "default". For
            // {'default': 1, 'value': 16} the first pass already finds 16, although "default"
            // stands earlier in the text.
            for (const char *key : {"value", "default"}) {
                // Three alternatives capture the value: group 1 in single quotes, group 2 in
                // double quotes, group 3 bare, ending at a comma, a closing brace or a blank.
                const QRegularExpression re(QStringLiteral("['\"]%1['\"]\\s*:\\s*(?:'([^']*)'|\"([^\"]*)\"|([^,}\\s]+))")
                                                .arg(QLatin1String(key)));
                const auto m = re.match(t);
                if (m.hasMatch()) {
                    for (int g = 1; g <= 3; ++g)
                        if (m.capturedStart(g) >= 0)
                            return m.captured(g);
                }
            }
            return fallback;
        }
    } else if (stored.isBool()) {
        return stored.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (stored.isDouble()) {
        return QString::number(stored.toDouble(), 'g', 15);
    } else {
        return fallback;
    }
    // A null or nested "value" is passed over and "default" gets its turn. The recursive call
    // receives a scalar, which it converts to text; a string that itself holds a descriptor is
    // unpacked once more.
    for (const char *key : {"value", "default"}) {
        const QJsonValue v = descriptor.value(QLatin1String(key));
        if (v.isString() || v.isDouble() || v.isBool())
            return normaliseOptionValue(v, fallback);
    }
    return fallback;
}

// Engines spell these names differently, so case, blanks and punctuation are dropped before
// comparing: "Syzygy Path", "syzygy_path" and "SyzygyPath" all fold to "syzygypath". New spellings
// must be added here in folded form, or they never match.
TablebaseOption tablebaseOptionKind(const QString &name)
{
    QString folded;
    for (const QChar c : name.toCaseFolded())
        if (c.isLetterOrNumber())
            folded += c;
    if (folded == QLatin1String("syzygypath") || folded == QLatin1String("syzygytbpath")
        || folded == QLatin1String("tablebasepath"))
        return TablebaseOption::Folder;
    if (folded == QLatin1String("tbprobedepth") || folded == QLatin1String("syzygyprobedepth"))
        return TablebaseOption::Depth;
    return TablebaseOption::None;
}

// The listed names must match in full apart from case and outer blanks, so "Clear Hash" matches
// but "ClearHash" doesn't. Tablebase names go through the looser folding of tablebaseOptionKind.
bool isUnifiedOption(const QString &name)
{
    static const QStringList unified = {"hash",    "talk",     "ponder",     "multipv",
                                        "threads", "show pv",  "clear hash", "italian talk"};
    return unified.contains(name.trimmed().toCaseFolded()) || tablebaseOptionKind(name) != TablebaseOption::None;
}

std::vector<std::pair<QString, QString>> optionsToSend(const ExternalEngineEntry &entry, bool guiBookEnabled)
{
    std::vector<std::pair<QString, QString>> out;
    QStringList names = entry.uci_options.keys();
    // QJsonObject gives its keys in case-sensitive order, with "Zeta" before "alpha"; sorting
    // again ignores case.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &name : names) {
        if (isUnifiedOption(name))
            continue;
        // Either the GUI-wide switch or the entry's own flag is enough to hold back names such as
        // "OwnBook" or "Book File".
        if ((guiBookEnabled || entry.use_main_book) && name.contains(QLatin1String("book"), Qt::CaseInsensitive))
            continue;
        // No fallback is passed, so an option stored as null is still listed, with an empty value.
        out.emplace_back(name, normaliseOptionValue(entry.uci_options.value(name)));
    }
    return out;
}

QString valueForSave(const UciOption &option, const QString &typed)
{
    if (option.type == QLatin1String("check"))
        return _saved_bool(QJsonValue(typed), false) ? QStringLiteral("true") : QStringLiteral("false");
    if (option.type == QLatin1String("spin")) {
        bool ok = false;
        const qint64 v = typed.trimmed().toLongLong(&ok);
        // Text such as "abc" or "3.5" is no whole number, so the declared default is used, and it
        // is not clamped. With a default of "16" the result is "16".
        if (!ok) {
            bool defOk = false;
            const qint64 d = option.defaultValue.trimmed().toLongLong(&defOk);
            return defOk ? QString::number(d) : QStringLiteral("0");
        }
        const qint64 lo = option.min.value_or(-1000000000), hi = option.max.value_or(1000000000);
        return QString::number(std::clamp(v, std::min(lo, hi), std::max(lo, hi)));
    }
    return typed;
}

// A null entry gives an empty name. Each candidate is tested after trimming, so a chosen but blank
// nickname falls through to the next one.
QString name(const ExternalEngineEntry *entry)
{
    if (!entry)
        return {};
    if (entry->use_nickname && !entry->nickname.trimmed().isEmpty())
        return entry->nickname.trimmed();
    if (!entry->id_name.trimmed().isEmpty())
        return entry->id_name.trimmed();
    // Just the last suffix is removed, so "engine-1.2.exe" gives "engine-1.2".
    return QFileInfo(entry->path).completeBaseName();
}

QString catalogueLabel(const ExternalEngineEntry &entry, bool withAuthor)
{
    QString label = QLatin1Char('[') + entry.protocol + QStringLiteral("] ") + name(&entry);
    if (withAuthor && !entry.author.trimmed().isEmpty())
        label += QStringLiteral("  ·  ") + entry.author.trimmed();
    return label;
}

// Builds names from file names: "south_korea.png" becomes "South Korea". Two images of one
// country, such as "italy.gif" and "Italy.png", give a single entry because duplicates are
// compared ignoring case.
QStringList countries(const QString &flagsDir)
{
    QStringList out;
    const QStringList files = QDir(flagsDir).entryList(QDir::Files);
    for (const QString &file : files) {
        const QFileInfo fi(file);
        const QString ext = fi.suffix().toLower();
        if (ext != QLatin1String("gif") && ext != QLatin1String("jpg") && ext != QLatin1String("png")
            && ext != QLatin1String("jpeg"))
            continue;
        QStringList words = fi.completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' '))
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &w : words)
            if (w.toLower() != QLatin1String("pawn"))
                w = w.left(1).toUpper() + w.mid(1).toLower();
        const QString country = words.join(QLatin1Char(' '));
        if (!country.isEmpty() && !out.contains(country, Qt::CaseInsensitive))
            out << country;
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (out.isEmpty())
        out << QStringLiteral("Italy");
    return out;
}

// Joins name and author as "Name, Author". Without a name the author is ignored: the own engine
// gets a fixed identity and another engine an empty text, which callers must expect.
QString engineIdentity(const QString &name, const QString &author, bool ownEngine)
{
    QString id = name.trimmed();
    if (id.isEmpty())
        return ownEngine ? QStringLiteral("ZEL 26.7 Tavrel Tolq") : QString();
    if (!author.trimmed().isEmpty())
        id += QStringLiteral(", ") + author.trimmed();
    return id;
}

// Makes a label of at most 13 characters from a prefix and the first number in the name:
// "Stockfish_16.1" gives "SF 16.1" and "Komodo-14" gives "KOM 14".
QString analysisShortLabel(const QString &displayName)
{
    QString name = displayName;
    name.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    static const QRegularExpression versionRe(QStringLiteral("\\d+(?:\\.\\d+){0,2}"));
    const QString version = versionRe.match(name).captured(0);
    QString prefix;
    if (name.contains(QLatin1String("stockfish"), Qt::CaseInsensitive)) {
        prefix = QStringLiteral("SF");
    } else if (name.trimmed().startsWith(QLatin1String("zel"), Qt::CaseInsensitive)) {
        prefix = QStringLiteral("ZEL");
    } else {
        // Collects the first three letters or digits and skips everything else; "ENG" covers a
        // name that has none.
        for (const QChar c : name)
            if (c.isLetterOrNumber() && prefix.size() < 3)
                prefix += c.toUpper();
        if (prefix.isEmpty())
            prefix = QStringLiteral("ENG");
    }
    return (prefix + QLatin1Char(' ') + version).trimmed().left(13);
}

QString newId()
{
    static qint64 last = 0;
    qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    // The comparison also covers a system clock that was set back: ids keep rising within one run
    // of the program.
    if (ns <= last)
        ns = last + 1;  // two entries made in the same tick stay distinct
    last = ns;
    return QStringLiteral("ext_%1").arg(ns);
}

}  // namespace ExternalEngines

// Only stores the path and the logger; the list stays empty until load is called.
ExternalEngineRegistry::ExternalEngineRegistry(QString filePath, Logger log)
    : m_path(std::move(filePath)), m_log(std::move(log))
{
}

// The old entries are dropped before anything is read, so a failed load leaves an empty list
// rather than the previous one. A missing file counts as an empty registry and returns true.
// Skipped elements are logged and posted as a notice, yet the result is still true.
bool ExternalEngineRegistry::load()
{
    m_entries.clear();
    if (!QFileInfo::exists(m_path))
        return true;
    QString error;
    const auto json = readJsonFile(m_path, &error);
    if (!json || !json->isArray()) {
        // Keep the unreadable file beside the registry: the next save must not be the
        // only copy of what the user had.
        const QString keep = m_path + QStringLiteral(".unreadable");
        // QFile::copy refuses to overwrite an existing file, so an earlier kept copy has to go
        // first.
        QFile::remove(keep);
        QFile::copy(m_path, keep);
        if (m_log)
            m_log(QStringLiteral(" External engines load error: ")
                  + (json ? QStringLiteral("the file does not hold a list") : error)
                  + QStringLiteral(" (kept as ") + keep + QLatin1Char(')'));
        UserNotices::instance().post(m_path, QStringLiteral("engine_registry_damaged_notice"),
                                     {{"file", m_path},
                                      {"reason", json ? QStringLiteral("the file does not hold a list") : error},
                                      {"copy", keep}});
        return false;
    }
    const QJsonArray array = json->toArray();
    QStringList seen;
    int skipped = 0;
    for (const QJsonValue &v : array) {
        // The position passed is the number of entries kept so far, so skipped elements leave no
        // gap in the generated ids.
        auto e = ExternalEngineEntry::fromJson(v, int(m_entries.size()));
        if (!e) {
            ++skipped;
            continue;
        }
        // This also catches generated ids: if the first element has none and becomes "ext_1", a
        // later element stored as "ext_1" gets a new id. The first holder keeps its id, and the
        // new one reaches the file at the next save.
        if (seen.contains(e->id))
            e->id = ExternalEngines::newId();  // a duplicated id would make two engines one
        seen << e->id;
        m_entries.push_back(std::move(*e));
    }
    if (skipped > 0) {
        // The next save would drop the unreadable entries: keep the file as it was.
        const QString keep = m_path + QStringLiteral(".unreadable");
        QFile::remove(keep);
        QFile::copy(m_path, keep);
        const QString reason = QStringLiteral("%1 unreadable engine entries").arg(skipped);
        if (m_log)
            m_log(QStringLiteral(" External engines load error: ") + reason + QStringLiteral(" (kept as ") + keep
                  + QLatin1Char(')'));
        UserNotices::instance().post(m_path, QStringLiteral("engine_registry_damaged_notice"),
                                     {{"file", m_path}, {"reason", reason}, {"copy", keep}});
    }
    return true;
}

// Rewrites the whole file from memory in list order. The entries stay as they are on failure, so
// the call can be repeated.
bool ExternalEngineRegistry::save() const
{
    QJsonArray array;
    for (const ExternalEngineEntry &e : m_entries)
        array.append(e.toJson());
    QString error;
    if (!writeJsonAtomically(m_path, array, 2, false, &error)) {
        if (m_log)
            m_log(QStringLiteral(" External engines save error: ") + error);
        return false;
    }
    return true;
}

// The pointer leads into the registry's own vector. A later load, upsert or remove can move or
// destroy the entry, so use it at once or copy the entry; null means no such id.
const ExternalEngineEntry *ExternalEngineRegistry::get(const QString &id) const
{
    for (const ExternalEngineEntry &e : m_entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Compares the paths as text, ignoring case, so two spellings of one location, say with different
// separators, count as different. The first match in list order wins.
const ExternalEngineEntry *ExternalEngineRegistry::findByPath(const QString &path) const
{
    for (const ExternalEngineEntry &e : m_entries)
        if (e.path.compare(path, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// An existing entry is replaced as a whole, extra and uci_options included, and keeps its place in
// the list. To change one field, start from a copy of the stored entry, or the rest is lost.
QString ExternalEngineRegistry::upsert(ExternalEngineEntry entry)
{
    if (entry.id.isEmpty())
        entry.id = ExternalEngines::newId();
    for (ExternalEngineEntry &e : m_entries) {
        if (e.id == entry.id) {
            e = std::move(entry);
            // The id is read from the stored entry because the parameter has just been moved from.
            return e.id;
        }
    }
    m_entries.push_back(std::move(entry));
    return m_entries.back().id;
}

// Returns false for an unknown id and changes nothing then. The file still holds the entry until
// save is called.
bool ExternalEngineRegistry::remove(const QString &id)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto &e) { return e.id == id; });
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}
