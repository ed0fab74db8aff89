// The same scripted games through every game loop of the program: the main board (controller
// and its clock), the engine game of custom tournaments and the command-line runner, and the
// preset tournaments' headless game. All of them play through the one game runner. In-process engines answer after scripted thinking
// times on a fake clock, so moves, the mover's clock after each ply, results and
// termination words can be compared exactly.

#include "gametestsupport.h"

#include "competitions/enginegame.h"
#include "competitions/headlessenginegame.h"
#include "competitions/participants.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

struct Ply {
    QString uci;
    int thinkMs = 0;
};

enum Loop { MainBoard, EngineGameLoop, HeadlessLoop, LoopCount };
const char *const loopNames[LoopCount] = {"main board", "engine game", "headless game"};

struct Played {
    QStringList moves;
    QList<qint64> clocks;  // the mover's clock after each ply
    QString result, termination;
    QStringList refereed;  // the main board: the moves its game runner applied
};

struct Case {
    const char *name;
    QString fen;  // empty: the standard start
    qint64 baseMs, incrementMs;
    QList<Ply> plies;
    QStringList moves;  // what is played (a forfeit stops the script)
    QList<qint64> clocks;
    QString result;
    QString termination[LoopCount];  // the same word unless the loops' rules differ
};

// Answers each move search with the next scripted move of its side after its thinking time.
ScriptedEngineClient::Responder script(const QList<Ply> &plies, int parity, QStringList startMoves = {})
{
    return [plies, parity, startMoves](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
        const int ply = int(r.moves.size()) - int(startMoves.size());
        if (ply < 0 || ply >= plies.size() || ply % 2 != parity)
            return std::nullopt;
        ScriptedEngineClient::Reply reply;
        reply.move = plies[ply].uci;
        reply.delayMs = plies[ply].thinkMs;
        return reply;
    };
}

int firstMoverParity(const QString &fen)
{
    return fen.section(QLatin1Char(' '), 1, 1) == QLatin1String("b") ? 1 : 0;
}

Played playOnMainBoard(const Case &c)
{
    GameFixture f;
    Played out;
    f.game->clock().choose_simple_control(c.baseMs, c.incrementMs);
    if (c.fen.isEmpty()) {
        // Two engines play an automatic match.
        f.engine->setResponder(script(c.plies, 0));
        f.second->setResponder(script(c.plies, 1));
        f.game->start_match_game("Velmar", "Pip");
        f.clock.advance(1000000);
    } else {
        // Two people play on from a set-up position.
        f.game->on_mode_changed("human_vs_human");
        if (!f.game->activate_setup_position(c.fen))
            return out;
        f.game->clock().reset_for_new_game();
        for (int i = 0; i < c.plies.size() && !f.game->state().game_finished; ++i) {
            f.clock.advance(c.plies[i].thinkMs);
            if (f.game->state().game_finished || !f.play(c.plies[i].uci))
                break;
        }
    }
    out.moves = f.game->state().move_history;
    out.refereed = f.game->runner().moves();
    for (int ply = 1; ply <= out.moves.size(); ++ply)
        out.clocks << f.game->state().move_clock_history.value(ply, -1);
    out.result = f.game->state().game_finished ? f.game->state().last_game_result : QStringLiteral("*");
    out.termination = f.game->state().game_finished ? f.game->state().last_game_termination : QString();
    return out;
}

Played playEngineGame(const Case &c)
{
    FakeClockSource clock;
    EngineGame::Options o;
    o.timeControl.baseMs = c.baseMs;
    o.timeControl.incrementMs = c.incrementMs;
    o.clock = &clock;
    const int parity = c.fen.isEmpty() ? 0 : firstMoverParity(c.fen);
    o.makeEngine = [&](const EngineSpec &, int side, QString *) -> std::unique_ptr<EngineClient> {
        auto e = std::make_unique<ScriptedEngineClient>(&clock, side == 0 ? "White" : "Black");
        e->setResponder(script(c.plies, side == 0 ? parity : 1 - parity));
        return e;
    };
    EngineSpec white, black;
    white.name = QStringLiteral("White");
    black.name = QStringLiteral("Black");
    GameOpening opening;
    opening.fen = c.fen;
    EngineGame game(white, black, opening, o, nullptr);
    QSignalSpy done(&game, &EngineGame::finished);
    game.start();
    for (int i = 0; i < 200 && done.isEmpty(); ++i) {
        clock.advance(1000);
        QCoreApplication::processEvents();
    }
    Played out;
    if (done.isEmpty())
        return out;
    const auto r = done.first().first().value<EngineGameResult>();
    for (const PlyRecord &p : r.plies) {
        out.moves << p.uci;
        out.clocks << p.clockMs;
    }
    out.result = r.result;
    out.termination = r.termination;
    return out;
}

