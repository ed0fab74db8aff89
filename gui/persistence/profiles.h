#pragma once
// Player profiles: slugs, per-profile folders, "profile.json", creation and deletion.
// Works on the Settings record; the caller saves the settings and restarts as needed.

#include "settings.h"

#include <QString>
#include <QStringList>

#include <functional>

struct ProfilePaths {
    QString database;   // zeldb/profiles/<slug>
    QString pgn;        // pgn/profiles/<slug>
    QString savedGames; // pgn/profiles/<slug>/savedgames
    QString tournaments;// tournaments/profiles/<slug>
    QStringList all() const { return {database, pgn, savedGames, tournaments}; }
};

// The user-data paths in force (a profile's folders, or the roots before any profile).
struct UserDataPaths {
    QString database;
    QString pgn;
    QString savedGames;
    QString tournaments;
};

class ProfileManager {
public:
    using Logger = std::function<void(const QString &)>;
    ProfileManager(const QString &baseDir, Settings &settings, Logger log = {});

    static QString _profile_slug(const QString &name);
    const ProfileRecord *_profile_record(const QString &id) const;
    ProfilePaths _profile_paths(const QString &id) const;

    // Creates the three root folders and copies files of the older layout (start-up).
    void prepareRootFolders();
    // Points every user-data path into the profile's folders (creating them).
    void _activate_profile_storage(const QString &id);
    // After the settings were read: activates the requested profile and reads its profile.json.
    void activateFromSettings();
    // Reads profile.json over the player values of the settings file. A damaged file or
    // value keeps the settings file's copy of it; the file is backed up as
    // "profile.json.corrupt" before anything rewrites it, and the user is told.
    void _read_profile_data();
    // Adds a record for every profile folder the list does not name (a damaged settings
    // file lost it): name and country from its profile.json, else the folder's name.
    // Without an active profile the most recently saved one becomes active. Returns the
    // names recovered.
    QStringList recover_profiles_from_folders();
    bool _save_profile_data();
    // A new profile; returns its id, empty for an empty name.
    QString create_player_profile(const QString &name, const QString &country, bool migrate);
    // Deletes the active profile's folders and record; false with *errorKey (a message key).
    bool delete_active_profile(QString *errorKey);

    const UserDataPaths &paths() const { return m_paths; }
    // Called whenever the paths in force change (a profile activated, created or deleted).
    void setOnPathsChanged(std::function<void()> fn) { m_onPathsChanged = std::move(fn); }
    QString rootDatabase() const { return m_base + QStringLiteral("/zeldb"); }
    QString rootPgn() const { return m_base + QStringLiteral("/pgn"); }
    QString rootTournaments() const { return m_base + QStringLiteral("/tournaments"); }

private:
    QString m_base;
    Settings &m_settings;
    Logger m_log;
    UserDataPaths m_paths;
    std::function<void()> m_onPathsChanged;
    void _pathsChanged() const
    {
        if (m_onPathsChanged)
            m_onPathsChanged();
    }
};
