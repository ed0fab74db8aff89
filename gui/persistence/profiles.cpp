/*
 * Gives each player profile its own folders below three roots and keeps the paths currently in
 * force. A profile's id is turned into a slug, and the slug into its folders; activation makes
 * them, points m_paths at them and sets the active id. The player values live in the shared
 * Settings record: profile.json is read over them and later written from them. Recovery changes
 * only the record list and the active id, so activateFromSettings has to follow it before paths
 * and values match. Activation from settings, creation and deletion finish by announcing the
 * paths.
 */
#include "profiles.h"

#include "base/jsonfile.h"
#include "usernotices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QDateTime>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
const QStringList kDatabaseFiles = {"dbgames.zdb", "tournament_state.json", "tournament_history.jsonl",
                                    "custom_tournament_state.json"};

// Copies only files the target lacks, so repeating the call does not overwrite newer data there.
// The target folder must exist, as QFile::copy does not create it.
void copyMissing(const QString &fromDir, const QString &toDir)
{
    for (const QString &f : kDatabaseFiles) {
        const QString src = fromDir + QLatin1Char('/') + f;
        const QString dst = toDir + QLatin1Char('/') + f;
        if (QFileInfo::exists(src) && !QFileInfo::exists(dst))
            QFile::copy(src, dst);
    }
}
}  // namespace

// The settings are held by reference and must outlive this object. The root folders are the paths
// in force until a profile is activated; nothing is created on disk here.
ProfileManager::ProfileManager(const QString &baseDir, Settings &settings, Logger log)
    : m_base(baseDir), m_settings(settings), m_log(std::move(log))
{
    m_paths = {rootDatabase(), rootPgn(), rootPgn() + QStringLiteral("/savedgames"), rootTournaments()};
}

// Keeps ASCII letters and digits and turns each run of other characters into one dash: "Blitz  Fan
// #1" becomes "blitz-fan-1". Accented letters count as other characters.
QString ProfileManager::_profile_slug(const QString &name)
{
    QString folded = name.toCaseFolded();
    folded.replace(QChar(0x00DF), QStringLiteral("ss"));  // full case folding of the sharp s
    QString out;
    bool dash = false;
    for (const QChar c : folded) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            out += c;
            dash = false;
        } else if (!dash) {
            out += QLatin1Char('-');
            dash = true;
        }
    }
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    out = out.left(40);
    // A name without ASCII letters or digits leaves nothing; an empty slug would make the shared
    // "profiles" folder itself the profile's folder.
    return out.isEmpty() ? QStringLiteral("player") : out;
}

