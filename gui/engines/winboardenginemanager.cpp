/*
 * Drives a chess engine over the WinBoard text protocol and hands its moves, analysis and claims
 * to the GUI. start() launches the process through an EngineChannel and waits for the feature
 * list; a move or analysis request then records the current job and writes the commands. Engine
 * lines come back on another thread through _handleLine(), which updates the job and snapshot and
 * queues callbacks with _postToGui(). Four mutexes split the shared state: m_lock for job,
 * features and snapshot, m_chanMutex for channel and generation, m_cbMutex for callbacks and
 * label, m_featureMutex for the handshake flags that start() waits on.
 */
#include "winboardenginemanager.h"

#include "base/boundedlogqueue.h"
#include "enginechannel.h"
#include "base/enginediagnosticlog.h"
#include "enginehost.h"
#include "base/clocksource.h"
#include "rules/chessboard.h"
#include "winboardparse.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <chrono>

namespace {

// Expands a leading tilde only when it stands alone or before a slash: "~/engines/a" becomes the
// home path plus "/engines/a", while "~bob/a" is returned unchanged.
QString expandUser(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// An absent exit code means that the process has not reported one yet, hence the word instead of a
// number.
QString exitText(const std::optional<int> &code)
{
    return code ? QString::number(*code) : QStringLiteral("running");
}

}  // namespace

// Stores the settings and launches nothing; start() does that. The parameters are trimmed so that
// a text of blanks counts as no parameters.
WinBoardEngineManager::WinBoardEngineManager(const QString &enginePath, EngineHost *host, GuiCallback guiCallback,
                                             BoundedLogQueue *logQueue, AnalysisCallback analysisCallback,
                                             DebugCallback debugCallback, const QString &debugLabel,
                                             const QString &commandLineParameters, QObject *parent)
    : EngineClient(parent),
      m_enginePath(enginePath),
      m_commandLineParameters(commandLineParameters.trimmed()),
      m_host(host),
      m_logQueue(logQueue),
      m_guiCallback(std::move(guiCallback)),
      m_analysisCallback(std::move(analysisCallback)),
      m_debugCallback(std::move(debugCallback)),
      m_debugLabel(debugLabel)
{
}

// The channel handlers capture this object, so the process has to be shut down before the members
// go away.
WinBoardEngineManager::~WinBoardEngineManager()
{
    stop();
}

// ---------------------------------------------------------------- accessors

void WinBoardEngineManager::setAnalysisCallback(AnalysisCallback cb)
{
    // The reader's handlers copy the callback under the same mutex and call the copy after
    // releasing it, so a callback may itself call these setters without a deadlock.
    std::lock_guard lock(m_cbMutex);
    m_analysisCallback = std::move(cb);
}

void WinBoardEngineManager::setDebugCallback(DebugCallback cb)
{
    std::lock_guard lock(m_cbMutex);
    m_debugCallback = std::move(cb);
}

void WinBoardEngineManager::setDebugLabel(const QString &label)
{
    std::lock_guard lock(m_cbMutex);
    m_debugLabel = label;
}

QString WinBoardEngineManager::debug_label() const
{
    std::lock_guard lock(m_cbMutex);
    return m_debugLabel;
}

// Returns a shared copy, so a caller can go on using the channel even if stop() or the watchdog
// takes it out of m_channel meanwhile.
std::shared_ptr<EngineChannel> WinBoardEngineManager::_channel() const
{
    std::lock_guard lock(m_chanMutex);
    return m_channel;
}

bool WinBoardEngineManager::isRunning() const
{
    const auto ch = _channel();
    return ch && ch->isRunning();
}

// Gives -1 when there is no channel.
qint64 WinBoardEngineManager::processId() const
{
    const auto ch = _channel();
    return ch ? ch->pid() : -1;
}

QString WinBoardEngineManager::engine_id_name() const
{
    std::lock_guard lock(m_lock);
    return m_idName;
}

QString WinBoardEngineManager::engine_id_author() const
{
    std::lock_guard lock(m_lock);
    return m_idAuthor;
}

QString WinBoardEngineManager::wb_protocol() const
{
    std::lock_guard lock(m_lock);
    return m_protocol;
}

std::vector<UciOption> WinBoardEngineManager::uci_options() const
{
    std::lock_guard lock(m_lock);
    return m_options;
}

QMap<QString, QString> WinBoardEngineManager::features() const
{
    std::lock_guard lock(m_lock);
    return m_features;
}

// A feature the engine did not announce is judged as an empty value.
bool WinBoardEngineManager::feature(const QString &key) const
{
    std::lock_guard lock(m_lock);
    return WinBoard::featureTrue(m_features.value(key));
}

AnalysisInfo WinBoardEngineManager::analysis_snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_snapshot;
}

AnalysisInfo WinBoardEngineManager::last_completed_analysis_snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_lastCompleted;
}

// 0 means that no job is current, the same value the analysis methods return when they refuse a
// request.
int WinBoardEngineManager::currentJobId() const
{
    std::lock_guard lock(m_lock);
    return m_currentJob ? m_currentJob->id : 0;
}

bool WinBoardEngineManager::stopping() const
{
    std::lock_guard lock(m_lock);
    return m_stopping;
}

// ---------------------------------------------------------------- logging

void WinBoardEngineManager::_diagnostic(const QString &message)
{
    // The diagnostic log gets the message as it is, the queue a one-line copy: a carriage return
    // becomes a blank and a line feed " | ", so "a\nb" is queued as "a | b".
    EngineDiagnosticLog::engine_diagnostic_log(debug_label(), message);
    if (m_logQueue) {
        QString flat = message;
        flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QStringLiteral(" | "));
        m_logQueue->put(QStringLiteral("[Engine diagnostic] ") + flat);
    }
}

