// zel-tournament: plays a match, gauntlet, round robin or Swiss between UCI and WinBoard
// engines and the own engine's personalities, several games at once, and keeps the
// event's state file, PGN (with [%clk] and [%eval]) and reports up to date after every
// game, so that an interrupted event continues with -resume. See tournamentcli.h for the
// options; `zel-tournament -help` prints them.

#include "competitions/customtournament.h"
#include "competitions/enginegame.h"
#include "competitions/scoreadjudication.h"
#include "competitions/sprt.h"
#include "competitions/tournamentshards.h"
#include "competitions/standings.h"
#include "competitions/tournamentcli.h"
#include "competitions/transcriptlimit.h"
#include "engines/enginehost.h"
#include "base/jsonfile.h"

#if ZEL_TOURNAMENT_TABLEBASES
#include "tbadjudication.h"
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <csignal>
#include <cstdio>

namespace {

// The last stop signal, or 0. The handler does no more than store it, because very little is
// allowed inside a signal handler; the Runner's poll timer sees it and does the work. _stop() also
// builds the exit status from it.
std::atomic<int> g_signal{0};

// A request, not a state: the poll reads and clears it in one exchange, so several signals between
// two polls lead to one writing of the reports.
std::atomic<bool> g_reportRequested{false};

void onSignal(int sig)
{
    g_signal = sig;
}

void onReportSignal(int)
{
    g_reportRequested = true;
}

// Flushed after each line, so that progress is seen at once when the output goes to a pipe or a
// file, where stdout is otherwise buffered in blocks.
void say(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Warnings and errors go to stderr, apart from the progress and the tables that say() prints.
void warn(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

// Goes to stdout when help was asked for, and to stderr when the arguments are missing or wrong.
const char *USAGE =
    "usage: zel-tournament -engine name=N cmd=PATH [dir=DIR] [proto=uci|xboard] [personality=NAME]\n"
    "                      [arg=A] [option.X=V] [tc=T|inf [delay=S|bronstein=S]] [st=S] [depth=N] [nodes=N]\n"
    "                      [restart=on|off] (one -engine per participant)\n"
    "                      [-each KEY=VALUE ...] -tc moves/seconds+inc | seconds+inc | \"seconds+0 delay=S\"\n"
    "                      [-tournament round-robin|double-round-robin|gauntlet|swiss]\n"
    "                      [-games N] [-rounds N] [-concurrency N] [-repeat [N]] [-noswap] [-reverse]\n"
    "                      [-openings file=F [format=epd|pgn] [order=sequential|random] [plies=N] [start=N]]\n"
    "                      [-srand N] [-sprt elo0=E elo1=E [alpha=A] [beta=B] [model=normalized|logistic]]\n"
    "                      [-resign movecount=N score=CP [twosided=true]] [-draw movenumber=N movecount=N score=CP]\n"
    "                      [-pgnout FILE [min] [fi]] [-epdout FILE] [-state FILE] [-resume] [-event FILE.json]\n"
    "                      [-name TEXT] [-zel PATH] [-margin MS] [-maxplies N|-maxmoves N] [-ratinginterval N]\n"
    "                      [-wait MS] [-quiet] [-tb PATH] [-tbpieces N] [-log FILE] [-variant standard|fischerandom]\n"
    "                      [-shard K/N]      zel-tournament -merge STATE... [-state OUT] [-name T] [-pgnout F]\n"
    "-tb: Syzygy folders (separated by ';'); a position of at most -tbpieces pieces (default:\n"
    "the largest table) that the tables decide or draw ends the game by adjudication.\n"
    "delay=S: a simple delay (the first S seconds of every move are free); bronstein=S: a Bronstein\n"
    "delay (what a move used is given back, at most S seconds). Engines are sent the time left plus\n"
    "the simple delay, or the Bronstein delay as their increment.\n"
    "restart=off keeps an engine's process from one of its games to the next (\"ucinewgame\" and\n"
    "\"isready\" between games, \"new\" for WinBoard engines); an engine that crashed, hung or lost\n"
    "by a fault is started afresh. restart=on (the default) starts the engines for every game.\n"
    "A personality participant needs no cmd: personality=NAME runs the own engine (-zel, or\n"
    "$ZEL_ENGINE, or the engine found beside this program).\n"
    "Unknown options, keys and values are errors (exit status 2). The reports are written at the\n"
    "end of each round and on SIGUSR1; SIGINT or SIGTERM stops the event for -resume.\n"
    "\n"
    "Examples:\n"
    "  A match of 100 games, colours reversed on each opening, SPRT with early stop:\n"
    "    zel-tournament -engine name=new cmd=./engine-new -engine name=old cmd=./engine-old \\\n"
    "      -each tc=10+0.1 option.Hash=16 -games 100 -concurrency 4 \\\n"
    "      -openings file=book.epd order=random -srand 1 -pgnout match.pgn \\\n"
    "      -sprt elo0=0 elo1=5 alpha=0.05 beta=0.05 -resign movecount=3 score=600 \\\n"
    "      -draw movenumber=40 movecount=8 score=10\n"
    "  A gauntlet of a WinBoard engine against two others at 5+0.05:\n"
    "    zel-tournament -tournament gauntlet -engine cmd=fairymax proto=xboard \\\n"
    "      -engine cmd=hoichess proto=xboard -engine cmd=phalanx proto=xboard -tc 5+0.05 -games 4\n"
    "  Personalities at a fixed depth, no clock:\n"
    "    zel-tournament -engine personality=Velmar -engine personality=Pip -each tc=inf depth=6 -games 20\n"
    "  A long match that keeps both engines running between games:\n"
    "    zel-tournament -engine cmd=stockfish -engine cmd=ethereal-chess -each tc=2+0.02 restart=off -games 200\n"
    "  Continue an interrupted event:\n"
    "    zel-tournament -resume -state custom_tournament_state.json\n";

// Takes the first candidate that is an existing file, in the order: the given path, the
// environment variable, then the places near the program. A given path that does not exist is
// passed over, not refused. An empty result means that no engine was found.
QString findOwnEngine(const QString &given)
{
    QStringList candidates;
    if (!given.isEmpty())
        candidates << given;
    if (const QByteArray env = qgetenv("ZEL_ENGINE"); !env.isEmpty())
        candidates << QString::fromLocal8Bit(env);
    // The fixed places are relative to the program's folder, so the folder it is started from does
    // not matter.
    const QDir app(QCoreApplication::applicationDirPath());
    for (const char *rel : {"engines/ZEL_26.7/ZEL_26.7", "../engines/ZEL_26.7/ZEL_26.7", "stage/engines/ZEL_26.7/ZEL_26.7",
                            "../stage/engines/ZEL_26.7/ZEL_26.7", "../../stage/engines/ZEL_26.7/ZEL_26.7",
                            "../../../stage/engines/ZEL_26.7/ZEL_26.7"})
        candidates << app.filePath(QLatin1String(rel));
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return QFileInfo(c).absoluteFilePath();
    return {};
}

// The PGN without comments (clocks, evaluations, termination).
QString minimalPgn(const QString &pgn)
{
    // The first blank line ends the header tags. Only what follows is stripped, so a brace inside
    // a header value stays; a text without a blank line is returned as it is.
    const qsizetype body = pgn.indexOf(QStringLiteral("\n\n"));
    if (body < 0)
        return pgn;
    // The white space before a comment goes with it: "1. e4 {[%clk 0:00:10]} e5" becomes "1. e4
    // e5". Stopping at the first closing brace is right because brace comments in PGN do not nest.
    static const QRegularExpression comment(QStringLiteral(R"(\s*\{[^}]*\})"));
    QString moves = pgn.mid(body);
    moves.remove(comment);
    return pgn.left(body) + moves;
}

// Plays the event's open pairings, several at once. _fill() chooses pairings, _start() gives each
// a thread, _finished() commits the result and schedules _fill() again, and _end() leaves the
// event loop. Games play on their own threads, but their results come back through queued signals,
// so the event and the slots are touched on the main thread alone and need no lock. The public
// fields must be set before run().
class Runner : public QObject {
public:
    // The event is kept by reference and must outlive the runner. The engines are also stored by
    // name, because a pairing knows its players only by that.
    Runner(CustomTournament &event, TournamentCliConfig config, QList<GameOpening> openings)
        : m_event(event), m_config(std::move(config)), m_openings(std::move(openings))
    {
        m_host = makeDirectEngineHost(this);
        for (const EngineSpec &e : m_config.engines)
            m_specs.insert(e.name, e);
        m_ownEngine = findOwnEngine(m_config.ownEngine);
        // Lets game numbers go on after a resume: with 12 games recorded, the first game of this
        // run is number 13.
        m_recordedAtStart = int(m_event.state().recorded_matches.size());
        m_poll.setInterval(100);
        // Turns the flags of the signal handlers into ordinary calls on the main thread, at most
        // about 100 ms after the signal. The m_stopping test keeps _stop() from running a second
        // time, since g_signal is not cleared.
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (g_signal && !m_stopping)
                _stop();
            if (g_reportRequested.exchange(false))
                m_event.writeReports();
        });
    }

    // Returns at once. The first _fill() waits for the event loop because it may find nothing to
    // do and call _end(), and QCoreApplication::exit() has no effect before exec() has started.
    void run()
    {
        m_wall.start();
        m_poll.start();
        QTimer::singleShot(0, this, [this] { _fill(); });
    }

    int exitCode() const { return m_exit; }

private:
    // One game under way. game and thread stay null for a game forfeited by an engine that could
    // not start, which is why the stopping loops test game first.
    struct Slot {
        EngineGame *game = nullptr;
        QThread *thread = nullptr;
        CustomPairingRef ref;
        int number = 0;
    };

    // An index stored with the pairing comes first, so a resumed event keeps its openings;
    // otherwise the pairing's place in the schedule is used. The double remainder brings any index
    // into range: with 10 openings, 12 gives 2 and -1 gives 9.
    GameOpening _openingFor(const TournamentPairing &p, int ordinal) const
    {
        if (m_openings.isEmpty())
            return {};
        const int index = p.extra.contains("opening") ? p.extra.value("opening").toInt() : ordinal;
        return m_openings[((index % m_openings.size()) + m_openings.size()) % m_openings.size()];
    }

    // Counts the pairings before this one, leaving out byes. After a first round of two games and
    // a bye, the second game of the next round has the ordinal 3.
    int _ordinal(CustomPairingRef ref) const
    {
        int n = 0;
        const auto &rounds = m_event.state().base.rounds;
        for (int r = 0; r < rounds.size(); ++r)
            for (int i = 0; i < rounds[r].size(); ++i) {
                if (r == ref.round && i == ref.index)
                    return n;
                if (!rounds[r][i].bye)
                    ++n;
            }
        return n;
    }

    // Runs at the start and after each committed game. It first fills the free places and then, if
    // no game is running, decides whether the run is over and how.
    void _fill()
    {
        if (m_stopping)
            return;
        const QList<CustomPairingRef> playable = m_event.playablePairings();
        for (const CustomPairingRef &ref : playable) {
            if (m_slots.size() >= m_config.concurrency)
                break;
            // A running pairing has no result yet and may still be listed as playable, so it is
            // looked up among the slots to avoid starting it twice.
            if (std::any_of(m_slots.begin(), m_slots.end(), [&](const Slot &s) { return s.ref == ref; }))
                continue;
            if (!_mine(ref))
                continue;
            _start(ref);
        }
        // A shard is complete when nothing runs and no playable pairing belongs to it. The event
        // itself does not count as finished then, because the other shards' pairings stay open in
        // this state file, so this case has to be tested before the next two.
        if (m_config.shardCount > 1 && m_slots.isEmpty()
            && std::none_of(playable.begin(), playable.end(), [&](const CustomPairingRef &r) { return _mine(r); })) {
            say(QStringLiteral("Shard %1/%2 complete: merge the shards' states with zel-tournament -merge")
                    .arg(m_config.shardIndex)
                    .arg(m_config.shardCount));
            _end();
            return;
        }
        // Nothing runs, nothing can be started, and still the event is not finished. No game would
        // ever call _fill() again, so the run ends with status 1 instead of waiting forever.
        if (m_slots.isEmpty() && !m_event.finished() && m_event.playablePairings().isEmpty()) {
            warn(QStringLiteral("zel-tournament: nothing left to play, yet the event is not complete"));
            m_exit = 1;
            _end();
        } else if (m_slots.isEmpty() && m_event.finished()) {
            _end();
        }
    }

    // The pairing is this run's to play (always, unless the event is sharded).
    bool _mine(CustomPairingRef ref) const
    {
        return m_config.shardCount <= 1 || shardOf(*m_event.pairing(ref)) == m_config.shardIndex;
    }

    // Expects a pairing that is playable and not yet in a slot. In both ways out the slot is added
    // before the result can arrive, since _finished() drops results that have no slot.
    void _start(CustomPairingRef ref)
    {
        const TournamentPairing &p = *m_event.pairing(ref);
        const QString white = p.white, black = p.black.value_or(QString());
        Slot slot;
        slot.ref = ref;
        slot.number = ++m_started + m_recordedAtStart;
        // An engine that could not start loses its games without another attempt.
        for (const QString &side : {white, black})
            if (m_broken.contains(side)) {
                // Builds the result that a game would have given: if White is broken the score is
                // "0-1" and loserSide 0, otherwise "1-0" and 1. White is looked at first, so when
                // both engines are broken White loses.
                EngineGameResult r;
                r.result = side == white ? QStringLiteral("0-1") : QStringLiteral("1-0");
                r.termination = QStringLiteral("engine failure");
                r.detail = m_broken.value(side);
                r.loserSide = side == white ? 0 : 1;
                r.startFen = ChessBoard::StartFen;
                m_slots << slot;
                // Delivered from the event loop, as for a played game. A direct call would commit
                // the result while _fill() is still going through its list of playable pairings.
                QTimer::singleShot(0, this, [this, ref, r] { _finished(ref, r); });
                return;
            }
        EngineGame::Options o;
        // m_tc is dereferenced without a test; main() ends the program when there is no time
        // control.
        o.timeControl = *m_tc;
        o.marginMs = m_config.marginMs;
        o.maxPlies = m_config.maxPlies;
        o.chess960 = m_config.chess960;
        o.ownEnginePath = m_ownEngine;
        // One pool for all games, so an engine with restart=off can be handed from one of its
        // games to the next.
        o.pool = &m_pool;
#if ZEL_TOURNAMENT_TABLEBASES
        if (m_tablebases)
            o.adjudicate = [pieces = m_config.tbPieces](const ChessBoard &board) { return tablebaseAdjudication(board, pieces); };
#endif
        if (m_config.adjudication.any()) {
            // Each game gets a judge of its own, which is fed the scores of that game alone. It
            // sits in a shared pointer because the function object holding it must be copyable.
            auto judge = std::make_shared<ScoreAdjudicator>(m_config.adjudication);
            o.adjudicateScore = [judge](int side, std::optional<int> score, int fullMove)
                -> std::optional<EngineGame::Adjudication> {
                if (const auto v = judge->add(side, score, fullMove))
                    return EngineGame::Adjudication{v->result, v->detail};
                return std::nullopt;
            };
        }
        if (m_debug) {
            // Number and pairing key mark each line of the log, as the lines of games played at
            // the same time are mixed in one file.
            const QString tag = QStringLiteral("%1 %2").arg(slot.number).arg(p.key);
            // The copied pointer keeps the log alive for as long as the game can still write to
            // it.
            o.transcript = [debug = m_debug, tag](const QString &label, const QString &dir, const QString &line) {
                debug->write(tag, label, dir, line);
            };
        }
        // The personalities are looked for in the folder "personality" beside the own engine.
        o.personalityFolder = m_ownEngine.isEmpty() ? QString() : QFileInfo(m_ownEngine).dir().filePath("personality");
        // Each game runs on a thread of its own: starting and ending engines blocks, and
        // must not hold up the clocks of the other games.
        auto *game = new EngineGame(m_specs.value(white), m_specs.value(black), _openingFor(p, _ordinal(ref)), o,
                                    nullptr, nullptr);
        auto *thread = new QThread(this);
        // An object can only be moved while it has no parent, so the game is created without one.
        // From here on its slots run on the new thread.
        game->moveToThread(thread);
        // The game must not be deleted directly from the main thread while its thread runs; both
        // objects are released once the thread has ended.
        connect(thread, &QThread::finished, game, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        slot.game = game;
        slot.thread = thread;
        m_slots << slot;
        // The queued connection with this as context moves the call to the main thread. The thread
        // is told to quit first, so it ends even when _finished() ignores the result.
        connect(game, &EngineGame::finished, this, [this, ref, thread](const EngineGameResult &r) {
            thread->quit();
            _finished(ref, r);
        }, Qt::QueuedConnection);
        if (!m_config.quiet)
            say(QStringLiteral("Started game %1 of %2 (%3 vs %4)").arg(slot.number).arg(m_total).arg(white, black));
        thread->start();
        // start() is queued too, so it runs on the game's thread as soon as that thread's event
        // loop is up; a direct call would start the engines on the main thread.
        QMetaObject::invokeMethod(game, "start", Qt::QueuedConnection);
    }

    // Takes one result all the way: free the slot, note faults, commit, report, save, test the
    // SPRT, and let _fill() use the free place. The commit comes before the score, the ratings and
    // the SPRT, which are read from the event's state.
    void _finished(CustomPairingRef ref, const EngineGameResult &r)
    {
        // A result without a slot is dropped. This happens when a queued result arrives after
        // _stop() or the SPRT decision has cleared the slots.
        const int at = int(std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot &s) { return s.ref == ref; })
                           - m_slots.begin());
        if (at >= m_slots.size())
            return;
        const Slot slot = m_slots.takeAt(at);
        if (m_stopping)
            return;
        const TournamentPairing p = *m_event.pairing(ref);
        const QString white = p.white, black = p.black.value_or(QString());
        // The first failure of an engine is warned of and remembered in m_broken; from then on
        // _start() forfeits its games without launching it, and the warning is not repeated.
        if (r.termination == QLatin1String("engine failure") && r.loserSide >= 0) {
            const QString who = r.loserSide == 0 ? white : black;
            if (!m_broken.contains(who)) {
                warn(QStringLiteral("Warning: engine %1 could not start (%2); its games are forfeited").arg(who, r.detail));
                m_broken.insert(who, r.detail);
            }
        } else if (r.loserSide >= 0) {
            const QString who = r.loserSide == 0 ? white : black;
            // Other results that name a losing side are warned of one by one and counted by engine
            // and kind of termination, for the summary in _end().
            warn(QStringLiteral("Warning: %1 loses game %2 by %3%4")
                     .arg(who)
                     .arg(slot.number)
                     .arg(r.termination, r.detail.isEmpty() ? QString() : QStringLiteral(" (") + r.detail + ')'));
            ++m_faults[who][r.termination];
        }
        const QString date = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
        // White's own time control goes into the header if it has one, otherwise that of the
        // event.
        const QString tc = (m_specs.value(white).timeControl.value_or(*m_tc)).pgnHeader();
        const QString event = m_event.state().base.name;
        QString pgn = customGamePgn(event, p.key, white, black, r, tc, date, true);
        if (m_config.pgnMinimal)
            pgn = minimalPgn(pgn);
        // The same game written a second time for the live PGN. The short form asked for with
        // -pgnout applies to the event's PGN alone.
        const QString live = customGamePgn(event, p.key, white, black, r, tc, date, false);
        // The phase marks the commit while it is going on and returns to Playing below, unless
        // this game finished the event.
        m_event.setPhase(CustomPhase::FinishingGame);
        m_event.commitGame(ref, r.result, pgn, live);
        // The reports at the end of each round (and on SIGUSR1), not after every game:
        // their cost grows with the event, a game's should not.
        if (const auto &round = m_event.state().base.rounds.value(ref.round);
            !m_event.finished() && std::all_of(round.begin(), round.end(), [](const TournamentPairing &q) { return q.bye || q.finished(); }))
            m_event.writeReports();
        if (m_event.hasState() && !m_event.finished())
            m_event.setPhase(CustomPhase::Playing);
        // Summed over all games here and divided once in _end(), so a long game weighs more than a
        // short one.
        m_overheadUs += r.overheadUs;
        m_measured += r.measuredMoves;
        ++m_done;
        if (!m_config.quiet)
            say(QStringLiteral("Finished game %1 (%2 vs %3): %4 {%5%6}")
                    .arg(slot.number)
                    .arg(white, black, r.result, r.termination,
                         r.detail.isEmpty() ? QString() : QStringLiteral(": ") + r.detail));
        // With two engines the running score follows each game; with more, the rating table
        // appears every ratingInterval games. With an interval of 5 that is after games 5, 10 and
        // so on of this run.
        if (m_config.engines.size() == 2 && !m_config.quiet)
            say(_matchScore());
        else if (!m_config.quiet && m_config.ratingInterval > 0 && m_done % m_config.ratingInterval == 0)
            say(eloStandingsText(m_event.state().base));
        if (!m_config.epdOut.isEmpty())
            _writeEpd(r);
        // Saved before the next game can start, so an interruption costs at most the games then
        // running.
        m_event.save();
        // A shard sees only part of the games, so its own test would mean nothing; runMerge()
        // computes it over all of them. When the test ends the event, _end() has already been
        // called and no further _fill() may follow.
        if (m_config.sprt && m_config.shardCount <= 1 && _sprtAfterGame())
            return;
        QTimer::singleShot(m_config.waitMs, this, [this] { _fill(); });
    }

