/*
 * Plays one game between two engines, from starting their processes to the final record. start()
 * replays the opening, brings up both engines and hands the board to a GameRunner, whose ply and
 * end callbacks fill m_result. Every ending except abort() goes through _finish(), where the first
 * one counts; teardown and the finished signal follow on a later turn of the event loop. Engine
 * answers travel through an EngineHost to the game's thread. An engine may outlive its game:
 * _teardown() detaches it from host and thread and gives it to the pool, where a later game's
 * _makeEngine() looks first.
 */
#include "enginegame.h"

#include "engines/enginehost.h"
#include "base/clocksource.h"
#include "engines/enginemanager.h"
#include "engines/winboardenginemanager.h"
#include "play/gameend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <cmath>

// ---------------------------------------------------------------- time control

std::optional<TimeControlSpec> TimeControlSpec::parse(const QString &text)
{
    // Groups are moves, base seconds, increment seconds, delay kind and delay seconds. "40/60+0.5"
    // gives moves 40, baseMs 60000 and incrementMs 500.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d+)/)?(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?(?:\s+(delay|bronstein)=(\S+))?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    TimeControlSpec tc;
    tc.moves = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
    tc.baseMs = qRound64(m.captured(2).toDouble() * 1000.0);
    tc.incrementMs = m.captured(3).isEmpty() ? 0 : qRound64(m.captured(3).toDouble() * 1000.0);
    // The base must lie above zero and within seven days, the increment within one hour.
    if (tc.baseMs <= 0 || tc.baseMs > 86400000LL * 7 || tc.incrementMs > 3600000)
        return std::nullopt;
    // moves has to be set by now, because setDelay() refuses a delay when it is above zero.
    if (!m.captured(4).isEmpty() && !tc.setDelay(m.captured(4), m.captured(5)))
        return std::nullopt;
    return tc;
}

bool TimeControlSpec::setDelay(const QString &key, const QString &seconds)
{
    // parse() captures the delay value as any run of non-blanks, so its form is checked here. A
    // refused call leaves the object as it was.
    static const QRegularExpression number(QStringLiteral(R"(^\d+(?:\.\d+)?$)"));
    if (!number.match(seconds).hasMatch() || moves > 0)
        return false;  // delays go with a control for the whole game
    const qint64 ms = qRound64(seconds.toDouble() * 1000.0);
    if (ms > 3600000)
        return false;
    if (key == QLatin1String("delay"))
        delay = Delay::Simple;
    else if (key == QLatin1String("bronstein"))
        delay = Delay::Bronstein;
    else
        return false;
    delayMs = ms;
    return true;
}

static QString secondsText(qint64 ms)
{
    // 60000 gives "60" and 1500 gives "1.5". Ten significant digits are enough for the longest
    // base parse() accepts, which has six before the point and three after it.
    return ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'g', 10);
}

QString TimeControlSpec::text() const
{
    QString t = moves > 0 ? QString::number(moves) + QLatin1Char('/') : QString();
    t += secondsText(baseMs);
    if (incrementMs > 0)
        t += QLatin1Char('+') + secondsText(incrementMs);
    if (delay != Delay::None)
        t += (delay == Delay::Simple ? QStringLiteral(" delay=") : QStringLiteral(" bronstein=")) + secondsText(delayMs);
    return t;
}

QString TimeControlSpec::pgnHeader() const
{
    // A pure delay gets its tag from TimeControl. The other controls are written as in text(), but
    // without a delay part.
    if (delay != Delay::None && moves == 0 && incrementMs == 0)
        return control().pgnTag();
    QString t = moves > 0 ? QString::number(moves) + QLatin1Char('/') : QString();
    t += secondsText(baseMs);
    if (incrementMs > 0)
        t += QLatin1Char('+') + secondsText(incrementMs);
    return t;
}

