#pragma once
// Clients for registered engines: probing an executable (protocol, name, author,
// options), creating the right client for an entry, pushing the shared settings and the
// stored options, and switching the playing and the analysis engine of a GameSession.

#include "engineclient.h"
#include "externalengines.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class BoundedLogQueue;
class EngineHost;
class GameSession;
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

// Swaps the playing and the analysis engine of a session between the own engine and
// registered ones. Failures leave the previous state.
class EngineSwitcher {
public:
    struct Context {
        GameSession *session = nullptr;
        ExternalEngineRegistry *registry = nullptr;
        EngineHost *host = nullptr;
        BoundedLogQueue *logQueue = nullptr;
        QString ownEnginePath;
        QString personalityFolder;
        EngineClient::GuiCallback onEngineMove;               // playing engine's answers
        EngineClient::AnalysisCallback onEngineAnalysis;      // playing engine's telemetry
        EngineClient::AnalysisCallback onAnalysisEngineUpdate;
        // Own engine started as the playing engine (identity, own options, personality).
        std::function<void(EngineClient *)> ownPlayingStarted;
        // Own engine started as the analysis engine (own options with talk off).
        std::function<void(EngineClient *)> ownAnalysisStarted;
        // A start that can block; tests replace it (default: client->start()).
        std::function<bool(EngineClient *)> startClient;
        // Optional: the own engine's client is kept rather than destroyed when a
        // registered engine replaces it (parkOwn receives it, stopped), and comes back
        // through takeParkedOwn (nullptr when none is kept: a new client is made).
        // Whoever holds a pointer to the own clients keeps a valid one.
        std::function<void(std::unique_ptr<EngineClient>, bool analysis)> parkOwn;
        std::function<std::unique_ptr<EngineClient>(bool analysis)> takeParkedOwn;
    };
    explicit EngineSwitcher(Context ctx) : m_ctx(std::move(ctx)) {}

    // id empty = the own engine. The session's settings record the choice.
    bool replace_primary_engine(const QString &id);
    // Returns whether an analysis engine is available afterwards; non-UCI entries count as the own engine.
    bool set_analysis_engine(const QString &id);
    // Drops an entry: the opponent falls back to the own engine, an analysis engine on it
    // is replaced by the own one; the registry and settings are saved.
    bool remove_engine(const QString &id);
    // Pushes an entry's configuration to every live client running its path.
    void push_configuration(const ExternalEngineEntry &entry);

private:
    bool _start(EngineClient *c);
    std::unique_ptr<EngineClient> _ownClient(bool analysis);
    Context m_ctx;
};

Q_DECLARE_METATYPE(EngineProbeResult)