    // The last position of the game as an EPD line.
    void _writeEpd(const EngineGameResult &r)
    {
        // The result holds the start position and the moves, so the final position is found by
        // playing them again.
        auto board = ChessBoard::fromFen(r.startFen.isEmpty() ? ChessBoard::StartFen : r.startFen);
        if (!board)
            return;
        for (const PlyRecord &ply : r.plies)
            if (const auto mv = board->parseUci(ply.uci))
                board->push(*mv);
        QFile f(m_config.epdOut);
        // Opened for appending, one line per game, so a resumed event goes on in the same file. A
        // file that cannot be written gives a warning and the event continues.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            warn(QStringLiteral("zel-tournament: cannot write %1").arg(m_config.epdOut));
            return;
        }
        // A FEN has six fields and EPD uses the first four; the two counters follow as operations.
        // A FEN ending in "w - - 12 48" becomes "w - - hmvc 12; fmvn 48;".
        const QStringList fields = board->fen().split(QLatin1Char(' '));
        f.write((fields.mid(0, 4).join(QLatin1Char(' ')) + QStringLiteral(" hmvc %1; fmvn %2;\n").arg(fields.value(4), fields.value(5)))
                    .toUtf8());
    }

    // After a game: the test's state once a pair is complete; true when it decided and
    // the event ends here.
    bool _sprtAfterGame()
    {
        // The last argument says whether games count in pairs: only when each opening is played
        // twice with colours exchanged.
        const SprtCounts counts = sprtCountsOf(m_event.state().base, m_config.engines[0].name, m_config.engines[1].name,
                                               m_config.repeat == 2 && !m_config.noSwap);
        // The number of finished units of the test. If the last game completed no new unit the sum
        // is the same as before, and testing again would only repeat the last line. m_sprtUnits
        // starts at -1, so the first call goes on even with a sum of 0.
        const int units = counts.pairCount() + counts.gameCount();
        if (units == m_sprtUnits)
            return false;
        m_sprtUnits = units;
        const double llr = sprtLlr(*m_config.sprt, counts);
        const SprtDecision d = sprtDecision(*m_config.sprt, llr);
        const QString text = sprtText(*m_config.sprt, counts);
        if (!m_config.quiet || d != SprtDecision::Continue)
            say(text);
        if (d == SprtDecision::Continue)
            return false;
        // Decided: the games still running do not count; the state keeps the decision.
        m_stopping = true;
        // m_stopping is already set, so results still queued are ignored. The blocking call
        // returns once abort() has run on the game's thread; it would deadlock if it were made
        // from that same thread. The wait for the thread's end is limited to 5 s.
        for (Slot &s : m_slots)
            if (s.game) {
                QMetaObject::invokeMethod(s.game, "abort", Qt::BlockingQueuedConnection);
                s.thread->quit();
                s.thread->wait(5000);
            }
        m_slots.clear();
        // Kept in the state file because a later -resume looks for it and then prints the decision
        // instead of playing on.
        m_event.mutableState().base.extra.insert("sprt_result", QJsonObject{{"llr", llr},
                                                                           {"decision", d == SprtDecision::H1 ? "H1" : "H0"},
                                                                           {"text", text}});
        m_event.stop();
        m_event.save();
        m_event.writeReports();
        _end();
        return true;
    }

    // Counts over the event's state and not over this run, so games from before a resume are
    // included.
    QString _matchScore() const
    {
        const TournamentState &s = m_event.state().base;
        const QString a = m_config.engines[0].name, b = m_config.engines[1].name;
        int w = 0, l = 0, d = 0;
        for (const TournamentRound &round : s.rounds)
            for (const TournamentPairing &p : round) {
                if (!p.finished() || !p.black)
                    continue;
                const bool aWhite = p.white == a;
                // Comparing the two truths covers both colours: "1-0" with a as White is true and
                // true, "0-1" with a as Black is false and false, and both are wins for a.
                if (*p.result == QLatin1String("1/2-1/2"))
                    ++d;
                else if ((*p.result == QLatin1String("1-0")) == aWhite)
                    ++w;
                else
                    ++l;
            }
        // The Elo difference is infinite when one side has all the points, and the error may be as
        // well, so both are printed as "inf" instead of a number.
        const EloEstimate e = eloEstimate(w, l, d);
        return QStringLiteral("Score of %1 vs %2: %3 - %4 - %5  [%6] %7  Elo %8 +/- %9 (95%)  LOS %10%")
            .arg(a, b)
            .arg(w)
            .arg(l)
            .arg(d)
            .arg(e.score, 0, 'f', 3)
            .arg(e.games)
            .arg(std::isinf(e.elo) ? QString(e.elo > 0 ? "inf" : "-inf") : QString::number(e.elo, 'f', 1))
            .arg(std::isinf(e.error95) ? QStringLiteral("inf") : QString::number(e.error95, 'f', 1))
            .arg(e.los * 100, 0, 'f', 1);
    }

    // Ends the run but not the event. Games under way are aborted and not recorded, so a -resume
    // plays them again from the start. The state is saved before the reports are written.
    void _stop()
    {
        m_stopping = true;
        for (Slot &s : m_slots)
            if (s.game) {
                QMetaObject::invokeMethod(s.game, "abort", Qt::BlockingQueuedConnection);
                s.thread->quit();
                s.thread->wait(5000);
            }
        m_slots.clear();
        m_event.stop();
        m_event.save();
        m_event.writeReports();
        warn(QStringLiteral("zel-tournament: stopped by signal; continue with -resume -state %1").arg(m_event.stateFile()));
        // The shells' way of naming a signal: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
        m_exit = 128 + g_signal;
        _end();
    }

    // The common end of all runs: tables, faults, timing and file names, then the event loop is
    // left with m_exit. exit() only asks the loop to stop and returns here, so callers must not
    // start anything afterwards.
    void _end()
    {
        m_poll.stop();
        say(QString());
        say(eloStandingsText(m_event.state().base));
        // Pair statistics need openings played twice with colours exchanged, which a Swiss
        // schedule does not give; an empty text is not printed.
        if (const QString pairs = pairStatisticsText(m_event.state().base, m_config.repeat == 2 && !m_config.noSwap
                                                                           && !m_event.state().base.isSwiss());
            !pairs.isEmpty())
            say(QString('\n') + pairs);
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
            for (auto f = it.value().begin(); f != it.value().end(); ++f)
                say(QStringLiteral("Fault: %1 %2 x%3").arg(it.key(), f.key()).arg(f.value()));
        // Microseconds become milliseconds per move: 5000 over 100 moves print as 0.050. Without a
        // measured move it is 0.
        say(QStringLiteral("Games this run: %1 in %2 s; runner overhead %3 ms per move over %4 moves")
                .arg(m_done)
                .arg(m_wall.elapsed() / 1000.0, 0, 'f', 1)
                .arg(m_measured ? m_overheadUs / 1000.0 / m_measured : 0.0, 0, 'f', 3)
                .arg(m_measured));
        say(QStringLiteral("PGN: %1\nReports: %2, %3\nState: %4")
                .arg(m_event.state().pgn_file, m_event.state().base.report_file, m_event.state().base.html_report_file,
                     m_event.stateFile()));
        // The engines kept for restart=off participants are let go while the event loop is still
        // there.
        m_pool.clear();
        QCoreApplication::exit(m_exit);
    }

