// Text pasted as a game (pastedgames::read): nothing, a position on one line, one PGN game
// (with the reading error of a damaged one), several games to open as a collection, and
// text that holds no game.
#include "persistence/pastedgames.h"

#include <QtTest>

using Kind = pastedgames::Pasted::Kind;
Q_DECLARE_METATYPE(Kind)

class TstPastedGames : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
};

void TstPastedGames::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("moves");     // One: the game's main line
    QTest::addColumn<QString>("fen");   // One: its FEN header
    QTest::addColumn<bool>("message");  // a reading error told
    const QString fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    QTest::newRow("empty") << "" << Kind::Empty << 0 << "" << false;
    QTest::newRow("blanks only") << "  \n\t " << Kind::Empty << 0 << "" << false;
    QTest::newRow("a position") << "  " + fen + "\n" << Kind::One << 0 << fen << false;
    QTest::newRow("a damaged FEN is read as PGN: nothing")
        << "r1bqkbnr/pppp1ppp/2n5/4p3 w KQkq - 2 3" << Kind::Unreadable << 0 << "" << true;
    QTest::newRow("one game") << "[White \"Anna\"]\n\n1. e4 e5 2. Nf3 *" << Kind::One << 3 << "" << false;
    QTest::newRow("bare moves") << "1. d4 d5 2. c4" << Kind::One << 3 << "" << false;
    QTest::newRow("one game with an illegal move")
        << "[White \"Anna\"]\n\n1. e4 e5 2. Ke3 *" << Kind::One << 2 << "" << true;
    QTest::newRow("two games") << "1. e4 e5 *\n\n[White \"B\"]\n\n1. d4 d5 *" << Kind::Several << 0 << "" << false;
    QTest::newRow("no game at all") << "hello\nworld" << Kind::Unreadable << 0 << "" << true;
}

void TstPastedGames::read()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(int, moves);
    QFETCH(QString, fen);
    QFETCH(bool, message);
    const pastedgames::Pasted p = pastedgames::read(text);
    QCOMPARE(p.kind, kind);
    QCOMPARE(!p.message.isEmpty(), message);
    if (kind == Kind::One) {
        QCOMPARE(int(p.game.mainLine().size()), moves);
        QCOMPARE(p.game.header("FEN"), fen);
        if (!fen.isEmpty())
            QCOMPARE(p.game.header("SetUp"), QString("1"));
    }
    if (kind == Kind::Several)
        QCOMPARE(p.text, text.trimmed().toUtf8());
    else
        QVERIFY(p.text.isEmpty());
}

QTEST_GUILESS_MAIN(TstPastedGames)
#include "tst_pastedgames.moc"
