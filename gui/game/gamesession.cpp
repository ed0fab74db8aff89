/*
 * Owns the settings, the profiles and up to three engine clients, and keeps them in step with each
 * other. load() fills the settings and then activates a profile; when the profile paths change,
 * the ratings file is opened again before profileChanged goes out, so listeners find the new
 * ratings. Engine clients enter through the set methods, which connect their signals to the
 * session's own, and leave through the take methods, which cut that link. The destructor stops
 * whatever clients are still held.
 */
#include "gamesession.h"

#include "enginesettings.h"

#include "base/clocksource.h"
#include "persistence/usernotices.h"

#include <thread>
#include <vector>

// Members are built in the order the header declares them, so m_settings and m_log exist before
// the store and the profile manager are made. The parameter log has been moved from by then, which
// is why m_log is passed on.
GameSession::GameSession(const QString &baseDir, const QString &settingsFile, ClockSource &clock, Logger log,
                         QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_log(std::move(log)),
      m_store(std::make_unique<SettingsStore>(settingsFile)),
      m_profiles(std::make_unique<ProfileManager>(baseDir, m_settings, m_log))
{
    _followProfileFiles();
    m_profiles->setOnPathsChanged([this] {
        _followProfileFiles();
        emit profileChanged();
    });
}

void GameSession::_followProfileFiles()
{
    const QString db = m_profiles->paths().database;
    // An empty database path falls back to the root database folder, so the ratings have a file
    // even without a profile.
    m_personalityRatings.setFile((db.isEmpty() ? m_profiles->rootDatabase() : db) + QLatin1Char('/')
                                 + QLatin1String(PERSONALITY_RATINGS_FILE));
    if (!m_personalityRatings.readError().isEmpty())
        log(QStringLiteral(" Personality ratings read error: ") + m_personalityRatings.readError());
}

GameSession::~GameSession()
{
    stop_engines();
}

void GameSession::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}

void GameSession::load(const SettingsContext &ctx)
{
    const SettingsDamage damage = m_store->load(m_settings, ctx, m_log);
    // A damaged file can lose the profile list while the profiles' folders (ratings,
    // history, archive, career) are all still there: list them again.
    QStringList recovered;
    // Must run before activateFromSettings(), so that activation already sees the recovered
    // profiles.
    if (damage.damaged || m_settings.profiles.isEmpty())
        recovered = m_profiles->recover_profiles_from_folders();
    m_profiles->activateFromSettings();
    if (damage.damaged)
        UserNotices::instance().post(m_store->path(), QStringLiteral("settings_damaged"),
                                     {{"file", m_store->path()},
                                      {"reason", damage.reason},
                                      {"copy", damage.keptCopy.isEmpty() ? QStringLiteral("-") : damage.keptCopy}});
    if (!recovered.isEmpty())
        UserNotices::instance().post(m_store->path() + QStringLiteral("#profiles"), QStringLiteral("profiles_recovered"),
                                     {{"names", recovered.join(QStringLiteral(", "))}});
}

bool GameSession::save_settings()
{
    if (m_beforeSave)
        m_beforeSave(m_settings);
    bool ok = true;
    if (!m_settings.active_profile_id.isEmpty())
        ok = m_profiles->_save_profile_data();
    // The store's save stands first in the expression, so the settings file is written even when
    // saving the profile data failed; the result is then still false.
    return m_store->save(m_settings, m_log) && ok;
}

bool GameSession::switch_profile(const QString &id)
{
    if (id.isEmpty() || id == m_settings.active_profile_id || !m_profiles->_profile_record(id))
        return false;
    // The old profile is saved while its storage is still the active one; after the next call, a
    // save would go to the new profile. A failure is logged and the switch goes on.
    if (!save_settings())
        log(QStringLiteral(" [Profile] saving the current profile failed before the switch"));
    m_profiles->_activate_profile_storage(id);
    m_profiles->_read_profile_data();
    // Writes only the settings file: save_settings() would also run m_beforeSave and save the
    // profile data that was just read.
    const bool saved = m_store->save(m_settings, m_log);
    _followProfileFiles();
    emit profileChanged();
    return saved;
}

// Null is accepted because a set method may be called with an empty pointer to clear its slot.
// Using this as the receiver lets the take methods drop both connections at once.
void GameSession::_watch(EngineClient *c)
{
    if (!c)
        return;
    connect(c, &EngineClient::processEnded, this, [this, c](const QString &code) { emit engineEnded(c, code); });
    connect(c, &EngineClient::engineClaim, this,
            [this, c](const QString &kind, const QString &detail) { emit engineClaim(c, kind, detail); });
}

void GameSession::setPlaying(std::unique_ptr<EngineClient> c)
{
    if (m_playing && m_playing != c)
        m_playing->stop();
    // The assignment destroys the previous client, so it is stopped first.
    m_playing = std::move(c);
    _watch(m_playing.get());
}

void GameSession::setAnalysis(std::unique_ptr<EngineClient> c)
{
    if (m_analysis && m_analysis != c)
        m_analysis->stop();
    m_analysis = std::move(c);
    _watch(m_analysis.get());
}

void GameSession::setSecond(std::unique_ptr<EngineClient> c)
{
    if (m_second && m_second != c)
        m_second->stop();
    m_second = std::move(c);
    _watch(m_second.get());
}

std::unique_ptr<EngineClient> GameSession::takePlaying()
{
    // Without this, a client handed to another owner would still raise engineEnded and engineClaim
    // here. The move below leaves the slot empty, so playing() then returns null.
    if (m_playing)
        disconnect(m_playing.get(), nullptr, this, nullptr);
    return std::move(m_playing);
}

std::unique_ptr<EngineClient> GameSession::takeAnalysis()
{
    if (m_analysis)
        disconnect(m_analysis.get(), nullptr, this, nullptr);
    return std::move(m_analysis);
}

std::unique_ptr<EngineClient> GameSession::takeSecond()
{
    if (m_second)
        disconnect(m_second.get(), nullptr, this, nullptr);
    return std::move(m_second);
}

void GameSession::apply_engine_settings(EngineClient *c) const
{
    if (!c || !c->isRunning())
        return;
    EngineSettings::sendEngineOptions(c, m_settings);
    // A stored tablebase folder reaches the engines from the start, not only after the
    // settings window changes it.
    if (!m_settings.tablebase_path.trimmed().isEmpty())
        EngineSettings::sendTablebaseOptions(c, m_settings);
}

void GameSession::send_personality(EngineClient *c, const QString &personality) const
{
    // A blank name sends nothing, so the engine keeps the character it has.
    if (!c || !c->isRunning() || personality.trimmed().isEmpty())
        return;
    if (!c->is_own_engine())
        return;
    c->set_option(QStringLiteral("Personality"), personality.trimmed());
}

void GameSession::stop_engines()
{
    // Each stop may wait for its engine to exit: run them side by side.
    std::vector<std::thread> stoppers;
    // Only running clients get a thread. The clients stay in their slots afterwards, stopped but
    // still owned.
    for (EngineClient *c : {m_playing.get(), m_analysis.get(), m_second.get()})
        if (c && c->isRunning())
            stoppers.emplace_back([c] { c->stop(); });
    // Joining keeps the raw pointers valid for the threads and makes the wait as long as the
    // slowest stop: 1, 2 and 3 seconds take about 3, not 6.
    for (std::thread &t : stoppers)
        t.join();
}