TimeControl TimeControlSpec::control() const
{
    TimeControl tc;
    if (delay == Delay::Simple)
        tc = TimeControl::delay(baseMs, delayMs);
    else if (delay == Delay::Bronstein)
        tc = TimeControl::bronstein(baseMs, delayMs);
    else if (moves > 0)
        tc = TimeControl::phases({TimePeriod{moves, baseMs}});
    else
        tc = TimeControl::fischer(baseMs, incrementMs);
    // The delay and phase constructors above are given no increment, so it is set here for all
    // kinds: "40/60+0.5" keeps its 500 ms.
    tc.incrementMs = incrementMs;
    return tc;
}

// ---------------------------------------------------------------- records

QJsonObject EngineSpec::toJson() const
{
    QJsonObject o{{"name", name}, {"cmd", command}, {"protocol", protocol}};
    if (!arguments.isEmpty())
        o.insert("args", QJsonArray::fromStringList(arguments));
    if (!directory.isEmpty())
        o.insert("dir", directory);
    if (!personality.isEmpty())
        o.insert("personality", personality);
    QJsonObject opts;
    // Options are stored as an array of pairs because their order matters when they are sent; a
    // JSON object would sort them by key.
    QJsonArray order;
    for (const auto &[k, v] : options) {
        order.append(QJsonArray{k, v});
    }
    if (!order.isEmpty())
        o.insert("options", order);
    if (timeControl)
        o.insert("tc", timeControl->text());
    if (limits.any())
        o.insert("limits", limits.toJson());
    // Written only when set, so that an unset choice stays distinct from "off" after a round trip
    // through fromJson().
    if (restart)
        o.insert("restart", *restart ? QStringLiteral("on") : QStringLiteral("off"));
    return o;
}

EngineSpec EngineSpec::fromJson(const QJsonObject &o)
{
    EngineSpec s;
    s.name = o.value("name").toString();
    s.command = o.value("cmd").toString();
    for (const auto &a : o.value("args").toArray())
        s.arguments << a.toString();
    s.directory = o.value("dir").toString();
    s.protocol = o.value("protocol").toString(QStringLiteral("uci"));
    s.personality = o.value("personality").toString();
    // Two shapes are read: the array of pairs that toJson() writes, in its own order, and a plain
    // object, which comes in key order. Array entries that are not pairs are skipped.
    const QJsonValue opts = o.value("options");
    if (opts.isArray()) {
        for (const auto &pair : opts.toArray())
            if (pair.isArray() && pair.toArray().size() == 2)
                s.options.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    } else if (opts.isObject()) {
        const QJsonObject obj = opts.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            s.options.append({it.key(), it.value().toVariant().toString()});
    }
    // Going through a variant also accepts a bare number: 60 is read as "60", one minute. A text
    // that does not parse leaves the control unset, and start() then uses the game's common one.
    if (o.contains("tc"))
        s.timeControl = TimeControlSpec::parse(o.value("tc").toVariant().toString());
    s.limits = SearchLimits::fromJson(o.value("limits").toObject());
    if (o.contains("restart"))
        s.restart = o.value("restart").toString() != QLatin1String("off");
    return s;
}

QString EngineSpec::resolvedCommand() const
{
    if (command.isEmpty())
        return {};
    // A command with a slash is a path. If relative, it is tried under directory first and then
    // against the current folder. The result may name a file that does not exist; _makeEngine()
    // checks that.
    if (command.contains(QLatin1Char('/'))) {
        QFileInfo fi(directory.isEmpty() || QDir::isAbsolutePath(command) ? command : QDir(directory).filePath(command));
        if (!fi.exists() && !directory.isEmpty())
            fi = QFileInfo(command);
        return fi.absoluteFilePath();
    }
    // A bare name is looked up on PATH, then in the two games folders, and last in the engine's
    // own directory. Empty means not found.
    QString found = QStandardPaths::findExecutable(command);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(command, {QStringLiteral("/usr/games"), QStringLiteral("/usr/local/games")});
    if (found.isEmpty() && !directory.isEmpty() && QFileInfo(QDir(directory).filePath(command)).isFile())
        found = QDir(directory).filePath(command);
    return found;
}

QJsonObject GameOpening::toJson() const
{
    QJsonObject o;
    if (!fen.isEmpty())
        o.insert("fen", fen);
    if (!moves.isEmpty())
        o.insert("moves", moves.join(QLatin1Char(' ')));
    return o;
}