// The pointer leads into the settings' list, so it must not be used after records are added or
// removed.
const ProfileRecord *ProfileManager::_profile_record(const QString &id) const
{
    for (const ProfileRecord &p : m_settings.profiles)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Only computes the paths. The id passes through the slug again, so separators and dots in it
// cannot lead elsewhere: "../x" gives "x".
ProfilePaths ProfileManager::_profile_paths(const QString &id) const
{
    const QString slug = _profile_slug(id);
    ProfilePaths p;
    p.database = rootDatabase() + QStringLiteral("/profiles/") + slug;
    p.pgn = rootPgn() + QStringLiteral("/profiles/") + slug;
    p.savedGames = p.pgn + QStringLiteral("/savedgames");
    p.tournaments = rootTournaments() + QStringLiteral("/profiles/") + slug;
    return p;
}

void ProfileManager::prepareRootFolders()
{
    for (const QString &d : {rootDatabase(), rootPgn(), rootTournaments()})
        QDir().mkpath(d);
    // Comes after the folders are made, since the copies need their target folder.
    copyMissing(m_base, rootDatabase());
}

// Does not check that the id has a record, read the player values or announce the change; the
// callers do what they need of this.
void ProfileManager::_activate_profile_storage(const QString &id)
{
    const ProfilePaths p = _profile_paths(id);
    for (const QString &d : p.all())
        QDir().mkpath(d);
    m_paths = {p.database, p.pgn, p.savedGames, p.tournaments};
    m_settings.active_profile_id = id;
}

void ProfileManager::activateFromSettings()
{
    QString requested = m_settings.active_profile_id;
    // Without a stored id the last record in the list is used.
    if (requested.isEmpty() && !m_settings.profiles.isEmpty())
        requested = m_settings.profiles.last().id;
    if (!requested.isEmpty() && _profile_record(requested)) {
        _activate_profile_storage(requested);
        _read_profile_data();
    } else {
        // An id without a record is dropped, and the paths stay as they were.
        m_settings.active_profile_id.clear();
    }
    _pathsChanged();
}

void ProfileManager::_read_profile_data()
{
    const ProfileRecord *rec = _profile_record(m_settings.active_profile_id);
    if (!rec)
        return;
    const QString path = m_paths.database + QStringLiteral("/profile.json");
    QStringList damaged;  // what could not be read, each kept from the settings file
    // Captures by reference, so the report lists what was added to damaged before the call.
    auto keepDamagedCopy = [&] {
        const QString keep = path + QStringLiteral(".corrupt");
        // QFile::copy does not overwrite, so an earlier copy has to go first.
        QFile::remove(keep);
        const bool kept = QFile::copy(path, keep);
        if (m_log)
            m_log(QStringLiteral(" Profile read error: %1 in %2%3")
                      .arg(damaged.join(QStringLiteral(", ")), path,
                           kept ? QStringLiteral(" (a copy was kept in %1)").arg(keep) : QString()));
        UserNotices::instance().post(path, QStringLiteral("profile_data_damaged"),
                                     {{"file", path},
                                      {"fields", damaged.join(QStringLiteral(", "))},
                                      {"copy", kept ? keep : QStringLiteral("-")}});
    };
    // No file yet is not damage: name and country come from the record, while rating and history
    // keep the values from the settings.
    if (!QFileInfo::exists(path)) {
        m_settings.player_name = rec->name;
        m_settings.player_country = rec->country;
        return;
    }
    QString error;
    const auto v = readJsonFile(path, &error);
    if (!v || !v->isObject()) {
        // The settings file's copy of the player's values stays in force.
        m_settings.player_name = rec->name;
        m_settings.player_country = rec->country;
        // A file that parses to something else, such as an array, may leave no error text, so a
        // fixed one stands in.
        damaged << (error.isEmpty() ? QStringLiteral("not a JSON object") : error);
        keepDamagedCopy();
        return;
    }
    const QJsonObject o = v->toObject();
    // A missing, blank or non-text name yields an empty string here, and the record's name is used
    // instead.
    const QString name = o.value(QStringLiteral("player_name")).toString().trimmed();
    m_settings.player_name = name.isEmpty() ? rec->name : name;
    const QString country = o.value(QStringLiteral("player_country")).toString().trimmed();
    m_settings.player_country = country.isEmpty() ? QStringLiteral("Italy") : country;
    const QJsonValue elo = o.value(QStringLiteral("player_elo"));
    std::optional<int> rating;
    // The clamp comes before the conversion because a double outside the range of int has no
    // defined result: 1850.7 becomes 1850 and 1e12 becomes 100000. A rating stored as text is
    // accepted below if it is a whole number.
    if (elo.isDouble() && std::isfinite(elo.toDouble()))
        rating = int(std::clamp(elo.toDouble(), 0.0, 100000.0));
    else if (elo.isString()) {
        bool ok = false;
        const int n = elo.toString().trimmed().toInt(&ok);
        if (ok)
            rating = n;
    }
    // Ratings below 100 are raised to 100. A missing key leaves the current rating without a
    // report; an unusable value, null included, is reported as damaged.
    if (rating)
        m_settings.player_elo = std::max(100, *rating);
    else if (!elo.isUndefined())
        damaged << QStringLiteral("player_elo");
    const QJsonValue history = o.value(QStringLiteral("player_history"));
    if (history.isArray())
        m_settings.player_history = history.toArray();
    else if (!history.isUndefined())
        damaged << QStringLiteral("player_history");
    // Called once after both fields were checked, so one copy and one notice cover them together.
    if (!damaged.isEmpty())
        keepDamagedCopy();
}

QStringList ProfileManager::recover_profiles_from_folders()
{
    QStringList recovered;
    QMap<QString, QDateTime> saved;  // id -> when its profile.json was written
    QStringList found;
    // A folder under any one of the roots is enough to find a profile.
    for (const QString &root : {rootDatabase(), rootPgn(), rootTournaments()}) {
        const QDir dir(root + QStringLiteral("/profiles"));
        // Names that are not their own slug are skipped, because _profile_paths would lead to a
        // different folder: "My Profile" would be looked up as "my-profile".
        for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (entry == _profile_slug(entry) && !found.contains(entry))
                found << entry;
    }
    for (const QString &id : found) {
        const QString file = _profile_paths(id).database + QStringLiteral("/profile.json");
        // Noted for known profiles too, since the choice of the newest below runs over the whole
        // list.
        saved[id] = QFileInfo(file).lastModified();
        if (_profile_record(id))
            continue;
        ProfileRecord rec;
        // The folder name serves as id and first name, so a profile whose profile.json is missing
        // or unreadable still gets a record.
        rec.id = id;
        rec.name = id;
        QString error;
        if (const auto v = readJsonFile(file, &error); v && v->isObject()) {
            const QString name = v->toObject().value(QStringLiteral("player_name")).toString().trimmed();
            const QString country = v->toObject().value(QStringLiteral("player_country")).toString().trimmed();
            if (!name.isEmpty())
                rec.name = name;
            if (!country.isEmpty())
                rec.country = country;
        }
        m_settings.profiles << rec;
        recovered << rec.name;
        if (m_log)
            m_log(QStringLiteral(" [Profile] recovered the profile '%1' from its folders").arg(id));
    }
    // An active id that still has a record is left alone. Otherwise the search starts at the last
    // record and moves only to a strictly later save time.
    if (!recovered.isEmpty() && !_profile_record(m_settings.active_profile_id)) {
        QString newest = m_settings.profiles.last().id;
        for (const ProfileRecord &p : m_settings.profiles)
            if (saved.value(p.id) > saved.value(newest))
                newest = p.id;
        m_settings.active_profile_id = newest;
    }
    return recovered;
}

bool ProfileManager::_save_profile_data()
{
    const QString id = m_settings.active_profile_id;
    // Looked up again here because _profile_record returns a read-only pointer and the record is
    // about to change.
    auto it = std::find_if(m_settings.profiles.begin(), m_settings.profiles.end(),
                           [&](const ProfileRecord &p) { return p.id == id; });
    if (it == m_settings.profiles.end())
        return false;
    // A blank player name leaves the record's name in place.
    if (!m_settings.player_name.trimmed().isEmpty())
        it->name = m_settings.player_name.trimmed();
    it->country = m_settings.player_country.trimmed().isEmpty() ? QStringLiteral("Italy") : m_settings.player_country.trimmed();
    const QJsonObject o{{"player_name", m_settings.player_name},
                        {"player_country", m_settings.player_country},
                        {"player_elo", m_settings.player_elo},
                        {"player_history", m_settings.player_history}};
    QDir().mkpath(m_paths.database);
    QString error;
    // The record in the list has already been updated at this point, even if the write fails.
    if (!writeJsonAtomically(m_paths.database + QStringLiteral("/profile.json"), o, 4, false, &error)) {
        if (m_log)
            m_log(QStringLiteral(" Profile save error: ") + error);
        return false;
    }
    return true;
}

QString ProfileManager::create_player_profile(const QString &name, const QString &country, bool migrate)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString slug = _profile_slug(trimmed);
    QString id = slug;
    // A folder left by an earlier profile of the same name (its record lost with a
    // damaged settings file, say) is never taken over: its data stays untouched.
    auto taken = [this](const QString &candidate) {
        if (_profile_record(candidate))
            return true;
        const QStringList folders = _profile_paths(candidate).all();
        return std::any_of(folders.begin(), folders.end(), [](const QString &f) { return QFileInfo::exists(f); });
    };
    // With "fan" taken the next tries are "fan-2" and "fan-3". A record or any one of the four
    // folders makes an id taken.
    for (int n = 2; taken(id); ++n)
        id = slug + QStringLiteral("-%1").arg(n);
    const int rememberedElo = m_settings.player_elo;
    const QJsonArray rememberedHistory = m_settings.player_history;
    ProfileRecord rec;
    rec.id = id;
    rec.name = trimmed;
    rec.country = country.trimmed().isEmpty() ? QStringLiteral("Italy") : country.trimmed();
    // The record has to be in the list before _save_profile_data runs, which looks it up by the
    // active id.
    m_settings.profiles << rec;
    _activate_profile_storage(id);
    if (migrate) {
        // Depends on the activation above: m_paths.database is by now the new profile's folder.
        // Migration brings over the root database files and keeps the current rating and history;
        // otherwise the profile starts at 1200 with no history.
        copyMissing(rootDatabase(), m_paths.database);
        m_settings.player_elo = rememberedElo;
        m_settings.player_history = rememberedHistory;
    } else {
        m_settings.player_elo = 1200;
        m_settings.player_history = QJsonArray();
    }
    // Set before saving, because profile.json is written from these fields.
    m_settings.player_name = trimmed;
    m_settings.player_country = rec.country;
    _save_profile_data();
    _pathsChanged();
    return id;
}

