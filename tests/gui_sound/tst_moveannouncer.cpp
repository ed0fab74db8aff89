// Spoken moves and results in English and Italian: a table of hand-written cases, and
// every move of two real games checked against the words their SAN calls for.
#include "persistence/languagecatalog.h"
#include "rules/chessboard.h"
#include "shell/moveannouncer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace MoveAnnouncer;

namespace {
// Plays one SAN move on a FEN position and gives back the raw announcement, which may be SSML. A
// bad FEN or move comes back as a marker text instead, so the comparison in the test fails and
// shows which of the two was wrong.
QString announce(const QString &fen, const QString &san, const QString &lang, int pause = 250)
{
    auto board = ChessBoard::fromFen(fen);
    if (!board)
        return QStringLiteral("<bad fen>");
    const auto move = board->parseSan(san);
    if (!move)
        return QStringLiteral("<bad move>");
    // The board is still the position before the move; spokenMove is given the move separately and
    // nothing is pushed here.
    return spokenMove(*board, *move, _tts_move_vocabulary(lang), pause);
}

// SAN moves of a PGN file's main line (tags, comments, numbers, results and NAGs removed).
QStringList sanMoves(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty list, which the size check in realGames() turns into a
    // failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // Comments go before the text is split, because they can hold spaces and run over several
    // lines; otherwise their words would be taken for moves.
    text.remove(QRegularExpression(QStringLiteral("\\{[^}]*\\}")));
    // The multiline option lets ^ and $ match at each line, so each tag line is removed by itself
    // and the moves stay.
    text.remove(QRegularExpression(QStringLiteral("^\\[.*$"), QRegularExpression::MultilineOption));
    QStringList out;
    for (QString tok : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Only a number standing alone, such as "12." or "12...", is dropped here. A number joined
        // to its move, as in "1.e4", would stay in the list and fail to parse later.
        if (tok.contains(QRegularExpression(QStringLiteral("^\\d+\\.+$"))) || tok.startsWith(QLatin1Char('$'))
            || tok == QLatin1String("1-0") || tok == QLatin1String("0-1") || tok == QLatin1String("1/2-1/2")
            || tok == QLatin1String("*"))
            continue;
        // Only judgement marks are cut: "Nf3?!" becomes "Nf3". The + and # stay, since
        // expectedFromSan() and its caller read them.
        tok.remove(QRegularExpression(QStringLiteral("[?!]+$")));
        out << tok;
    }
    return out;
}

// What the words should be, worked out from the SAN text alone (standard chess).
QString expectedFromSan(QString san, const TtsVocabulary &w, bool mate)
{
    // Noted before the suffix is stripped. The stripping matters below, where the last two
    // characters are taken as the destination square.
    const bool check = san.endsWith(QLatin1Char('+'));
    san.remove(QLatin1Char('+')).remove(QLatin1Char('#'));
    QString text;
    // The keys are capitals and the lookup is case-sensitive, so "bxc3" is a pawn capture from the
    // b-file and not a bishop move.
    const QHash<QChar, QString> pieces = {{'K', w.king}, {'Q', w.queen}, {'R', w.rook}, {'B', w.bishop}, {'N', w.knight}};
    // SAN doesn't say which side castles, so only a two-letter marker is written. It must stay at
    // the front of the text, where realGames() finds it and swaps it for the real words.
    if (san.startsWith(QLatin1String("O-O"))) {
        // The king's square on the side to move's rank is filled in by the caller.
        text = san == QLatin1String("O-O-O") ? QStringLiteral("QS") : QStringLiteral("KS");
    } else if (pieces.contains(san.at(0))) {
        // What lies between the piece letter and the destination is the disambiguation and the
        // capture sign. For "Nbxd7" the destination is "d7" and the middle is "bx", which becomes
        // "b" plus a capture: "Knight b takes d7". For "Nf3" the middle is empty.
        const QString dest = san.right(2);
        QString mid = san.mid(1, san.size() - 3);
        const bool capture = mid.contains(QLatin1Char('x'));
        mid.remove(QLatin1Char('x'));
        QStringList parts{pieces.value(san.at(0))};
        if (!mid.isEmpty())
            parts << mid;
        if (capture)
            parts << w.takes;
        parts << dest;
        text = parts.join(QLatin1Char(' '));
    } else {
        // The promotion has to be cut off first, or the last two characters would be "=N" and not
        // the square. "exd8=N" keeps "exd8" and ends as "e takes d8, promotes to Knight".
        QString promo;
        if (san.contains(QLatin1Char('='))) {
            promo = pieces.value(san.at(san.size() - 1));
            san = san.left(san.indexOf(QLatin1Char('=')));
        }
        text = san.contains(QLatin1Char('x')) ? QStringList{san.left(1), w.takes, san.right(2)}.join(QLatin1Char(' '))
                                              : san;
        if (!promo.isEmpty())
            text += QStringLiteral(", ") + w.promotes + QLatin1Char(' ') + promo;
    }
    // The check word comes last, after a promotion or the castling marker. A mate gets none,
    // because the result announcement names it.
    if (check && !mate)
        text += QStringLiteral(", ") + w.check;
    return text;
}
}  // namespace