GameOpening GameOpening::fromJson(const QJsonObject &o)
{
    GameOpening g;
    g.fen = o.value("fen").toString();
    g.moves = o.value("moves").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return g;
}

// ---------------------------------------------------------------- host

class DirectEngineHost : public EngineHost {
public:
    explicit DirectEngineHost(QObject *context) : m_context(context) {}
    bool enqueue_engine_gui_callback(std::function<void()> fn) override
    {
        QPointer<QObject> ctx = m_context;
        if (!ctx)
            return false;
        // Queued, so fn runs in the context's thread even when an engine's reader thread calls
        // this. Qt drops calls still waiting when the context is destroyed.
        return QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection);
    }
    bool enqueue_engine_talk_message(const QString &, EngineClient *) override { return true; }

private:
    QPointer<QObject> m_context;
};

std::unique_ptr<EngineHost> makeDirectEngineHost(QObject *context)
{
    return std::make_unique<DirectEngineHost>(context);
}

// The host of an engine kept between games: hands the engine's answers to the host of the
// game that holds it. What the engine sent for an earlier holder (or while idle) is
// dropped: each hand-over starts a new generation, checked where the answer is run.
class EngineRelayHost : public EngineHost, public std::enable_shared_from_this<EngineRelayHost> {
public:
    void setTarget(EngineHost *host)
    {
        std::lock_guard lock(m_lock);
        m_target = host;
        ++m_generation;
    }
    bool enqueue_engine_gui_callback(std::function<void()> fn) override
    {
        // The lock is held during the call to the target, so once setTarget() returns, the
        // previous host is no longer in use here. The target must queue fn and not run it in
        // place, since current() takes the same lock.
        std::lock_guard lock(m_lock);
        if (!m_target)
            return false;
        // The queued answer may outlive the relay, hence the weak pointer. It works only while the
        // relay is owned by a shared_ptr.
        std::weak_ptr<EngineRelayHost> self = weak_from_this();
        // An answer queued under generation 3 is dropped if setTarget() has made it 4 before the
        // answer runs, even when the target is the same host again.
        return m_target->enqueue_engine_gui_callback([self, generation = m_generation, fn = std::move(fn)] {
            const auto relay = self.lock();
            if (relay && relay->current(generation))
                fn();
        });
    }
    bool enqueue_engine_talk_message(const QString &text, EngineClient *engine) override
    {
        std::lock_guard lock(m_lock);
        return m_target ? m_target->enqueue_engine_talk_message(text, engine) : true;
    }

private:
    bool current(quint64 generation)
    {
        // The lock is released before fn runs, so fn may itself lead to calls on this relay.
        std::lock_guard lock(m_lock);
        return m_target && generation == m_generation;
    }
    std::mutex m_lock;
    EngineHost *m_target = nullptr;
    quint64 m_generation = 0;
};

// ---------------------------------------------------------------- pool

static void setDebugCallback(EngineClient *engine, EngineManager::DebugCallback cb, const QString &label)
{
    // A client of neither kind is left as it is.
    if (auto *uci = qobject_cast<EngineManager *>(engine)) {
        uci->setDebugCallback(std::move(cb));
        uci->setDebugLabel(label);
    } else if (auto *wb = qobject_cast<WinBoardEngineManager *>(engine)) {
        wb->setDebugCallback(std::move(cb));
        wb->setDebugLabel(label);
    }
}

static void endKept(KeptEngine &kept)
{
    if (!kept.client)
        return;
    // _teardown() leaves a kept engine without a thread, and Qt lets the current thread adopt such
    // an object. It must belong here before it is stopped and destroyed.
    if (kept.client->thread() != QThread::currentThread())
        kept.client->moveToThread(QThread::currentThread());  // pulled from no thread
    // The relay is silenced first, so that whatever the engine still sends while stopping reaches
    // no game.
    if (kept.relay)
        kept.relay->setTarget(nullptr);
    kept.client->stop();
    kept.client.reset();
}

EnginePool::~EnginePool()
{
    clear();
}

