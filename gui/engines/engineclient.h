#pragma once
// The one face every engine client shows the rest of the GUI: the UCI client
// (EngineManager), the WinBoard client and the in-process scripted client of the tests.
//
// Operations and callbacks belong to the GUI thread. Every search request returns a job
// number; the client answers a move search through the GUI callback with that number,
// and an answer whose number is no longer awaited is ignored by the caller.

#include "searchlimits.h"
#include "uciparse.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

constexpr double ENGINE_HANDSHAKE_TIMEOUT_SECONDS = 8.0;

class EngineClient : public QObject {
    Q_OBJECT
public:
    // Best move is nullopt when the engine answered without a move.
    using GuiCallback = std::function<void(int job, std::optional<QString> bestMove, AnalysisInfo snapshot)>;
    using AnalysisCallback = std::function<void(AnalysisInfo snapshot)>;

    using QObject::QObject;
    ~EngineClient() override = default;

    // Launches the engine and completes its handshake; false (and nothing left running) on failure.
    virtual bool start(double handshakeTimeoutSeconds = ENGINE_HANDSHAKE_TIMEOUT_SECONDS) = 0;
    // Queues a timed search of the game given by its moves from the start position (or
    // the Chess960 start set by set_chess960_position); returns the job number.
    virtual int make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc = 0, qint64 binc = 0,
                          std::optional<int> movestogo = std::nullopt) = 0;
    // Queues an endless analysis of fen; returns the job number.
    virtual int update_analysis_position(const QString &fen) = 0;
    // Queues a search of fen limited to nodes ("go nodes"), answered through the GUI
    // callback like a move search, with the completed snapshot. Used where results must be
    // reproducible (one thread, cleared hash). Returns the job number, 0 when unsupported.
    virtual int analyse_nodes(const QString &fen, qint64 nodes)
    {
        Q_UNUSED(fen);
        Q_UNUSED(nodes);
        return 0;
    }
    virtual void stop_analysis() = 0;
    // Forgets the waiting job and stops the running one; neither will answer.
    virtual void cancel_pending() = 0;
    virtual void set_option(const QString &name, const QString &value) = 0;
    void set_option(const QString &name, const char *value) { set_option(name, QString::fromUtf8(value)); }
    void set_option(const QString &name, bool value)
    {
        set_option(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    virtual void send_command(const QString &line) = 0;
    virtual void set_chess960_position(bool enabled, const QString &startingFen) = 0;
    // An ordinary (not Chess960) start position for the following move searches, as an
    // opening suite gives them; empty returns to the standard start.
    virtual void set_start_fen(const QString &fen) { Q_UNUSED(fen); }
    // Fixed limits added to every following move search (none by default).
    void setSearchLimits(const SearchLimits &limits) { m_searchLimits = limits; }
    const SearchLimits &searchLimits() const { return m_searchLimits; }
    // The folder the engine process runs in; empty: the folder of its executable.
    void setWorkingDirectory(const QString &dir) { m_workingDirectory = dir; }
    QString workingDirectory() const { return m_workingDirectory; }
    // The "info string" payloads collected since the last call (oldest first).
    virtual QStringList get_info_strings() = 0;
    // Ends the engine; the client can start again.
    virtual void stop() = 0;

    virtual void setGuiCallback(GuiCallback cb) = 0;
    virtual void setAnalysisCallback(AnalysisCallback cb) = 0;

    virtual bool isRunning() const = 0;
    virtual QString engine_id_name() const = 0;
    virtual QString engine_id_author() const { return {}; }
    // "uci" or "xboard".
    virtual QString protocol() const = 0;
    // The program's own engine (its personalities and talk apply), not an external one.
    virtual bool is_own_engine() const { return false; }
    // Options the engine declared (UCI); empty for clients without any.
    virtual std::vector<UciOption> uci_options() const { return {}; }
    virtual std::optional<UciOption> uci_option(const QString &name) const
    {
        for (const UciOption &o : uci_options())
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return o;
        return std::nullopt;
    }
    // The latest snapshot of the search that last completed.
    virtual AnalysisInfo last_completed_analysis_snapshot() const { return {}; }
    // The number of the search now running or waiting (0 when none).
    virtual int currentJobId() const = 0;

signals:
    // The engine ended on its own (exit or crash) while it was ours. Any job it had is
    // dropped: it will never answer. Emitted on the GUI thread.
    void processEnded(const QString &exitCode);
    // The engine said something about the game besides its move (WinBoard engines):
    // kind "resign" (its search ends without a move), "offer_draw", "result" (detail is
    // the line, e.g. "1-0 {White mates}"), "refused" (it called one of our moves illegal;
    // detail is that move) or "bad_move" (its move could not be read; detail is the text).
    // Emitted on the GUI thread.
    void engineClaim(const QString &kind, const QString &detail);

private:
    QString m_workingDirectory;
    SearchLimits m_searchLimits;
};
