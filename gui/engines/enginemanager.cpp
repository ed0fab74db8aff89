/*
 * Runs a UCI engine as a child process and turns searches into numbered jobs. Commands are queued
 * for a writer thread; a reader thread parses the output, signals the handshake, merges info lines
 * into a snapshot and ends the job on bestmove; a third thread logs stderr. One job runs and at
 * most one waits, starting when the bestmove of the running one arrives. Results reach the GUI
 * thread through the host's queue or a queued Qt call. m_lock guards jobs and snapshot, m_outMutex
 * the write queue, m_procMutex the process.
 */
#include "enginemanager.h"

#include "rules/chessboard.h"

#include "base/boundedlogqueue.h"
#include "base/enginediagnosticlog.h"
#include "enginehost.h"
#include "platform/childprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// Expands just a bare ~ or a leading ~/; mid(1) keeps the slash, so ~/engines/x becomes the home
// path plus /engines/x. A form like ~name/x comes back as it stands.
QString expandUser(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

QString exitText(const std::optional<int> &code)
{
    return code ? QString::number(*code) : QStringLiteral("running");
}

}  // namespace

// Launches nothing; the process and threads come with start(). host and logQueue may be null, as
// their uses test for it.
EngineManager::EngineManager(const QString &enginePath, const QString &personalityFolder, EngineHost *host,
                             GuiCallback guiCallback, BoundedLogQueue *logQueue, AnalysisCallback analysisCallback,
                             DebugCallback debugCallback, const QString &debugLabel,
                             const QString &commandLineParameters, bool externalEngine, QObject *parent)
    : EngineClient(parent),
      m_enginePath(enginePath),
      m_personalityFolder(personalityFolder),
      m_commandLineParameters(commandLineParameters.trimmed()),
      m_externalEngine(externalEngine),
      m_host(host),
      m_logQueue(logQueue),
      m_guiCallback(std::move(guiCallback)),
      m_analysisCallback(std::move(analysisCallback)),
      m_debugCallback(std::move(debugCallback)),
      m_debugLabel(debugLabel)
{
}

EngineManager::~EngineManager()
{
    // The threads work on this object's members, so they have to be ended before those are
    // destroyed.
    stop();
}

// ---------------------------------------------------------------- accessors

void EngineManager::setAnalysisCallback(AnalysisCallback cb)
{
    std::lock_guard lock(m_cbMutex);
    m_analysisCallback = std::move(cb);
}

void EngineManager::setDebugCallback(DebugCallback cb)
{
    std::lock_guard lock(m_cbMutex);
    m_debugCallback = std::move(cb);
}

void EngineManager::setDebugLabel(const QString &label)
{
    std::lock_guard lock(m_cbMutex);
    m_debugLabel = label;
}

QString EngineManager::debug_label() const
{
    std::lock_guard lock(m_cbMutex);
    return m_debugLabel;
}

QString EngineManager::engine_id_name() const
{
    std::lock_guard lock(m_lock);
    return m_idName;
}

QString EngineManager::engine_id_author() const
{
    std::lock_guard lock(m_lock);
    return m_idAuthor;
}

std::vector<UciOption> EngineManager::uci_options() const
{
    std::lock_guard lock(m_lock);
    return m_options;
}

// Matches the exact case, unlike the base class version, and searches under the lock instead of
// copying the whole list.
std::optional<UciOption> EngineManager::uci_option(const QString &name) const
{
    std::lock_guard lock(m_lock);
    for (const UciOption &o : m_options)
        if (o.name == name)
            return o;
    return std::nullopt;
}

// Hands out a shared reference, so a caller can go on using the process object after stop() has
// emptied m_process.
std::shared_ptr<ChildProcess> EngineManager::_process() const
{
    std::lock_guard lock(m_procMutex);
    return m_process;
}

bool EngineManager::isRunning() const
{
    const auto proc = _process();
    return proc && proc->isRunning();
}

qint64 EngineManager::processId() const
{
    const auto proc = _process();
    return proc ? proc->pid() : -1;
}

AnalysisInfo EngineManager::analysis_snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_snapshot;
}