std::optional<KeptEngine> EnginePool::take(const QString &participant)
{
    std::lock_guard lock(m_lock);
    // One participant may have several idle engines; the one given first is taken first. Ownership
    // passes to the caller, who must also check that the process still lives.
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
        if (it->first == participant) {
            KeptEngine kept = std::move(it->second);
            m_idle.erase(it);
            return kept;
        }
    return std::nullopt;
}

void EnginePool::give(const QString &participant, KeptEngine engine)
{
    // The engine must already be without a thread: the next taker may be on another one and could
    // not pull it from there.
    std::lock_guard lock(m_lock);
    m_idle.emplace_back(participant, std::move(engine));
}

void EnginePool::clear()
{
    std::vector<std::pair<QString, KeptEngine>> idle;
    {
        // The list is emptied under the lock but the engines are ended outside it, so a slow stop
        // does not hold up take() or give() on other threads.
        std::lock_guard lock(m_lock);
        idle.swap(m_idle);
    }
    for (auto &entry : idle)
        endKept(entry.second);
}

int EnginePool::idleCount() const
{
    std::lock_guard lock(m_lock);
    return int(m_idle.size());
}

// ---------------------------------------------------------------- game

static qint64 nowUs()
{
    // One monotonic clock shared by all threads and started at the first call. Its values are
    // never negative, which leaves -1 free to mean "no stamp".
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.nsecsElapsed() / 1000;
}

static QString joinArguments(const QStringList &args)
{
    QStringList out;
    for (QString a : args) {
        // Quotes keep the boundaries between arguments in the joined line: My Book.bin becomes "My
        // Book.bin", and an empty argument becomes "" instead of vanishing.
        if (a.contains(QLatin1Char(' ')) || a.contains(QLatin1Char('"')) || a.isEmpty())
            a = QLatin1Char('"') + a.replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
        out << a;
    }
    return out.join(QLatin1Char(' '));
}

EngineGame::EngineGame(EngineSpec white, EngineSpec black, GameOpening opening, Options options, EngineHost *host,
                       BoundedLogQueue *log, QObject *parent)
    : QObject(parent), m_spec{std::move(white), std::move(black)}, m_opening(std::move(opening)),
      m_options(std::move(options)), m_host(host), m_log(log)
{
    // The own host queues answers to this object, so they run in the thread the game lives in. A
    // host passed by the caller is not owned and must outlive the game.
    if (!m_host) {
        m_ownHost = makeDirectEngineHost(this);
        m_host = m_ownHost.get();
    }
}

EngineGame::~EngineGame()
{
    // This may still hand engines to the pool, so the pool must outlive the game. A finished
    // signal still waiting for its timer is lost.
    _teardown();
}

static bool isWinBoard(const EngineSpec &spec)
{
    // Only the beginning counts, in any case: "XBoard" and "cecp" match. Everything else, an empty
    // text included, is treated as UCI.
    return spec.protocol.startsWith(QLatin1String("x"), Qt::CaseInsensitive)
           || spec.protocol.startsWith(QLatin1String("wb"), Qt::CaseInsensitive)
           || spec.protocol.startsWith(QLatin1String("cecp"), Qt::CaseInsensitive);
}

static QString sideLabel(int side)
{
    return side == 0 ? QStringLiteral("White") : QStringLiteral("Black");
}

