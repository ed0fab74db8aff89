/*
 * Merges the personality files of a folder and the registry of external engines into one set of
 * participants looked up by identifier. The two load functions fill the lists in memory, and the
 * "ext:" prefix then decides which of them a lookup uses. Personality lookups go through
 * metadata(), which lays the profile's rating over the one from the file, and
 * match_participant_info() brings both kinds into the same row. The rating setters change the
 * lists in memory and write no file.
 */
#include "participants.h"
#include "ratings.h"

#include "base/countries.h"

#include "base/jsonfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Trims outside the quotes, removes all quotes at both ends even when they are unpaired, then
// trims what was inside them: ""Tavrel " becomes Tavrel. Quotes within the text stay, and a value
// made of quotes alone ends up empty.
QString stripValue(QString v)
{
    v = v.trimmed();
    while (v.startsWith(QLatin1Char('"')))
        v.remove(0, 1);
    while (v.endsWith(QLatin1Char('"')))
        v.chop(1);
    return v.trimmed();
}

QString decodeUtf8Lenient(QByteArray bytes)
{
    // A byte order mark left in the text would keep the first line from matching the key pattern.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // QString::fromUtf8 replaces undecodable bytes with U+FFFD.
    return QString::fromUtf8(bytes);
}

// Registry values may be text or numbers; both 2100 and "2100" give "2100". A missing key, a
// boolean, null or a nested value gives empty text, so callers need one test for all of them.
QString entryText(const QJsonObject &e, const char *key)
{
    const QJsonValue v = e.value(QLatin1String(key));
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 12);
    return {};
}

bool entryFlag(const QJsonObject &e, const char *key)
{
    const QJsonValue v = e.value(QLatin1String(key));
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        // Text is compared without regard to case, so "On" is true, while any word outside this
        // list, such as "enabled", is false.
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("true");
    }
    return false;
}

}  // namespace

PersonalityMetadata parsePersonalityMetadata(const QByteArray &bytes, const QString &identifier)
{
    PersonalityMetadata m;
    m.display_name = identifier;
    // A key consists of letters and underscores alone. A line with anything else before the "=",
    // or with no "=", is skipped.
    static const QRegularExpression line(QStringLiteral("^\\s*([A-Za-z_]+)\\s*=(.*)$"));
    const QString text = decodeUtf8Lenient(bytes);
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const auto match = line.match(raw);
        if (!match.hasMatch())
            continue;
        const QString key = match.captured(1);
        const QString value = stripValue(match.captured(2));
        // An empty value counts as absent: "Elo =" keeps the "?" or the value of an earlier line.
        // Keys are compared with their case, so "elo" is not read.
        if (value.isEmpty())
            continue;
        if (key == QLatin1String("Name"))
            m.display_name = value;
        else if (key == QLatin1String("Elo"))
            m.elo = value;
        else if (key == QLatin1String("Author"))
            m.author = value;
        else if (key == QLatin1String("Description"))
            m.description = value;
        else if (key == QLatin1String("Description_IT"))
            m.description_it = value;
        else if (key == QLatin1String("Country"))
            m.country = value;
        else if (key == QLatin1String("Resign")) {
            // Text that is not a whole number sets 0, even if an earlier line gave a valid number.
            bool ok = false;
            const int r = value.toInt(&ok);
            m.resign = ok ? r : 0;
        }
    }
    return m;
}

PersonalityMetadata _read_personality_metadata(const QString &path, const QString &identifier)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        PersonalityMetadata m;
        m.display_name = identifier;
        return m;
    }
    // Personality files are small; a runaway file is cut rather than read whole.
    return parsePersonalityMetadata(f.read(1 << 20), identifier);
}

QString countryKey(const QString &country)
{
    return Countries::countryKey(country);
}

QString _personality_country(const QString &identifier, const PersonalityMetadata &meta)
{
    if (!meta.country.isEmpty())
        return meta.country;
    const QString id = identifier.toLower();
    if (id.startsWith(QLatin1String("zel")) || id == QLatin1String("kestra"))
        return QStringLiteral("Italy");
    return QStringLiteral("pawn");
}

// The prefix is enough, so every identifier beginning with "zel" counts. metadata() relies on this
// to keep the file's rating for such personalities even while profile ratings are active.
bool _is_official_zel_personality(const QString &identifier)
{
    const QString id = identifier.trimmed().toCaseFolded();
    return id.startsWith(QLatin1String("zel")) || id == QLatin1String("tavrel");
}