// Queues the plain text and then passes it to _diagnostic(), which adds the prefixed copy. It
// takes m_cbMutex for the label, so it must not be called with that mutex held.
void WinBoardEngineManager::_log(const QString &message)
{
    if (m_logQueue)
        m_logQueue->put(message);
    _diagnostic(message);
}

// ---------------------------------------------------------------- start

bool WinBoardEngineManager::start(double handshakeTimeoutSeconds)
{
    // Blocks the caller until the feature list is complete, the engine ends or the time-out runs
    // out. A false result leaves no channel in place for a new process; a true one does not
    // promise version 2, as wb_protocol() tells which was found.
    const QFileInfo info(expandUser(m_enginePath));
    const QString resolved = info.absoluteFilePath();
    // Checked before anything is stopped, so a wrong path leaves an engine that is still running
    // untouched.
    if (!info.exists() || !info.isFile()) {
        _log(QStringLiteral(" ERRORE: File non trovato: ") + resolved);
        return false;
    }
    // A running engine is kept as it is, without a second handshake or a reset of its features.
    if (const auto existing = _channel(); existing && existing->isRunning())
        return true;
    // Clears what an ended process left behind: its channel, job, snapshots and watchdog.
    stop();

    QStringList args;
    if (!m_commandLineParameters.isEmpty()) {
        QString splitError;
        args = splitCommandLineParameters(m_commandLineParameters, &splitError);
        // Parameters that cannot be split do not prevent the start; the engine is launched without
        // them.
        if (!splitError.isEmpty()) {
            _log(QStringLiteral(" WB command line parameters error: ") + splitError);
            args.clear();
        }
    }
    {
        // Flags left from an earlier process would satisfy the waits below at once, so they are
        // reset before the new channel can deliver a line.
        std::lock_guard lock(m_featureMutex);
        m_anyFeature = m_featureDone = m_outputEnded = m_pong = m_refused = false;
        m_featurePairs = 0;
    }
    {
        std::lock_guard lock(m_lock);
        m_features.clear();
        m_options.clear();
        m_idName.clear();
        m_idAuthor.clear();
        m_protocol = QStringLiteral("WB");
        // The Chess960 warning is given once for each started process.
        m_warned960 = false;
    }
    quint64 generation;
    {
        std::lock_guard lock(m_chanMutex);
        // Each start, stop and watchdog kill raises the number. The handlers below keep the value
        // of their own start, which lets them recognise output from a process that has since been
        // replaced.
        generation = ++m_generation;
    }
    _log(QStringLiteral(" Avvio motore WinBoard: ") + info.fileName());

    EngineChannel::Handlers h;
    h.line = [this, generation](const QString &line) {
        {
            // Drops a late line from an old process, which could otherwise answer a job of the new
            // one.
            std::lock_guard lock(m_chanMutex);
            if (m_generation != generation)
                return;
        }
        _log(QStringLiteral("<<< ") + line);
        DebugCallback debug;
        QString label;
        {
            // Copied under the lock and called outside it, as the callback may take time or change
            // the callbacks.
            std::lock_guard lock(m_cbMutex);
            debug = m_debugCallback;
            label = m_debugLabel;
        }
        // An exception from the debug callback or the parser costs this one line; it is logged and
        // reading goes on.
        try {
            if (debug)
                debug(label, QStringLiteral("<"), line);
            _handleLine(line);
        } catch (const std::exception &e) {
            _diagnostic(QStringLiteral("wb_parser_error raw_line=\"%1\" error=%2").arg(line, QString::fromUtf8(e.what())));
        }
    };
    // Standard error is logged without a generation check, since it changes no state.
    h.errorLine = [this](const QString &line) { _log(QStringLiteral("[stderr] ") + line); };
    h.sent = [this](const QString &line) {
        _log(QStringLiteral(">>> ") + line);
        DebugCallback debug;
        QString label;
        {
            std::lock_guard lock(m_cbMutex);
            debug = m_debugCallback;
            label = m_debugLabel;
        }
        if (debug)
            debug(label, QStringLiteral(">"), line);
    };
    h.writeError = [this](const QString &error) { _log(QStringLiteral(" WB command error: ") + error); };
    // stop() and the watchdog raise the generation before they end the process, so only an end
    // they did not cause gets through to _handleEnded().
    h.ended = [this, generation](std::optional<int> code) {
        {
            std::lock_guard lock(m_chanMutex);
            if (m_generation != generation)
                return;
        }
        _handleEnded(code);
    };

    auto channel = std::make_shared<EngineChannel>(std::move(h));
    QString error;
    // A configured working directory wins; otherwise the engine runs in its own folder, where it
    // can find files it opens by relative name.
    QString workDir = workingDirectory().isEmpty() ? info.absolutePath() : workingDirectory();
    if (workDir.isEmpty())
        workDir = QDir::currentPath();
    // On failure the channel has not been stored in m_channel yet, so there is nothing to undo.
    if (!channel->start(resolved, args, workDir, true, &error)) {
        _log(QStringLiteral(" Errore avvio: ") + error);
        return false;
    }
    {
        std::lock_guard lock(m_chanMutex);
        m_channel = channel;
    }
    _diagnostic(QStringLiteral("process_started pid=%1 generation=%2").arg(channel->pid()).arg(generation));

    // The protocol expects "xboard" first; "protover 2" then asks for the feature list.
    _send_raw(QStringLiteral("xboard"));
    _send_raw(QStringLiteral("protover 2"));
    {
        // Version 2 engines answer with features at once; after a quiet spell the engine is
        // taken for version 1 instead of holding the caller for the whole time-out.
        using namespace std::chrono;
        // A steady clock keeps the deadlines right when the system time is changed during the
        // wait.
        const auto begin = steady_clock::now();
        const auto full = begin + duration_cast<steady_clock::duration>(duration<double>(handshakeTimeoutSeconds));
        // The first wait is cut to the overall time-out if that is shorter, so a small time-out is
        // not exceeded here.
        const auto quiet = std::min(full, begin + milliseconds(FirstFeatureWaitMs));
        std::unique_lock lock(m_featureMutex);
        m_featureCv.wait_until(lock, quiet, [this] { return m_anyFeature || m_featureDone || m_outputEnded; });
        // Some engines (GNU Chess) hold their output until further commands arrive: nudge
        // with a ping each second (a version 1 engine calls it unknown, harmlessly). A
        // version 2 engine answers with features or "pong", a version 1 engine usually with
        // an error; one that stays silent costs the whole time-out.
        for (int n = 1; !(m_anyFeature || m_pong || m_refused || m_outputEnded) && steady_clock::now() < full; ++n) {
            // Released while sending, because the reader needs this mutex to record the very
            // answer that is awaited.
            lock.unlock();
            _send_raw(QStringLiteral("ping %1").arg(n));
            lock.lock();
            // Waits one second at most and not past the deadline: with 0.3 s left, the last wait
            // is 0.3 s.
            m_featureCv.wait_until(lock, std::min(full, steady_clock::now() + milliseconds(1000)),
                                   [this] { return m_anyFeature || m_pong || m_refused || m_outputEnded; });
        }
        // GNU Chess 6.2.7 may answer only "feature done=0" and hold the rest back (its input
        // thread keeps a lock while it waits on standard input, so its output moves on only
        // when a new line arrives): ask again each second until the list comes.
        for (int asked = 0; (m_anyFeature || m_pong) && !(m_featureDone || m_outputEnded)
                            && steady_clock::now() < full; ++asked) {
            // The first pass only waits. Passes 1 to 3 repeat the request, about 1, 2 and 3
            // seconds in, as long as no more than one pair has come; a lone "done=0" counts as
            // one. With two or more pairs the list is under way and is just awaited.
            if (asked > 0 && asked <= 3 && m_featurePairs <= 1) {
                lock.unlock();
                _send_raw(QStringLiteral("protover 2"));
                lock.lock();
            }
            m_featureCv.wait_until(lock, std::min(full, steady_clock::now() + milliseconds(1000)),
                                   [this] { return m_featureDone || m_outputEnded; });
        }
    }
    // The waits also end when the output ends, so a process that quit during the handshake is told
    // apart here and cleaned up.
    if (!channel->isRunning()) {
        const QString code = exitText(channel->exitCode());
        _log(QStringLiteral(" Errore avvio: the engine ended during the WinBoard handshake (exit_code=%1)").arg(code));
        stop();
        return false;
    }
    {
        // Some features without a final "done=1" are still enough for version 2.
        std::lock_guard lock(m_lock);
        if (m_featureDone || !m_features.isEmpty())
            m_protocol = QStringLiteral("WB2");
        // An engine that sent no "myname" is called after its file: "engine-2.1.exe" gives
        // "engine-2.1".
        if (m_idName.isEmpty())
            m_idName = info.completeBaseName();
    }
    return true;
}

