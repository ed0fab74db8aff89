/*
 * Asks an executable which protocol it speaks, builds and configures clients for registered
 * engines, and swaps them in and out of a GameSession. A client made for an entry carries the
 * entry's id as a dynamic property, which the switching code reads back to tell whose client it
 * is. A switch looks up the entry, creates or reclaims a client, starts it, hands it to the
 * session, configures it and saves the settings. Configuration skips a client that is not running,
 * so it has to follow the start. Probes run on a detached thread and deliver their answer through
 * the application's event loop.
 */
#include "externalengineclients.h"

#include "enginemanager.h"
#include "game/gamesession.h"
#include "persistence/settings.h"
#include "winboardenginemanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <thread>

namespace {

constexpr const char *kIdProperty = "external_engine_id";

bool isFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

// The path lives in the two concrete classes, so the client is cast to each in turn. Null or
// another class gives an empty path.
QString clientPath(const EngineClient *c)
{
    if (const auto *u = qobject_cast<const EngineManager *>(c))
        return u->engine_path();
    if (const auto *w = qobject_cast<const WinBoardEngineManager *>(c))
        return w->engine_path();
    return {};
}

}  // namespace

// ---------------------------------------------------------------- probing

EngineProbeResult probe_external_engine_details(const QString &path, const QString &parameters,
                                                BoundedLogQueue *logQueue, double timeoutSeconds)
{
    EngineProbeResult r;
    if (!isFile(path)) {
        r.note = QStringLiteral("engine file not found: ") + path;
        return r;
    }
    {
        // The block ends this client's life before the same program is started again as a WinBoard
        // engine.
        EngineManager uci(path, QString(), nullptr, {}, logQueue, {}, {}, QStringLiteral("Probe UCI"), parameters, true);
        if (uci.start(timeoutSeconds)) {
            r.name = uci.engine_id_name();
            if (r.name.isEmpty())
                r.name = QFileInfo(path).completeBaseName();
            r.author = uci.engine_id_author();
            r.options = uci.uci_options();
            r.protocol = QStringLiteral("UCI");
            uci.stop();
            return r;
        }
    }
    WinBoardEngineManager wb(path, nullptr, {}, logQueue, {}, {}, QStringLiteral("Probe WB"), parameters);
    if (!wb.start(timeoutSeconds)) {
        r.note = QStringLiteral("the program does not run as a chess engine (see the log)");
        return r;
    }
    r.name = wb.engine_id_name();
    r.author = wb.engine_id_author();
    r.options = wb.uci_options();
    r.protocol = wb.wb_protocol();
    // The probe still counts as found here, because protocol is set; the note is only a caution.
    if (r.protocol == QLatin1String("WB"))
        r.note = QStringLiteral("no WinBoard feature list: a version 1 engine, or not a chess engine at all");
    wb.stop();
    return r;
}

// Shared by the probe and its worker, so it outlives whichever ends first. The worker only carries
// it along; the queued answer looks inside to learn whether the probe still exists.
struct EngineProbe::Guard {
    QPointer<EngineProbe> receiver;  // read on the GUI thread only
};

EngineProbe::EngineProbe(BoundedLogQueue *logQueue, QObject *parent)
    : QObject(parent), m_guard(std::make_shared<Guard>()), m_logQueue(logQueue)
{
    // Lets finished() carry the result through queued connections too.
    qRegisterMetaType<EngineProbeResult>();
    m_guard->receiver = this;
}

EngineProbe::~EngineProbe()
{
    // A running probe finishes on its own; its answer then goes nowhere.
    m_guard->receiver = nullptr;
}