AnalysisInfo EngineManager::last_completed_analysis_snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_lastCompleted;
}

int EngineManager::currentJobId() const
{
    std::lock_guard lock(m_lock);
    // A cancelled search still counts here until its bestmove arrives or the engine ends.
    return m_currentJob ? m_currentJob->id : 0;
}

int EngineManager::queuedJobId() const
{
    std::lock_guard lock(m_lock);
    return m_queuedJob ? m_queuedJob->id : 0;
}

quint64 EngineManager::readerGeneration() const
{
    std::lock_guard lock(m_procMutex);
    return m_generation;
}

// ---------------------------------------------------------------- logging

void EngineManager::_diagnostic(const QString &message)
{
    // debug_label() takes m_cbMutex, so this must not be called with that mutex held. m_lock and
    // m_outMutex may be held, as they are when _send_raw skips a line.
    EngineDiagnosticLog::engine_diagnostic_log(debug_label(), message);
    if (m_logQueue) {
        QString flat = message;
        // Keeps a message to one queue entry: "a\nb" is queued as "a | b".
        flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QStringLiteral(" | "));
        m_logQueue->put(QStringLiteral("[Engine diagnostic] ") + flat);
    }
}

void EngineManager::_log(const QString &message)
{
    if (m_logQueue)
        m_logQueue->put(message);
    _diagnostic(message);
}

// ---------------------------------------------------------------- events

bool EngineManager::_waitEvent(Event &ev, double seconds)
{
    std::unique_lock lock(ev.m);
    // Also wakes when the output pipe ends: an engine that died will never answer.
    ev.cv.wait_for(lock, std::chrono::duration<double>(seconds),
                   [&] { return ev.set || !m_stdoutAlive.load(); });
    // False covers both a timeout and an output pipe that ended first; an event set before the
    // pipe ended still gives true.
    return ev.set;
}

// The flag stays set until _clearEvent, so an answer that comes before the wait begins is not
// lost. Changing it under the mutex keeps it from slipping between a waiter's test and its sleep.
void EngineManager::_setEvent(Event &ev)
{
    {
        std::lock_guard lock(ev.m);
        ev.set = true;
    }
    ev.cv.notify_all();
}

void EngineManager::_clearEvent(Event &ev)
{
    std::lock_guard lock(ev.m);
    ev.set = false;
}

// ---------------------------------------------------------------- start

