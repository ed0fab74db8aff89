/*
 * Swaps the session's playing and analysis clients between the own engine, chosen by an empty id,
 * and registered external ones. A switch checks the file, gets a client, starts it, hands it to
 * the session, configures it and saves the chosen id. Own clients can be parked and taken back
 * later through the context's callbacks. The two roles treat a failed start differently: the
 * playing side keeps its previous engine, while the analysis side has already given its old one
 * up.
 */
#include "engineswitcher.h"

#include "engines/enginemanager.h"
#include "engines/externalengineclients.h"
#include "gamesession.h"
#include "persistence/settings.h"

#include <QFileInfo>

namespace {

bool isFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

}  // namespace

bool EngineSwitcher::_start(EngineClient *c)
{
    return m_ctx.startClient ? m_ctx.startClient(c) : c->start();
}

// Prefers a parked client for the same role, which may still be running, and builds a new one when
// none is returned. An analysis client gets an empty move callback, so its results go to the
// analysis callback instead of into the game.
std::unique_ptr<EngineClient> EngineSwitcher::_ownClient(bool analysis)
{
    if (m_ctx.takeParkedOwn)
        if (std::unique_ptr<EngineClient> kept = m_ctx.takeParkedOwn(analysis))
            return kept;
    return std::make_unique<EngineManager>(
        m_ctx.ownEnginePath, m_ctx.personalityFolder, m_ctx.host, analysis ? EngineClient::GuiCallback() : m_ctx.onEngineMove,
        m_ctx.logQueue, analysis ? m_ctx.onAnalysisEngineUpdate : m_ctx.onEngineAnalysis, EngineManager::DebugCallback(),
        analysis ? QStringLiteral("Analysis UCI") : QStringLiteral("Game UCI"));
}

bool EngineSwitcher::replace_primary_engine(const QString &id)
{
    GameSession &s = *m_ctx.session;
    const ExternalEngineEntry *entry = id.isEmpty() ? nullptr : m_ctx.registry->get(id);
    // An unknown id is refused here rather than taken as the own engine, so the opponent does not
    // change unnoticed.
    if (!id.isEmpty() && !entry) {
        s.log(QStringLiteral(" [Engine] unknown external engine: ") + id);
        return false;
    }
    const QString path = entry ? entry->path : m_ctx.ownEnginePath;
    if (!isFile(path)) {
        s.log(QStringLiteral(" ERRORE: File non trovato: ") + path);
        return false;
    }
    EngineClient *current = s.playing();
    const bool sameClass = current && (entry && entry->isWinBoard()) == (current->protocol() == QLatin1String("xboard"));
    // The same program counts as the same engine only if protocol, entry id and command line match
    // too. Two entries for one file with different parameters therefore get a fresh client. Paths
    // are compared without regard to case.
    const bool sameEngine = current && sameClass && clientPath(current).compare(path, Qt::CaseInsensitive) == 0
                            && attachedEngineId(current) == (entry ? entry->id : QString())
                            && current->property("command_line_parameters").toString()
                                   == (entry ? entry->command_line_parameters : QString());
    if (sameEngine) {
        // A matching client is kept and at most restarted; its configuration is still sent again
        // below, so changed options reach it.
        if (!current->isRunning() && !_start(current))
            return false;
    } else {
        std::unique_ptr<EngineClient> fresh =
            entry ? new_external_engine_manager(*entry, m_ctx.host, m_ctx.logQueue, m_ctx.onEngineMove,
                                                m_ctx.onEngineAnalysis, QStringLiteral("Game UCI"))
                  : _ownClient(false);
        // Recorded on the client so that the next call can compare it with the entry's parameters.
        fresh->setProperty("command_line_parameters", entry ? entry->command_line_parameters : QString());
        // The new engine must run before the old one is touched; until then a failure leaves
        // session and settings unchanged.
        if (!fresh->isRunning() && !_start(fresh.get())) {
            fresh->stop();
            if (!entry && m_ctx.parkOwn)
                m_ctx.parkOwn(std::move(fresh), false);  // still the own engine's client
            return false;  // the previous engine stays
        }
        // The own client is taken out of the session before setPlaying(), so it is stopped and
        // parked for later use instead of being replaced there.
        if (m_ctx.parkOwn && current && current->is_own_engine()) {
            std::unique_ptr<EngineClient> own = s.takePlaying();
            own->cancel_pending();
            own->stop();
            m_ctx.parkOwn(std::move(own), false);
        }
        s.setPlaying(std::move(fresh));
    }
    // Reached only with a running engine, so the saved id names an opponent that started.
    s.settings().active_external_engine_id = entry ? entry->id : QString();
    if (entry)
        configure_external_engine(s.playing(), entry, s.settings());
    else if (m_ctx.ownPlayingStarted)
        m_ctx.ownPlayingStarted(s.playing());
    s.save_settings();
    return true;
}