QJsonArray readExternalEngineRegistry(const QString &path, QString *error)
{
    QJsonArray out;
    // A missing file is an ordinary empty registry and leaves *error untouched; a file that exists
    // but cannot be read goes through readJsonFile, which is given the error text to fill.
    if (!QFileInfo::exists(path))
        return out;
    const auto doc = readJsonFile(path, error);
    if (!doc || !doc->isArray())
        return out;
    for (const QJsonValue &v : doc->toArray()) {
        if (!v.isObject())
            continue;
        QJsonObject e = v.toObject();
        if (entryText(e, "path").isEmpty())
            continue;
        // The number comes from the entries kept so far, so if two were kept, the next one without
        // an id becomes "ext_3". Such an id depends on the position in the file and changes when
        // entries before it are added or removed.
        if (entryText(e, "id").isEmpty())
            e.insert(QStringLiteral("id"), QStringLiteral("ext_%1").arg(out.size() + 1));
        // A rating of 0 is treated like a missing one. Entries set through setExternalEngines() do
        // not pass here, which is why match_participant_info() has a default of its own.
        const QString elo = entryText(e, "elo");
        if (elo.isEmpty() || elo == QLatin1String("0"))
            e.insert(QStringLiteral("elo"), QStringLiteral("2000"));
        out.append(e);
    }
    return out;
}

// The nickname counts when its flag is set and it is not empty; then comes the engine's id_name,
// then the file name with its extension. An empty result means an empty entry or a path without a
// file name.
QString externalEngineName(const QJsonObject &entry)
{
    if (entry.isEmpty())
        return {};
    const QString nick = entryText(entry, "nickname");
    if (entryFlag(entry, "use_nickname") && !nick.isEmpty())
        return nick;
    const QString idName = entryText(entry, "id_name");
    if (!idName.isEmpty())
        return idName;
    return QFileInfo(entryText(entry, "path")).fileName();
}

void ParticipantCatalogue::load_personalities(const QString &personalityFolder)
{
    m_folder = personalityFolder;
    m_meta.clear();
    m_personalities.clear();
    QDir dir(personalityFolder);
    QStringList files = dir.entryList(QDir::Files);
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &file : files) {
        // A file called just ".epr" is left out, since its identifier would be empty.
        if (!file.endsWith(QLatin1String(".epr"), Qt::CaseInsensitive) || file.size() <= 4)
            continue;
        // Cuts four characters whatever their case, so "Bold.EPR" gives "Bold".
        const QString id = file.left(file.size() - 4);
        m_personalities << id;
        m_meta.insert(id, _read_personality_metadata(dir.filePath(file), id));
    }
    // Cleared first, so that the table of a previously loaded folder does not survive. A table
    // that is missing or larger than 1 MiB leaves it empty, and the rows then carry no calibrated
    // strength.
    m_calibration = {};
    QFile table(dir.filePath(QString::fromLatin1(zel::LevelCalibrationFile.data(), qsizetype(zel::LevelCalibrationFile.size()))));
    if (table.size() <= (1 << 20) && table.open(QIODevice::ReadOnly))
        m_calibration = zel::parse_level_calibration(table.readAll().toStdString());
    // After loading, the list holds at least one personality, and each listed identifier has its
    // metadata.
    if (m_personalities.isEmpty()) {
        PersonalityMetadata m;
        m.display_name = BUILTIN_PERSONALITY_ID;
        m.elo = QStringLiteral("2900");
        m.country = QStringLiteral("Italy");
        m_personalities << BUILTIN_PERSONALITY_ID;
        m_meta.insert(BUILTIN_PERSONALITY_ID, m);
    }
}

void ParticipantCatalogue::load_external_engines(const QString &registryPath)
{
    m_registryPath = registryPath;
    m_external = readExternalEngineRegistry(registryPath);
}

// Works on a copy, so m_meta keeps the file's rating and shows it again once profile ratings are
// no longer active. An unknown identifier gives its own name and the rating "?" instead of an
// error.
PersonalityMetadata ParticipantCatalogue::metadata(const QString &identifier) const
{
    if (m_meta.contains(identifier)) {
        PersonalityMetadata m = m_meta.value(identifier);
        if (m_profileRatings && m_profileRatings->active() && !_is_official_zel_personality(identifier))
            m.elo = m_profileRatings->elo(identifier, m.elo);
        return m;
    }
    PersonalityMetadata m;
    m.display_name = identifier;
    return m;
}

QString ParticipantCatalogue::personalityPath(const QString &identifier) const
{
    // The stem as listed (the file's own case of ".epr" is found again by listing).
    QDir dir(m_folder);
    // The stem must match in its exact case, the extension in any. Comparing the length as well
    // keeps "Bold" from finding "Bolder.epr".
    for (const QString &file : dir.entryList(QDir::Files))
        if (file.size() == identifier.size() + 4 && file.startsWith(identifier)
            && file.endsWith(QLatin1String(".epr"), Qt::CaseInsensitive))
            return dir.filePath(file);
    // A path is returned even when no file matched, so it does not prove that the file exists.
    return dir.filePath(identifier + QStringLiteral(".epr"));
}

