#pragma once
// A child process with piped standard input, output and error, for engine clients.
// Output is read with blocking line reads meant for dedicated reader threads; a reader
// blocked in readLine returns when the process's pipe ends or when closePipes() runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <optional>

class ChildProcess {
public:
    enum class Stream { Output, Error };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts program with arguments in workingDir. hiddenConsole asks for the launch
    // flags of a console engine that needs a (hidden) console of its own; it has no
    // effect on this platform. Returns false with *error set on failure.
    bool start(const QString &program, const QStringList &arguments, const QString &workingDir,
               bool hiddenConsole, QString *error);

    qint64 pid() const { return m_pid; }

    // Reads one line (without its line end) from a stream. Returns nullopt at the end
    // of the stream or after closePipes(). Call from one thread per stream.
    std::optional<QByteArray> readLine(Stream stream);

    // Writes bytes to standard input; false when the pipe is closed or broken.
    bool write(const QByteArray &bytes, QString *error);

    // True while the process has not exited (reaps it when it has).
    bool isRunning();
    // Exit code once exited (negative signal number when killed by a signal), else nullopt.
    std::optional<int> exitCode();
    // Waits up to timeoutMs for the process to end; true when it has ended.
    bool waitForExit(int timeoutMs);
    void terminate();  // polite request to end (SIGTERM)
    void kill();       // forced end (SIGKILL)
    // Closes all pipes and wakes blocked readers.
    void closePipes();
    bool stdinOpen() const { return m_stdin.load() >= 0; }

private:
    struct Reader {
        std::atomic<int> fd{-1};
        QByteArray buffer;
    };
    Reader &reader(Stream s) { return s == Stream::Output ? m_out : m_err; }
    void reapLocked(bool block);

    qint64 m_pid = -1;
    std::atomic<int> m_stdin{-1};
    Reader m_out, m_err;
    int m_wake[2] = {-1, -1};
    std::mutex m_stateMutex;  // guards the exit status and reaping
    std::mutex m_writeMutex;
    bool m_exited = false;
    int m_exitCode = 0;
};