bool EngineManager::start(double handshakeTimeoutSeconds)
{
    QFileInfo info(expandUser(m_enginePath));
    m_resolvedPath = info.absoluteFilePath();
    if (!info.exists() || !info.isFile()) {
        _log(QStringLiteral(" ERRORE: File non trovato: ") + m_resolvedPath);
        return false;
    }
    QString workDir = workingDirectory().isEmpty() ? info.absolutePath() : workingDirectory();
    if (workDir.isEmpty())
        workDir = QDir::currentPath();

    // A live engine whose reader still runs is kept, and the result tells whether its handshake
    // was completed. Once the output has ended no answer can come, so the old process is stopped
    // and a new one launched.
    if (const auto existing = _process()) {
        if (existing->isRunning() && m_stdoutAlive.load()) {
            _diagnostic(QStringLiteral("start_reused"));
            std::scoped_lock lock(m_uciReady.m, m_ready.m);
            return m_uciReady.set && m_ready.set;
        }
        _diagnostic(QStringLiteral("start_found_live_process_without_reader exit=")
                    + exitText(existing->exitCode()) + QStringLiteral("; restarting"));
        stop();
    }

    QString reason;
    // Failures from here on are thrown, so that they all end in the same logging and stop() below.
    try {
        // Cleared before the launch, since flags left from an earlier run would pass for this
        // engine's handshake.
        _clearEvent(m_uciReady);
        _clearEvent(m_ready);
        quint64 generation;
        {
            std::lock_guard lock(m_procMutex);
            // Used to tell the readers of successive processes apart in the log. Whether a reader
            // is stale is decided by the process pointer, not by this number.
            generation = ++m_generation;
        }
        _log(QStringLiteral(" Avvio motore: ") + info.fileName());

        QStringList args;
        if (!m_commandLineParameters.isEmpty()) {
            QString splitError;
            args = splitCommandLineParameters(m_commandLineParameters, &splitError);
            // Parameters that cannot be split do not fail the start: the error is logged and the
            // engine runs without any.
            if (!splitError.isEmpty()) {
                _log(QStringLiteral(" Command line parameters error: ") + splitError);
                args.clear();
            }
        }

        auto proc = std::make_shared<ChildProcess>();
        QString error;
        if (!proc->start(m_resolvedPath, args, workDir, m_externalEngine, &error))
            throw std::runtime_error(error.toStdString());
        {
            std::lock_guard lock(m_procMutex);
            // Stored before the reader thread starts, because the reader takes any process other
            // than m_process for a stale one and would leave at its first line.
            m_process = proc;
        }
        _diagnostic(QStringLiteral("process_started pid=%1 generation=%2").arg(proc->pid()).arg(generation));
        // Set before the reader starts, as the reader clears it at its end; set later, it could
        // mark an engine alive whose output has already ended. _waitEvent gives up at once while
        // it is false.
        m_stdoutAlive = true;
        {
            std::lock_guard lock(m_outMutex);
            // An earlier stop() leaves the queue closed. Without reopening it the new writer would
            // return at once and the handshake lines would be skipped.
            m_outClosing = false;
            m_outQueue.clear();
        }
        // Each thread gets its own shared reference, so the process object lives until the last of
        // them is done with it.
        m_writerThread = std::thread(&EngineManager::_writerLoop, this, proc);
        m_readerThread = std::thread(&EngineManager::_stdoutReader, this, proc, generation);
        m_stderrThread = std::thread(&EngineManager::_stderrReader, this, proc, generation);

        // An engine that ends within the settle time is reported with its exit code instead of as
        // a missing answer to "uci".
        if (proc->waitForExit(int(ENGINE_STARTUP_SETTLE_SECONDS * 1000)))
            throw std::runtime_error(QStringLiteral("Il motore si è chiuso prima dell'handshake UCI (exit_code=%1)")
                                         .arg(exitText(proc->exitCode()))
                                         .toStdString());
        _send_raw(QStringLiteral("uci"));
        // Each of the two waits has the full timeout: with the default of 8 seconds the handshake
        // may take up to 16.
        if (!_waitEvent(m_uciReady, handshakeTimeoutSeconds))
            throw std::runtime_error("Il motore non ha risposto a 'uci'");
        _send_raw(QStringLiteral("isready"));
        if (!_waitEvent(m_ready, handshakeTimeoutSeconds))
            throw std::runtime_error("Il motore non ha risposto a 'isready'");
        return true;
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    _log(QStringLiteral(" Errore avvio: ") + reason);
    _diagnostic(QStringLiteral("start_failed path=") + m_resolvedPath + QStringLiteral(" reason=") + reason);
    // Also right when the failure came before the process or the threads existed: stop() passes
    // over a null process and threads that are not joinable.
    stop();
    return false;
}

// ---------------------------------------------------------------- sending

void EngineManager::_send_raw(const QString &line)
{
    {
        // Callers may hold m_lock, so the lock order is m_lock, m_outMutex, then m_cbMutex inside
        // _diagnostic. Taking them in another order elsewhere could deadlock.
        std::lock_guard lock(m_outMutex);
        // Lines sent before start() has made the writer, or after closing, are dropped and logged,
        // not kept for the next engine.
        if (!m_writerThread.joinable() || m_outClosing) {
            _diagnostic(QStringLiteral("send_skipped_no_stdin line=") + line);
            return;
        }
        m_outQueue.push_back(line);
    }
    m_outCv.notify_one();
}

std::size_t EngineManager::pendingWrites() const
{
    std::lock_guard lock(m_outMutex);
    // A line the writer has already taken out is not counted, even while its write is blocked, so
    // 0 does not mean that the engine has received everything.
    return m_outQueue.size();
}

void EngineManager::_writerLoop(std::shared_ptr<ChildProcess> proc)
{
    for (;;) {
        QString line;
        {
            // The lock covers just the taking of one line. Logging, callback and write go on
            // without it, so _send_raw never waits for a slow pipe.
            std::unique_lock lock(m_outMutex);
            m_outCv.wait(lock, [this] { return m_outClosing || !m_outQueue.empty(); });
            if (m_outQueue.empty())
                return;  // closing and nothing left
            line = std::move(m_outQueue.front());
            m_outQueue.pop_front();
        }
        // Logged before the attempt: a ">>>" line shows what was due to be sent, not that it
        // arrived.
        _log(QStringLiteral(">>> ") + line);
        DebugCallback debug;
        QString label;
        {
            // Copied under the mutex but called without it, so the callback may itself use
            // setDebugCallback() or debug_label(). It runs on this thread.
            std::lock_guard lock(m_cbMutex);
            debug = m_debugCallback;
            label = m_debugLabel;
        }
        if (debug)
            debug(label, QStringLiteral(">"), line);
        // A line that cannot be delivered is dropped and the loop goes on, so the queue still
        // drains and the thread still ends through m_outClosing.
        if (!proc->stdinOpen()) {
            _diagnostic(QStringLiteral("send_skipped_no_stdin line=") + line);
            continue;
        }
        if (!proc->isRunning()) {
            _diagnostic(QStringLiteral("send_skipped_process_exited line=") + line);
            continue;
        }
        QString error;
        if (!proc->write(line.toUtf8() + '\n', &error))  // may block: only this thread waits
            _log(QStringLiteral(" Errore invio comando: ") + error);
    }
}

void EngineManager::_stopWriter()
{
    {
        std::lock_guard lock(m_outMutex);
        // Refuses new lines, while the writer still works through those already queued, among them
        // the "quit" from stop(), before it returns.
        m_outClosing = true;
    }
    m_outCv.notify_all();
    if (m_writerThread.joinable()) {
        // A thread cannot join itself, so a call coming from the debug callback on the writer
        // thread detaches it instead.
        if (m_writerThread.get_id() == std::this_thread::get_id())
            m_writerThread.detach();
        else
            m_writerThread.join();
    }
    std::lock_guard lock(m_outMutex);
    // A joined writer has already emptied the queue; this drops what a detached one left.
    m_outQueue.clear();
}

void EngineManager::set_option(const QString &name, const QString &value)
{
    // Queued at once even while a search runs; only the commands of a waiting job are held back
    // until bestmove. The name is not checked against the declared options.
    _send_raw(QStringLiteral("setoption name ") + name + QStringLiteral(" value ") + value);
}

void EngineManager::send_command(const QString &line)
{
    _send_raw(line);
}

bool EngineManager::synchronize(double timeoutSeconds)
{
    if (!isRunning())
        return false;
    // The flag is still set from the handshake and would end the wait at once. It has to be
    // cleared before the request goes out, or a quick answer could be wiped.
    _clearEvent(m_ready);
    _send_raw(QStringLiteral("isready"));
    return _waitEvent(m_ready, timeoutSeconds);
}

void EngineManager::set_chess960_position(bool enabled, const QString &startingFen)
{
    {
        std::lock_guard lock(m_lock);
        m_chess960Enabled = enabled;
        // While enabled, this position takes the place of the one from set_start_fen; disabling
        // empties it and leaves the other untouched.
        m_chess960StartFen = enabled ? startingFen.trimmed() : QString();
    }
    set_option(QStringLiteral("UCI_Chess960"), enabled);
}

void EngineManager::set_start_fen(const QString &fen)
{
    std::lock_guard lock(m_lock);
    // The standard start is stored as an empty string, so giving it explicitly and giving no
    // position lead to the same commands.
    m_startFen = fen.trimmed() == ChessBoard::StartFen ? QString() : fen.trimmed();
}

QStringList EngineManager::get_info_strings()
{
    // Copying and clearing under one lock means that a string arriving meanwhile is neither lost
    // nor returned twice.
    std::lock_guard lock(m_lock);
    QStringList out(m_infoStrings.begin(), m_infoStrings.end());
    m_infoStrings.clear();
    return out;
}

// ---------------------------------------------------------------- jobs

int EngineManager::make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc, qint64 binc,
                             std::optional<int> movestogo)
{
    QString fen;
    {
        std::lock_guard lock(m_lock);
        fen = m_chess960Enabled ? m_chess960StartFen : m_startFen;
    }
    QStringList commands = moveSearchCommands(moves, wtime, btime, winc, binc, movestogo, fen);
    // Changes just the go line. If that is "go wtime 1000 btime 1000" and uciWords() gives "depth
    // 5", the result is "go wtime 1000 btime 1000 depth 5", or "go depth 5" when the limits are
    // clockless.
    if (const SearchLimits &l = searchLimits(); l.any())
        commands.last() = (l.clockless ? QStringLiteral("go") : commands.last()) + QLatin1Char(' ') + l.uciWords();
    return _queueJob(Job::Move, commands);
}