public:
    // The event-wide time control; has to be set before run(), because _start() dereferences it.
    std::optional<TimeControlSpec> m_tc;
    bool m_tablebases = false;  // adjudicate by the tables
    // Used only for the "game N of M" lines; it does not decide when the event is over.
    int m_total = 0;
    // One file shared by all games, which write from their own threads; write() therefore does
    // everything under the lock, including the counting in limit.
    struct DebugLog {
        QFile file;
        std::mutex lock;
        QElapsedTimer since;
        TranscriptLimit limit;  // lines per move of each engine, and the file's size
        void write(const QString &tag, const QString &label, const QString &dir, const QString &line)
        {
            std::lock_guard g(lock);
            const bool sent = dir.startsWith('>');
            // Tag and label together form the key, so the limit counts each engine of each game
            // separately. An empty answer means that the line is not to be written.
            const QByteArray bytes = limit.admit(tag + QLatin1Char(' ') + label, sent, line,
                                                 QStringLiteral("%1 [%2] %3 %4 %5\n")
                                                     .arg(since.nsecsElapsed() / 1000000.0, 0, 'f', 3)
                                                     .arg(tag, label, sent ? QStringLiteral("-->") : QStringLiteral("<--"), line)
                                                     .toUtf8());
            if (bytes.isEmpty())
                return;
            file.write(bytes);
            // Flushed line by line, so the log is complete up to the last line even if the program
            // dies.
            file.flush();
        }
    };
    std::shared_ptr<DebugLog> m_debug;