void EngineGame::_bind(EngineClient *engine, int side)
{
    // The stamps are shared with the debug callback, which runs on the engine's own threads and
    // must not depend on the game object still being there.
    auto stamps = std::make_shared<Stamps>();
    m_stamps[side] = stamps;
    // An answer may arrive after the game is gone; the guarded pointer is then null and the answer
    // is ignored.
    QPointer<EngineGame> self(this);
    engine->setGuiCallback([self, side](int job, std::optional<QString> move, AnalysisInfo info) {
        if (self)
            self->m_player[side].deliver(job, std::move(move), info);
    });
    engine->setAnalysisCallback([self, side](AnalysisInfo info) {
        if (self)
            self->m_player[side].noteInfo(info);
    });
    if (!m_options.makeEngine)
        setDebugCallback(engine, [stamps, transcript = m_options.transcript](const QString &l, const QString &dir, const QString &line) {
            // The space after go leaves out the bare "go" of the XBoard protocol, so only a UCI
            // search with parameters is stamped.
            if (dir.startsWith(QLatin1Char('>')) && line.startsWith(QLatin1String("go ")))
                stamps->goUs = nowUs();
            else if (dir.startsWith(QLatin1Char('<')) && line.startsWith(QLatin1String("bestmove")))
                stamps->bestUs = nowUs();
            if (transcript)
                transcript(l, dir, line);
        }, sideLabel(side));
    // Side 0 is White throughout, so an engine that ends on its side 0 makes the result "0-1".
    // Once the game is over, the end of a process no longer matters.
    connect(engine, &EngineClient::processEnded, this, [this, side](const QString &code) {
        if (m_running)
            _finish(side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("engine crash"),
                    QStringLiteral("exit ") + code, side);
    });
    connect(engine, &EngineClient::engineClaim, this, [this, side](const QString &kind, const QString &detail) {
        if (!m_running)
            return;
        // A resignation is only noted on the player, for the runner to act on, while a bad move
        // ends the game here at once.
        if (kind == QLatin1String("resign"))
            m_player[side].markResigned();
        else if (kind == QLatin1String("bad_move"))
            _finish(side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("illegal move"), detail,
                    side);
    });
}

std::unique_ptr<EngineClient> EngineGame::_reuseEngine(const EngineSpec &spec, int side)
{
    // Each take() removes an entry, so the loop ends when an engine answers or none of that name
    // is left.
    while (auto kept = m_options.pool->take(spec.name)) {
        // The order matters: the engine must belong to this thread and the relay must point to
        // this host before anything is sent, or the answers would be lost.
        kept->client->moveToThread(QThread::currentThread());
        kept->relay->setTarget(m_host);
        EngineClient *engine = kept->client.get();
        bool ready = engine->isRunning();
        if (ready) {
            _bind(engine, side);
            if (auto *uci = qobject_cast<EngineManager *>(engine)) {
                uci->send_command(QStringLiteral("ucinewgame"));
                // Waiting for the reply proves that the process still responds and has dealt with
                // ucinewgame before the game begins.
                ready = uci->synchronize(m_options.handshakeSeconds);
            } else {
                engine->send_command(QStringLiteral("new"));
            }
        }
        if (ready) {
            m_relay[side] = kept->relay;
            return std::move(kept->client);
        }
        // Ended while idle or deaf to "isready": this one ends, the next is tried.
        engine->disconnect(this);
        // The disconnect above comes first, so that the end of this process cannot count as a
        // crash in the new game.
        endKept(*kept);
    }
    return nullptr;
}