// ---------------------------------------------------------------- sending

void WinBoardEngineManager::_send_raw(const QString &line)
{
    // Without a channel the line is dropped silently, so callers need not check whether an engine
    // is running.
    if (const auto ch = _channel())
        ch->send(line);
}

void WinBoardEngineManager::send_command(const QString &line)
{
    _send_raw(line);
}

void WinBoardEngineManager::set_option(const QString &name, const QString &value)
{
    // Pondering is a command of its own in this protocol, not a declared option. The choice is
    // kept because make_move() sends it again for each search.
    if (name.compare(QLatin1String("ponder"), Qt::CaseInsensitive) == 0) {
        m_ponder = WinBoard::featureTrue(value);
        _send_raw(m_ponder ? QStringLiteral("hard") : QStringLiteral("easy"));
        return;
    }
    // The declaration is copied so that the line can be sent after m_lock is released.
    std::optional<UciOption> declared;
    {
        std::lock_guard lock(m_lock);
        for (const UciOption &o : m_options)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                declared = o;
    }
    if (!declared)
        return;  // threads, hash and other UCI-only settings mean nothing here
    // The protocol writes check options as 1 or 0, whatever wording the caller used for true and
    // false.
    QString v = value;
    if (declared->type == QLatin1String("check"))
        v = WinBoard::featureTrue(value) ? QStringLiteral("1") : QStringLiteral("0");
    // Sends the name in the engine's own spelling, as the search above ignores letter case.
    _send_raw(QStringLiteral("option ") + declared->name + QLatin1Char('=') + v);
}

// Sends nothing; the setting is copied into a job when that job begins, so a running one keeps its
// own.
void WinBoardEngineManager::set_chess960_position(bool enabled, const QString &startingFen)
{
    std::lock_guard lock(m_lock);
    m_chess960Enabled = enabled;
    m_chess960StartFen = enabled ? startingFen.trimmed() : QString();
}

// Hands over the collected messages and empties the list, so a message is returned once.
QStringList WinBoardEngineManager::get_info_strings()
{
    std::lock_guard lock(m_lock);
    QStringList out(m_infoStrings.begin(), m_infoStrings.end());
    m_infoStrings.clear();
    return out;
}