private:
    CustomTournament &m_event;
    TournamentCliConfig m_config;
    QList<GameOpening> m_openings;
    std::unique_ptr<EngineHost> m_host;
    QMap<QString, EngineSpec> m_specs;
    QString m_ownEngine;
    // The running games; its size is what _fill() compares with the concurrency.
    QList<Slot> m_slots;
    EnginePool m_pool;  // engines of restart=off participants between their games
    // Engine name to the reason why it could not start. It is not saved, so a resumed run gives
    // the engine a new try.
    QMap<QString, QString> m_broken;
    // Engine name, then termination, to the number of games lost that way in this run.
    QMap<QString, QMap<QString, int>> m_faults;
    QTimer m_poll;
    QElapsedTimer m_wall;
    // Once true, _fill() starts nothing and _finished() commits nothing. It is not set back.
    bool m_stopping = false;
    int m_exit = 0, m_started = 0, m_done = 0, m_measured = 0, m_recordedAtStart = 0, m_sprtUnits = -1;
    qint64 m_overheadUs = 0;
};

// An unreadable file gives an empty text, not an error. runMerge() then notices it as games
// missing from the PGN.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// zel-tournament -merge STATE... [-state OUT] [-name TEXT] [-pgnout FILE]: the shards'
// states into one event (state, PGN in schedule order, reports), checked to be shards of
// one event with every pairing played at most once; exit 1 when pairings are missing.
int runMerge(const QStringList &args)
{
    QStringList inputs;
    QString out = QStringLiteral("merged_state.json"), name, pgnOut;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the argument after the option and moves the loop's own index, so the value is not
        // read as an input file afterwards.
        auto value = [&](QString *v) {
            if (i + 1 >= args.size()) {
                warn(QStringLiteral("zel-tournament: %1 needs a value").arg(a));
                return false;
            }
            *v = args[++i];
            return true;
        };
        if (a == QLatin1String("-merge"))
            continue;
        if (a == QLatin1String("-state")) {
            if (!value(&out))
                return 2;
        } else if (a == QLatin1String("-name")) {
            if (!value(&name))
                return 2;
        } else if (a == QLatin1String("-pgnout")) {
            if (!value(&pgnOut))
                return 2;
        } else if (a.startsWith(QLatin1Char('-'))) {
            warn(QStringLiteral("zel-tournament: -merge: unknown option \"%1\" (-state, -name, -pgnout)").arg(a));
            return 2;
        } else {
            inputs << a;
        }
    }
    if (inputs.isEmpty()) {
        warn("zel-tournament: -merge needs the shards' state files");
        return 2;
    }
    // shard is kept for the messages, which name the shard a pairing came from.
    struct Game {
        QString result, pgn, live;
        int shard = 0;
    };
    QMap<QString, Game> games;
    QJsonObject first;
    CustomTournamentState base;
    QSet<int> seen;
    int shardCount = 0;
    // First pass: load each state, check that it belongs to the same event and collect its
    // finished games by pairing key. Nothing is written yet, so an error here leaves no half-made
    // event behind.
    for (const QString &path : inputs) {
        CustomTournament t(QFileInfo(path).absoluteFilePath());
        if (!t.load() || t.damaged()) {
            warn(QStringLiteral("zel-tournament: cannot read the state %1%2").arg(path, t.damaged() ? ": " + t.damageText() : QString()));
            return 1;
        }
        QJsonObject runner = t.state().base.extra.value("runner").toObject();
        // "2/4" means shard 2 of 4. A state without a shard entry counts as shard 1 of 1, so it
        // can only be merged alone.
        const QStringList kn = runner.value("shard").toString().split('/');
        const int k = kn.size() == 2 ? kn[0].toInt() : 1, n = kn.size() == 2 ? kn[1].toInt() : 1;
        // Taken out because it differs between the shards and must not reach the merged event.
        runner.remove("shard");
        QJsonArray names;
        for (const auto &e : runner.value("engines").toArray())
            names.append(e.toObject().value("name"));
        // Engine names, format, games and rounds decide whether two states belong together. Other
        // settings may differ, for instance the concurrency.
        const QJsonObject shape{{"engines", names}, {"format", runner.value("format")}, {"games", runner.value("games")},
                                {"rounds", runner.value("rounds")}};
        // The first state sets the measure for the others and supplies the players, the time
        // control and the pairings' extras. The added shape also makes first non-empty, so this
        // branch is taken once.
        if (first.isEmpty()) {
            first = runner;
            first.insert("shape", shape);
            base = t.state();
            shardCount = n;
        } else if (first.value("shape").toObject() != shape || n != shardCount) {
            warn(QStringLiteral("zel-tournament: %1 is not a shard of the same event as %2").arg(path, inputs.first()));
            return 1;
        }
        if (seen.contains(k)) {
            warn(QStringLiteral("zel-tournament: shard %1/%2 is given twice (%3)").arg(k).arg(n).arg(path));
            return 1;
        }
        seen.insert(k);
        const QMap<QString, QString> pgn = pgnGamesByRound(readText(t.state().pgn_file));
        const QMap<QString, QString> live = pgnGamesByRound(readText(t.state().live_pgn_file));
        for (const TournamentRound &round : t.state().base.rounds)
            for (const TournamentPairing &p : round) {
                if (p.bye || !p.finished())
                    continue;
                // Two results for one pairing cannot both be kept, and nothing says which is
                // right, so the merge stops.
                if (games.contains(p.key)) {
                    warn(QStringLiteral("zel-tournament: pairing %1 was played in shard %2 and in shard %3")
                             .arg(p.key)
                             .arg(games.value(p.key).shard)
                             .arg(k));
                    return 1;
                }
                if (!pgn.contains(p.key)) {
                    warn(QStringLiteral("zel-tournament: the PGN of shard %1 lacks the game %2").arg(k).arg(p.key));
                    return 1;
                }
                // A game missing from the shard's live PGN falls back to its text in the event
                // PGN, which the check above has made sure of.
                games.insert(p.key, Game{*p.result, pgn.value(p.key), live.value(p.key, pgn.value(p.key)), k});
            }
    }
    // Only needed for the comparison; first is stored as the merged event's "runner" below.
    first.remove("shape");
    CustomTournament::CreateOptions o;
    o.name = name.isEmpty() ? QFileInfo(out).completeBaseName() : name;
    for (const TournamentPlayer &p : base.base.players)
        o.players << CustomTournament::Player{p.id, p.name, p.rating, false, p.external, {}};
    o.format = base.base.format;
    // Serves only to let gamesPerPair() work out the number from format, games and rounds as it
    // does for a new event.
    TournamentCliConfig shape;
    shape.format = o.format;
    shape.games = first.value("games").toInt(1);
    if (first.contains("rounds"))
        shape.rounds = first.value("rounds").toInt();
    o.gamesPerPair = shape.gamesPerPair();
    o.unlimitedGames = true;
    o.outputFolder = QFileInfo(out).absolutePath();
    o.timeControl = base.time_control;
    o.extra.insert("runner", first);
    const QString outPath = QFileInfo(out).absoluteFilePath();
    CustomTournament merged(outPath, [](const QString &line) { warn(line.trimmed()); });
    // Looks at what is already at the output path: an unfinished event there is not overwritten, a
    // finished one or none at all lets the merge go on.
    if (merged.load() && !merged.finished() && merged.hasState()) {
        warn(QStringLiteral("zel-tournament: %1 holds an unfinished event: choose another -state").arg(outPath));
        return 1;
    }
    // The reports are written once at the end instead of after each of the commits below.
    merged.setReportsAfterEachGame(false);
    if (!merged.create(o)) {
        warn("zel-tournament: the merged event could not be created");
        return 1;
    }
    if (!pgnOut.isEmpty()) {
        CustomTournamentState &s = merged.mutableState();
        // The file made by create() is replaced by the one asked for. This has to happen before
        // the first commitGame(), and opening it here both empties it and shows early whether it
        // can be written.
        QFile::remove(s.pgn_file);
        s.pgn_file = QFileInfo(pgnOut).absoluteFilePath();
        QFile f(s.pgn_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            warn(QStringLiteral("zel-tournament: cannot write %1").arg(s.pgn_file));
            return 1;
        }
    }
    // The merged event keeps the shards' openings and shares for a later -resume.
    for (int r = 0; r < merged.state().base.rounds.size() && r < base.base.rounds.size(); ++r)
        for (int i = 0; i < merged.state().base.rounds[r].size() && i < base.base.rounds[r].size(); ++i)
            merged.mutableState().base.rounds[r][i].extra = base.base.rounds[r][i].extra;
    merged.setPhase(CustomPhase::Playing);
    int recorded = 0, missing = 0, total = 0;
    QSet<QString> scheduled;
    // Second pass: the collected games are committed in schedule order, so the merged PGN does not
    // depend on the order of the input files.
    for (int r = 0; r < merged.state().base.rounds.size(); ++r)
        for (int i = 0; i < merged.state().base.rounds[r].size(); ++i) {
            // A copy, because commitGame() changes the state it is taken from.
            const TournamentPairing p = merged.state().base.rounds[r][i];
            if (p.bye)
                continue;
            ++total;
            scheduled.insert(p.key);
            // A pairing that no shard has played is counted and left open, not refused; the merged
            // event can be resumed to play it.
            if (!games.contains(p.key)) {
                ++missing;
                continue;
            }
            const Game &g = games.value(p.key);
            merged.commitGame(CustomPairingRef{r, i}, g.result, g.pgn, g.live);
            ++recorded;
        }
    // Can only be checked now, when all pairings of the merged schedule are known. It catches
    // games whose key the new schedule does not contain.
    for (auto it = games.cbegin(); it != games.cend(); ++it)
        if (!scheduled.contains(it.key())) {
            warn(QStringLiteral("zel-tournament: shard %1 has a pairing %2 the event does not schedule").arg(it->shard).arg(it.key()));
            return 1;
        }
    // Leaves the event stopped, with runner settings that name no shard, so a later -resume takes
    // all missing pairings and not one shard's part.
    if (!merged.finished()) {
        merged.stop();
        merged.mutableState().base.extra.insert("runner", [&] {
            QJsonObject r = first;
            r.remove("shard");
            return r;
        }());
    }
    merged.save();
    merged.writeReports();
    say(QStringLiteral("Merged %1 of %2 shards: %3 games of %4 pairings, each pairing once%5")
            .arg(seen.size())
            .arg(shardCount)
            .arg(recorded)
            .arg(total)
            .arg(missing ? QStringLiteral("; %1 pairings not played (-resume -state %2 plays them)").arg(missing).arg(outPath)
                         : QString()));
    say(eloStandingsText(merged.state().base));
    // Absent entries count as two games per opening with colours exchanged, the same defaults that
    // main() uses for -resume.
    const bool paired = first.value("repeat").toInt(2) == 2 && !first.value("noswap").toBool();
    if (const QString pairs = pairStatisticsText(merged.state().base, paired); !pairs.isEmpty())
        say(pairs);
    // The shards did not run the test themselves, so its state over all games is shown here; the
    // decision is printed, not acted on.
    if (const auto sprt = SprtParameters::fromJson(first.value("sprt").toObject()); sprt) {
        const QJsonArray engines = first.value("engines").toArray();
        say(sprtText(*sprt, sprtCountsOf(merged.state().base, engines.at(0).toObject().value("name").toString(),
                                         engines.at(1).toObject().value("name").toString(), paired)));
    }
    say(QStringLiteral("PGN: %1\nReports: %2, %3\nState: %4")
            .arg(merged.state().pgn_file, merged.state().base.report_file, merged.state().base.html_report_file, outPath));
    // Status 1 tells a script that pairings are missing although the files were written.
    return missing ? 1 : 0;
}

}  // namespace

