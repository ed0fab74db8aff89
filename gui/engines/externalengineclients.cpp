/*
 * Finds out which chess protocol an executable speaks, builds the matching client for a stored
 * engine entry, and pushes settings to clients that are running. Probing blocks, so EngineProbe
 * does it on a detached thread and posts the result back to the application object's thread, where
 * a shared guard decides whether anyone still wants it. Configuration needs a started client,
 * because the option names it matches against come from the engine's own declarations. A button
 * press chains these steps on a short-lived client: create, start, configure, send, stop.
 */
#include "externalengineclients.h"

#include "enginemanager.h"
#include "persistence/settings.h"
#include "winboardenginemanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <thread>

namespace {

// Dynamic property that ties a client to its entry; the factory writes it and attachedEngineId
// reads it, so both must use this key.
constexpr const char *kIdProperty = "external_engine_id";

bool isFile(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

}  // namespace

QString clientPath(const EngineClient *c)
{
    // qobject_cast gives null for a null pointer, so a null client falls through to the empty
    // string.
    if (const auto *u = qobject_cast<const EngineManager *>(c))
        return u->engine_path();
    if (const auto *w = qobject_cast<const WinBoardEngineManager *>(c))
        return w->engine_path();
    return {};
}

// ---------------------------------------------------------------- probing

EngineProbeResult probe_external_engine_details(const QString &path, const QString &parameters,
                                                BoundedLogQueue *logQueue, double timeoutSeconds)
{
    EngineProbeResult r;
    // Turning away a missing path or a folder here saves two start attempts, and the empty
    // protocol makes found() false.
    if (!isFile(path)) {
        r.note = QStringLiteral("engine file not found: ") + path;
        return r;
    }
    {
        // The inner scope destroys the UCI client before the WinBoard attempt begins, so the two
        // never run the program side by side.
        EngineManager uci(path, QString(), nullptr, {}, logQueue, {}, {}, QStringLiteral("Probe UCI"), parameters, true);
        if (uci.start(timeoutSeconds)) {
            r.name = uci.engine_id_name();
            // A nameless UCI engine is shown by its file name without the last suffix:
            // "engine-2.1.exe" becomes "engine-2.1".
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
    // This note is a caution, not a failure: the protocol is set, so found() is still true.
    if (r.protocol == QLatin1String("WB"))
        r.note = QStringLiteral("no WinBoard feature list: a version 1 engine, or not a chess engine at all");
    wb.stop();
    return r;
}

// Shared by the probe and its worker, so it outlives whichever ends first. The worker only carries
// the pointer along; the receiver is examined in the posted call.
struct EngineProbe::Guard {
    QPointer<EngineProbe> receiver;  // read on the GUI thread only
};

EngineProbe::EngineProbe(BoundedLogQueue *logQueue, QObject *parent)
    : QObject(parent), m_guard(std::make_shared<Guard>()), m_logQueue(logQueue)
{
    qRegisterMetaType<EngineProbeResult>();
    m_guard->receiver = this;
}

EngineProbe::~EngineProbe()
{
    // A running probe finishes on its own; its answer then goes nowhere.
    m_guard->receiver = nullptr;
}

void EngineProbe::cancel()
{
    if (!m_running)
        return;
    // The old guard is emptied and replaced, not reused. Re-arming it would let the abandoned
    // worker deliver its late result as the answer to the next probe.
    m_guard->receiver = nullptr;
    m_guard = std::make_shared<Guard>();
    m_guard->receiver = this;
    m_running = false;
}

bool EngineProbe::start(const QString &path, const QString &parameters, double timeoutSeconds)
{
    if (m_running)
        return false;
    m_running = true;
    auto guard = m_guard;
    BoundedLogQueue *log = m_logQueue;
    QObject *app = QCoreApplication::instance();
    // The thread is detached and captures no pointer to the probe, which may be destroyed
    // meanwhile. The log queue is captured as a plain pointer, so it must outlive the worker, even
    // after a cancel.
    std::thread([guard, path, parameters, timeoutSeconds, log, app] {
        const EngineProbeResult result = probe_external_engine_details(path, parameters, log, timeoutSeconds);
        if (!app)
            return;
        // Posting to the application object rather than the probe keeps the worker from touching
        // an object that may be gone.
        QMetaObject::invokeMethod(
            app,
            [guard, result] {
                if (EngineProbe *p = guard->receiver) {
                    // Cleared before the signal, so a slot connected to finished can start the
                    // next probe straight away.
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
    c->setProperty(kIdProperty, entry.id);
    return c;
}

QString attachedEngineId(const EngineClient *client)
{
    return client ? client->property(kIdProperty).toString() : QString();
}

void apply_tablebase_settings(EngineClient *client, const Settings &settings)
{
    if (!client || !client->isRunning())
        return;
    // Keeps the depth within 1 to 100: 0 is sent as 1, and 250 as 100.
    const int depth = std::clamp(settings.syzygy_probe_depth, 1, 100);
    for (const UciOption &o : client->uci_options()) {
        switch (ExternalEngines::tablebaseOptionKind(o.name)) {
        case ExternalEngines::TablebaseOption::Folder:
            // A blank or whitespace-only folder is not sent, leaving the engine's own value alone.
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
    client->set_option(QStringLiteral("Threads"), QString::number(settings.threads));
    client->set_option(QStringLiteral("Hash"), QString::number(settings.hash));
    client->set_option(QStringLiteral("Ponder"), settings.ponder);
    if (auto *wb = qobject_cast<WinBoardEngineManager *>(client))
        wb->setPonder(settings.ponder);
    if (!entry)
        return;
    // Stored options follow the shared ones, so a name present in both is sent last with its
    // stored value. The tablebase settings come after both.
    for (const auto &[name, value] : ExternalEngines::optionsToSend(*entry, settings.gui_book_enabled)) {
        // Send the engine's own spelling of the name when it declared the option.
        const auto declared = client->uci_option(name);
        client->set_option(declared ? declared->name : name, value);
    }
    apply_tablebase_settings(client, settings);
}

bool press_engine_button(const ExternalEngineEntry &entry, const QString &optionName, const Settings &settings,
                         BoundedLogQueue *logQueue)
{
    auto client = new_external_engine_manager(entry, nullptr, logQueue, {}, {}, QStringLiteral("Button"));
    if (!client->start())
        return false;
    // Configured before the press, so the button acts on an engine that has been sent the entry's
    // options.
    configure_external_engine(client.get(), &entry, settings);
    // The factory chose the client type by this same test, so the raw command matches the
    // protocol. For a button "Clear Hash", WinBoard gets "option Clear Hash=" and UCI gets
    // "setoption name Clear Hash".
    if (entry.isWinBoard()) {
        client->send_command(QStringLiteral("option ") + optionName + QLatin1Char('='));
    } else {
        client->send_command(QStringLiteral("setoption name ") + optionName);
        client->send_command(QStringLiteral("isready"));
    }
    client->stop();
    // True means the engine started and the command was handed over; the engine's reaction is not
    // checked.
    return true;
}