// ---------------------------------------------------------------- jobs

void WinBoardEngineManager::set_start_fen(const QString &fen)
{
    std::lock_guard lock(m_lock);
    // The standard position is stored as an empty string; _sync_moves() reads empty as "no special
    // start".
    m_startFen = fen.trimmed() == ChessBoard::StartFen ? QString() : fen.trimmed();
}

// Replays the moves on a board, brings the engine to the same position in force mode and returns
// that position as FEN, which make_move() keeps to read the engine's answer. The caller must not
// hold m_lock, which is taken here.
QString WinBoardEngineManager::_sync_moves(const QStringList &moves, bool chess960, const QString &startFen)
{
    bool usermove, setboard, crafty, fischer;
    {
        std::lock_guard lock(m_lock);
        usermove = WinBoard::featureTrue(m_features.value(QStringLiteral("usermove")));
        setboard = WinBoard::featureTrue(m_features.value(QStringLiteral("setboard")));
        crafty = m_idName.contains(QLatin1String("crafty"), Qt::CaseInsensitive);
        fischer = m_features.value(QStringLiteral("variants")).split(QLatin1Char(','))
                      .contains(QStringLiteral("fischerandom"));
        if (chess960 && !fischer && !m_warned960) {
            m_warned960 = true;
            _log(QStringLiteral(" WB engine does not announce the variant fischerandom: Chess960 may not work"));
        }
    }
    QString ordinaryStart;
    {
        std::lock_guard lock(m_lock);
        ordinaryStart = m_startFen;
    }
    // Each mode uses its own start position and ignores the other's; without one, the standard
    // position is used.
    const QString start = chess960 && !startFen.isEmpty() ? startFen
                          : !chess960 && !ordinaryStart.isEmpty() ? ordinaryStart
                                                                  : ChessBoard::StartFen;
    // A start FEN that cannot be read falls back to the standard position.
    auto board = ChessBoard::fromFen(start, chess960);
    if (!board)
        board = ChessBoard();
    QStringList texts;
    bool replayed = true;
    // The text is made before the move is pushed, because notation depends on the position it is
    // played from. For g1f3 the engine gets "usermove g1f3" if it announced usermove, "Nf3" if it
    // is Crafty, and "g1f3" otherwise.
    for (const QString &uci : moves) {
        const auto m = board->parseUci(uci);
        if (!m) {
            replayed = false;
            break;
        }
        QString text;
        if (usermove)
            text = QStringLiteral("usermove ") + board->uci(*m);
        else if (crafty)
            text = board->san(*m);
        else
            text = board->uci(*m);
        // The check and mate signs are cut off, so "O-O+" is sent as "O-O".
        if (chess960 && board->isCastling(*m) && !usermove)
            text = board->san(*m).remove(QLatin1Char('+')).remove(QLatin1Char('#'));  // "O-O" on any set-up
        texts << text;
        board->push(*m);
    }
    // One unreadable move makes the later ones meaningless, so the whole list is given up. The
    // returned FEN is then the standard start, which keeps engine and job on the same position.
    if (!replayed) {
        _log(QStringLiteral(" WB move list could not be replayed; the engine gets the start position"));
        board = ChessBoard();
        texts.clear();
        chess960 = false;
    }
    // With setboard just the final position is sent and the move texts stay unused; the engine
    // therefore does not see the earlier moves.
    if (setboard) {
        _send_raw(QStringLiteral("force"));
        if (chess960)
            _send_raw(QStringLiteral("variant fischerandom"));
        _send_raw(QStringLiteral("setboard ") + board->fen());
    } else {
        // "new" puts the engine on the standard position, ready to play Black; "force" must follow
        // before the moves, or it would start answering them.
        _send_raw(QStringLiteral("new"));
        _send_raw(QStringLiteral("force"));
        if (chess960)
            _send_raw(QStringLiteral("variant fischerandom"));
        if (!chess960 && replayed && start != ChessBoard::StartFen) {
            // No setboard: the opening position is set up in edit mode, which keeps the
            // side to move; one move from the start hands the move to Black first.
            bool blackToMove = false;
            QString lost;
            const QStringList edit = WinBoard::editCommands(start, &blackToMove, &lost);
            if (blackToMove)
                _send_raw(usermove ? QStringLiteral("usermove a2a3") : crafty ? QStringLiteral("a3") : QStringLiteral("a2a3"));
            for (const QString &line : edit)
                _send_raw(line);
            if (!lost.isEmpty())
                _log(QStringLiteral(" WB edit mode cannot pass on: ") + lost);
        }
        for (const QString &t : texts)
            _send_raw(t);
    }
    return board->fen();
}

