/*
 * Runs one engine process with three threads: a writer that empties a mutex-guarded queue, and two
 * readers that pass stdout and stderr lines to the owner's handlers. A successful start must come
 * before send, which otherwise drops its line. The detached flag silences the readers' handlers,
 * while the closing flag refuses new lines and lets the writer finish. The destructor and kill
 * both end in shutdown.
 */
#include "enginechannel.h"

#include "platform/childprocess.h"

#include <chrono>

EngineChannel::EngineChannel(Handlers handlers) : m_h(std::move(handlers)) {}

EngineChannel::~EngineChannel()
{
    m_detached = true;
    if (m_proc && m_proc->isRunning())
        kill();
    else
        shutdown({}, 0, 0);
}

bool EngineChannel::start(const QString &program, const QStringList &arguments, const QString &workingDir,
                          bool hiddenConsole, QString *error)
{
    auto proc = std::make_shared<ChildProcess>();
    if (!proc->start(program, arguments, workingDir, hiddenConsole, error))
        return false;
    // The threads use m_proc without a null check, so it is set before they start.
    m_proc = proc;
    m_writer = std::thread(&EngineChannel::_writerLoop, this);
    m_out = std::thread(&EngineChannel::_readLoop, this, true);
    m_err = std::thread(&EngineChannel::_readLoop, this, false);
    return true;
}

void EngineChannel::send(const QString &line)
{
    {
        std::lock_guard lock(m_outMutex);
        if (m_closing || !m_proc)
            return;
        m_queue.push_back(line);
    }
    m_outCv.notify_one();
}

bool EngineChannel::isRunning() const
{
    return m_proc && m_proc->isRunning();
}

qint64 EngineChannel::pid() const
{
    return m_proc ? m_proc->pid() : -1;
}

std::optional<int> EngineChannel::exitCode() const
{
    return m_proc ? m_proc->exitCode() : std::nullopt;
}

std::size_t EngineChannel::pendingWrites() const
{
    std::lock_guard lock(m_outMutex);
    return m_queue.size();
}

void EngineChannel::_writerLoop()
{
    for (;;) {
        QString line;
        {
            std::unique_lock lock(m_outMutex);
            m_outCv.wait(lock, [this] { return m_closing || !m_queue.empty(); });
            // Closing alone does not end the loop: lines queued earlier are still taken, and it
            // stops only once the queue is empty.
            if (m_queue.empty())
                break;
            line = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (m_h.sent)
            m_h.sent(line);
        // A line for an exited engine or closed input is dropped, not retried, so the queue still
        // drains and m_writtenAll gets set.
        if (!m_proc->stdinOpen() || !m_proc->isRunning())
            continue;
        QString error;
        if (!m_proc->write(line.toUtf8() + '\n', &error) && m_h.writeError && !m_detached)
            m_h.writeError(error);
    }
    m_writtenAll = true;
}

void EngineChannel::_readLoop(bool isStdout)
{
    const auto stream = isStdout ? ChildProcess::Stream::Output : ChildProcess::Stream::Error;
    while (const auto raw = m_proc->readLine(stream)) {
        if (m_detached)
            continue;  // drain, so the engine never blocks on a full pipe
        const QString line = QString::fromUtf8(*raw).trimmed();
        if (line.isEmpty())
            continue;
        const auto &handler = isStdout ? m_h.line : m_h.errorLine;
        if (handler)
            handler(line);
    }
    if (isStdout && !m_detached && m_h.ended) {
        // Output can end slightly before the process does; this wait gives the exit code time to
        // appear.
        m_proc->waitForExit(500);
        m_h.ended(m_proc->exitCode());
    }
}

void EngineChannel::_joinThreads()
{
    for (std::thread *t : {&m_writer, &m_out, &m_err}) {
        if (!t->joinable())
            continue;
        // A thread cannot join itself, so one that runs this from a handler is detached. It is
        // then no longer joinable and a later call skips it.
        if (t->get_id() == std::this_thread::get_id())
            t->detach();
        else
            t->join();
    }
}

void EngineChannel::shutdown(const QString &lastLine, int graceMs, int waitMs)
{
    if (!m_proc) {
        _joinThreads();
        return;
    }
    // From here on the engine's end is ours, not news for the owner.
    m_detached = true;
    // Must precede m_closing, because send refuses lines afterwards.
    if (!lastLine.isEmpty())
        send(lastLine);
    {
        std::lock_guard lock(m_outMutex);
        m_closing = true;
    }
    m_outCv.notify_all();
    // Let the writer hand over what is queued (the last line above) before the pipe closes;
    // a stalled pipe cannot hold us: terminate and kill follow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!m_writtenAll && m_proc->isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Each harsher step runs only if the wait before it failed. With graceMs 500 and waitMs 1000,
    // the waits total about 3.7 s at most: 200 ms for the writer, then 500, 1000 and 2000.
    if (m_proc->isRunning() && !m_proc->waitForExit(graceMs)) {
        m_proc->terminate();
        if (!m_proc->waitForExit(waitMs)) {
            m_proc->kill();
            m_proc->waitForExit(2000);
        }
    }
    m_proc->closePipes();
    _joinThreads();
}

void EngineChannel::kill()
{
    m_detached = true;
    if (m_proc && m_proc->isRunning()) {
        m_proc->kill();
        m_proc->waitForExit(2000);
    }
    shutdown({}, 0, 0);
}