std::unique_ptr<EngineClient> EngineGame::_makeEngine(const EngineSpec &spec, int side, QString *error)
{
    // The pool knows engines by spec.name alone, and a reused one keeps the options, directory and
    // limits of its first start. Specs that share a name must therefore share those settings.
    const bool keep = m_options.pool && !m_options.makeEngine && spec.keepsProcess();
    if (keep)
        if (auto engine = _reuseEngine(spec, side))
            return engine;
    const QString label = sideLabel(side);
    QString path = m_options.makeEngine ? QString() : spec.resolvedCommand();
    // A personality without a usable command means the own engine. With a makeEngine factory no
    // program is looked up at all.
    const bool own = path.isEmpty() && !spec.personality.isEmpty();
    if (own && !m_options.makeEngine)
        path = m_options.ownEnginePath;
    if (!m_options.makeEngine && (path.isEmpty() || !QFileInfo(path).isFile())) {
        *error = QStringLiteral("program not found: ") + (spec.command.isEmpty() ? path : spec.command);
        return nullptr;
    }
    std::shared_ptr<EngineRelayHost> relay;
    EngineHost *host = m_host;
    if (keep) {
        // The relay gets its target before the engine exists, so that answers during the handshake
        // already reach this game.
        relay = std::make_shared<EngineRelayHost>();
        relay->setTarget(m_host);
        host = relay.get();
    }
    std::unique_ptr<EngineClient> engine;
    const bool xboard = isWinBoard(spec);
    if (m_options.makeEngine) {
        engine = m_options.makeEngine(spec, side, error);
        if (!engine)
            return nullptr;
        // From here on path serves only as the name in the error text.
        path = engine->engine_id_name();
    } else if (xboard) {
        engine = std::make_unique<WinBoardEngineManager>(path, host, EngineClient::GuiCallback{}, m_log,
                                                         EngineClient::AnalysisCallback{},
                                                         WinBoardEngineManager::DebugCallback{}, label,
                                                         joinArguments(spec.arguments));
    } else {
        engine = std::make_unique<EngineManager>(path, m_options.personalityFolder, host, EngineClient::GuiCallback{},
                                                 m_log, EngineClient::AnalysisCallback{}, EngineManager::DebugCallback{},
                                                 label, joinArguments(spec.arguments), !own);
    }
    // Bound before start(), so that the transcript and the stamps have their callback from the
    // first line.
    _bind(engine.get(), side);
    if (!spec.directory.isEmpty())
        engine->setWorkingDirectory(spec.directory);
    engine->setSearchLimits(spec.limits);
    if (!engine->start(m_options.handshakeSeconds)) {
        *error = QStringLiteral("could not start ") + path;
        engine->disconnect(this);
        return nullptr;
    }
    if (!xboard) {
        // Without pondering an engine does not think on its opponent's time.
        engine->set_option(QStringLiteral("Ponder"), false);
        if (own) {
            engine->set_option(QStringLiteral("Talk"), false);
            engine->set_option(QStringLiteral("Personality"), spec.personality);
        }
    }
    // Sent after the fixed settings, so a stored option of the same name has the last word.
    for (const auto &[k, v] : spec.options)
        engine->set_option(k, v);
    if (!xboard)
        engine->send_command(QStringLiteral("ucinewgame"));
    // Set only once the engine has started. A null relay tells _teardown() that this engine is to
    // be stopped and not kept.
    m_relay[side] = relay;
    return engine;
}

static std::optional<int> whiteViewCp(const AnalysisInfo &info, bool whiteMoved, std::optional<int> *mate)
{
    // The engine scores from the mover's view: +150 after a Black move becomes -150 here. mate is
    // written only for a mate score, so the caller must pass it empty.
    const auto score = EngineInfo::fromText(info).score;
    if (!score)
        return std::nullopt;
    const EngineScore white = score->forWhite(whiteMoved);
    if (white.isMate())
        *mate = white.value;
    return white.ordered(100000);
}