// Starts a search and returns its job id at once; the move arrives later through the GUI callback
// with that id.
int WinBoardEngineManager::make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc, qint64 binc,
                                     std::optional<int> movestogo)
{
    // A watchdog armed for the previous search must not end the process during this one.
    _cancelWatchdog();
    bool chess960;
    QString startFen;
    int id;
    {
        std::lock_guard lock(m_lock);
        id = ++m_requestId;
        // The job is current before any command goes out, so an answer finds it. From here on a
        // move that belongs to the replaced job can no longer be told apart by its id, as engine
        // lines carry none.
        m_currentJob = Job{id, Job::Move, false, {}, m_chess960Enabled};
        m_stopping = false;
        m_snapshot.clear();
        // Copied so that the position is built from the same settings as the job, without holding
        // the lock.
        chess960 = m_chess960Enabled;
        startFen = m_chess960StartFen;
    }
    const QString fen = _sync_moves(moves, chess960, startFen);
    bool whiteToMove = true, computer;
    if (const auto b = ChessBoard::fromFen(fen, chess960))
        whiteToMove = b->turn() == zel::WHITE;
    {
        // The job may have ended or been replaced while the position was sent, so the FEN is
        // stored only if the id still matches.
        std::lock_guard lock(m_lock);
        if (m_currentJob && m_currentJob->id == id)
            m_currentJob->positionFen = fen;
        // Version 1 engines without features are not sent "computer".
        computer = m_protocol == QLatin1String("WB2") || !m_features.isEmpty();
    }
    // A phased control takes the minutes of the side about to move, since the two colours may have
    // different phases.
    const WinBoard::Level level =
        m_timeControl.phases
            ? WinBoard::levelForPhases(whiteToMove ? m_timeControl.whitePhaseMinutes : m_timeControl.blackPhaseMinutes,
                                       movestogo, winc, binc)
            : WinBoard::levelForIncrementMode(m_timeControl.baseMs, wtime, btime, winc, binc);
    const SearchLimits &limits = searchLimits();
    // A fixed time per move replaces the level command. "st" takes whole seconds and at least 1:
    // 2500 ms gives 2, 400 ms gives 1.
    if (limits.moveTimeMs > 0)
        _send_raw(QStringLiteral("st %1").arg(std::max<qint64>(1, limits.moveTimeMs / 1000)));
    else
        _send_raw(level.command());
    if (limits.depth > 0)
        _send_raw(QStringLiteral("sd %1").arg(limits.depth));
    if (computer)
        _send_raw(QStringLiteral("computer"));
    _send_raw(QStringLiteral("post"));
    _send_raw(m_ponder ? QStringLiteral("hard") : QStringLiteral("easy"));
    // The clocks are sent from the engine's side: with Black to move, wtime 60000 and btime 45000,
    // "time" is made from 45000 and "otim" from 60000.
    const qint64 own = whiteToMove ? wtime : btime, other = whiteToMove ? btime : wtime;
    _send_raw(QStringLiteral("time %1").arg(WinBoard::centiseconds(own)));
    _send_raw(QStringLiteral("otim %1").arg(WinBoard::centiseconds(other)));
    // Comes last, as it ends force mode and starts the search with the limits and clocks set
    // above.
    _send_raw(QStringLiteral("go"));
    return id;
}

// setboard must be announced, because both analysis methods send it. For analyze only an explicit
// refusal counts; an engine that does not mention it is taken to be able.
bool WinBoardEngineManager::_analysisPossible() const
{
    std::lock_guard lock(m_lock);
    const bool setboard = WinBoard::featureTrue(m_features.value(QStringLiteral("setboard")));
    const bool refusesAnalyze = m_features.contains(QStringLiteral("analyze"))
                                && !WinBoard::featureTrue(m_features.value(QStringLiteral("analyze")));
    return setboard && !refusesAnalyze;
}

// Starts open-ended analysis of a position and returns the job id, or 0 when the engine cannot
// analyse. Results come through the analysis callback until stop_analysis() or another job.
int WinBoardEngineManager::update_analysis_position(const QString &fen)
{
    if (!_analysisPossible())
        return 0;
    _cancelWatchdog();
    int id;
    {
        std::lock_guard lock(m_lock);
        id = ++m_requestId;
        m_currentJob = Job{id, Job::Analysis, false, fen, m_chess960Enabled};
        m_stopping = false;
        m_snapshot.clear();
    }
    _send_raw(QStringLiteral("force"));
    _send_raw(QStringLiteral("setboard ") + fen);
    _send_raw(QStringLiteral("analyze"));
    return id;
}

// Analysis with a node limit kept on this side: _handleLine() watches the reported node count and
// ends the job when it reaches the limit. Returns 0 for a limit of zero or less or an engine that
// cannot analyse.
int WinBoardEngineManager::analyse_nodes(const QString &fen, qint64 nodes)
{
    if (nodes <= 0 || !_analysisPossible())
        return 0;
    _cancelWatchdog();
    bool wasAnalysing = false;
    int id;
    {
        std::lock_guard lock(m_lock);
        // Read before the job is overwritten; it decides whether the engine has to leave analysis
        // mode first.
        wasAnalysing = m_currentJob && m_currentJob->kind != Job::Move;
        id = ++m_requestId;
        m_currentJob = Job{id, Job::Nodes, false, fen, m_chess960Enabled, nodes};
        m_stopping = false;
        // A node count left from an earlier search could reach the new limit at once.
        m_snapshot.clear();
    }
    if (wasAnalysing)
        _send_raw(QStringLiteral("exit"));
    _send_raw(QStringLiteral("force"));
    _send_raw(QStringLiteral("setboard ") + fen);
    _send_raw(QStringLiteral("analyze"));
    return id;
}

// Ends a node-limited job that the reader has already taken out of m_currentJob, and reports the
// first move of the last pv as its result. Must be called without m_lock, as it sends and posts.
void WinBoardEngineManager::_finishNodesJob(const Job &job, const AnalysisInfo &snapshot)
{
    _send_raw(QStringLiteral("exit"));
    _send_raw(QStringLiteral("force"));
    std::optional<QString> uci;
    // For a pv of "e2e4 e7e5" this is "e2e4"; leading blanks are skipped.
    const QString first = snapshot.value(QStringLiteral("pv")).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (const auto board = ChessBoard::fromFen(job.positionFen, job.chess960); board && !first.isEmpty()) {
        // The engine may write its pv in coordinates or in SAN, so the form is tested first. If
        // the pv is empty or its move does not fit the position, the callback still comes, with no
        // move.
        auto m = WinBoard::isCoordinateMove(first) ? board->parseUci(first.toLower()) : board->parseSan(first);
        if (m && board->isLegal(*m))
            uci = board->uci(*m);
    }
    const int id = job.id;
    _postToGui([this, id, uci, snapshot] {
        if (m_guiCallback)
            m_guiCallback(id, uci, snapshot);
    });
}

