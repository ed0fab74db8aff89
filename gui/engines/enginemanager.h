#pragma once
// Driver of one UCI engine process: launch and handshake, a single-search scheduler
// (one search running, at most one waiting), telemetry and talk collection, and the
// stop sequence. Public operations and callbacks belong to the GUI thread; two reader
// threads per process (standard output and error) never touch widgets and hand their
// results over through the EngineHost queues. A writer thread owns the engine's input:
// callers only queue lines, so an engine that stops reading never blocks the GUI.

#include "engineclient.h"
#include "uciparse.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BoundedLogQueue;
class ChildProcess;
class EngineHost;

constexpr double ENGINE_STARTUP_SETTLE_SECONDS = 0.2;

class EngineManager : public EngineClient {
    Q_OBJECT
public:
    // Label, direction (">" sent, "<" received) and the line; runs on the writer or reader thread.
    using DebugCallback = std::function<void(const QString &label, const QString &direction, const QString &line)>;

    // Construction starts nothing. host may be null (callbacks then go through the event loop).
    EngineManager(const QString &enginePath, const QString &personalityFolder, EngineHost *host,
                  GuiCallback guiCallback = {}, BoundedLogQueue *logQueue = nullptr,
                  AnalysisCallback analysisCallback = {}, DebugCallback debugCallback = {},
                  const QString &debugLabel = QStringLiteral("Engine"),
                  const QString &commandLineParameters = {}, bool externalEngine = false,
                  QObject *parent = nullptr);
    ~EngineManager() override;

    // Launches the process and completes the handshake; blocks for up to 0.2 s plus
    // twice the time-out. Failure leaves no process behind.
    bool start(double handshakeTimeoutSeconds = ENGINE_HANDSHAKE_TIMEOUT_SECONDS) override;
    // Queues a timed search from the start position (or the Chess960 start FEN); returns the job number.
    int make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc = 0, qint64 binc = 0,
                  std::optional<int> movestogo = std::nullopt) override;
    // Queues "go infinite" on fen; returns the job number.
    int update_analysis_position(const QString &fen) override;
    // Queues "go nodes" on fen; its "bestmove" answers through the GUI callback.
    int analyse_nodes(const QString &fen, qint64 nodes) override;
    void cancel_pending() override;
    void stop_analysis() override;
    using EngineClient::set_option;
    void set_option(const QString &name, const QString &value) override;
    void send_command(const QString &line) override;
    // Sends "isready" and waits up to the time-out for "readyok": the lines sent before it
    // have been taken in. False when the engine does not answer in time.
    bool synchronize(double timeoutSeconds);
    void set_chess960_position(bool enabled, const QString &startingFen) override;
    void set_start_fen(const QString &fen) override;
    QStringList get_info_strings() override;
    // Ends the process (quit, then terminate, then kill); the instance can start again.
    void stop() override;

    void setGuiCallback(GuiCallback cb) override { m_guiCallback = std::move(cb); }
    void setAnalysisCallback(AnalysisCallback cb) override;
    void setDebugCallback(DebugCallback cb);
    void setDebugLabel(const QString &label);

    QString engine_path() const { return m_enginePath; }
    QString personalityFolder() const { return m_personalityFolder; }
    QString debug_label() const;
    QString engine_id_name() const override;
    QString engine_id_author() const override;
    QString protocol() const override { return QStringLiteral("uci"); }
    bool external_engine() const { return m_externalEngine; }
    bool is_own_engine() const override { return !m_externalEngine; }
    // Declared options in declaration order (a repeated name replaces the earlier one).
    std::vector<UciOption> uci_options() const override;
    std::optional<UciOption> uci_option(const QString &name) const override;
    bool isRunning() const override;
    qint64 processId() const;
    AnalysisInfo analysis_snapshot() const;
    AnalysisInfo last_completed_analysis_snapshot() const override;
    int currentJobId() const override;  // 0 when none
    int queuedJobId() const;            // 0 when none
    quint64 readerGeneration() const;
    // Lines queued for the engine and not yet written (a stalled engine lets this grow).
    std::size_t pendingWrites() const;

private:
    struct Job {
        int id = 0;
        enum Kind { Move, Analysis } kind = Move;
        QStringList commands;
        bool cancelled = false;
    };
    struct Event {
        std::mutex m;
        std::condition_variable cv;
        bool set = false;
    };

    int _queueJob(Job::Kind kind, QStringList commands);
    void _startJobLocked(Job job);
    // Queues one line for the writer thread; never blocks on the pipe. Safe under m_lock.
    void _send_raw(const QString &line);
    void _writerLoop(std::shared_ptr<ChildProcess> proc);
    void _stopWriter();
    void _log(const QString &message);
    void _diagnostic(const QString &message);
    void _stdoutReader(std::shared_ptr<ChildProcess> proc, quint64 generation);
    void _stderrReader(std::shared_ptr<ChildProcess> proc, quint64 generation);
    void _handleLine(const QString &line);
    void _handleBestmove(const QString &line);
    void _requestAnalysisDelivery();
    void _deliverAnalysis();
    bool _postToGui(std::function<void()> fn);
    bool _waitEvent(Event &ev, double seconds);
    static void _setEvent(Event &ev);
    static void _clearEvent(Event &ev);
    std::shared_ptr<ChildProcess> _process() const;
    void _joinReaders();

    const QString m_enginePath;
    QString m_resolvedPath;
    const QString m_personalityFolder;
    const QString m_commandLineParameters;
    const bool m_externalEngine;
    EngineHost *m_host;
    BoundedLogQueue *m_logQueue;
    GuiCallback m_guiCallback;

    mutable std::mutex m_cbMutex;  // guards the callbacks and label used by reader threads
    AnalysisCallback m_analysisCallback;
    DebugCallback m_debugCallback;
    QString m_debugLabel;

    mutable std::mutex m_procMutex;  // guards m_process and the generation
    std::shared_ptr<ChildProcess> m_process;
    quint64 m_generation = 0;
    std::thread m_readerThread, m_stderrThread, m_writerThread;

    mutable std::mutex m_outMutex;  // the outgoing lines
    std::condition_variable m_outCv;
    std::deque<QString> m_outQueue;
    bool m_outClosing = false;
    std::atomic<bool> m_stdoutAlive{false};

    Event m_uciReady, m_ready;

    mutable std::mutex m_lock;  // the job fields, snapshots, info strings, delivery flag, identity, options
    std::optional<Job> m_currentJob, m_queuedJob;
    bool m_stopping = false;
    int m_requestId = 0;
    std::deque<QString> m_infoStrings;
    AnalysisInfo m_snapshot, m_lastCompleted;
    bool m_deliveryPending = false;
    QString m_idName, m_idAuthor;
    std::vector<UciOption> m_options;
    bool m_chess960Enabled = false;
    QString m_chess960StartFen;
    QString m_startFen;  // ordinary start position (opening suites)
};