void EngineGame::start()
{
    // Set before the engines are made, because _finish() ignores a game that is not running and a
    // failed start would then go unreported.
    m_running = true;
    m_wall.start();
    const bool hasFen = !m_opening.fen.isEmpty();
    QString fenError;
    auto board = hasFen ? ChessBoard::fromFen(m_opening.fen, m_options.chess960, &fenError)
                        : std::optional<ChessBoard>(ChessBoard());
    m_result.chess960 = m_options.chess960 && hasFen && board;
    if (!board) {
        // A broken opening line is the event's fault, not an engine's: the standard start.
        board = ChessBoard();
        m_opening = GameOpening();
    }
    // Taken before the opening moves are pushed, so it is the position from which the recorded
    // plies start.
    m_result.startFen = board->fen();
    QStringList moves;
    // The opening is followed up to the first move that cannot be parsed and the rest is dropped.
    // plies and moves grow together and stay in step with the board.
    for (const QString &uci : m_opening.moves) {
        const auto mv = board->parseUci(uci);
        if (!mv)
            break;
        PlyRecord r;
        r.uci = uci;
        r.san = board->san(*mv);
        r.book = true;
        board->push(*mv);
        moves << uci;
        m_result.plies << r;
    }
    for (int side = 0; side < 2; ++side) {
        QString error;
        // White is started first, so if both engines are broken White loses. If only Black fails,
        // the running White engine is ended by the teardown that _finish() schedules.
        m_engine[side] = _makeEngine(m_spec[side], side, &error);
        if (!m_engine[side])
            return _finish(side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("engine failure"),
                           error, side);
        if (m_result.chess960) {
            // An engine that cannot play Chess960 loses before the game, with the reason.
            QString refusal;
            if (auto *wb = qobject_cast<WinBoardEngineManager *>(m_engine[side].get())) {
                if (!wb->features().value(QStringLiteral("variants")).split(QLatin1Char(',')).contains(QStringLiteral("fischerandom")))
                    refusal = QStringLiteral("cannot play Chess960: no variant fischerandom");
                else if (!wb->feature(QStringLiteral("setboard")))
                    refusal = QStringLiteral("cannot play Chess960: no setboard");
            } else if (!m_engine[side]->uci_option(QStringLiteral("UCI_Chess960"))) {
                refusal = QStringLiteral("cannot play Chess960: no option UCI_Chess960");
            }
            if (!refusal.isEmpty())
                return _finish(side == 0 ? QStringLiteral("0-1") : QStringLiteral("1-0"), QStringLiteral("engine failure"),
                               refusal, side);
            m_engine[side]->set_chess960_position(true, m_result.startFen);
        }
        else
            m_engine[side]->set_start_fen(hasFen ? m_result.startFen : QString());
        m_player[side].attach(m_engine[side].get());
        // The engine is charged from the write of "go" to the read of "bestmove" (taken on
        // the engine's own threads); without those stamps (WinBoard) the runner measures.
        if (auto stamps = m_stamps[side]) {
            // Cleared before each request, or the bestmove of an earlier move could be paired with
            // the new go.
            m_player[side].beforeRequest = [stamps] {
                stamps->goUs = -1;
                stamps->bestUs = -1;
            };
            m_player[side].measuredThinkUs = [stamps]() -> std::optional<qint64> {
                const qint64 go = stamps->goUs, best = stamps->bestUs;
                // A go at 1000000 and a bestmove at 1250000 give 250000 µs, a quarter of a second.
                // A missing or reversed pair gives nothing.
                if (go >= 0 && best >= go)
                    return best - go;
                return std::nullopt;
            };
        }
    }
    // The opening may already end in mate or a draw. No runner is made then, and as no side is at
    // fault both engines may be kept.
    const Outcome outcome = board->outcome();
    if (outcome.termination != Termination::None)
        return _finish(outcome.result(), QStringLiteral("opening ended the game"));
    GameRunner::Options ro;
    // Each side may have its own control, so a game at unequal times is possible.
    for (int side = 0; side < 2; ++side)
        ro.control[side] = m_spec[side].timeControl.value_or(m_options.timeControl).control();
    ro.rules = EndRules::EngineGame;
    ro.graceMs = m_options.marginMs;
    ro.hangMs = m_options.hangMs;
    ro.maxPlies = m_options.maxPlies;
    if (m_options.adjudicate)
        ro.adjudicate = [decide = m_options.adjudicate](const ChessBoard &b) -> std::optional<GameRunner::Options::Adjudication> {
            if (const auto a = decide(b))
                return GameRunner::Options::Adjudication{a->result, a->detail};
            return std::nullopt;
        };
    if (m_options.adjudicateScore)
        ro.adjudicateMove = [decide = m_options.adjudicateScore](const RunnerPly &ply, const ChessBoard &b)
            -> std::optional<GameRunner::Options::Adjudication> {
            const int side = ply.side == Side::White ? 0 : 1;
            std::optional<int> mate;
            // whiteViewCp() gives White's view and the callback wants the mover's: a Black
            // engine's +80 comes back as -80 and is turned to 80 again below.
            std::optional<int> own = whiteViewCp(ply.info, side == 0, &mate);
            if (own && side == 1)
                own = -*own;
            // The board's move number has already gone up after a Black move. After 1...e5 it is
            // 2, and 2 - 1 gives move 1, the same as after 1.e4.
            if (const auto a = decide(side, own, b.fullmoveNumber() - side))
                return GameRunner::Options::Adjudication{a->result, a->detail};
            return std::nullopt;
        };
    ro.clock = m_options.clock;
    m_runner = std::make_unique<GameRunner>(std::move(ro));
    m_runner->onPly = [this](const RunnerPly &ply) { _onPly(ply); };
    m_runner->onEnd = [this](const GameRunner::End &e) { _finish(e.result, e.termination, e.detail, e.loserSide); };
    // The board already stands after the opening; moves carries the same opening as text. The
    // players are members of this object, so the runner must be stopped before they go.
    m_runner->start(*board, moves, &m_player[0], &m_player[1]);
}