void WinBoardEngineManager::stop_analysis()
{
    // Like the UCI client, a running move search is left alone.
    {
        std::lock_guard lock(m_lock);
        if (!m_currentJob || m_currentJob->kind == Job::Move)
            return;
        // Cleared before "exit" is sent, so thinking lines still on their way find no job and are
        // ignored.
        m_currentJob.reset();
    }
    _send_raw(QStringLiteral("exit"));
    _send_raw(QStringLiteral("force"));
}

// Gives up the current job without a callback. A move search is told to move at once and its
// answer is discarded; an analysis is simply left.
void WinBoardEngineManager::cancel_pending()
{
    std::optional<Job> job;
    {
        std::lock_guard lock(m_lock);
        job = std::move(m_currentJob);
        // Moving from an optional leaves it holding a moved-from job, so it has to be reset to
        // count as empty.
        m_currentJob.reset();
    }
    if (job && job->kind == Job::Move && isRunning()) {
        {
            std::lock_guard lock(m_lock);
            // Marks that an answer to "?" is owed. _handleMove() clears it when the move comes; if
            // it is still set when the watchdog fires, the process is killed.
            m_stopping = true;
        }
        _send_raw(QStringLiteral("?"));
        _armWatchdog();
        return;
    }
    if (job && job->kind != Job::Move)
        _send_raw(QStringLiteral("exit"));
    _send_raw(QStringLiteral("force"));
}

// ---------------------------------------------------------------- watchdog

void WinBoardEngineManager::_armWatchdog()
{
    // Keeps at most one watchdog pending.
    _cancelWatchdog();
    quint64 generation;
    {
        std::lock_guard lock(m_chanMutex);
        generation = m_generation;
    }
    m_watchdogGeneration = generation;
    // The timer may fire after this object is gone; the guarded pointer then makes the call do
    // nothing.
    QPointer<WinBoardEngineManager> self(this);
    auto fire = [self, generation] {
        if (self)
            self->_watchdogFired(generation);
    };
    // Uses the supplied clock if there is one, otherwise a Qt timer owned by this object.
    if (m_clock) {
        m_watchdogClockId = m_clock->single_shot(StopWatchdogMs, fire);
    } else {
        auto *t = new QTimer(this);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, [t, fire] {
            t->deleteLater();
            fire();
        });
        t->start(StopWatchdogMs);
        m_watchdogTimer = t;
    }
}

// May be called with nothing armed. Both kinds of timer are handled, and the handles are cleared
// so that a later call does not cancel twice.
void WinBoardEngineManager::_cancelWatchdog()
{
    if (m_clock && m_watchdogClockId)
        m_clock->cancel(m_watchdogClockId);
    m_watchdogClockId = 0;
    if (m_watchdogTimer) {
        m_watchdogTimer->stop();
        m_watchdogTimer->deleteLater();
    }
    m_watchdogTimer = nullptr;
}

void WinBoardEngineManager::_watchdogFired(quint64 generation)
{
    m_watchdogClockId = 0;
    m_watchdogTimer = nullptr;
    {
        std::lock_guard lock(m_lock);
        // The engine has answered, or a new job has begun, since the watchdog was armed.
        if (!m_stopping)
            return;
        m_stopping = false;
    }
    std::shared_ptr<EngineChannel> ch;
    {
        std::lock_guard lock(m_chanMutex);
        // The process this watchdog was set for is already gone or replaced, and the new one must
        // be left alone.
        if (m_generation != generation || !m_channel)
            return;
        ch = std::move(m_channel);
        m_channel.reset();
        // Raised before the kill, so the end of this process is not reported as unexpected.
        ++m_generation;
    }
    _log(QStringLiteral(" WB engine did not answer \"?\" within %1 ms: process killed").arg(StopWatchdogMs));
    // Called after m_chanMutex is released, because the channel's handlers take that mutex too.
    ch->kill();
}

// ---------------------------------------------------------------- GUI hand-over

bool WinBoardEngineManager::_postToGui(std::function<void()> fn)
{
    // Queues the call through the host if there is one, else through this object's event loop, and
    // drops it if the object has been destroyed by then. The result tells whether it was queued.
    QPointer<WinBoardEngineManager> self(this);
    auto guarded = [self, fn = std::move(fn)] {
        if (self)
            fn();
    };
    if (m_host)
        return m_host->enqueue_engine_gui_callback(std::move(guarded));
    return QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection);
}

void WinBoardEngineManager::_emitClaim(const QString &kind, const QString &detail)
{
    // Through the same queue as the moves, so a claim never overtakes the move before it
    // (a "1-0 {White mates}" arrives after the mating move).
    _postToGui([this, kind, detail] { emit engineClaim(kind, detail); });
}

// Joins updates: if three thinking lines arrive before the GUI gets to run, one call is queued and
// delivers the merged state of all three.
void WinBoardEngineManager::_requestAnalysisDelivery()
{
    {
        std::lock_guard lock(m_lock);
        if (m_deliveryPending)
            return;
        m_deliveryPending = true;
    }
    if (!_postToGui([this] { _deliverAnalysis(); })) {
        std::lock_guard lock(m_lock);
        // If queuing failed, the flag must be taken back, or later requests would return early and
        // no analysis would be shown.
        m_deliveryPending = false;
    }
}

