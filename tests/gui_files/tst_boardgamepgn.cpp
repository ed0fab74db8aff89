// The main board's game as PGN without a widget (boardpgn): the moves played from the
// start, a set-up position or a Chess960 start, the result and termination each game is
// written with (the official result of a game that goes on informally first), the
// headers from the plates and the clock, a tournament's Event and Round, and the clock
// comments of the moves played. Real game controller, scripted engines, fake clock.
#include "game/boardgamepgn.h"
#include "gametestsupport.h"
#include "persistence/ecocodes.h"
#include "persistence/pgnreader.h"

#include <QtTest>

namespace {
// The one game of a PGN text.
PgnGame readBack(const QString &text)
{
    PgnReadResult r = pgn::readCollection(text.toUtf8());
    return r.games.empty() ? PgnGame() : std::move(r.games.front());
}

boardpgn::ExportOptions casual()
{
    boardpgn::ExportOptions o;
    o.date = QDate(2027, 1, 4);
    return o;
}
}  // namespace

class TstBoardGamePgn : public QObject {
    Q_OBJECT
private slots:
    void endState_data();
    void endState();
    void exportOfTheMovesPlayed();
    void startsAndOpening();
};

void TstBoardGamePgn::endState_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("how");  // "", "resign", "continuation"
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("termination");
    QTest::newRow("game going on") << "e2e4 e7e5" << "" << "*" << "Normal";
    QTest::newRow("mate on the board") << "f2f3 e7e5 g2g4 d8h4" << "" << "0-1" << "Checkmate";
    QTest::newRow("resignation of the side to move") << "e2e4" << "resign" << "1-0" << "Resigned";
    QTest::newRow("time forfeit, play goes on") << "e2e4" << "continuation" << "0-1" << "Time forfeit";
}

void TstBoardGamePgn::endState()
{
    QFETCH(QString, moves);
    QFETCH(QString, how);
    QFETCH(QString, result);
    QFETCH(QString, termination);
    GameFixture f;
    if (how == "continuation") {
        // Against the engine: the person (White) runs out and plays on informally.
        f.game->set_continue_after_time(true);
        f.engine->setResponder([](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
            ChessBoard b;
            for (const QString &m : r.moves)
                b.pushUci(m);
            return ScriptedEngineClient::Reply{b.uci(b.legalMoves().front()), {}, 0, {}};
        });
        f.game->clock().set_simple_time_control(1, 0);
        f.game->start_new_game();
        for (const QString &m : moves.split(' '))
            QVERIFY(f.play(m));
        f.clock.run_due();
        f.clock.advance(62000);
        QVERIFY(f.game->state().informal_time_continuation);
    } else {
        f.game->on_mode_changed("human_vs_human");
        for (const QString &m : moves.split(' '))
            QVERIFY(f.play(m));
        if (how == "resign")
            f.game->resign_game();
    }
    const PgnGame played = boardpgn::movesPlayed(*f.game);
    QCOMPARE(boardpgn::endState(*f.game, played).first, result);
    const PgnGame written = readBack(boardpgn::exportText(*f.game, played, casual()));
    QCOMPARE(written.header("Result"), result);
    QCOMPARE(written.header("Termination"), termination);
}

void TstBoardGamePgn::exportOfTheMovesPlayed()
{
    GameFixture f;
    f.game->on_mode_changed("human_vs_human");
    f.game->clock().set_simple_time_control(5, 3);
    f.game->start_new_game();
    for (const char *m : {"e2e4", "e7e5", "g1f3"}) {
        f.clock.advance(1500);
        QVERIFY(f.play(QString::fromLatin1(m)));
    }
    boardpgn::ExportOptions o = casual();
    const QString casualText = boardpgn::exportText(*f.game, boardpgn::movesPlayed(*f.game), o);
    const PgnGame g = readBack(casualText);
    QCOMPARE(g.header("TimeControl"), QString("300+3"));
    QCOMPARE(g.header("Date"), QString("2027.01.04"));
    QCOMPARE(g.header("Round"), QString("1"));
    QVERIFY(g.header("Event").contains(" vs "));
    QCOMPARE(int(g.mainLine().size()), 3);
    QVERIFY2(casualText.count("[%clk ") == 3, qPrintable(casualText));

    // A tournament game: its Event and Round; the review's marks come last.
    o.eventAndRound = qMakePair(QString("Evening Cup"), QString("2.1"));
    o.annotate = [](PgnGame &game) { game.mainLine().front()->comment += QStringLiteral(" reviewed"); };
    const PgnGame t = readBack(boardpgn::exportText(*f.game, boardpgn::movesPlayed(*f.game), o));
    QCOMPARE(t.header("Event"), QString("Evening Cup"));
    QCOMPARE(t.header("Round"), QString("2.1"));
    QVERIFY(t.mainLine().front()->comment.endsWith("reviewed"));

    // A loaded game keeps its own result and comments: no clock comments are added.
    PgnGame loaded = readBack("[Result \"1-0\"]\n\n1. d4 {mine} d5 1-0\n");
    o = casual();
    o.loaded = true;
    const QString loadedText = boardpgn::exportText(*f.game, loaded, o);
    QVERIFY(!loadedText.contains("[%clk"));
    QCOMPARE(readBack(loadedText).header("Result"), QString("1-0"));
    QVERIFY(loadedText.contains("{mine}"));
}

void TstBoardGamePgn::startsAndOpening()
{
    GameFixture f;
    // A set-up position without moves: the game starts there.
    const QString fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    QVERIFY(f.game->activate_setup_position(fen));
    const PgnGame setUp = boardpgn::movesPlayed(*f.game);
    QCOMPARE(setUp.header("SetUp"), QString("1"));
    QCOMPARE(setUp.header("FEN"), fen);
    const EcoTable *eco = EcoTable::shared(QStringLiteral(ZEL_SOURCE_DIR "/data/assets"));
    QVERIFY(eco);
    QVERIFY(boardpgn::openingOf(eco, setUp).isEmpty());  // the table is for games from the start

    GameFixture s;
    s.game->on_mode_changed("human_vs_human");
    for (const char *m : {"e2e4", "c7c5"})
        QVERIFY(s.play(QString::fromLatin1(m)));
    const PgnGame sicilian = boardpgn::movesPlayed(*s.game);
    QVERIFY(!sicilian.hasHeader("FEN"));
    QVERIFY2(boardpgn::openingOf(eco, sicilian).contains("Sicilian"), qPrintable(boardpgn::openingOf(eco, sicilian)));
    QVERIFY(boardpgn::openingOf(nullptr, sicilian).isEmpty());
}

QTEST_MAIN(TstBoardGamePgn)
#include "tst_boardgamepgn.moc"
