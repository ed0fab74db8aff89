#pragma once
// One engine process as a line channel: a writer thread that owns the engine's input
// (callers only queue lines, so an engine that stops reading never blocks the caller)
// and reader threads that hand every output line to a handler. Used by the WinBoard
// client; the handlers run on the reader threads and must not touch widgets.

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class ChildProcess;

class EngineChannel {
public:
    struct Handlers {
        std::function<void(const QString &line)> line;        // stdout, trimmed, non-empty
        std::function<void(const QString &line)> errorLine;   // stderr, trimmed, non-empty
        std::function<void(const QString &line)> sent;        // before each write (writer thread)
        std::function<void(const QString &error)> writeError;
        // Standard output ended while the channel was not detached: the engine exited.
        std::function<void(std::optional<int> exitCode)> ended;
    };

    explicit EngineChannel(Handlers handlers);
    ~EngineChannel();  // shuts down (kill) if still running
    EngineChannel(const EngineChannel &) = delete;
    EngineChannel &operator=(const EngineChannel &) = delete;

    // Starts the process and the threads; false with *error on failure.
    bool start(const QString &program, const QStringList &arguments, const QString &workingDir, bool hiddenConsole,
               QString *error);
    // Queues a line (a line end is added). Dropped when the channel is closed.
    void send(const QString &line);
    // After this no handler runs again (lines still arriving are ignored).
    void detach() { m_detached = true; }
    bool detached() const { return m_detached; }
    bool isRunning() const;
    qint64 pid() const;
    std::optional<int> exitCode() const;
    std::size_t pendingWrites() const;
    // Ends the process: writes lastLine (if any) and gives the engine graceMs to leave on
    // its own, then terminates it and waits up to waitMs, then kills it and waits up to
    // 2 s; joins the threads. Safe to call from a handler (the calling thread is detached
    // instead of joined) and more than once.
    void shutdown(const QString &lastLine, int graceMs, int waitMs);
    // Kills the process at once and joins the threads.
    void kill();

private:
    void _writerLoop();
    void _readLoop(bool isStdout);
    void _joinThreads();

    Handlers m_h;
    std::shared_ptr<ChildProcess> m_proc;
    std::thread m_writer, m_out, m_err;
    mutable std::mutex m_outMutex;
    std::condition_variable m_outCv;
    std::deque<QString> m_queue;
    bool m_closing = false;
    std::atomic<bool> m_detached{false};
    std::atomic<bool> m_writtenAll{false};
};