bool ProfileManager::delete_active_profile(QString *errorKey)
{
    // A copy, because the active id is cleared below while the id is still needed to find the
    // record.
    const QString id = m_settings.active_profile_id;
    const ProfileRecord *rec = _profile_record(id);
    auto unavailable = [&] {
        if (errorKey)
            *errorKey = QStringLiteral("delete_profile_unavailable");
        return false;
    };
    if (id.isEmpty() || !rec)
        return unavailable();
    const QString slug = _profile_slug(id);
    QStringList allowedRoots;
    for (const QString &root : {rootDatabase(), rootPgn(), rootTournaments()}) {
        // Empty for a folder that does not exist, which then adds no allowed root.
        const QString real = QFileInfo(root + QStringLiteral("/profiles")).canonicalFilePath();
        if (!real.isEmpty())
            allowedRoots << real;
    }
    QStringList targets;
    // The checks cover the whole set of folders before the first one is removed, so a refusal
    // leaves the profile untouched. A folder that does not exist is no reason to refuse.
    for (const QString &folder : _profile_paths(id).all()) {
        if (!QFileInfo::exists(folder))
            continue;
        const QString real = QFileInfo(folder).canonicalFilePath();
        // The folder must be <root>/profiles/<slug> itself or lie inside it, after all
        // links are resolved, so a planted link can never widen what is deleted.
        const bool inside = std::any_of(allowedRoots.begin(), allowedRoots.end(), [&](const QString &root) {
            const QString own = root + QLatin1Char('/') + slug;
            // The added slash keeps neighbours apart: without it "fan-2" would count as lying
            // inside "fan".
            return real == own || real.startsWith(own + QLatin1Char('/'));
        });
        if (real.isEmpty() || !inside)
            return unavailable();
        if (!targets.contains(real))
            targets << real;
    }
    // A folder inside another selected one goes with its parent.
    QStringList roots;
    // Normally "savedgames" lies inside the pgn folder and drops out here, leaving three folders
    // to remove.
    for (const QString &t : targets)
        if (std::none_of(targets.begin(), targets.end(),
                         [&](const QString &o) { return o != t && t.startsWith(o + QLatin1Char('/')); }))
            roots << t;
    for (const QString &t : roots) {
        if (QFileInfo(t).isDir())
            QDir(t).removeRecursively();
        else
            QFile::remove(t);
    }
    m_settings.profiles.erase(std::remove_if(m_settings.profiles.begin(), m_settings.profiles.end(),
                                             [&](const ProfileRecord &p) { return p.id == id; }),
                              m_settings.profiles.end());
    m_settings.active_profile_id.clear();
    m_settings.player_name.clear();
    m_settings.player_country = QStringLiteral("Italy");
    // The same root paths the constructor sets; they are in place before listeners are told.
    m_paths = {rootDatabase(), rootPgn(), rootPgn() + QStringLiteral("/savedgames"), rootTournaments()};
    _pathsChanged();
    return true;
}