Played playHeadless(const Case &c)
{
    FakeClockSource clock;
    ParticipantCatalogue catalogue;
    HeadlessEngineGamePlayer::Options o;
    o.baseMs = c.baseMs;
    o.incrementMs = c.incrementMs;
    o.clock = &clock;
    const int parity = c.fen.isEmpty() ? 0 : firstMoverParity(c.fen);
    o.makeEngine = [&](const QString &, const QString &label) -> std::unique_ptr<EngineClient> {
        const bool white = label == QLatin1String("White");
        auto e = std::make_unique<ScriptedEngineClient>(&clock, label);
        e->setResponder(script(c.plies, white ? parity : 1 - parity));
        return e;
    };
    HeadlessEngineGamePlayer player(o, catalogue, nullptr);
    TournamentState state;
    TournamentPairing p;
    p.white = QStringLiteral("Velmar");
    p.black = QStringLiteral("Pip");
    state.rounds = {TournamentRound{p}};
    if (!c.fen.isEmpty()) {
        // Tournament games start from the event's position (given as its Chess960 start).
        state.chess960 = true;
        state.chess960_fen = c.fen;
    }
    Played out;
    bool finished = false;
    player.play(state, PairingRef{0, 0}, [&](const QString &result, const QString &termination) {
        finished = true;
        out.result = result;
        out.termination = termination;
    });
    for (int i = 0; i < 200 && !finished; ++i) {
        clock.advance(1000);
        QCoreApplication::processEvents();
    }
    out.moves = player.lastMoves();
    out.clocks = player.lastClocks();
    return out;
}

// The scripted games and what every loop must make of them.
const QList<Case> &cases()
{
    static const QList<Case> table = {
        {"mate after four plies, clocks with increment", QString(), 60000, 1000,
         {{"f2f3", 1000}, {"e7e5", 500}, {"g2g4", 2000}, {"d8h4", 300}},
         {"f2f3", "e7e5", "g2g4", "d8h4"},
         {60000, 60500, 59000, 61200},
         "0-1",
         {"checkmate", "checkmate", "checkmate"}},
        {"threefold repetition ends every loop", QString(), 30000, 0,
         {{"g1f3", 100}, {"g8f6", 200}, {"f3g1", 300}, {"f6g8", 400}, {"g1f3", 100}, {"g8f6", 200}, {"f3g1", 300}, {"f6g8", 400}},
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         {29900, 29800, 29600, 29400, 29500, 29200, 29200, 28800},
         "1/2-1/2",
         {"threefold repetition", "threefold repetition", "threefold repetition"}},
        {"the 75-move draw from a half-move counter at 149", "4k3/8/8/8/8/8/8/4K2R w - - 149 120", 10000, 0,
         {{"h1h2", 0}, {"e8d8", 0}},
         {"h1h2"},
         {10000},
         "1/2-1/2",
         {"seventyfive moves", "seventyfive moves", "seventyfive moves"}},
        {"fifty moves end engine games, not the main board", "4k3/8/8/8/8/8/8/4K2R w - - 99 120", 10000, 0,
         {{"h1h2", 0}},
         {"h1h2"},
         {10000},
         "1/2-1/2",
         {QString(), "fifty moves", "fifty moves"}},
        {"insufficient material after a capture", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", 10000, 2000,
         {{"e1d2", 0}},
         {"e1d2"},
         {12000},
         "1/2-1/2",
         {"insufficient material", "insufficient material", "insufficient material"}},
        {"an engine that does not answer in time loses", QString(), 5000, 0,
         {{"e2e4", 20000}},
         {},
         {},
         "0-1",
         {"time forfeit", "time forfeit", "time forfeit"}},
    };
    return table;
}

}  // namespace

class TestGameLoops : public QObject {
    Q_OBJECT
private slots:
    void everyLoopPlaysTheScriptTheSame_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("loop");
        for (int i = 0; i < cases().size(); ++i)
            for (int loop = 0; loop < LoopCount; ++loop)
                QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(cases()[i].name, loopNames[loop]))) << i << loop;
    }
    void everyLoopPlaysTheScriptTheSame()
    {
        QFETCH(int, index);
        QFETCH(int, loop);
        const Case &c = cases()[index];
        const Played got = loop == MainBoard ? playOnMainBoard(c) : loop == EngineGameLoop ? playEngineGame(c) : playHeadless(c);
        QCOMPARE(got.moves, c.moves);
        if (loop == MainBoard)
            QCOMPARE(got.refereed, got.moves);  // the main board plays through the one runner too
        QCOMPARE(got.clocks, c.clocks);
        const QString expected = c.termination[loop];
        QCOMPARE(got.termination, expected);
        QCOMPARE(got.result, expected.isEmpty() ? QStringLiteral("*") : c.result);
    }
};

QTEST_GUILESS_MAIN(TestGameLoops)
#include "tst_gameloops.moc"