int EngineManager::update_analysis_position(const QString &fen)
{
    // An infinite search ends when "stop" is sent, by a later request or by one of the cancelling
    // calls. Its results come as snapshots through the analysis callback; its bestmove is not
    // reported.
    return _queueJob(Job::Analysis, {QStringLiteral("position fen ") + fen, QStringLiteral("go infinite")});
}

int EngineManager::analyse_nodes(const QString &fen, qint64 nodes)
{
    // Queued as a Move job so that its bestmove is reported through the GUI callback. A count
    // below 1 is raised: 0 is sent as "go nodes 1". The limits from setSearchLimits are not added.
    return _queueJob(Job::Move, {QStringLiteral("position fen ") + fen,
                                 QStringLiteral("go nodes ") + QString::number(std::max<qint64>(1, nodes))});
}

// Example: while job 5 runs, request 6 is put in the waiting place and "stop" is sent. Request 7
// then replaces 6, which never answers, and no second "stop" goes out. When the bestmove of 5
// arrives, 7 starts.
int EngineManager::_queueJob(Job::Kind kind, QStringList commands)
{
    std::lock_guard lock(m_lock);
    Job job;
    job.id = ++m_requestId;
    job.kind = kind;
    job.commands = std::move(commands);
    if (!m_currentJob) {
        m_queuedJob.reset();
        _startJobLocked(std::move(job));
        return m_requestId;
    }
    m_queuedJob = std::move(job);  // replaces (drops) any job already waiting
    // The running job is only marked and stays current: its bestmove is still to come and must be
    // matched with it, not with the new job.
    m_currentJob->cancelled = true;
    if (!m_stopping) {
        // One "stop" is enough for the one bestmove still owed; the flag falls again when that
        // arrives or another job starts.
        m_stopping = true;
        _send_raw(QStringLiteral("stop"));
    }
    return m_requestId;
}