void WinBoardEngineManager::_deliverAnalysis()
{
    AnalysisInfo copy;
    {
        std::lock_guard lock(m_lock);
        copy = m_snapshot;
        // Cleared under the same lock as the copy, so a line merged afterwards asks for a new
        // delivery and is not lost.
        m_deliveryPending = false;
    }
    AnalysisCallback cb;
    {
        std::lock_guard lock(m_cbMutex);
        cb = m_analysisCallback;
    }
    // The snapshot may have been emptied by a new job or stop() since the request was queued.
    if (cb && !copy.isEmpty())
        cb(copy);
}

// ---------------------------------------------------------------- reader

void WinBoardEngineManager::_handleFeatures(const QString &line)
{
    // Stores the announced features, confirms them to the engine and then wakes start(). Later
    // lines are taken the same way and overwrite earlier values of the same key.
    const auto pairs = WinBoard::parseFeatureLine(line);
    bool done = false;
    {
        std::lock_guard lock(m_lock);
        if (!pairs.empty())
            m_protocol = QStringLiteral("WB2");  // features may come after the handshake's wait
        for (const auto &[key, value] : pairs) {
            m_features.insert(key, value);
            if (key == QLatin1String("myname"))
                m_idName = value.trimmed();
            else if (key == QLatin1String("author") || key == QLatin1String("authors"))
                m_idAuthor = value.trimmed();
            else if (key == QLatin1String("option")) {
                // An option declared again replaces the earlier entry and keeps its place. The
                // declarations are collected in m_options, since m_features holds just the last
                // value under the key "option".
                if (auto opt = WinBoard::parseOptionFeature(value)) {
                    auto it = std::find_if(m_options.begin(), m_options.end(),
                                           [&](const UciOption &o) { return o.name == opt->name; });
                    if (it != m_options.end())
                        *it = std::move(*opt);
                    else
                        m_options.push_back(std::move(*opt));
                }
            } else if (key == QLatin1String("done") && WinBoard::featureTrue(value)) {
                m_protocol = QStringLiteral("WB2");
                done = true;
            }
        }
    }
    // Every pair is confirmed, including unknown ones and "done": "feature setboard=1 done=1" is
    // answered with "accepted setboard" and "accepted done".
    for (const auto &pair : pairs)
        _send_raw(QStringLiteral("accepted ") + pair.first);
    {
        // Set after the features are stored, so start() finds the name and the protocol in place
        // when it wakes. The flags are only ever raised here; a later line without "done" does not
        // undo a finished list.
        std::lock_guard lock(m_featureMutex);
        m_anyFeature = m_anyFeature || !pairs.empty();
        m_featurePairs += int(pairs.size());
        m_featureDone = m_featureDone || done;
    }
    m_featureCv.notify_all();
}

void WinBoardEngineManager::_handleLine(const QString &line)
{
    // The tests run from the most specific form to the general one; a line that is taken by one of
    // them does not reach classifyLine().
    if (line.startsWith(QLatin1String("feature "))) {
        _handleFeatures(line);
        return;
    }
    if (line.startsWith(QLatin1String("pong"))) {
        {
            std::lock_guard lock(m_featureMutex);
            // The number after "pong" is not compared, because any answer shows start() that the
            // engine is listening.
            m_pong = true;
        }
        m_featureCv.notify_all();
        return;
    }
    if (WinBoard::looksLikeThinking(line)) {
        const auto info = WinBoard::parseThinkingLine(line);
        if (!info)
            return;
        std::optional<Job> reached;
        AnalysisInfo snapshot;
        {
            std::lock_guard lock(m_lock);
            // Thinking output without a job, such as lines still arriving after a stop, must not
            // change the snapshot.
            if (!m_currentJob || m_currentJob->cancelled)
                return;
            // Fields missing from this line keep their earlier values, so the snapshot is the
            // latest known state and not just the last line.
            for (auto it = info->begin(); it != info->end(); ++it)
                m_snapshot.insert(it.key(), it.value());
            // With a limit of 50000, a count of 48210 lets the search go on and 50312 ends it, so
            // the limit is normally overshot a little. A snapshot without a node count reads as 0
            // and does not end it.
            if (m_currentJob->kind == Job::Nodes
                && m_snapshot.value(QStringLiteral("nodes")).toLongLong() >= m_currentJob->nodeLimit) {
                // Taken out under the lock, so further lines no longer find the job and it is
                // finished once.
                reached = std::move(m_currentJob);
                m_currentJob.reset();
                snapshot = m_snapshot;
                m_lastCompleted = m_snapshot;
            }
        }
        if (reached) {
            _finishNodesJob(*reached, snapshot);
            return;
        }
        _requestAnalysisDelivery();
        return;
    }
    const WinBoard::EngineLine said = WinBoard::classifyLine(line);
    switch (said.kind) {
    case WinBoard::EngineLine::Move:
        _handleMove(said.text);
        break;
    case WinBoard::EngineLine::TellUser: {
        std::lock_guard lock(m_lock);
        m_infoStrings.push_back(said.text);
        // Keeps the newest 2000 messages in case nobody collects them.
        while (m_infoStrings.size() > 2000)
            m_infoStrings.pop_front();
        break;
    }
    case WinBoard::EngineLine::Resign: {
        bool wasSearching = false;
        {
            std::lock_guard lock(m_lock);
            // The engine will not move after resigning: its search ends here.
            if (m_currentJob && m_currentJob->kind == Job::Move && !m_currentJob->cancelled) {
                // The job ends without a move callback; the resign claim below is what the GUI
                // hears instead.
                wasSearching = true;
                m_lastCompleted = m_snapshot;
                m_currentJob.reset();
            }
        }
        _log(QStringLiteral(" WB engine resigns") + (wasSearching ? QString() : QStringLiteral(" (outside its turn)")));
        _emitClaim(QStringLiteral("resign"), said.text);
        break;
    }
    case WinBoard::EngineLine::OfferDraw:
        _log(QStringLiteral(" WB engine offers a draw"));
        _emitClaim(QStringLiteral("offer_draw"), {});
        break;
    case WinBoard::EngineLine::Result:
        _log(QStringLiteral(" WB engine claims a result: ") + said.text);
        _emitClaim(QStringLiteral("result"), said.text);
        break;
    case WinBoard::EngineLine::IllegalMove:
        {
            std::lock_guard lock(m_featureMutex);
            // A refusal also answers the handshake's ping, so start() stops pinging.
            m_refused = true;
        }
        m_featureCv.notify_all();
        _log(QStringLiteral(" WB engine refused a move as illegal: ") + said.text);
        _emitClaim(QStringLiteral("refused"), said.text);
        break;
    case WinBoard::EngineLine::Error:
        _log(QStringLiteral(" WB engine error: ") + said.text);
        {
            std::lock_guard lock(m_featureMutex);
            // A version 1 engine usually answers the unknown "ping" with an error, which ends the
            // ping loop early.
            m_refused = true;
        }
        m_featureCv.notify_all();
        break;
    case WinBoard::EngineLine::None:
        break;
    }
}

