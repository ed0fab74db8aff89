#pragma once
// Driver of one engine that speaks the WinBoard (xboard) protocol, version 1 or 2, behind
// the same EngineClient face as the UCI client. A move search becomes force/new/setboard
// (edit mode for an opening position on an engine without setboard),
// level, time, otim and go; thinking output fills the same AnalysisInfo; the engine's
// move may come in coordinate or SAN notation and reaches the GUI as UCI text. One job
// at a time: a new job replaces the current one.
//
// Public operations and callbacks belong to the GUI thread. The engine's output is read
// on reader threads (EngineChannel) that only parse and queue work for the GUI thread.

#include "engineclient.h"
#include "uciparse.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class BoundedLogQueue;
class ClockSource;
class EngineChannel;
class EngineHost;
class QTimer;

// How the GUI's clock runs, for the "level" command.
struct WinBoardTimeControl {
    bool phases = false;           // the GUI's phases mode: minutes of the mover's current phase
    int whitePhaseMinutes = 0;     // phases mode only
    int blackPhaseMinutes = 0;
    qint64 baseMs = 0;             // other modes: the configured base time (0 = the larger clock)
};

class WinBoardEngineManager : public EngineClient {
    Q_OBJECT
public:
    using DebugCallback = std::function<void(const QString &label, const QString &direction, const QString &line)>;
    static constexpr int StopWatchdogMs = 1600;
    // A version 1 engine never sends "feature": after this long without any (and as long
    // again after a nudging "ping"), stop waiting.
    static constexpr int FirstFeatureWaitMs = 2000;

    // Construction starts nothing. host may be null (callbacks then go through the event loop).
    WinBoardEngineManager(const QString &enginePath, EngineHost *host, GuiCallback guiCallback = {},
                          BoundedLogQueue *logQueue = nullptr, AnalysisCallback analysisCallback = {},
                          DebugCallback debugCallback = {}, const QString &debugLabel = QStringLiteral("Engine"),
                          const QString &commandLineParameters = {}, QObject *parent = nullptr);
    ~WinBoardEngineManager() override;

    // Launches the engine, sends "xboard" and "protover 2" and waits for the feature list
    // (blocks up to the time-out). An engine that stays silent counts as version 1.
    bool start(double handshakeTimeoutSeconds = ENGINE_HANDSHAKE_TIMEOUT_SECONDS) override;
    int make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc = 0, qint64 binc = 0,
                  std::optional<int> movestogo = std::nullopt) override;
    // "force", "setboard", "analyze"; returns 0 (and sends nothing) for engines that cannot
    // set up a position or refuse to analyse.
    int update_analysis_position(const QString &fen) override;
    // WinBoard has no node limit: the position is analysed ("analyze") until the thinking
    // output reports at least nodes, then analysis ends and the principal variation's
    // first move answers through the GUI callback. 0 where analysis is not possible.
    int analyse_nodes(const QString &fen, qint64 nodes) override;
    void stop_analysis() override;
    void cancel_pending() override;
    using EngineClient::set_option;
    void set_option(const QString &name, const QString &value) override;
    void send_command(const QString &line) override;
    void set_chess960_position(bool enabled, const QString &startingFen) override;
    void set_start_fen(const QString &fen) override;
    QStringList get_info_strings() override;
    void stop() override;

    void setGuiCallback(GuiCallback cb) override { m_guiCallback = std::move(cb); }
    void setAnalysisCallback(AnalysisCallback cb) override;
    void setDebugCallback(DebugCallback cb);
    void setDebugLabel(const QString &label);
    // The watchdog runs on this clock (the GUI's timers when none is set).
    void setClockSource(ClockSource *clock) { m_clock = clock; }
    void setTimeControl(const WinBoardTimeControl &tc) { m_timeControl = tc; }
    void setPonder(bool on) { m_ponder = on; }

    bool isRunning() const override;
    QString engine_id_name() const override;
    QString engine_id_author() const override;
    QString protocol() const override { return QStringLiteral("xboard"); }
    // "WB" (version 1 behaviour) or "WB2".
    QString wb_protocol() const;
    QString engine_path() const { return m_enginePath; }
    QString debug_label() const;
    std::vector<UciOption> uci_options() const override;
    QMap<QString, QString> features() const;
    bool feature(const QString &key) const;  // the key's value counts as true
    AnalysisInfo analysis_snapshot() const;
    AnalysisInfo last_completed_analysis_snapshot() const override;
    int currentJobId() const override;
    bool stopping() const;
    qint64 processId() const;

private:
    struct Job {
        int id = 0;
        enum Kind { Move, Analysis, Nodes } kind = Move;
        bool cancelled = false;
        QString positionFen;
        bool chess960 = false;
        qint64 nodeLimit = 0;  // Nodes jobs
    };

    void _send_raw(const QString &line);
    void _log(const QString &message);
    void _diagnostic(const QString &message);
    void _handleLine(const QString &line);
    void _handleFeatures(const QString &line);
    void _handleMove(const QString &text);
    bool _analysisPossible() const;  // takes m_lock
    // A Nodes job whose limit the snapshot reached: ends analysis and answers.
    void _finishNodesJob(const Job &job, const AnalysisInfo &snapshot);
    void _handleEnded(std::optional<int> exitCode);
    void _emitClaim(const QString &kind, const QString &detail);
    QString _sync_moves(const QStringList &moves, bool chess960, const QString &startFen);
    void _requestAnalysisDelivery();
    void _deliverAnalysis();
    bool _postToGui(std::function<void()> fn);
    void _armWatchdog();
    void _cancelWatchdog();
    void _watchdogFired(quint64 generation);
    std::shared_ptr<EngineChannel> _channel() const;

    const QString m_enginePath;
    const QString m_commandLineParameters;
    EngineHost *m_host;
    BoundedLogQueue *m_logQueue;
    GuiCallback m_guiCallback;
    ClockSource *m_clock = nullptr;
    WinBoardTimeControl m_timeControl;
    bool m_ponder = false;

    mutable std::mutex m_cbMutex;  // callbacks and label used by reader threads
    AnalysisCallback m_analysisCallback;
    DebugCallback m_debugCallback;
    QString m_debugLabel;

    mutable std::mutex m_chanMutex;  // m_channel and the generation
    std::shared_ptr<EngineChannel> m_channel;
    quint64 m_generation = 0;

    // Watchdog of a "?" that was never answered (GUI thread only).
    quint64 m_watchdogClockId = 0;
    QPointer<QTimer> m_watchdogTimer;
    quint64 m_watchdogGeneration = 0;

    std::mutex m_featureMutex;  // signals the handshake
    std::condition_variable m_featureCv;
    bool m_anyFeature = false, m_featureDone = false, m_outputEnded = false, m_pong = false,
         m_refused = false;
    int m_featurePairs = 0;  // feature pairs received during the handshake

    mutable std::mutex m_lock;  // job, snapshots, info strings, delivery flag, identity, features
    std::optional<Job> m_currentJob;
    bool m_stopping = false;
    int m_requestId = 0;
    std::deque<QString> m_infoStrings;
    AnalysisInfo m_snapshot, m_lastCompleted;
    bool m_deliveryPending = false;
    QString m_idName, m_idAuthor;
    QString m_protocol = QStringLiteral("WB");
    QMap<QString, QString> m_features;
    std::vector<UciOption> m_options;
    bool m_chess960Enabled = false;
    QString m_chess960StartFen;
    QString m_startFen;  // ordinary start position (opening suites)
    bool m_warned960 = false;
};