// The caller holds m_lock. Clearing the snapshot and queueing the commands under it keeps the
// commands of two jobs from mixing and the new search's info lines from being merged before the
// clearing.
void EngineManager::_startJobLocked(Job job)
{
    m_currentJob = std::move(job);
    m_stopping = false;
    m_snapshot.clear();
    for (const QString &line : m_currentJob->commands)
        _send_raw(line);
}

void EngineManager::cancel_pending()
{
    // Does not wait for the engine: the cancelled job stays current until its bestmove comes, and
    // a request made meanwhile waits behind it.
    std::lock_guard lock(m_lock);
    m_queuedJob.reset();
    if (m_currentJob) {
        m_currentJob->cancelled = true;
        if (!m_stopping) {
            m_stopping = true;
            _send_raw(QStringLiteral("stop"));
        }
    }
}

void EngineManager::stop_analysis()
{
    // Move searches are left alone. The two places are tested separately, so a running analysis
    // can be stopped while a move search waiting behind it is kept and starts on the bestmove.
    std::lock_guard lock(m_lock);
    if (m_queuedJob && m_queuedJob->kind == Job::Analysis)
        m_queuedJob.reset();
    if (m_currentJob && m_currentJob->kind == Job::Analysis) {
        m_currentJob->cancelled = true;
        if (!m_stopping) {
            m_stopping = true;
            _send_raw(QStringLiteral("stop"));
        }
    }
}

// ---------------------------------------------------------------- GUI hand-over