// Unlike replace_primary_engine(), an id that is unknown or not UCI falls back to the own engine.
// When a file is missing, the call returns before the current client is touched.
bool EngineSwitcher::set_analysis_engine(const QString &id)
{
    GameSession &s = *m_ctx.session;
    const ExternalEngineEntry *entry = id.isEmpty() ? nullptr : m_ctx.registry->get(id);
    if (entry && entry->protocol != QLatin1String("UCI"))
        entry = nullptr;  // only UCI engines analyse here
    if (entry && !isFile(entry->path)) {
        s.log(QStringLiteral(" ERRORE: File non trovato: ") + entry->path);
        return false;
    }
    std::unique_ptr<EngineClient> fresh =
        entry ? new_external_engine_manager(*entry, m_ctx.host, m_ctx.logQueue, {}, m_ctx.onAnalysisEngineUpdate,
                                            QStringLiteral("Analysis UCI"))
              : _ownClient(true);
    if (m_ctx.parkOwn && s.analysis() && s.analysis()->is_own_engine() && s.analysis() != fresh.get()) {
        std::unique_ptr<EngineClient> own = s.takeAnalysis();
        own->stop();
        m_ctx.parkOwn(std::move(own), true);
    }
    s.setAnalysis(nullptr);  // stops the old one first: two analysis engines never run at once
    const bool available = fresh->isRunning() || _start(fresh.get());
    // The client is handed over even if it did not start, so the session holds a stopped client
    // and the result is false.
    s.setAnalysis(std::move(fresh));
    if (available) {
        if (entry)
            configure_external_engine(s.analysis(), entry, s.settings());
        else if (m_ctx.ownAnalysisStarted)
            m_ctx.ownAnalysisStarted(s.analysis());
    }
    // A failed start also clears the stored id, which selects the own engine next time.
    s.settings().analysis_external_engine_id = available && entry ? entry->id : QString();
    s.save_settings();
    return available;
}

// Both roles are noted before the entry goes, because the settings are changed on the way. A role
// that used the engine falls back to the own one.
bool EngineSwitcher::remove_engine(const QString &id)
{
    GameSession &s = *m_ctx.session;
    if (!m_ctx.registry->get(id))
        return false;
    const bool wasOpponent = s.settings().active_external_engine_id == id;
    const bool wasAnalysis = s.settings().analysis_external_engine_id == id;
    m_ctx.registry->remove(id);
    if (wasOpponent) {
        s.settings().active_external_engine_id.clear();
        // The playing client is replaced only if it really belongs to the removed entry; another
        // engine may be attached at the moment.
        if (attachedEngineId(s.playing()) == id)
            replace_primary_engine({});
    }
    if (wasAnalysis)
        set_analysis_engine({});
    // The registry is saved first and its result kept, so a failure there does not stop the
    // settings from being saved.
    const bool saved = m_ctx.registry->save();
    return s.save_settings() && saved;
}

void EngineSwitcher::push_configuration(const ExternalEngineEntry &entry)
{
    GameSession &s = *m_ctx.session;
    // Each of the three clients may be null. A client is matched by its program path, and a
    // stopped one receives nothing here.
    for (EngineClient *c : {s.playing(), s.analysis(), s.second()})
        if (c && c->isRunning() && clientPath(c).compare(entry.path, Qt::CaseInsensitive) == 0)
            configure_external_engine(c, &entry, s.settings());
}
