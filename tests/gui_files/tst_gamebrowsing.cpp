// Browsing on the main board without a widget (GameBrowsing): a finished game taken over
// for browsing, the highlight a shown move puts on the board, a loaded game's plates and
// clocks and its end when the controller leaves it, the lock and study moves, playback.
// Real game controller, scripted engines, fake clock.
#include "game/gamebrowsing.h"
#include "gametestsupport.h"
#include "persistence/pgnreader.h"

#include <QtTest>

namespace {
PgnGame readGame(const QByteArray &text)
{
    PgnReadResult read = pgn::readCollection(text);
    return read.games.empty() ? PgnGame() : read.games.front();
}

// Records what the browsing tells, in order.
struct Recorder {
    QStringList events;
    std::optional<GameBrowsing::Shown> last;
    explicit Recorder(GameBrowsing &b)
    {
        QObject::connect(&b, &GameBrowsing::loading, [this](const PgnGame &) { events << "loading"; });
        QObject::connect(&b, &GameBrowsing::nodeShown, [this](const PgnNode *node, const GameBrowsing::Shown &s) {
            events << QStringLiteral("shown %1%2").arg(node->ply()).arg(s.stepForward ? " forward" : "");
            last = s;
        });
        QObject::connect(&b, &GameBrowsing::loadedGameLeft, [this] { events << "left"; });
        QObject::connect(&b, &GameBrowsing::playbackChanged,
                         [this](bool running) { events << (running ? "playing" : "stopped"); });
    }
};

// 1.f3 e5 2.g4 Qh4#: a finished game between two people.
void playFoolsMate(GameFixture &f)
{
    f.game->on_mode_changed("human_vs_human");
    f.game->start_new_game();
    for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"})
        QVERIFY(f.play(QString::fromLatin1(m)));
}
}  // namespace

class TstGameBrowsing : public QObject {
    Q_OBJECT
private slots:
    void finishedGameTakenOver();
    void clickInTheListOfAFinishedGame();
    void highlight_data();
    void highlight();
    void loadedGamePlatesClocksAndLeaving();
    void lockAndStudyMoves();
    void playback();
};

void TstGameBrowsing::finishedGameTakenOver()
{
    GameFixture f;
    GameBrowsing b(*f.game, f.clock, &f.model);
    Recorder r(b);
    // Nothing to browse: no game, then a game running.
    QVERIFY(!b.browsable());
    f.game->on_mode_changed("human_vs_human");
    f.game->start_new_game();
    QVERIFY(f.play("f2f3"));
    QVERIFY(!b.playbackAllowed());
    b.back();
    QVERIFY(!b.browser().hasGame());
    QVERIFY(r.events.isEmpty());
    QVERIFY(f.game->state().game_active);

    GameFixture g;
    GameBrowsing b2(*g.game, g.clock, &g.model);
    Recorder r2(b2);
    playFoolsMate(g);
    QVERIFY(g.game->state().game_finished);
    const QString result = g.game->state().last_game_result;
    const QString white = g.game->plate(Side::White).name;
    QVERIFY(b2.playbackAllowed());
    b2.back();
    // Taken over (its start, then its end), then one step back; plates and result kept.
    QVERIFY(b2.loadedShown());
    QCOMPARE(r2.events, QStringList({"shown 0", "shown 4", "shown 3"}));
    QCOMPARE(b2.browser().game().mainLine().size(), size_t(4));
    QCOMPARE(g.game->state().last_game_result, result);
    QCOMPARE(g.game->plate(Side::White).name, white);
    QCOMPARE(g.game->board().fen().section(' ', 0, 0), QString("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR"));
    b2.forward();
    QCOMPARE(r2.events.last(), QString("shown 4 forward"));
    QCOMPARE(r2.last->from, std::optional<int>(59));  // d8
    QCOMPARE(r2.last->to, std::optional<int>(31));    // h4
    QCOMPARE(int(r2.last->board.position().piece_on(zel::Square(31))), int(zel::make_piece(zel::BLACK, zel::QUEEN)));
    b2.start();
    QCOMPARE(r2.events.last(), QString("shown 0"));
    QVERIFY(!r2.last->from && !r2.last->to);
}

void TstGameBrowsing::clickInTheListOfAFinishedGame()
{
    GameFixture f;
    GameBrowsing b(*f.game, f.clock, &f.model);
    Recorder r(b);
    playFoolsMate(f);
    // The list shows the moves played (a game of its own); a click on its second move.
    const PgnGame listed = b.listedGame();
    QCOMPARE(listed.mainLine().size(), size_t(4));
    b.select(listed.mainLine()[1]);
    QVERIFY(b.loadedShown());
    QCOMPARE(b.browser().current()->ply(), 2);
    QCOMPARE(r.events.last(), QString("shown 2"));
    // Now a node of the loaded game itself.
    b.select(b.browser().game().mainLine()[0]);
    QCOMPARE(b.browser().current()->ply(), 1);
}

void TstGameBrowsing::highlight_data()
{
    QTest::addColumn<QByteArray>("pgn");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    const QByteArray rooks = "[FEN \"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1\"]\n[SetUp \"1\"]\n";
    QTest::newRow("a pawn move") << QByteArray("1. e4 *") << 12 << 28;
    QTest::newRow("short castling: the king's step") << rooks + "\n1. O-O *" << 4 << 6;
    QTest::newRow("long castling: the king's step") << rooks + "\n1. O-O-O *" << 4 << 2;
    QTest::newRow("Chess960 castling: the rook's square")
        << "[Variant \"Chess960\"]\n" + rooks + "\n1. O-O *" << 4 << 7;
}