bool EngineManager::_postToGui(std::function<void()> fn)
{
    // The function may come to run after this object is gone; the pointer is null by then and
    // nothing is called. That test holds as long as the object is destroyed on the thread that
    // runs the function.
    QPointer<EngineManager> self(this);
    auto guarded = [self, fn = std::move(fn)] {
        if (self)
            fn();
    };
    if (m_host)
        return m_host->enqueue_engine_gui_callback(std::move(guarded));
    // Without a host, the event loop of the thread this object belongs to runs the function.
    return QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection);
}

void EngineManager::_requestAnalysisDelivery()
{
    {
        std::lock_guard lock(m_lock);
        // One delivery waits at a time. Later info lines just update m_snapshot, so fifty of them
        // before the GUI gets round to it make one callback with the newest state.
        if (m_deliveryPending)
            return;
        m_deliveryPending = true;
    }
    if (!_postToGui([this] { _deliverAnalysis(); })) {
        std::lock_guard lock(m_lock);
        // The hand-over was refused; with the flag left set, no later info line would ask for a
        // delivery again.
        m_deliveryPending = false;
    }
}

void EngineManager::_deliverAnalysis()
{
    AnalysisInfo copy;
    {
        // Copy and flag belong under one lock: a line merged before is in the copy, and one merged
        // after asks for a new delivery.
        std::lock_guard lock(m_lock);
        copy = m_snapshot;
        m_deliveryPending = false;
    }
    AnalysisCallback cb;
    {
        std::lock_guard lock(m_cbMutex);
        cb = m_analysisCallback;
    }
    // The snapshot can be empty although a delivery was asked for, when a new job or stop() has
    // cleared it since.
    if (cb && !copy.isEmpty())
        cb(copy);
}

// ---------------------------------------------------------------- readers

void EngineManager::_stdoutReader(std::shared_ptr<ChildProcess> proc, quint64 generation)
{
    _diagnostic(QStringLiteral("stdout_reader_begin pid=%1 generation=%2").arg(proc->pid()).arg(generation));
    bool stale = false;
    while (const auto raw = proc->readLine(ChildProcess::Stream::Output)) {
        // stop() empties m_process before it ends the engine, so a line read after that comes from
        // an engine already given up and must not touch the jobs.
        if (_process() != proc) {
            _diagnostic(QStringLiteral("stdout_reader_stale_exit generation=%1").arg(generation));
            stale = true;
            break;
        }
        const QString line = QString::fromUtf8(*raw).trimmed();
        if (line.isEmpty())
            continue;
        _log(QStringLiteral("<<< ") + line);
        DebugCallback debug;
        QString label;
        {
            std::lock_guard lock(m_cbMutex);
            debug = m_debugCallback;
            label = m_debugLabel;
        }
        // An exception leaving a thread function would end the whole program, so a line that fails
        // in the debug callback or the parser is logged and reading goes on.
        try {
            if (debug)
                debug(label, QStringLiteral("<"), line);
            _handleLine(line);
        } catch (const std::exception &e) {
            _diagnostic(QStringLiteral("uci_parser_error raw_line=\"%1\" exit=%2 error=%3")
                            .arg(line, exitText(proc->exitCode()), QString::fromUtf8(e.what())));
        } catch (...) {
            _diagnostic(QStringLiteral("uci_parser_error raw_line=\"%1\" exit=%2").arg(line, exitText(proc->exitCode())));
        }
    }
    // An end brought about by stop() does not get in here, because m_process no longer holds this
    // process by then.
    if (!stale && _process() == proc) {
        // The engine closed its output while it was still ours: it exited or crashed.
        proc->waitForExit(500);
        // The pipe can close a moment before the process is gone, hence the short wait above;
        // without an exit code the text is "running".
        const QString code = exitText(proc->exitCode());
        _log(QStringLiteral(" Motore terminato inaspettatamente (exit_code=%1)").arg(code));
        {
            // A dead engine answers nothing: its jobs end here, so later requests are not
            // queued behind a search that can never finish.
            std::lock_guard lock(m_lock);
            m_currentJob.reset();
            m_queuedJob.reset();
            m_stopping = false;
        }
        QPointer<EngineManager> self(this);
        // Queued, so the signal is emitted on this object's own thread. A slot there may call
        // stop(), which waits for this reader to finish.
        QMetaObject::invokeMethod(
            this,
            [self, code] {
                if (self)
                    emit self->processEnded(code);
            },
            Qt::QueuedConnection);
    }
    _diagnostic(QStringLiteral("stdout_reader_end generation=%1 exit=%2").arg(generation).arg(exitText(proc->exitCode())));
    m_stdoutAlive = false;
    // Taking each mutex once before the notify ensures that a waiter either sees m_stdoutAlive
    // false in its test or is already asleep and gets woken. Otherwise the wake-up could be missed
    // and start() would sit out its timeout.
    for (Event *ev : {&m_uciReady, &m_ready}) {
        { std::lock_guard lock(ev->m); }
        ev->cv.notify_all();
    }
}