// Takes the current job, turns the engine's move into UCI notation for the job's position and
// queues the GUI callback with the snapshot of that search.
void WinBoardEngineManager::_handleMove(const QString &text)
{
    std::optional<Job> job;
    AnalysisInfo completed;
    {
        std::lock_guard lock(m_lock);
        job = std::move(m_currentJob);
        m_currentJob.reset();
        completed = m_snapshot;
        m_lastCompleted = m_snapshot;
        // The engine has answered, so a pending watchdog will find nothing to do.
        m_stopping = false;
    }
    if (!job || job->cancelled || job->kind != Job::Move)
        return;  // the answer to "?" or to a job that was replaced
    // The engine's own text is passed on when there is no position to check it against, or when a
    // coordinate move proves illegal; that case is logged and left to the receiver of the
    // callback.
    QString uci = text;
    if (!job->positionFen.isEmpty()) {
        const auto board = ChessBoard::fromFen(job->positionFen, job->chess960);
        if (board && WinBoard::isCoordinateMove(text)) {
            // Already coordinates; only the letter case of a promotion is normalised.
            if (const auto m = board->parseUci(text.toLower()))
                uci = board->uci(*m);
            else
                _log(QStringLiteral(" WB engine played an illegal move: ") + text);
        } else if (board) {
            const auto m = board->parseSan(text);
            // Unreadable SAN has no UCI form to pass on, so a claim is emitted in place of the
            // move callback.
            if (!m) {
                _log(QStringLiteral(" WB move parse error: ") + text);
                _emitClaim(QStringLiteral("bad_move"), text);
                return;
            }
            uci = board->uci(*m);
        }
    }
    const int id = job->id;
    _postToGui([this, id, uci, completed] {
        if (m_guiCallback)
            m_guiCallback(id, uci, completed);
    });
}

// Handles an end that stop() or the watchdog did not cause: wakes a waiting handshake, drops the
// job without a callback and emits processEnded from the event loop of this object's thread.
void WinBoardEngineManager::_handleEnded(std::optional<int> exitCode)
{
    {
        std::lock_guard lock(m_featureMutex);
        m_outputEnded = true;
    }
    m_featureCv.notify_all();
    const QString code = exitText(exitCode);
    _log(QStringLiteral(" Motore terminato inaspettatamente (exit_code=%1)").arg(code));
    {
        std::lock_guard lock(m_lock);
        m_currentJob.reset();
        m_stopping = false;
    }
    QPointer<WinBoardEngineManager> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, code] {
            if (self)
                emit self->processEnded(code);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- stop

void WinBoardEngineManager::stop()
{
    // Must come while the channel is still in place, so that a running search is interrupted
    // before "quit". It may arm the watchdog, which the next line cancels, since the shutdown
    // below has its own time limits.
    cancel_pending();
    _cancelWatchdog();
    std::shared_ptr<EngineChannel> ch;
    {
        std::lock_guard lock(m_chanMutex);
        ch = std::move(m_channel);
        m_channel.reset();
        // From here on, late lines and the end of the old process are ignored by its handlers.
        ++m_generation;
    }
    {
        std::lock_guard lock(m_lock);
        m_currentJob.reset();
        m_stopping = false;
        m_snapshot.clear();
        m_lastCompleted.clear();
        m_infoStrings.clear();
        // A delivery that is still queued will find an empty snapshot and call nothing.
        m_deliveryPending = false;
    }
    // Makes a repeated stop, or one before the first start, end here.
    if (!ch)
        return;
    _diagnostic(QStringLiteral("process_stop_begin pid=%1").arg(ch->pid()));
    // A short grace lets the engine leave on "quit" (and save what it keeps) before it is
    // terminated.
    ch->shutdown(QStringLiteral("quit"), 500, 3000);
    _log(QStringLiteral(" Motore terminato."));
    // The local pointer keeps the channel alive, so its pid and exit code can still be read.
    _diagnostic(QStringLiteral("process_stop_end pid=%1 exit=%2").arg(ch->pid()).arg(exitText(ch->exitCode())));
}
