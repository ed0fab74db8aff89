#pragma once

#include "core/level_calibration.h"
#include "persistence/personalityratings.h"
// The participant catalogue every competition draws from: the engine's personalities
// (read from their ".epr" files) and the registered external engines, with identifiers,
// display names, ratings as text, countries and the country keys used for flags and
// federation codes. Pure data over files; GUI thread only.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

inline const QString HUMAN_PARTICIPANT_ID = QStringLiteral("__human__");
inline const QString EXTERNAL_PARTICIPANT_PREFIX = QStringLiteral("ext:");
inline const QString BUILTIN_PERSONALITY_ID = QStringLiteral("ZEL_26.7_Tavrel");

// What the GUI shows of one personality file.
struct PersonalityMetadata {
    QString display_name;
    QString elo = QStringLiteral("?");  // kept as text
    QString author;
    QString description;
    QString description_it;
    QString country;
    int resign = 0;
};

// Reads the keys the GUI shows from a personality file. Later lines overwrite earlier
// ones; quotes are stripped; a missing or unreadable file gives the defaults.
PersonalityMetadata _read_personality_metadata(const QString &path, const QString &identifier);
// The same over text already read (for tests and for files read elsewhere).
PersonalityMetadata parsePersonalityMetadata(const QByteArray &bytes, const QString &identifier);

// One row of the catalogue.
struct ParticipantInfo {
    bool external = false;
    QString id;
    QString name;
    QString elo = QStringLiteral("?");
    QString country;
    QString author;
    QString protocol;
    QJsonObject entry;  // the metadata record or the registry entry
    // A personality's strength as the engine's level calibration measured it (the Elo
    // of the level its rating plays), and that table's time control; 0 and empty
    // without a calibration table beside the personalities.
    int calibratedElo = 0;
    QString calibrationTimeControl;
};

// " · plays like 1480 (10+0.1)" for a calibrated personality, empty otherwise.
QString calibratedStrengthText(const ParticipantInfo &info, const QString &playsLike);

// External engine entries as read from "external_uci_engines.json"; only the fields
// competitions need, read defensively (entries that are not objects or have no path
// are skipped, as the registry itself does).
QJsonArray readExternalEngineRegistry(const QString &path, QString *error = nullptr);
QString externalEngineName(const QJsonObject &entry);

// Country key for flags and federation codes: trimmed, case-folded, runs of characters
// other than a-z and 0-9 become "_", aliases applied ("italian" -> "italy", ...).
QString countryKey(const QString &country);
// "Italy" for identifiers starting with "zel" or equal to "kestra" without a country;
// else the metadata country; else "pawn".
QString _personality_country(const QString &identifier, const PersonalityMetadata &meta);
// True for the built-in reference personality ("zel..." or "tavrel", any case).
bool _is_official_zel_personality(const QString &identifier);

class ParticipantCatalogue {
public:
    // Rescans the folder: every "*.epr" (any case), sorted case-insensitively. Without
    // any, the single built-in personality.
    void load_personalities(const QString &personalityFolder);
    // Reads the registry file (missing or broken: no external engines).
    void load_external_engines(const QString &registryPath);
    void setExternalEngines(const QJsonArray &entries) { m_external = entries; }

    QString personalityFolder() const { return m_folder; }
    QString registryPath() const { return m_registryPath; }
    const QStringList &personalities() const { return m_personalities; }
    // The files' metadata as read (ratings without the profile's).
    const QMap<QString, PersonalityMetadata> &personality_metadata() const { return m_meta; }
    PersonalityMetadata metadata(const QString &identifier) const;
    QString personalityPath(const QString &identifier) const;
    const QJsonArray &externalEngines() const { return m_external; }
    QJsonObject externalEntry(const QString &participantId) const;

    // All personalities in list order, then "ext:" + every registry id in file order.
    QStringList match_participant_ids() const;
    ParticipantInfo match_participant_info(const QString &participantId) const;
    bool contains(const QString &participantId) const;

    // The profile's own ratings of the personalities, read over the files' "Elo" lines by
    // every reader of this catalogue and written by the rating store (null: the files').
    void setPersonalityRatings(PersonalityRatings *ratings) { m_profileRatings = ratings; }
    PersonalityRatings *personalityRatings() const { return m_profileRatings; }

    // Keeps the in-memory rating text after a rating change.
    void setPersonalityElo(const QString &identifier, int rating);
    void setExternalElo(const QString &participantId, int rating);

private:
    QString m_folder, m_registryPath;
    zel::LevelCalibration m_calibration;  // the engine's table beside the personalities
    QStringList m_personalities;
    QMap<QString, PersonalityMetadata> m_meta;
    QJsonArray m_external;
    PersonalityRatings *m_profileRatings = nullptr;
};