QJsonObject ParticipantCatalogue::externalEntry(const QString &participantId) const
{
    if (!participantId.startsWith(EXTERNAL_PARTICIPANT_PREFIX))
        return {};
    const QString id = participantId.mid(EXTERNAL_PARTICIPANT_PREFIX.size());
    // The first entry with the id wins. The result is a copy; changing it does not change the
    // registry, which is what setExternalElo() is for.
    for (const QJsonValue &v : m_external)
        if (v.toObject().value(QLatin1String("id")).toString() == id)
            return v.toObject();
    return {};
}

QStringList ParticipantCatalogue::match_participant_ids() const
{
    QStringList ids = m_personalities;
    for (const QJsonValue &v : m_external)
        ids << EXTERNAL_PARTICIPANT_PREFIX + v.toObject().value(QLatin1String("id")).toString();
    return ids;
}

bool ParticipantCatalogue::contains(const QString &participantId) const
{
    if (participantId.startsWith(EXTERNAL_PARTICIPANT_PREFIX))
        return !externalEntry(participantId).isEmpty();
    return m_meta.contains(participantId);
}

ParticipantInfo ParticipantCatalogue::match_participant_info(const QString &participantId) const
{
    ParticipantInfo info;
    info.id = participantId;
    if (participantId.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
        const QJsonObject e = externalEntry(participantId);
        info.external = true;
        info.entry = e;
        const QString name = externalEngineName(e);
        // An identifier missing from the registry still yields a row, named by the bare id and
        // with the default rating. Callers that must tell the difference use contains().
        info.name = name.isEmpty() ? participantId.mid(EXTERNAL_PARTICIPANT_PREFIX.size()) : name;
        const QString elo = entryText(e, "elo");
        info.elo = elo.isEmpty() ? QString::number(CSR_DEFAULT_RATING) : elo;  // the default rating
        const QString country = entryText(e, "country");
        info.country = country.isEmpty() ? QStringLiteral("pawn") : country;
        info.author = entryText(e, "author");
        const QString protocol = entryText(e, "protocol").toUpper();
        // Any other protocol text, including an empty one, is shown as UCI.
        info.protocol = (protocol == QLatin1String("WB") || protocol == QLatin1String("WB2")) ? protocol : QStringLiteral("UCI");
        return info;
    }
    const PersonalityMetadata m = metadata(participantId);
    info.name = m.display_name.isEmpty() ? participantId : m.display_name;
    info.elo = m.elo.isEmpty() ? QStringLiteral("?") : m.elo;
    info.country = _personality_country(participantId, m);
    info.author = m.author;
    info.protocol = QStringLiteral("ZEL");
    bool rated = false;
    // A rating such as "?" does not convert and leaves calibratedElo at 0. The number comes from
    // metadata(), so an active profile rating also moves the calibrated strength: it is snapped to
    // a level of the table, and that level's measured strength is shown.
    const int rating = info.elo.trimmed().toInt(&rated);
    if (rated && !m_calibration.measured.empty()) {
        info.calibratedElo = zel::level_strength(zel::snap_elo(rating, m_calibration), m_calibration);
        info.calibrationTimeControl = QString::fromStdString(m_calibration.timeControl);
    }
    info.entry = QJsonObject{{QStringLiteral("display_name"), m.display_name}, {QStringLiteral("elo"), m.elo},
                             {QStringLiteral("author"), m.author}, {QStringLiteral("description"), m.description},
                             {QStringLiteral("description_it"), m.description_it},
                             {QStringLiteral("country"), m.country}, {QStringLiteral("resign"), m.resign}};
    return info;
}

void ParticipantCatalogue::setPersonalityElo(const QString &identifier, int rating)
{
    // With profile ratings active, metadata() reads the profile, so the file's value stays as it
    // was. The contains() test keeps operator[] from adding an unknown identifier.
    if (m_meta.contains(identifier) && !(m_profileRatings && m_profileRatings->active()))
        m_meta[identifier].elo = QString::number(rating);
}

// Expects an "ext:" identifier, as the prefix length is cut off unchecked. Array elements are read
// as copies, so the changed object must be put back with replace().
void ParticipantCatalogue::setExternalElo(const QString &participantId, int rating)
{
    const QString id = participantId.mid(EXTERNAL_PARTICIPANT_PREFIX.size());
    for (int i = 0; i < m_external.size(); ++i) {
        QJsonObject e = m_external.at(i).toObject();
        if (e.value(QLatin1String("id")).toString() == id) {
            e.insert(QStringLiteral("elo"), QString::number(rating));
            m_external.replace(i, e);
        }
    }
}

QString calibratedStrengthText(const ParticipantInfo &info, const QString &playsLike)
{
    // 0 stands for "no calibration"; the empty text lets a caller append the result to a name
    // without a test.
    if (info.calibratedElo <= 0)
        return {};
    QString text = QStringLiteral(" · ") + playsLike + QLatin1Char(' ') + QString::number(info.calibratedElo);
    if (!info.calibrationTimeControl.isEmpty())
        text += QStringLiteral(" (") + info.calibrationTimeControl + QLatin1Char(')');
    return text;
}