void EngineManager::_stderrReader(std::shared_ptr<ChildProcess> proc, quint64 generation)
{
    _diagnostic(QStringLiteral("stderr_reader_begin pid=%1 generation=%2").arg(proc->pid()).arg(generation));
    // Read to the end although the text is only logged: an engine whose error pipe fills up would
    // block in its next write.
    while (const auto raw = proc->readLine(ChildProcess::Stream::Error)) {
        const QString line = QString::fromUtf8(*raw).trimmed();
        if (!line.isEmpty())
            _log(QStringLiteral("[stderr] ") + line);
    }
    _diagnostic(QStringLiteral("stderr_reader_end generation=%1 exit=%2").arg(generation).arg(exitText(proc->exitCode())));
}

void EngineManager::_handleLine(const QString &line)
{
    if (line == QLatin1String("uciok")) {
        _setEvent(m_uciReady);
        return;
    }
    if (line.startsWith(QLatin1String("id name "))) {
        std::lock_guard lock(m_lock);
        m_idName = line.mid(8).trimmed();
        return;
    }
    if (line.startsWith(QLatin1String("id author "))) {
        std::lock_guard lock(m_lock);
        m_idAuthor = line.mid(10).trimmed();
        return;
    }
    if (line.startsWith(QLatin1String("option name "), Qt::CaseInsensitive)) {
        if (auto opt = parseOptionDeclaration(line)) {
            std::lock_guard lock(m_lock);
            // A name declared again replaces the earlier entry and moves to the end, so names stay
            // unique even when the engine is started again.
            auto it = std::find_if(m_options.begin(), m_options.end(),
                                   [&](const UciOption &o) { return o.name == opt->name; });
            if (it != m_options.end())
                m_options.erase(it);
            m_options.push_back(std::move(*opt));
        }
        return;
    }
    if (line == QLatin1String("readyok")) {
        _setEvent(m_ready);
        return;
    }
    // Has to be tested before the plain "info" below, which would match these lines too.
    if (line.startsWith(QLatin1String("info string"))) {
        // "info string hello" gives "hello"; a bare "info string" gives an empty payload, which is
        // stored and passed on like any other.
        const QString payload = line.startsWith(QLatin1String("info string ")) ? line.mid(12) : QString();
        {
            std::lock_guard lock(m_lock);
            m_infoStrings.push_back(payload);
            // Keeps the newest 2000, so the list stays bounded when nobody collects it.
            while (m_infoStrings.size() > 2000)
                m_infoStrings.pop_front();
        }
        if (m_host)
            m_host->enqueue_engine_talk_message(payload, this);
        return;
    }
    if (line.startsWith(QLatin1String("info"))) {
        {
            std::lock_guard lock(m_cbMutex);
            // With no analysis callback the info lines are not even parsed, so the snapshot
            // delivered with a best move stays empty as well.
            if (!m_analysisCallback)
                return;
        }
        const AnalysisInfo found = parseInfoLine(line);
        if (found.isEmpty())
            return;
        {
            std::lock_guard lock(m_lock);
            // A stopped search can go on sending info lines until its bestmove; they must not be
            // shown as news of the position now wanted.
            if (!m_currentJob || m_currentJob->cancelled)
                return;
            mergeInfoLine(m_snapshot, found);
        }
        _requestAnalysisDelivery();
        return;
    }
    if (line.startsWith(QLatin1String("bestmove")))
        _handleBestmove(line);
}