void EngineGame::_onPly(const RunnerPly &ply)
{
    PlyRecord r;
    r.uci = ply.uci;
    r.san = ply.san;
    r.clockMs = ply.clockMs;
    r.thinkMs = ply.thinkMs;
    // mateIn stays empty unless the score is a mate, and whiteCp is empty when the engine gave no
    // score. An unreported depth is recorded as 0.
    r.whiteCp = whiteViewCp(ply.info, ply.side == Side::White, &r.mateIn);
    r.depth = EngineInfo::fromText(ply.info).depth.value_or(0);
    m_result.plies << r;
}

void EngineGame::_finish(const QString &result, const QString &termination, const QString &detail, int loser)
{
    // Several endings can arrive for one game, such as a lost game followed by the engine's exit.
    // The first one stands.
    if (!m_running)
        return;
    m_running = false;
    // There is no runner when the game ended inside start(); the timing figures then keep their
    // initial values.
    if (m_runner) {
        m_runner->stop();
        m_result.overheadUs = m_runner->overheadUs();
        m_result.measuredMoves = m_runner->measuredMoves();
    }
    m_result.result = result;
    m_result.termination = termination;
    m_result.detail = detail;
    m_result.loserSide = loser;
    // A loser outside 0 and 1 means nobody is at fault, and both engines stay eligible for the
    // pool.
    if (loser == 0 || loser == 1)
        m_keep[loser] = false;  // crashed, hung or at fault: the next game starts it afresh
    m_result.wallMs = m_wall.elapsed();
    // The engines end after the result is known; finished runs on the next turn of the
    // event loop so that nothing of this game runs inside the caller's bookkeeping.
    QTimer::singleShot(0, this, [this] {
        // _finish() may be running inside a signal of the very engine that is destroyed here, so
        // this must wait until that call has returned.
        _teardown();
        emit finished(m_result);
    });
}

void EngineGame::adjudicate(const QString &result)
{
    _finish(result, QStringLiteral("adjudication"), QStringLiteral("stopped by the user"));
}

void EngineGame::abort()
{
    // Cleared first, so that an engine ending during the teardown is not recorded as a crash.
    // Neither engine is kept, as one may be in the middle of a search.
    m_running = false;
    m_keep[0] = m_keep[1] = false;
    _teardown();
}

void EngineGame::_teardown()
{
    if (m_runner)
        m_runner->stop();
    // Safe to repeat, as the destructor does after a finished game: an engine that was stopped or
    // given away leaves a null pointer, which is skipped.
    for (int side = 0; side < 2; ++side) {
        auto &e = m_engine[side];
        if (!e)
            continue;
        // Disconnected before anything else, so that stopping the process does not come back as
        // processEnded.
        e->disconnect(this);
        e->cancel_pending();
        if (m_relay[side] && m_options.pool && m_keep[side] && e->isRunning()) {
            // Kept for the participant's next game: it answers nobody until a game takes it.
            m_relay[side]->setTarget(nullptr);
            // The callbacks belong to this game and its transcript; the next game sets its own in
            // _bind().
            e->setGuiCallback({});
            e->setAnalysisCallback({});
            setDebugCallback(e.get(), {}, sideLabel(side));
            // Only the thread that owns the object may release it, and it must do so before
            // give(), because another game can take the engine the moment it is in the pool.
            e->moveToThread(nullptr);
            m_options.pool->give(m_spec[side].name, KeptEngine{std::move(e), std::move(m_relay[side])});
            continue;
        }
        // The host may be destroyed with this game, so the relay lets go of it before the engine
        // is stopped.
        if (m_relay[side])
            m_relay[side]->setTarget(nullptr);
        m_relay[side].reset();
        e->stop();
        e.reset();
    }
}