bool EngineProbe::start(const QString &path, const QString &parameters, double timeoutSeconds)
{
    if (m_running)
        return false;
    m_running = true;
    auto guard = m_guard;
    BoundedLogQueue *log = m_logQueue;
    QObject *app = QCoreApplication::instance();
    // The thread captures copies and never this, because the probe may be destroyed while the
    // engine is still being asked. The log queue is a bare pointer and has to outlive the thread.
    std::thread([guard, path, parameters, timeoutSeconds, log, app] {
        const EngineProbeResult result = probe_external_engine_details(path, parameters, log, timeoutSeconds);
        if (!app)
            return;
        // Posting to the application object moves the answer to the GUI thread, where the
        // destructor also clears receiver, so the two cannot overlap and no lock is needed.
        QMetaObject::invokeMethod(
            app,
            [guard, result] {
                if (EngineProbe *p = guard->receiver) {
                    // Cleared before the signal, so a slot connected to finished() can start the
                    // next probe at once.
                    p->m_running = false;
                    emit p->finished(result);
                }
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

// ---------------------------------------------------------------- clients

std::unique_ptr<EngineClient> new_external_engine_manager(const ExternalEngineEntry &entry, EngineHost *host,
                                                          BoundedLogQueue *logQueue,
                                                          EngineClient::GuiCallback guiCallback,
                                                          EngineClient::AnalysisCallback analysisCallback,
                                                          const QString &label)
{
    std::unique_ptr<EngineClient> c;
    if (entry.isWinBoard())
        c = std::make_unique<WinBoardEngineManager>(entry.path, host, std::move(guiCallback), logQueue,
                                                    std::move(analysisCallback), WinBoardEngineManager::DebugCallback(),
                                                    label, entry.command_line_parameters);
    else
        c = std::make_unique<EngineManager>(entry.path, QString(), host, std::move(guiCallback), logQueue,
                                            std::move(analysisCallback), EngineManager::DebugCallback(), label,
                                            entry.command_line_parameters, true);
    // Set on both kinds of client, so later code can identify the entry without knowing the class.
    c->setProperty(kIdProperty, entry.id);
    return c;
}

QString attachedEngineId(const EngineClient *client)
{
    // The own engine's clients never get the property, so they give an empty string, the same
    // value that stands for the own engine in the settings.
    return client ? client->property(kIdProperty).toString() : QString();
}

void apply_tablebase_settings(EngineClient *client, const Settings &settings)
{
    if (!client || !client->isRunning())
        return;
    // Keeps the depth within 1 to 100: a stored 0 is sent as 1, and 250 as 100.
    const int depth = std::clamp(settings.syzygy_probe_depth, 1, 100);
    for (const UciOption &o : client->uci_options()) {
        switch (ExternalEngines::tablebaseOptionKind(o.name)) {
        case ExternalEngines::TablebaseOption::Folder:
            // A blank folder is not sent, so the engine keeps the value it already has.
            if (!settings.tablebase_path.trimmed().isEmpty())
                client->set_option(o.name, settings.tablebase_path.trimmed());
            break;
        case ExternalEngines::TablebaseOption::Depth:
            client->set_option(o.name, QString::number(depth));
            break;
        case ExternalEngines::TablebaseOption::None:
            break;
        }
    }
}

void configure_external_engine(EngineClient *client, const ExternalEngineEntry *entry, const Settings &settings)
{
    if (!client || !client->isRunning())
        return;
    // The shared values go first. optionsToSend leaves these names out, so an entry's stored Hash
    // cannot override the one from the settings.
    client->set_option(QStringLiteral("Threads"), QString::number(settings.threads));
    client->set_option(QStringLiteral("Hash"), QString::number(settings.hash));
    client->set_option(QStringLiteral("Ponder"), settings.ponder);
    if (auto *wb = qobject_cast<WinBoardEngineManager *>(client))
        wb->setPonder(settings.ponder);
    if (!entry)
        return;
    for (const auto &[name, value] : ExternalEngines::optionsToSend(*entry, settings.gui_book_enabled)) {
        // Send the engine's own spelling of the name when it declared the option.
        const auto declared = client->uci_option(name);
        // An option the engine did not declare is still sent, under its stored name.
        client->set_option(declared ? declared->name : name, value);
    }
    apply_tablebase_settings(client, settings);
}

bool press_engine_button(const ExternalEngineEntry &entry, const QString &optionName, const Settings &settings,
                         BoundedLogQueue *logQueue)
{
    // No host and no callbacks: this client only delivers the button press and belongs to no
    // session.
    auto client = new_external_engine_manager(entry, nullptr, logQueue, {}, {}, QStringLiteral("Button"));
    if (!client->start())
        return false;
    // Stored options go before the press, so the button acts on an engine set up as the entry
    // describes.
    configure_external_engine(client.get(), &entry, settings);
    if (entry.isWinBoard()) {
        client->send_command(QStringLiteral("option ") + optionName + QLatin1Char('='));
    } else {
        client->send_command(QStringLiteral("setoption name ") + optionName);
        client->send_command(QStringLiteral("isready"));
    }
    client->stop();
    return true;
}

// ---------------------------------------------------------------- switching

bool EngineSwitcher::_start(EngineClient *c)
{
    return m_ctx.startClient ? m_ctx.startClient(c) : c->start();
}

std::unique_ptr<EngineClient> EngineSwitcher::_ownClient(bool analysis)
{
    // A kept client is preferred to a new one. It may have been stopped when it was put away, so
    // callers check isRunning() before using it.
    if (m_ctx.takeParkedOwn)
        if (std::unique_ptr<EngineClient> kept = m_ctx.takeParkedOwn(analysis))
            return kept;
    // The analysis client gets no move callback, and its telemetry goes to a different receiver
    // from the playing client's.
    return std::make_unique<EngineManager>(
        m_ctx.ownEnginePath, m_ctx.personalityFolder, m_ctx.host, analysis ? EngineClient::GuiCallback() : m_ctx.onEngineMove,
        m_ctx.logQueue, analysis ? m_ctx.onAnalysisEngineUpdate : m_ctx.onEngineAnalysis, EngineManager::DebugCallback(),
        analysis ? QStringLiteral("Analysis UCI") : QStringLiteral("Game UCI"));
}

bool EngineSwitcher::replace_primary_engine(const QString &id)
{
    GameSession &s = *m_ctx.session;
    // The pointer refers into the registry's own list, so the registry must not be changed while
    // it is in use. An empty id means the own engine, whereas an unknown id is refused just below.
    const ExternalEngineEntry *entry = id.isEmpty() ? nullptr : m_ctx.registry->get(id);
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
    // True when both sides are WinBoard or neither is; the own engine counts as not WinBoard.
    const bool sameClass = current && (entry && entry->isWinBoard()) == (current->protocol() == QLatin1String("xboard"));
    // The same path is not enough: two entries may share one executable under different ids or
    // parameters, and those need a new process. For the own engine the id and the parameters both
    // compare as empty.
    const bool sameEngine = current && sameClass && clientPath(current).compare(path, Qt::CaseInsensitive) == 0
                            && attachedEngineId(current) == (entry ? entry->id : QString())
                            && current->property("command_line_parameters").toString()
                                   == (entry ? entry->command_line_parameters : QString());
    if (sameEngine) {
        // Choosing the engine already in play keeps its client and starts it only if it has ended.
        // The configuration is sent again further down.
        if (!current->isRunning() && !_start(current))
            return false;
    } else {
        // The new client is started while the old one still belongs to the session, so a failed
        // start costs the game nothing.
        std::unique_ptr<EngineClient> fresh =
            entry ? new_external_engine_manager(*entry, m_ctx.host, m_ctx.logQueue, m_ctx.onEngineMove,
                                                m_ctx.onEngineAnalysis, QStringLiteral("Game UCI"))
                  : _ownClient(false);
        // Remembered for the next sameEngine test, which reads it back from the client.
        fresh->setProperty("command_line_parameters", entry ? entry->command_line_parameters : QString());
        if (!fresh->isRunning() && !_start(fresh.get())) {
            fresh->stop();
            if (!entry && m_ctx.parkOwn)
                m_ctx.parkOwn(std::move(fresh), false);  // still the own engine's client
            return false;  // the previous engine stays
        }
        // The own client is taken out of the session before setPlaying, so that it can be handed
        // over and kept rather than replaced in place.
        if (m_ctx.parkOwn && current && current->is_own_engine()) {
            std::unique_ptr<EngineClient> own = s.takePlaying();
            own->cancel_pending();
            own->stop();
            m_ctx.parkOwn(std::move(own), false);
        }
        s.setPlaying(std::move(fresh));
    }
    // Reached only with a running engine, so a failed switch never changes the saved choice.
    s.settings().active_external_engine_id = entry ? entry->id : QString();
    if (entry)
        configure_external_engine(s.playing(), entry, s.settings());
    else if (m_ctx.ownPlayingStarted)
        m_ctx.ownPlayingStarted(s.playing());
    s.save_settings();
    return true;
}

bool EngineSwitcher::set_analysis_engine(const QString &id)
{
    GameSession &s = *m_ctx.session;
    // Unlike replace_primary_engine, an unknown id is not an error here: entry stays null and the
    // own engine is used.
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
    // Same hand-over as for the playing engine, for the analysis slot.
    if (m_ctx.parkOwn && s.analysis() && s.analysis()->is_own_engine() && s.analysis() != fresh.get()) {
        std::unique_ptr<EngineClient> own = s.takeAnalysis();
        own->stop();
        m_ctx.parkOwn(std::move(own), true);
    }
    s.setAnalysis(nullptr);  // stops the old one first: two analysis engines never run at once
    const bool available = fresh->isRunning() || _start(fresh.get());
    s.setAnalysis(std::move(fresh));
    if (available) {
        if (entry)
            configure_external_engine(s.analysis(), entry, s.settings());
        else if (m_ctx.ownAnalysisStarted)
            m_ctx.ownAnalysisStarted(s.analysis());
    }
    // A registered engine is recorded only if it runs; otherwise the empty id goes in.
    s.settings().analysis_external_engine_id = available && entry ? entry->id : QString();
    s.save_settings();
    return available;
}

bool EngineSwitcher::remove_engine(const QString &id)
{
    GameSession &s = *m_ctx.session;
    if (!m_ctx.registry->get(id))
        return false;
    // Both answers are taken first, since the calls below rewrite these settings.
    const bool wasOpponent = s.settings().active_external_engine_id == id;
    const bool wasAnalysis = s.settings().analysis_external_engine_id == id;
    m_ctx.registry->remove(id);
    if (wasOpponent) {
        // Cleared directly, so the removed id is gone even when the own engine cannot be started
        // or when another client is playing at the moment.
        s.settings().active_external_engine_id.clear();
        if (attachedEngineId(s.playing()) == id)
            replace_primary_engine({});
    }
    if (wasAnalysis)
        set_analysis_engine({});
    // Saved into a variable and tested last, so that a failed registry save does not skip saving
    // the settings.
    const bool saved = m_ctx.registry->save();
    return s.save_settings() && saved;
}

void EngineSwitcher::push_configuration(const ExternalEngineEntry &entry)
{
    GameSession &s = *m_ctx.session;
    // Covers the playing, analysis and second clients. They are matched by path, ignoring case,
    // not by the attached id.
    for (EngineClient *c : {s.playing(), s.analysis(), s.second()})
        if (c && c->isRunning() && clientPath(c).compare(entry.path, Qt::CaseInsensitive) == 0)
            configure_external_engine(c, &entry, s.settings());
}