class TestMoveAnnouncer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QStringList problems = LanguageCatalog::instance().load_external_language_catalogues(
            QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
        // Only problems with the speech entries fail the run; other catalogue problems don't
        // matter to these tests.
        for (const QString &p : problems)
            QVERIFY2(!p.contains(QLatin1String("tts_")), qPrintable(p));
    }

    // The expected words are written out by hand in both languages, so these rows also check the
    // vocabulary itself, which realGames() can't do.
    void table_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("san");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("italian");
        const QString start = ChessBoard::StartFen;
        QTest::newRow("pawn push") << start << "e4" << "e4" << "e4";
        QTest::newRow("knight") << start << "Nf3" << "Knight f3" << "Cavallo f3";
        // From e5 the knight doesn't attack the king on e8, so no check word is expected.
        QTest::newRow("knight takes with check")
            << "4k3/8/8/4p3/8/5N2/8/4K3 w - - 0 1" << "Nxe5" << "Knight takes e5" << "Cavallo prende e5";
        // Here the king stands on d7, which the knight attacks from e5. The pawn on a7 leaves
        // enough material for the game to go on, so the check is spoken.
        QTest::newRow("knight takes e5, check")
            << "8/p2k4/8/4p3/8/5N2/8/4K3 w - - 0 1" << "Nxe5" << "Knight takes e5, check" << "Cavallo prende e5, scacco";
        // The knights on b8 and f6 can both reach d7, so the file is needed; it is spoken as a
        // word of its own.
        QTest::newRow("disambiguation by file")
            << "rnbqkb1r/ppp2ppp/5n2/3p4/3P4/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 5" << "Nbd7" << "Knight b d7" << "Cavallo b d7";
        // Both rooks stand on the a-file, so only the rank, 1 or 4, tells them apart.
        QTest::newRow("disambiguation by rank")
            << "4k3/8/8/8/R7/8/8/R3K3 w - - 0 1" << "R1a2" << "Rook 1 a2" << "Torre 1 a2";
        QTest::newRow("pawn takes") << "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1" << "exd5" << "e takes d5" << "e prende d5";
        // The square d6 is empty and the captured pawn stands on d5; the words are those of an
        // ordinary capture on d6.
        QTest::newRow("en passant")
            << "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2" << "exd6" << "e takes d6" << "e prende d6";
        QTest::newRow("promotion") << "8/4P3/8/8/8/8/k7/4K3 w - - 0 1" << "e8=Q" << "e8, promotes to Queen"
                                   << "e8, promuove a Donna";
        QTest::newRow("under-promotion with capture")
            << "3r4/4P3/8/8/8/8/8/K5k1 w - - 0 1" << "exd8=N" << "e takes d8, promotes to Knight"
            << "e prende d8, promuove a Cavallo";
        // The comma stands where the announcement itself has a pause; toPlainText() puts it there.
        QTest::newRow("castles king side")
            << "4k3/8/8/8/8/8/8/4K2R w K - 0 1" << "O-O" << "King g1, castles king side" << "Re g1, arrocco corto";
        QTest::newRow("castles queen side")
            << "r3k3/8/8/8/8/8/8/4K3 b q - 0 1" << "O-O-O" << "King c8, castles queen side" << "Re c8, arrocco lungo";
        // The rook lands on f1 and checks the king on f8 along the open file, so the check word
        // follows the castling words.
        QTest::newRow("castling with check")
            << "5k2/8/8/8/8/8/8/4K2R w K - 0 1" << "O-O" << "King g1, castles king side, check"
            << "Re g1, arrocco corto, scacco";
        // The position of the earlier check row without the a7 pawn. The knight still attacks d7,
        // but with only a knight left besides the kings the game is drawn at once, and the check
        // is not spoken.
        QTest::newRow("check that ends the game (bare material) says no check word")
            << "8/3k4/8/4p3/8/5N2/8/4K3 w - - 0 1" << "Nxe5" << "Knight takes e5" << "Cavallo prende e5";
        QTest::newRow("checkmate says no check word")
            << "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1" << "Ra8#" << "Rook a8" << "Torre a8";
        QTest::newRow("bishop") << "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1" << "Bg5" << "Bishop g5" << "Alfiere g5";
        QTest::newRow("king") << "4k3/8/8/8/8/8/8/4K3 w - - 0 1" << "Kd2" << "King d2" << "Re d2";
    }
    void table()
    {
        QFETCH(QString, fen);
        QFETCH(QString, san);
        QFETCH(QString, english);
        QFETCH(QString, italian);
        // Compared as plain text, so the pause length has no part in these rows.
        QCOMPARE(toPlainText(announce(fen, san, QStringLiteral("en"))), english);
        QCOMPARE(toPlainText(announce(fen, san, QStringLiteral("it"))), italian);
    }

    void castlingIsSsmlWithThePause()
    {
        // A pause of 400 differs from the helper's default of 250, which proves that the argument
        // reaches the markup.
        const QString s = announce(QStringLiteral("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), QStringLiteral("O-O"),
                                   QStringLiteral("it"), 400);
        QVERIFY(s.startsWith(QLatin1String("<speak version=\"1.0\" xmlns=\"http://www.w3.org/2001/10/synthesis\" "
                                           "xml:lang=\"it-IT\">")));
        QVERIFY(s.contains(QLatin1String("Re g1<break time=\"400ms\"/>arrocco corto")));
        QVERIFY(isSsml(s));
        // A move without castling needs no pause and stays plain text.
        QVERIFY(!isSsml(announce(ChessBoard::StartFen, QStringLiteral("e4"), QStringLiteral("en"))));
    }

    void chess960CastlingNamesTheKingsSquare()
    {
        // King on b1, rook on a1: castling long puts the king on c1.
        auto board = ChessBoard::fromFen(QStringLiteral("4k3/8/8/8/8/8/8/RK6 w A - 0 1"), true);
        // The letter A in the castling field is the file of the castling rook, as Chess960
        // positions may write it. The king moves just one square, from b1 to c1, and that final
        // square is what must be spoken.
        QVERIFY(board);
        const auto m = board->parseSan(QStringLiteral("O-O-O"));
        QVERIFY(m);
        QCOMPARE(toPlainText(spokenMove(*board, *m, _tts_move_vocabulary(QStringLiteral("en")), 250)),
                 QStringLiteral("King c1, castles queen side"));
    }

    void realGames_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("it") << "it";
    }
    void realGames()
    {
        QFETCH(QString, lang);
        // The same vocabulary feeds both the announcement and the expected text, so this test
        // checks the choice and order of words, not their spelling.
        const TtsVocabulary w = _tts_move_vocabulary(lang);
        int checked = 0;
        for (const char *file : {"lichess_broadcast-sample.pgn", "lichess_db-sample-eval-clk.pgn"}) {
            const QStringList moves = sanMoves(QStringLiteral(ZEL_SOURCE_DIR "/tests/data/gui_sound/") + QLatin1String(file));
            // Without this check a missing or wrongly stripped file would pass with nothing
            // compared.
            QVERIFY(moves.size() > 20);
            ChessBoard board;
            for (const QString &san : moves) {
                // SAN has a meaning only in its own position, so each move is parsed on the board
                // reached by the moves before it.
                const auto m = board.parseSan(san);
                QVERIFY2(m, qPrintable(san));
                QString expected = expectedFromSan(san, w, san.endsWith(QLatin1Char('#')));
                // Read before the push below, which hands the turn to the other side.
                const QString rank = board.turn() == zel::WHITE ? QStringLiteral("1") : QStringLiteral("8");
                if (expected.startsWith(QLatin1String("KS")) || expected.startsWith(QLatin1String("QS"))) {
                    const bool ks = expected.startsWith(QLatin1String("KS"));
                    // The marker's two letters are replaced and the rest is kept: for Black, "QS,
                    // check" becomes "King c8, castles queen side, check".
                    expected = w.king + (ks ? QStringLiteral(" g") : QStringLiteral(" c")) + rank + QStringLiteral(", ")
                               + w.castle + QLatin1Char(' ') + (ks ? w.king_side : w.queen_side) + expected.mid(2);
                }
                // Announced before the push, because spokenMove() needs the position the move is
                // played from.
                QCOMPARE(toPlainText(spokenMove(board, *m, w, 250)), expected);
                board.push(*m);
                ++checked;
            }
        }
        // A joint minimum for both games, stricter than the two size checks together.
        QVERIFY(checked >= 60);
    }

    // With a person involved the sentence speaks to "you"; with who at 0 it names the winning
    // colour taken from the result. Draws name only their reason.
    void results_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("termination");
        QTest::addColumn<int>("who");  // 1 player won, -1 player lost, 0 neither
        QTest::addColumn<QString>("expected");
        QTest::newRow("you win by mate") << "en" << "1-0" << "checkmate" << 1 << "Checkmate. You win!";
        QTest::newRow("you lose by mate") << "en" << "0-1" << "checkmate" << -1 << "Checkmate. You lose.";
        QTest::newRow("black mates") << "en" << "0-1" << "checkmate" << 0 << "Checkmate. Black wins.";
        QTest::newRow("white on time") << "en" << "1-0" << "time forfeit" << 0 << "White wins on time.";
        QTest::newRow("you resign") << "en" << "0-1" << "black resigns" << -1 << "You resign.";
        QTest::newRow("repetition") << "en" << "1/2-1/2" << "threefold repetition" << 0 << "Draw by threefold repetition.";
        QTest::newRow("stalemate") << "en" << "1/2-1/2" << "stalemate" << 0 << "Draw by stalemate.";
        // A draw whose termination is just "normal" is announced as agreed.
        QTest::newRow("agreed") << "en" << "1/2-1/2" << "normal" << 0 << "Draw by agreement.";
        QTest::newRow("it mate") << "it" << "1-0" << "checkmate" << 0 << "Scacco matto. Vince il Bianco.";
        QTest::newRow("it you win mate") << "it" << "0-1" << "checkmate" << 1 << "Scacco matto. Hai vinto!";
        QTest::newRow("it resign") << "it" << "0-1" << "resignation" << 0 << "Vince il Nero per abbandono.";
        QTest::newRow("it fifty") << "it" << "1/2-1/2" << "fifty moves" << 0 << "Patta per la regola delle cinquanta mosse.";
        QTest::newRow("it material") << "it" << "1/2-1/2" << "insufficient material" << 0
                                     << "Patta per materiale insufficiente.";
        // Every announcement in both speech languages (the interface language plays no part).
        QTest::newRow("you win resign") << "en" << "1-0" << "black resigns" << 1 << "Your opponent resigns. You win!";
        QTest::newRow("white wins resign") << "en" << "1-0" << "resignation" << 0 << "White wins by resignation.";
        QTest::newRow("you win time") << "en" << "0-1" << "time forfeit" << 1 << "Your opponent ran out of time. You win!";
        QTest::newRow("you lose time") << "en" << "1-0" << "time forfeit" << -1 << "You ran out of time.";
        QTest::newRow("fivefold") << "en" << "1/2-1/2" << "fivefold repetition" << 0 << "Draw by fivefold repetition.";
        QTest::newRow("seventyfive") << "en" << "1/2-1/2" << "seventyfive moves" << 0
                                     << "Draw by the seventy-five move rule.";
        QTest::newRow("fifty") << "en" << "1/2-1/2" << "fifty moves" << 0 << "Draw by the fifty move rule.";
        QTest::newRow("material") << "en" << "1/2-1/2" << "insufficient material" << 0 << "Draw by insufficient material.";
        QTest::newRow("it you win resign") << "it" << "0-1" << "white resigns" << 1 << "L'avversario abbandona. Hai vinto!";
        QTest::newRow("it you resign") << "it" << "1-0" << "black resigns" << -1 << "Hai abbandonato.";
        QTest::newRow("it you win time") << "it" << "1-0" << "time forfeit" << 1 << "L'avversario ha esaurito il tempo. Hai vinto!";
        QTest::newRow("it you lose time") << "it" << "0-1" << "time forfeit" << -1 << "Hai esaurito il tempo.";
        QTest::newRow("it black on time") << "it" << "0-1" << "time forfeit" << 0 << "Vince il Nero per tempo.";
        QTest::newRow("it you lose mate") << "it" << "1-0" << "checkmate" << -1 << "Scacco matto. Hai perso.";
        QTest::newRow("it stalemate") << "it" << "1/2-1/2" << "stalemate" << 0 << "Patta per stallo.";
        QTest::newRow("it threefold") << "it" << "1/2-1/2" << "threefold repetition" << 0 << "Patta per triplice ripetizione.";
        QTest::newRow("it fivefold") << "it" << "1/2-1/2" << "fivefold repetition" << 0 << "Patta per quintupla ripetizione.";
        QTest::newRow("it seventyfive") << "it" << "1/2-1/2" << "seventyfive moves" << 0
                                        << "Patta per la regola delle settantacinque mosse.";
        QTest::newRow("it agreed") << "it" << "1/2-1/2" << "normal" << 0 << "Patta per accordo.";
    }
    void results()
    {
        QFETCH(QString, lang);
        QFETCH(QString, result);
        QFETCH(QString, termination);
        QFETCH(int, who);
        QFETCH(QString, expected);
        // The one column becomes two flags, player won and player lost: 1 gives true and false, -1
        // gives false and true, and 0 gives false twice. Both can't be true together.
        QCOMPARE(english_result_announcement(lang, result, termination, who == 1, who == -1), expected);
    }

    void locales()
    {
        QCOMPARE(ssmlLocale(QStringLiteral("it")), QStringLiteral("it-IT"));
        QCOMPARE(ssmlLocale(QStringLiteral("ro")), QStringLiteral("ro-RO"));
        // An unknown language falls back to the English locale, in step with the English words
        // checked below.
        QCOMPARE(ssmlLocale(QStringLiteral("xx")), QStringLiteral("en-US"));
        // An unknown speech language speaks with English words.
        QCOMPARE(_tts_move_vocabulary(QStringLiteral("xx")).knight, QStringLiteral("Knight"));
    }
};

// No window is needed, so the tests run without a GUI application object.
QTEST_GUILESS_MAIN(TestMoveAnnouncer)
#include "tst_moveannouncer.moc"