// Reads the options, loads the state file, then either restores a saved event or creates a new
// one, and gives the result to a Runner. Status 2 stands for a wrong command line or unusable
// input, 1 for a state or event that cannot be used; once the event loop runs, the Runner sets the
// status.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Results travel between threads in queued signals, and Qt can only copy argument types that
    // it knows.
    qRegisterMetaType<EngineGameResult>();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.contains("-help") || args.contains("--help") || args.contains("-h")) {
        std::fputs(USAGE, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    // A merge has options of its own, so it branches off before the normal parser, which would see
    // the state files as errors.
    if (args.contains(QStringLiteral("-merge")))
        return runMerge(args);
    QString error;
    std::optional<TournamentCliConfig> config;
    // With -event the settings come from a JSON file and the command-line parser is not used, so
    // what may stand beside it is picked out by hand below.
    if (const int at = int(args.indexOf("-event")); at >= 0) {
        if (at + 1 >= args.size()) {
            warn("zel-tournament: -event needs a file");
            return 2;
        }
        const auto json = readJsonFile(args[at + 1], &error);
        if (!json || !json->isObject()) {
            warn(QStringLiteral("zel-tournament: cannot read the event file %1: %2").arg(args[at + 1], error));
            return 2;
        }
        QJsonObject o = json->toObject();
        // Beside -event, the command line may add -state and -resume; other options come from the file.
        const QStringList rest = args.mid(0, at) + args.mid(at + 2);
        auto fromFile = parseTournamentEvent(o, &error);
        if (!fromFile) {
            warn("zel-tournament: " + error);
            return 2;
        }
        config = fromFile;
        if (rest.contains("-resume"))
            config->resume = true;
        if (const int s = int(rest.indexOf("-state")); s >= 0 && s + 1 < rest.size())
            config->stateFile = rest[s + 1];
    } else {
        config = parseTournamentCli(args, &error);
        if (!config) {
            warn("zel-tournament: " + error);
            std::fputs(USAGE, stderr);
            return 2;
        }
    }
    for (const QString &w : config->warnings)
        warn("zel-tournament: " + w);

    // From here on a stop signal only sets a flag, which is acted on when the Runner polls it. A
    // signal during the preparation therefore takes effect after the event has been created or
    // resumed.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onReportSignal);

    auto log = [](const QString &line) { warn(line.trimmed()); };
    const QString stateFile = QFileInfo(config->stateFile).absoluteFilePath();
    CustomTournament event(stateFile, log);
    // The Runner writes the reports itself at the end of a round.
    event.setReportsAfterEachGame(false);
    const bool loaded = event.load();
    // Tested before anything is written, so a damaged file is left for its owner to recover.
    if (event.damaged()) {
        warn(QStringLiteral("zel-tournament: the state file %1 is damaged (%2); it is kept as it is. Move it away or "
                            "choose another -state.")
                 .arg(stateFile, event.damageText()));
        return 1;
    }
    // run is what the event is played with; config stays what was given on the command line. Both
    // are used below, for example config->resume and config->debugLog.
    TournamentCliConfig run = *config;
    if (config->resume) {
        if (!loaded) {
            warn(QStringLiteral("zel-tournament: nothing to resume in %1").arg(stateFile));
            return 1;
        }
        // The conditions of play come from the state file and not from the command line, so the
        // remaining games are played like the first ones. The exceptions are the place of the own
        // engine, the concurrency and the tablebases, which may be given anew.
        const QJsonObject saved = event.state().base.extra.value("runner").toObject();
        QList<EngineSpec> engines;
        for (const auto &e : saved.value("engines").toArray())
            engines << EngineSpec::fromJson(e.toObject());
        run.engines = engines;
        run.format = event.state().base.format;
        run.openings = saved.value("openings").toString();
        if (run.ownEngine.isEmpty())
            run.ownEngine = saved.value("own_engine").toString();
        run.timeControl = TimeControlSpec::parse(saved.value("tc").toString());
        run.marginMs = qint64(saved.value("margin_ms").toDouble(100));
        run.maxPlies = saved.value("max_plies").toInt(600);
        // The arguments themselves are searched because run.concurrency has a value even when the
        // option was not given.
        if (!args.contains("-concurrency"))
            run.concurrency = saved.value("concurrency").toInt(1);
        run.sprt = SprtParameters::fromJson(saved.value("sprt").toObject());
        run.adjudication = ScoreAdjudicationRules::fromJson(saved.value("adjudication").toObject());
        run.openingsFormat = saved.value("openings_format").toString();
        run.openingPlies = saved.value("opening_plies").toInt();
        run.waitMs = saved.value("wait_ms").toInt();
        run.repeat = saved.value("repeat").toInt(2);
        run.noSwap = saved.value("noswap").toBool();
        run.chess960 = saved.value("variant").toString() == QLatin1String("fischerandom");
        if (const QStringList kn = saved.value("shard").toString().split('/'); kn.size() == 2) {
            run.shardIndex = kn[0].toInt();
            run.shardCount = kn[1].toInt();
        }
        run.pgnMinimal = saved.value("pgn_min").toBool();
        run.epdOut = saved.value("epdout").toString();
        // A decided test closes the event for good although pairings are still open, so this comes
        // before resume() and saves nothing.
        if (const QJsonObject decided = event.state().base.extra.value("sprt_result").toObject(); !decided.isEmpty()) {
            say(QStringLiteral("The SPRT already decided: ") + decided.value("text").toString());
            return 0;
        }
        if (event.finished()) {
            say("The event is already complete.");
            say(eloStandingsText(event.state().base));
            return 0;
        }
        event.resume();
        event.save();
        say(QStringLiteral("Resumed %1: %2 games recorded").arg(event.state().base.name).arg(event.state().recorded_matches.size()));
    } else {
        // Creating an event would replace the state file, so an unfinished one stops the program;
        // a finished one may be replaced.
        if (loaded && !event.finished()) {
            warn(QStringLiteral("zel-tournament: %1 holds an unfinished event (%2 games recorded): continue it with -resume "
                                "or choose another -state")
                     .arg(stateFile)
                     .arg(event.state().recorded_matches.size()));
            return 1;
        }
    }
    // Read for a resumed event too: the pairings hold an index into this list and not the moves,
    // so the file must still have the same lines in the same order.
    QList<GameOpening> openings;
    if (run.chess960 && run.openings.isEmpty()) {
        // Chess960 without an opening file: the 960 start positions, in an order of the seed.
        for (int n = 0; n < 960; ++n)
            openings << GameOpening{ChessBoard::chess960Fen(n), {}};
        run.randomOrder = true;
    } else if (!run.openings.isEmpty()) {
        int skipped = 0;
        openings = readOpenings(run.openings, &error, &skipped, run.openingsFormat, run.chess960);
        if (openings.isEmpty()) {
            warn("zel-tournament: " + error);
            return 2;
        }
        if (skipped)
            warn(QStringLiteral("zel-tournament: %1 opening lines skipped (not legal positions)").arg(skipped));
        // Made absolute before the settings are stored, so that a resume from another folder finds
        // the file.
        run.openings = QFileInfo(run.openings).absoluteFilePath();
        // With plies=8 a line of 20 plies keeps its first 8; shorter lines stay whole.
        if (run.openingPlies > 0)
            for (GameOpening &line : openings)
                line.moves = line.moves.mid(0, run.openingPlies);
        // start counts from 1, so a file of 500 lines allows 500 and refuses 501. assignOpenings()
        // below gets the value less one.
        if (run.openingStart > openings.size()) {
            warn(QStringLiteral("zel-tournament: -openings start=%1: the file has %2 lines").arg(run.openingStart).arg(openings.size()));
            return 2;
        }
    }
    if (!config->resume) {
        CustomTournament::CreateOptions o;
        o.name = run.name;
        const bool named = args.contains("-name") || args.contains("-event-name") || !config->nameFromEvent.isEmpty();
        if (!named) {
            // Without -name each event gets a folder of its own (reports, PGN, Live.pgn):
            // the state file's name, numbered on when that folder is taken.
            const QString base = QFileInfo(stateFile).completeBaseName() == QLatin1String("custom_tournament_state")
                                     ? run.name
                                     : QFileInfo(stateFile).completeBaseName();
            const QDir parent(QFileInfo(stateFile).absolutePath());
            o.name = base;
            // The name is tested in the form it has as a folder. If "match" is taken, "match 2" is
            // tried, then "match 3", until one is free.
            for (int n = 2; parent.exists(cleanEventName(o.name, QStringLiteral("Custom Tournament"))); ++n)
                o.name = QStringLiteral("%1 %2").arg(base).arg(n);
        } else if (run.shardCount > 1) {
            // The shards of a named event keep their reports and live PGN apart.
            o.name = QStringLiteral("%1 shard %2 of %3").arg(run.name).arg(run.shardIndex).arg(run.shardCount);
        }
        for (const EngineSpec &e : run.engines)
            o.players << CustomTournament::Player{e.name, e.name, CSR_DEFAULT_RATING, false, !e.command.isEmpty(), {}};
        o.format = run.format;
        o.gamesPerPair = run.gamesPerPair();
        o.unlimitedGames = true;
        // A number of rounds is handed over for a Swiss event only; in the other formats it acts
        // through gamesPerPair().
        o.rounds = run.format == FORMAT_SWISS ? run.rounds : std::nullopt;
        o.outputFolder = QFileInfo(stateFile).absolutePath();
        o.rated = false;
        o.pauseSeconds = 10;
        const TimeControlSpec tc = run.timeControl.value_or(*run.engines.first().timeControl);
        // The event's own time control holds whole minutes and seconds, so it is a rounded
        // picture: 10+0.1 becomes 1 minute with an increment of 0. The games are played by
        // run.timeControl, which is stored exactly with the runner settings.
        o.timeControl.mode = tc.moves > 0 ? QStringLiteral("40 moves") : QStringLiteral("Fischer");
        o.timeControl.minutes = int(std::max<qint64>(1, tc.baseMs / 60000));
        o.timeControl.increment = int(tc.incrementMs / 1000);
        o.timeControl.phase_moves = tc.moves > 0 ? tc.moves : 40;
        // Without an event-wide time control the first engine's serves as one, for the headers and
        // for engines that have none of their own.
        if (!run.timeControl)
            run.timeControl = tc;
        // Drawn before the settings are stored, so the seed is in the state file and in the
        // message below and the order can be repeated.
        if (run.randomOrder && !run.seed)
            run.seed = QRandomGenerator::system()->generate64();
        if (!run.epdOut.isEmpty())
            run.epdOut = QFileInfo(run.epdOut).absoluteFilePath();
        // A snapshot that -resume reads back: changes made to run after this line are not in the
        // state file.
        o.extra.insert("runner", run.toJson());
        if (!event.create(o)) {
            warn("zel-tournament: the event could not be created");
            return 1;
        }
        if (!run.pgnOut.isEmpty()) {
            // The event PGN goes where -pgnout says; the live copy stays in the event folder.
            CustomTournamentState &s = event.mutableState();
            // Removes the file that create() made in the event folder and switches the event to
            // the new path before a game is written. Opening it with Truncate empties an older
            // file and shows early whether it can be written.
            QFile::remove(s.pgn_file);
            s.pgn_file = QFileInfo(run.pgnOut).absoluteFilePath();
            QDir().mkpath(QFileInfo(s.pgn_file).absolutePath());
            QFile f(s.pgn_file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                warn(QStringLiteral("zel-tournament: cannot write %1").arg(s.pgn_file));
                return 1;
            }
        }
        // Openings, colours and shards are written into the pairings of the state, once and before
        // the save below. A resumed run finds them there, which is why this is not repeated for
        // it.
        assignOpenings(event.mutableState(), int(openings.size()), run.repeat, run.openingStart - 1, run.randomOrder,
                       run.seed.value_or(0));
        applyColours(event.mutableState(), run.noSwap, run.reverse);
        assignShards(event.mutableState(), run.shardCount);
        if (run.randomOrder)
            say(QStringLiteral("Openings in random order, seed %1 (-srand %1 repeats it)").arg(*run.seed));
        // Only now is the event marked as playing and saved, when its pairings are complete.
        event.setPhase(CustomPhase::Playing);
        event.save();
        say(QStringLiteral("Created %1: %2, %3 participants, %4 games, tc %5")
                .arg(event.state().base.name, event.state().base.format)
                .arg(run.engines.size())
                .arg(customTournamentGameCount(run.format, int(run.engines.size()), run.gamesPerPair()))
                .arg(run.timeControl->text()));
    }
    // Reached when a resumed state holds no time control that could be parsed; _start() relies on
    // this test.
    if (!run.timeControl) {
        warn("zel-tournament: the saved event has no time control");
        return 1;
    }
    // A -tb given with -resume replaces the saved folders, and the saved number of pieces is then
    // not used either.
    if (config->resume && run.tablebases.isEmpty()) {
        const QJsonObject saved = event.state().base.extra.value("runner").toObject();
        run.tablebases = saved.value("tb").toString();
        run.tbPieces = saved.value("tb_pieces").toInt(0);
    }
    bool tablebases = false;
    if (!run.tablebases.isEmpty()) {
#if ZEL_TOURNAMENT_TABLEBASES
        const int found = initTournamentTablebases(run.tablebases);
        // Missing tables are not an error: the event goes on and its games are played to their
        // normal end.
        if (found == 0) {
            warn(QStringLiteral("zel-tournament: no tablebases found in %1; games are played out").arg(run.tablebases));
        } else {
            tablebases = true;
            // The smaller of the wish and what the tables cover: -tbpieces 7 with tables of up to
            // 5 pieces prints 5, and no wish prints the tables' own limit.
            const int pieces = run.tbPieces > 0 ? std::min(run.tbPieces, tournamentTablebasePieces()) : tournamentTablebasePieces();
            say(QStringLiteral("Tablebase adjudication: %1 tables, positions of at most %2 pieces").arg(found).arg(pieces));
        }
#else
        warn("zel-tournament: this build has no tablebase reader; games are played out");
#endif
    }
    // The runner takes a copy of run, so changes to it after this line would not be seen.
    Runner runner(event, run, openings);
    runner.m_tc = run.timeControl;
    runner.m_tablebases = tablebases;
    // Taken from the command line even when resuming, so a log is written only for the runs that
    // ask for it. The file is opened for appending, and the times in it count from here.
    if (!config->debugLog.isEmpty()) {
        runner.m_debug = std::make_shared<Runner::DebugLog>();
        runner.m_debug->file.setFileName(config->debugLog);
        runner.m_debug->since.start();
        if (!runner.m_debug->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            warn(QStringLiteral("zel-tournament: cannot write %1").arg(config->debugLog));
            return 2;
        }
    }
    // A shard counts its own pairings. A Swiss total is computed from the round limit and the
    // games per round: 5 rounds with 9 players make 5 times 4, or 20, as one player has a bye.
    // Other formats know their total from the schedule.
    if (run.shardCount > 1) {
        runner.m_total = 0;
        for (const TournamentRound &round : event.state().base.rounds)
            for (const TournamentPairing &p : round)
                runner.m_total += !p.bye && shardOf(p) == run.shardIndex ? 1 : 0;
    } else
    runner.m_total = event.state().base.isSwiss()
                         ? event.state().base.round_limit * (int(event.state().base.players.size()) / 2)
                         : event.state().base.gamesTotal();
    runner.run();
    // Returns the value that _end() passed to QCoreApplication::exit(). The event, the log and the
    // openings are locals of main() or held by the runner, so they last until then.
    return app.exec();
}