void TstGameBrowsing::highlight()
{
    QFETCH(QByteArray, pgn);
    QFETCH(int, from);
    QFETCH(int, to);
    GameFixture f;
    GameBrowsing b(*f.game, f.clock, &f.model);
    Recorder r(b);
    const PgnGame game = readGame(pgn);
    QCOMPARE(game.mainLine().size(), size_t(1));
    b.load(game, {});
    b.end();
    QVERIFY(r.last);
    QCOMPARE(r.last->from, std::optional<int>(from));
    QCOMPARE(r.last->to, std::optional<int>(to));
    QCOMPARE(f.model.lastFrom(), std::optional<int>(from));
}

void TstGameBrowsing::loadedGamePlatesClocksAndLeaving()
{
    GameFixture f;
    GameBrowsing b(*f.game, f.clock, &f.model);
    Recorder r(b);
    const PgnGame game = readGame("[White \"Anna\"]\n[WhiteElo \"1800\"]\n\n"
                                  "1. e4 { [%clk 0:04:50] } e5 { [%clk 0:04:40] } 2. Nf3 { [%clk 0:04:30] } *");
    b.load(game, {"White", "Black", "1500"});
    QCOMPARE(r.events, QStringList({"loading", "shown 0"}));
    QVERIFY(b.loadedShown());
    QCOMPARE(f.game->plate(Side::White).name, QString("♔ Anna"));
    QCOMPARE(f.game->plate(Side::White).rating, QString("1800"));
    QCOMPARE(f.game->plate(Side::Black).name, QString("♚ Black"));
    QCOMPARE(f.game->plate(Side::Black).rating, QString("1500"));
    QVERIFY(f.game->state().move_history.isEmpty());  // the board's own game is not this one
    b.end();
    QCOMPARE(f.game->clock().time_ms(Side::White), qint64(270'000));
    QCOMPARE(f.game->clock().time_ms(Side::Black), qint64(280'000));
    b.back();
    b.back();
    QCOMPARE(f.game->clock().time_ms(Side::White), qint64(290'000));
    // A new game leaves it, once.
    f.game->on_mode_changed("human_vs_human");
    f.game->start_new_game();
    QCOMPARE(r.events.count("left"), 1);
    QVERIFY(!b.browser().hasGame());
    QVERIFY(!b.loadedShown());
}

void TstGameBrowsing::lockAndStudyMoves()
{
    GameFixture f;
    GameBrowsing b(*f.game, f.clock, &f.model);
    Recorder r(b);
    QVERIFY(!b.lockEnabled());
    QVERIFY(!b.toggleStudyEdit());
    b.load(readGame("1. e4 e5 *"), {});
    b.end();
    ChessBoard afterE4;
    afterE4.push(*afterE4.parseUci("e2e4"));
    const std::optional<ChessMove> c5Parsed = afterE4.parseUci("c7c5");
    QVERIFY(c5Parsed);
    const ChessMove c5 = *c5Parsed;
    // Locked: the move is not the loaded game's.
    QVERIFY(b.lockEnabled());
    QVERIFY(!b.editing());
    QVERIFY(!b.playStudyMove(c5));
    QVERIFY(b.toggleStudyEdit());
    QVERIFY(b.editing());
    b.back();
    QVERIFY(b.playStudyMove(c5));
    const PgnNode *shown = b.browser().current();
    QCOMPARE(shown->ply(), 2);
    QVERIFY(!shown->isMainLine());
    QCOMPARE(b.browser().game().mainLine().size(), size_t(2));
    QCOMPARE(r.events.last(), QString("shown 2"));  // no step forward: nothing to animate
    // An illegal move there changes nothing, and is not the game's either.
    const ChessMove illegal = *ChessBoard().parseUci("e2e4");
    QVERIFY(b.playStudyMove(illegal));
    QCOMPARE(b.browser().current(), shown);
    QVERIFY(b.toggleStudyEdit());
    QVERIFY(!b.editing());
}

void TstGameBrowsing::playback()
{
    GameFixture f;
    f.session->settings().pgn_playback_seconds = 1;
    GameBrowsing b(*f.game, f.clock, &f.model);
    Recorder r(b);
    playFoolsMate(f);
    f.sounds.clear();
    // Playback of the finished game starts from its beginning and steps once a second.
    b.togglePlayback();
    QVERIFY(b.playing());
    QVERIFY(b.loadedShown());
    r.events.clear();
    f.clock.advance(1000);
    f.clock.advance(1000);
    QCOMPARE(r.events, QStringList({"shown 1 forward", "shown 2 forward"}));
    QVERIFY(!f.sounds.isEmpty());
    b.togglePlayback();
    QVERIFY(!b.playing());
    QCOMPARE(r.events.last(), QString("stopped"));
    // Not while a game runs.
    f.game->on_mode_changed("human_vs_human");
    f.game->start_new_game();
    QVERIFY(f.play("e2e4"));
    QVERIFY(!b.playbackAllowed());
    b.togglePlayback();
    QVERIFY(!b.playing());
}

QTEST_GUILESS_MAIN(TstGameBrowsing)
#include "tst_gamebrowsing.moc"
