/*
 * Each search is recorded under a new job number, and m_current names the one awaiting an answer,
 * with 0 for none. Replaced searches are marked cancelled but stay in the list for the test to
 * inspect. A responder's reply travels through _deliver() and later reaches answer(), which a test
 * may also call directly. The checks there drop answers to jobs that are no longer current.
 */
#include "scriptedengineclient.h"

#include "base/clocksource.h"

#include <QMetaObject>
#include <QPointer>

ScriptedEngineClient::ScriptedEngineClient(ClockSource *clock, const QString &name, QObject *parent)
    : EngineClient(parent), m_clock(clock), m_name(name)
{
}

bool ScriptedEngineClient::start(double)
{
    ++m_starts;
    m_running = m_startResult;
    return m_running;
}

// Job numbers start at 1, so looking up an idle m_current of 0 finds nothing. The pointer goes
// into a vector and must not be used after the next push_back.
ScriptedEngineClient::Request *ScriptedEngineClient::_find(int job)
{
    for (Request &r : m_requests)
        if (r.job == job)
            return &r;
    return nullptr;
}

std::optional<ScriptedEngineClient::Request> ScriptedEngineClient::lastMoveRequest() const
{
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->kind == Request::Move)
            return *it;
    return std::nullopt;
}

int ScriptedEngineClient::make_move(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc, qint64 binc,
                                    std::optional<int> movestogo)
{
    if (Request *running = _find(m_current))
        running->cancelled = true;  // a new search replaces the running one
    Request r;
    r.job = ++m_next;
    r.kind = Request::Move;
    r.moves = moves;
    r.fen = m_chess960 ? m_chess960Fen : m_startFen;
    r.wtime = wtime;
    r.btime = btime;
    r.winc = winc;
    r.binc = binc;
    r.movestogo = movestogo;
    m_requests.push_back(r);
    m_current = r.job;
    if (m_running && m_responder) {
        // Even a reply without delay goes through a timer or the event queue, so the caller has
        // the job number before the answer comes.
        if (auto reply = m_responder(r))
            _deliver(r.job, std::move(*reply));
    }
    return r.job;
}

int ScriptedEngineClient::analyse_nodes(const QString &fen, qint64 nodes)
{
    if (Request *running = _find(m_current))
        running->cancelled = true;
    Request r;
    r.job = ++m_next;
    // Recorded as a move search because answer() rejects other kinds; lastMoveRequest() can
    // therefore return it too.
    r.kind = Request::Move;
    r.fen = fen;
    r.nodes = nodes;
    m_requests.push_back(r);
    m_current = r.job;
    if (m_running && m_responder) {
        if (auto reply = m_responder(r))
            _deliver(r.job, std::move(*reply));
    }
    return r.job;
}

int ScriptedEngineClient::update_analysis_position(const QString &fen)
{
    if (Request *running = _find(m_current))
        running->cancelled = true;
    Request r;
    r.job = ++m_next;
    r.kind = Request::Analysis;
    r.fen = fen;
    m_requests.push_back(r);
    m_current = r.job;
    return r.job;
}

void ScriptedEngineClient::stop_analysis()
{
    // A running move search is left alone; cancel_pending() drops either kind.
    if (Request *running = _find(m_current); running && running->kind == Request::Analysis) {
        running->cancelled = true;
        m_current = 0;
    }
}

void ScriptedEngineClient::cancel_pending()
{
    if (Request *running = _find(m_current))
        running->cancelled = true;
    m_current = 0;
}

void ScriptedEngineClient::set_option(const QString &name, const QString &value)
{
    m_options.insert(name, value);
    m_optionLog.push_back(name + QLatin1Char('=') + value);
}

void ScriptedEngineClient::set_chess960_position(bool enabled, const QString &startingFen)
{
    m_chess960 = enabled;
    m_chess960Fen = enabled ? startingFen.trimmed() : QString();
    set_option(QStringLiteral("UCI_Chess960"), enabled);
}

QStringList ScriptedEngineClient::get_info_strings()
{
    QStringList out = m_infoStrings;
    m_infoStrings.clear();
    return out;
}

void ScriptedEngineClient::stop()
{
    ++m_stops;
    cancel_pending();
    m_running = false;
}

void ScriptedEngineClient::_deliver(int job, Reply reply)
{
    // The client may be destroyed before the delayed call runs; the guarded pointer then turns it
    // into a no-op.
    QPointer<ScriptedEngineClient> self(this);
    auto fire = [self, job, reply] {
        if (self)
            self->answer(job, reply.move, reply.snapshot);
    };
    // Added at once, so they can be read before the delay is over.
    m_infoStrings += reply.infoStrings;
    if (m_clock)
        m_clock->single_shot(reply.delayMs, fire);
    else
        QMetaObject::invokeMethod(this, fire, Qt::QueuedConnection);
}

void ScriptedEngineClient::answer(int job, std::optional<QString> move, const AnalysisInfo &snapshot)
{
    Request *r = _find(job);
    if (!r || r->cancelled || r->kind != Request::Move || job != m_current || !m_running)
        return;
    // Cleared before the callback, which may start a new search; clearing it afterwards would wipe
    // out that search's job number.
    m_current = 0;
    m_lastCompleted = snapshot;
    if (m_gui)
        m_gui(job, std::move(move), snapshot);
}

void ScriptedEngineClient::emitAnalysis(const AnalysisInfo &info)
{
    if (m_analysis)
        m_analysis(info);
}

void ScriptedEngineClient::crash(const QString &exitCode)
{
    for (Request &r : m_requests)
        r.cancelled = true;
    // The state is reset before the signal, so a directly connected slot already sees a stopped
    // engine and can restart it.
    m_current = 0;
    m_running = false;
    emit processEnded(exitCode);
}
