#pragma once
// What a running program shares between its flows: the settings and their file, the
// player profiles, the engine clients (playing, analysis and the second engine of an
// automatic match) and the clock source. Controllers save settings, send options and
// switch profiles through here, never through the main window.

#include "engines/engineclient.h"
#include "persistence/personalityratings.h"
#include "persistence/profiles.h"
#include "persistence/settings.h"

#include <QObject>

#include <functional>
#include <memory>

class ClockSource;

class GameSession : public QObject {
    Q_OBJECT
public:
    using Logger = std::function<void(const QString &)>;

    // baseDir holds "zel_settings.json" and the profile folders.
    GameSession(const QString &baseDir, const QString &settingsFile, ClockSource &clock, Logger log = {},
                QObject *parent = nullptr);
    ~GameSession() override;

    Settings &settings() { return m_settings; }
    const Settings &settings() const { return m_settings; }
    SettingsStore &store() { return *m_store; }
    ProfileManager &profiles() { return *m_profiles; }
    ClockSource &clock() { return m_clock; }
    void log(const QString &line) const;
    // The active profile's ratings of the personalities (the root database folder's before
    // any profile exists); follows the profile before profileChanged is sent.
    PersonalityRatings &personalityRatings() { return m_personalityRatings; }
    const PersonalityRatings &personalityRatings() const { return m_personalityRatings; }

    // Reads the settings file and activates the profile it names.
    void load(const SettingsContext &ctx);
    // Called just before every save, so the window can put its geometry in.
    void setBeforeSave(std::function<void(Settings &)> fn) { m_beforeSave = std::move(fn); }
    // Saves the active profile's data and the settings file; false on failure (logged).
    bool save_settings();
    // Makes id the active profile: the current player's data is saved to the current
    // profile, then the target's data is read, so both profiles stay as they were.
    // Later saves (the shutdown's included) write the target's own data.
    bool switch_profile(const QString &id);

    // Engine clients; the session owns them. Replacing one stops the old one.
    EngineClient *playing() const { return m_playing.get(); }
    EngineClient *analysis() const { return m_analysis.get(); }
    EngineClient *second() const { return m_second.get(); }
    void setPlaying(std::unique_ptr<EngineClient> c);
    void setAnalysis(std::unique_ptr<EngineClient> c);
    void setSecond(std::unique_ptr<EngineClient> c);
    std::unique_ptr<EngineClient> takePlaying();
    std::unique_ptr<EngineClient> takeSecond();
    std::unique_ptr<EngineClient> takeAnalysis();

    // The shared engine settings (threads, hash, ponder, PV, talk) for one client.
    void apply_engine_settings(EngineClient *client) const;
    // Sends the character to the own engine ("Personality"); external engines get nothing.
    void send_personality(EngineClient *client, const QString &personality) const;
    // Stops every client, all at once; returns when all have ended.
    void stop_engines();

signals:
    // The active profile, and with it the folders of its files, changed (created, chosen,
    // switched or deleted): whoever keeps a per-profile file opens it again.
    void profileChanged();
    // An engine client ended on its own (exit or crash).
    void engineEnded(EngineClient *client, const QString &exitCode);
    // A session engine said something about the game besides its move (resign, draw
    // offer, result, a refused or unreadable move: see EngineClient::engineClaim).
    void engineClaim(EngineClient *client, const QString &kind, const QString &detail);

private:
    void _watch(EngineClient *c);
    void _followProfileFiles();

    ClockSource &m_clock;
    Logger m_log;
    Settings m_settings;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<ProfileManager> m_profiles;
    std::function<void(Settings &)> m_beforeSave;
    PersonalityRatings m_personalityRatings;
    std::unique_ptr<EngineClient> m_playing, m_analysis, m_second;
};