void EngineManager::_handleBestmove(const QString &line)
{
    std::optional<Job> finished;
    AnalysisInfo completed;
    {
        std::lock_guard lock(m_lock);
        // A UCI bestmove carries no number, so it is taken to answer the current job. That holds
        // because no further go is sent before it has come.
        finished = std::move(m_currentJob);
        // Moving out of an optional leaves it engaged, so it needs the reset to count as idle.
        m_currentJob.reset();
        // Copied before the next job starts below, as _startJobLocked clears m_snapshot.
        completed = m_snapshot;
        m_lastCompleted = m_snapshot;
        m_stopping = false;
        if (m_queuedJob) {
            Job next = std::move(*m_queuedJob);
            m_queuedJob.reset();
            _startJobLocked(std::move(next));
        }
    }
    // Covers a bestmove without a job, the end of an analysis, and a search that was cancelled or
    // replaced: none of them is reported.
    if (!finished || finished->kind != Job::Move || finished->cancelled)
        return;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "bestmove e2e4 ponder e7e5" gives e2e4; a line of one word gives nullopt. The word is passed
    // on unchecked.
    std::optional<QString> move;
    if (words.size() > 1)
        move = words[1];
    const int id = finished->id;
    // Works on copies, because m_snapshot may belong to the next job by the time this runs.
    _postToGui([this, id, move, completed] {
        if (m_guiCallback)
            m_guiCallback(id, move, completed);
    });
}

// ---------------------------------------------------------------- stop

void EngineManager::_joinReaders()
{
    // Comes after the process was ended and its pipes closed, since a reader blocked in readLine
    // would hold up the join.
    for (std::thread *t : {&m_readerThread, &m_stderrThread}) {
        if (!t->joinable())
            continue;
        if (t->get_id() == std::this_thread::get_id())
            t->detach();  // stop() called from a reader's own callback
        else
            t->join();
    }
}

void EngineManager::stop()
{
    // Marks the running job first, so that a bestmove still under way is not reported, and asks
    // the engine to leave its search before "quit" follows.
    cancel_pending();
    std::shared_ptr<ChildProcess> proc;
    {
        std::lock_guard lock(m_procMutex);
        // Emptying m_process tells the stdout reader that this end is intended, so processEnded is
        // not emitted. A repeated stop() finds no process and takes the short branch.
        proc = std::move(m_process);
        m_process.reset();
        ++m_generation;
    }
    {
        std::lock_guard lock(m_lock);
        // A delivery still waiting then finds an empty snapshot and does nothing. The engine's
        // name, author and options are kept and stay readable.
        m_currentJob.reset();
        m_queuedJob.reset();
        m_stopping = false;
        m_snapshot.clear();
        m_lastCompleted.clear();
        m_infoStrings.clear();
        m_deliveryPending = false;
    }
    if (proc) {
        _diagnostic(QStringLiteral("process_stop_begin pid=%1 exit=%2").arg(proc->pid()).arg(exitText(proc->exitCode())));
        bool ended = false;
        // Blocks the caller for up to 1 + 5 + 2 = 8 seconds when the engine ignores both "quit"
        // and terminate().
        if (proc->isRunning()) {
            _send_raw(QStringLiteral("quit"));
            // A short grace period lets the engine save its own files before we insist.
            ended = proc->waitForExit(1000);
            if (!ended) {
                proc->terminate();
                ended = proc->waitForExit(5000);
            }
            if (!ended) {
                proc->kill();
                proc->waitForExit(2000);
            }
        }
        // Closed only now: earlier, "quit" would have been refused, and a writer stuck on an
        // engine that reads nothing could hold up the join.
        _stopWriter();
        proc->closePipes();
        _joinReaders();
        _log(QStringLiteral(" Motore terminato."));
        _diagnostic(QStringLiteral("process_stop_end pid=%1 exit=%2").arg(proc->pid()).arg(exitText(proc->exitCode())));
    } else {
        _stopWriter();
        _joinReaders();
    }
    m_stdoutAlive = false;
}
