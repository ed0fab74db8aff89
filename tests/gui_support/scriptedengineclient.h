#pragma once
// An engine client that runs in-process and answers as a test tells it: every request is
// recorded, and a responder (or the test, by hand) supplies the answers, which arrive
// through the clock source like a real engine's answers arrive through the event loop.

#include "engines/engineclient.h"
#include "fakeclocksource.h"

#include <QMap>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ClockSource;

class ScriptedEngineClient : public EngineClient {
    Q_OBJECT
public:
    struct Request {
        int job = 0;
        enum Kind { Move, Analysis } kind = Move;
        QStringList moves;  // move searches: the game's moves
        QString fen;        // analysis: the position; move searches: the Chess960 or other start, if any
        qint64 wtime = 0, btime = 0, winc = 0, binc = 0;
        std::optional<int> movestogo;
        qint64 nodes = 0;   // node-limited searches (analyse_nodes): the limit; fen holds the position
        bool cancelled = false;
    };
    struct Reply {
        std::optional<QString> move;  // nullopt: "bestmove" without a move
        AnalysisInfo snapshot;
        int delayMs = 0;
        QStringList infoStrings;  // collected before the answer
    };
    // Called for every move search; nullopt leaves the job unanswered (the test answers later).
    using Responder = std::function<std::optional<Reply>(const Request &)>;

    // With a clock, answers arrive through its timers; without one, through the event loop.
    explicit ScriptedEngineClient(ClockSource *clock = nullptr, const QString &name = QStringLiteral("Scripted"),
                                  QObject *parent = nullptr);

    void setResponder(Responder r) { m_responder = std::move(r); }
    // Answers job now (ignored when the job is not the running, uncancelled move search).
    void answer(int job, std::optional<QString> move, const AnalysisInfo &snapshot = {});
    // Delivers one analysis update to the analysis callback.
    void emitAnalysis(const AnalysisInfo &info);
    // The engine dies: jobs dropped, processEnded emitted.
    void crash(const QString &exitCode = QStringLiteral("-9"));
    void setStartResult(bool ok) { m_startResult = ok; }
    void addInfoString(const QString &s) { m_infoStrings.push_back(s); }
    void setOptions(std::vector<UciOption> options) { m_declared = std::move(options); }
    void setOwnEngine(bool own) { m_own = own; }

    const std::vector<Request> &requests() const { return m_requests; }
    std::optional<Request> lastMoveRequest() const;
    // Every option set, in order, as "name=value".
    const QStringList &optionLog() const { return m_optionLog; }
    QString optionValue(const QString &name) const { return m_options.value(name); }
    const QStringList &commands() const { return m_commands; }
    bool chess960() const { return m_chess960; }
    QString chess960Fen() const { return m_chess960Fen; }
    int stopCount() const { return m_stops; }
    int startCount() const { return m_starts; }

    // EngineClient
    bool start(double handshakeTimeoutSeconds = ENGINE_HANDSHAKE_TIMEOUT_SECONDS) override;
    int make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc = 0, qint64 binc = 0,
                  std::optional<int> movestogo = std::nullopt) override;
    int update_analysis_position(const QString &fen) override;
    int analyse_nodes(const QString &fen, qint64 nodes) override;
    void stop_analysis() override;
    void cancel_pending() override;
    using EngineClient::set_option;
    void set_option(const QString &name, const QString &value) override;
    void send_command(const QString &line) override { m_commands.push_back(line); }
    void set_chess960_position(bool enabled, const QString &startingFen) override;
    void set_start_fen(const QString &fen) override { m_startFen = fen.trimmed(); }
    QString startFen() const { return m_startFen; }
    QStringList get_info_strings() override;
    void stop() override;
    void setGuiCallback(GuiCallback cb) override { m_gui = std::move(cb); }
    void setAnalysisCallback(AnalysisCallback cb) override { m_analysis = std::move(cb); }
    bool isRunning() const override { return m_running; }
    QString engine_id_name() const override { return m_name; }
    QString protocol() const override { return QStringLiteral("uci"); }
    bool is_own_engine() const override { return m_own; }
    std::vector<UciOption> uci_options() const override { return m_declared; }
    AnalysisInfo last_completed_analysis_snapshot() const override { return m_lastCompleted; }
    int currentJobId() const override { return m_current; }

private:
    void _deliver(int job, Reply reply);
    Request *_find(int job);

    ClockSource *m_clock;
    QString m_name;
    Responder m_responder;
    GuiCallback m_gui;
    AnalysisCallback m_analysis;
    std::vector<Request> m_requests;
    QStringList m_optionLog, m_commands;
    QMap<QString, QString> m_options;
    std::vector<UciOption> m_declared;
    QStringList m_infoStrings;
    AnalysisInfo m_lastCompleted;
    bool m_running = false, m_startResult = true, m_chess960 = false, m_own = true;
    QString m_chess960Fen, m_startFen;
    int m_next = 0, m_current = 0, m_stops = 0, m_starts = 0;
};
