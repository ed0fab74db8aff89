#pragma once
// Clients for registered engines: probing an executable (protocol, name, author,
// options), creating the right client for an entry, pushing the shared settings and the
// stored options.

#include "engineclient.h"
#include "externalengines.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class BoundedLogQueue;
class EngineHost;
struct Settings;

struct EngineProbeResult {
    QString name;
    QString author;
    std::vector<UciOption> options;
    QString protocol;  // "UCI", "WB", "WB2"; empty when nothing could be started
    QString note;      // why nothing was found, or a caution about the answer
    bool found() const { return !protocol.isEmpty(); }
};

// Starts the engine as UCI (label "Probe UCI"), then as WinBoard; blocks for up to about
// twice the time-out. Any thread may call it.
EngineProbeResult probe_external_engine_details(const QString &path, const QString &parameters,
                                                BoundedLogQueue *logQueue = nullptr,
                                                double timeoutSeconds = ENGINE_HANDSHAKE_TIMEOUT_SECONDS);

// Runs probes on a worker thread and reports on the GUI thread, so the window never
// freezes while an engine is asked who it is.
class EngineProbe : public QObject {
    Q_OBJECT
public:
    explicit EngineProbe(BoundedLogQueue *logQueue = nullptr, QObject *parent = nullptr);
    ~EngineProbe() override;
    // Starts a probe; false while one is running.
    bool start(const QString &path, const QString &parameters,
               double timeoutSeconds = ENGINE_HANDSHAKE_TIMEOUT_SECONDS);
    bool running() const { return m_running; }
    // Forgets the running probe: its answer goes nowhere, finished is not emitted, and a
    // new probe may start at once (the old one ends on its own time-out).
    void cancel();

signals:
    void finished(const EngineProbeResult &result);

private:
    struct Guard;
    std::shared_ptr<Guard> m_guard;
    BoundedLogQueue *m_logQueue;
    bool m_running = false;
};

// A WinBoardEngineManager for "WB..." entries, else an external EngineManager; the
// entry's id is attached to the client (see attachedEngineId).
std::unique_ptr<EngineClient> new_external_engine_manager(const ExternalEngineEntry &entry, EngineHost *host,
                                                          BoundedLogQueue *logQueue,
                                                          EngineClient::GuiCallback guiCallback,
                                                          EngineClient::AnalysisCallback analysisCallback,
                                                          const QString &label);
QString attachedEngineId(const EngineClient *client);

// Threads, Hash and Ponder from the settings, then (with an entry) its stored options and
// the tablebase settings.
void configure_external_engine(EngineClient *client, const ExternalEngineEntry *entry, const Settings &settings);
// The tablebase folder (when set) and probe depth to the options the engine declared.
void apply_tablebase_settings(EngineClient *client, const Settings &settings);

// Presses a button option on a temporary client of the entry: starts it, pushes the
// entry's configuration, presses (UCI "setoption name X" and "isready"; WinBoard
// "option X="), stops it. Blocks for the start; call from a worker. False when the
// engine did not start.
bool press_engine_button(const ExternalEngineEntry &entry, const QString &optionName, const Settings &settings,
                         BoundedLogQueue *logQueue = nullptr);

// The executable a UCI or WinBoard client runs (empty for any other client).
QString clientPath(const EngineClient *client);

Q_DECLARE_METATYPE(EngineProbeResult)
