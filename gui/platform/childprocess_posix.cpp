#include "childprocess.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <functional>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void ignoreSigpipeOnce()
{
    // A write to an engine that has died must fail with EPIPE, not kill the GUI.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && isRunning()) {
        kill();
        waitForExit(2000);
    }
    closePipes();
    int fds[] = {m_out.fd.exchange(-1), m_err.fd.exchange(-1), m_wake[0], m_wake[1]};
    for (int &fd : fds)
        closeFd(fd);
}

namespace {

// PR_SET_PDEATHSIG fires when the thread that forked the child ends, not when the GUI
// ends. So every child is forked on one launcher thread that lives as long as the
// program: an engine started from a short-lived worker (a probe) keeps running, and
// still dies with the GUI however the GUI ends. The launcher is never destroyed, so it
// cannot race the program's static destructors.
class Launcher {
public:
    static Launcher &instance()
    {
        static Launcher *launcher = new Launcher;
        return *launcher;
    }
    // Runs fn on the launcher thread and waits for it.
    void run(const std::function<void()> &fn)
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_job; });
        m_job = &fn;
        m_done = false;
        m_wake.notify_all();
        m_finished.wait(lock, [this] { return m_done; });
        m_job = nullptr;
        m_idle.notify_all();
    }

private:
    Launcher()
    {
        std::thread([this] {
            std::unique_lock lock(m_mutex);
            for (;;) {
                m_wake.wait(lock, [this] { return m_job && !m_done; });
                (*m_job)();
                m_done = true;
                m_finished.notify_all();
            }
        }).detach();
    }
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished, m_idle;
    const std::function<void()> *m_job = nullptr;
    bool m_done = false;
};

// Why program cannot be started, or empty when it looks startable.
QString checkExecutable(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return QStringLiteral("engine file not found: %1 (%2)").arg(program, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("engine path is a folder, not a program: %1").arg(program);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("engine path is not a regular file: %1").arg(program);
    if (::access(path.constData(), X_OK) != 0)
        return QStringLiteral("engine file is not executable (%1): %2")
            .arg(QString::fromLocal8Bit(std::strerror(errno)), program);
    return {};
}

}  // namespace

bool ChildProcess::start(const QString &program, const QStringList &arguments, const QString &workingDir,
                         bool /*hiddenConsole*/, QString *error)
{
    ignoreSigpipeOnce();
    if (const QString why = checkExecutable(program); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    int in[2], out[2], err[2], execErr[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0
        || ::pipe2(m_wake, O_CLOEXEC) != 0 || ::pipe2(execErr, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray prog = QFile::encodeName(program);
    const QByteArray dir = QFile::encodeName(workingDir);
    std::vector<QByteArray> argBytes{prog};
    for (const QString &a : arguments)
        argBytes.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();

    pid_t pid = -1;
    int forkErrno = 0;
    Launcher::instance().run([&] {
        pid = ::fork();
        forkErrno = errno;
        if (pid != 0)
            return;
        // Child: only async-signal-safe calls from here on. The engine dies with the
        // GUI even when the GUI is killed, so no engine is ever left behind.
        const auto fail = [&](int stage) {
            const int e[2] = {stage, errno};
            [[maybe_unused]] const ssize_t n = ::write(execErr[1], e, sizeof e);
            ::_exit(127);
        };
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        std::signal(SIGPIPE, SIG_DFL);
        if (!dir.isEmpty() && ::chdir(dir.constData()) != 0)
            fail(1);
        ::execv(prog.constData(), argv.data());
        fail(2);
    });
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(execErr[1]);
    if (pid < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(forkErrno));
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        ::close(execErr[0]);
        return false;
    }
    // The error pipe closes on a successful exec; otherwise it carries the stage and errno.
    int report[2] = {0, 0};
    ssize_t got;
    do {
        got = ::read(execErr[0], report, sizeof report);
    } while (got < 0 && errno == EINTR);
    ::close(execErr[0]);
    if (got == ssize_t(sizeof report)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (error) {
            const QString reason = QString::fromLocal8Bit(std::strerror(report[1]));
            *error = report[0] == 1 ? QStringLiteral("cannot enter the engine's folder %1: %2").arg(workingDir, reason)
                     : report[1] == ENOEXEC
                         ? QStringLiteral("cannot run %1: %2 (not a program for this system)").arg(program, reason)
                         : QStringLiteral("cannot run %1: %2").arg(program, reason);
        }
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    m_pid = pid;
    m_stdin = in[1];
    m_out.fd = out[0];
    m_err.fd = err[0];
    return true;
}

std::optional<QByteArray> ChildProcess::readLine(Stream stream)
{
    Reader &r = reader(stream);
    for (;;) {
        const qsizetype nl = r.buffer.indexOf('\n');
        if (nl >= 0) {
            QByteArray line = r.buffer.left(nl);
            r.buffer.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        const int fd = r.fd.load();
        if (fd < 0)
            return std::nullopt;
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (fds[1].revents)
            return std::nullopt;  // closePipes() woke us
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // End of stream: hand out a last unterminated line, if any.
            if (!r.buffer.isEmpty()) {
                QByteArray line = r.buffer;
                r.buffer.clear();
                return line;
            }
            return std::nullopt;
        }
        r.buffer.append(chunk, got);
        // An engine that never ends its line must not grow memory without bound.
        if (r.buffer.size() > (1 << 20) && r.buffer.indexOf('\n') < 0) {
            QByteArray line = r.buffer;
            r.buffer.clear();
            return line;
        }
    }
}

bool ChildProcess::write(const QByteArray &bytes, QString *error)
{
    std::lock_guard lock(m_writeMutex);
    const int fd = m_stdin.load();
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("stdin closed");
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        done += n;
    }
    return true;
}

void ChildProcess::reapLocked(bool block)
{
    if (m_exited || m_pid <= 0)
        return;
    int status = 0;
    const pid_t r = ::waitpid(pid_t(m_pid), &status, block ? 0 : WNOHANG);
    if (r == pid_t(m_pid)) {
        m_exited = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    } else if (r < 0 && errno == ECHILD) {
        m_exited = true;
        m_exitCode = -1;
    }
}

bool ChildProcess::isRunning()
{
    std::lock_guard lock(m_stateMutex);
    reapLocked(false);
    return m_pid > 0 && !m_exited;
}

std::optional<int> ChildProcess::exitCode()
{
    std::lock_guard lock(m_stateMutex);
    reapLocked(false);
    if (!m_exited)
        return std::nullopt;
    return m_exitCode;
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!isRunning())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::terminate()
{
    std::lock_guard lock(m_stateMutex);
    if (m_pid > 0 && !m_exited)
        ::kill(pid_t(m_pid), SIGTERM);
}

void ChildProcess::kill()
{
    std::lock_guard lock(m_stateMutex);
    if (m_pid > 0 && !m_exited)
        ::kill(pid_t(m_pid), SIGKILL);
}

void ChildProcess::closePipes()
{
    {
        std::lock_guard lock(m_writeMutex);
        int fd = m_stdin.exchange(-1);
        closeFd(fd);
    }
    if (m_wake[1] >= 0) {
        const char c = 'x';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    // The read ends are closed by the destructor, after the readers have been joined.
}
