// The rules layer over the board core: perft agreement on the shared suites, SAN round
// trips, notation, Chess960 start positions, outcomes and draw claims.
#include "rules/chessboard.h"

#include <QtTest>

namespace {

// Tests ChessBoard by playing moves and comparing the position, move texts and game state with
// known answers. The perft path starts in readEpd, which turns each line of a suite file into an
// EpdCase; the _data method picks one depth per case, and perft counts the leaf positions by
// pushing and popping moves on a single board. The remaining tests build boards from FEN texts or
// from the start position and play moves in SAN or UCI form. Many expected values depend on the
// moves played before them on the same board, so the order of statements within a test matters.
struct EpdCase {
    QString fen;
    QList<QPair<int, quint64>> depths;
};

// Expects lines such as "<fen> ;D1 20 ;D2 400": the part before the first semicolon is the
// position, and "D2 400" becomes the pair {2, 400}. Parts that are not a D word and a count
// separated by one space are skipped, as are blank lines and lines starting with "#". A file that
// can't be opened gives an empty list, not an error.
QList<EpdCase> readEpd(const QString &path)
{
    QList<EpdCase> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList parts = line.split(';');
        EpdCase c{parts[0].trimmed(), {}};
        for (int i = 1; i < parts.size(); ++i) {
            const QStringList dn = parts[i].trimmed().split(' ');
            if (dn.size() == 2 && dn[0].startsWith('D'))
                c.depths.append({dn[0].mid(1).toInt(), dn[1].toULongLong()});
        }
        out << c;
    }
    return out;
}

// Counts the move sequences of the given length. At depth 1 the number of legal moves is already
// the answer, which saves playing the last move of each line; from the start position, depth 2
// adds up 20 replies for each of 20 moves, giving 400. The depth must be at least 1, because the
// recursion has no stop at 0.
quint64 perft(ChessBoard &b, int depth)
{
    const auto moves = b.legalMoves();
    if (depth == 1)
        return moves.size();
    quint64 n = 0;
    for (ChessMove m : moves) {
        b.push(m);
        n += perft(b, depth - 1);
        // The pop must match the push before the next move is tried, since the moves in the list
        // belong to the position before the push.
        b.pop();
    }
    return n;
}

}  // namespace

class TstRules : public QObject {
    Q_OBJECT
private slots:
    void perftAndSanRoundTrip_data();
    void perftAndSanRoundTrip();
    void sanTexts();
    void chess960StartPositions();
    void chess960Castling();
    void fenValidity();
    void setFenInPlace();
    void outcomes();
    void drawClaims();
};

void TstRules::perftAndSanRoundTrip_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<bool>("chess960");
    QTest::addColumn<int>("depth");
    QTest::addColumn<quint64>("expected");
    for (const auto &[file, c960] : {std::pair{"standard.epd", false}, std::pair{"chess960.epd", true}}) {
        int row = 0;
        for (const EpdCase &c : readEpd(QStringLiteral(ZEL_SOURCE_DIR "/tests/data/perft/") + file)) {
            // The deepest listed depth whose count stays small keeps the run short.
            QPair<int, quint64> pick{0, 0};
            // With the start position's counts 20, 400, 8902, 197281 and 4865609, depth 4 is
            // picked, because depth 5 is above the limit.
            for (const auto &d : c.depths)
                if (d.second <= 200000 && d.first > pick.first)
                    pick = d;
            // Depth 0 means that no listed count was small enough. Such a case gets no row, which
            // also keeps perft from being called with depth 0.
            if (pick.first == 0)
                continue;
            QTest::addRow("%s %d", file, ++row) << c.fen << c960 << pick.first << pick.second;
        }
    }
}

void TstRules::perftAndSanRoundTrip()
{
    QFETCH(QString, fen);
    QFETCH(bool, chess960);
    QFETCH(int, depth);
    QFETCH(quint64, expected);
    QString error;
    auto board = ChessBoard::fromFen(fen, chess960, &error);
    QVERIFY2(board, qPrintable(error));
    QCOMPARE(perft(*board, depth), expected);
    QCOMPARE(board->fen(), ChessBoard::fromFen(fen, chess960)->fen());  // push/pop left it unchanged
    // Each legal move is written as text and read back on the same position. Two moves sharing one
    // SAN text, or a text the parser takes for another move, would fail here.
    for (ChessMove m : board->legalMoves()) {
        const QString san = board->san(m);
        const auto back = board->parseSan(san);
        QVERIFY2(back && *back == m, qPrintable(fen + " " + san));
        const auto viaUci = board->parseUci(board->uci(m));
        QVERIFY2(viaUci && *viaUci == m, qPrintable(fen + " " + board->uci(m)));
    }
}

void TstRules::sanTexts()
{
    // The rook and knight rows cover how much of the origin square SAN must name. With the king on
    // e1 the h1 rook can't reach d1, so "Rd1" is enough; with the king on e2 both rooks can, hence
    // "Rad1". Rooks on a1 and a5 share a file, so the rank is used: "R1a3". The c3 knight shares
    // its file with c7 and its rank with e3, so it needs both: "Nc3d5". In the next row the third
    // knight stands on c1 and can't reach d5, so the file alone will do.
    struct Case {
        const char *fen, *uci, *san;
    } cases[] = {
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f1b5", "Bb5"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "O-O-O"},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "a1d1", "Rd1"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},
        {"3k4/8/8/R7/8/8/8/R3K3 w Q - 0 1", "a1a3", "R1a3"},
        {"7k/2N5/8/8/8/2N1N3/8/4K3 w - - 0 1", "c3d5", "Nc3d5"},
        {"4k3/8/8/8/8/2N1N3/8/2N1K3 w - - 0 1", "c3d5", "Ncd5"},
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", "b8=Q+"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1f2", "Kf2"},
        {"rnbqkbnr/ppppp2p/5p2/6p1/4P3/3P4/PPP2PPP/RNBQKBNR w KQkq - 0 3", "d1h5", "Qh5#"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
    };
    for (const Case &c : cases) {
        auto b = ChessBoard::fromFen(c.fen);
        QVERIFY(b);
        const auto m = b->parseUci(c.uci);
        QVERIFY2(m, c.uci);
        QCOMPARE(b->san(*m), QString(c.san));
    }
    ChessBoard b;
    for (const char *text : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Bxc6", "dxc6", "O-O"})
        QVERIFY2(b.pushSan(text), text);
    // Black's queen on d8 and bishop on c8 still stand between king and rook. The refused move
    // must leave the board as it was, or the bishop move below would not be legal.
    QVERIFY(b.pushSan("0-0-0") == false);  // not legal here
    QVERIFY(b.pushSan("Bg4!?"));          // annotations are ignored
    QVERIFY(!b.parseSan("Qd9"));
    QVERIFY(!b.parseSan(""));
    auto promo = ChessBoard::fromFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    QCOMPARE(promo->uci(*promo->parseSan("b8N")), QString("b7b8n"));  // lenient promotion
}

void TstRules::chess960StartPositions()
{
    // Number 518 is the standard setup. Only the piece placement is compared, because the castling
    // field may differ: the Chess960 form names the rook files, as in "HFhf" below.
    QCOMPARE(ChessBoard::chess960Fen(518).section(' ', 0, 0), ChessBoard::StartFen.section(' ', 0, 0));
    QCOMPARE(ChessBoard::chess960Fen(0), QString("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"));
    QCOMPARE(ChessBoard::chess960Fen(959).section(' ', 0, 0), QString("rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB"));
    QVERIFY(ChessBoard::chess960Fen(960).isEmpty());
    QSet<QString> seen;
    // Steps of 7 keep the run short and still hit both ends, since 959 is 137 times 7. That makes
    // 138 numbers, and the set must end up with as many distinct positions.
    for (int n = 0; n < 960; n += 7) {
        const QString fen = ChessBoard::chess960Fen(n);
        QVERIFY(ChessBoard::isValidFen(fen, true));
        QCOMPARE(*ChessBoard::chess960Number(fen), n);
        // The pawns alone have 16 moves, and each knight has at least one even from a corner, so
        // 18 is the lower limit for any start position.
        QVERIFY(ChessBoard::fromFen(fen, true)->legalMoves().size() >= 18);
        seen.insert(fen);
    }
    QCOMPARE(seen.size(), 138);
}

void TstRules::chess960Castling()
{
    // King on b1 and rook on a1: castling queen-side is written king-takes-rook.
    auto b = ChessBoard::fromFen("1k6/8/8/8/8/8/8/RK5R w HA - 0 1", true);
    QVERIFY(b);
    const auto m = b->parseSan("O-O-O");
    QVERIFY(m);
    // The king ends on c1, one step from b1, so "b1c1" would also describe an ordinary king move.
    // Naming the rook's square keeps the two apart.
    QCOMPARE(b->uci(*m), QString("b1a1"));
    QVERIFY(b->isCastling(*m));
    QVERIFY(b->push(*m));
    QCOMPARE(b->fen().section(' ', 0, 0), QString("1k6/8/8/8/8/8/8/2KR3R"));
    // Taking the move back gives White the turn and the castling rights again, which the king-side
    // check on the next line needs.
    QVERIFY(b->pop());
    QCOMPARE(b->san(*b->parseUci("b1h1")), QString("O-O"));
    // The standard board writes the two-square king step and understands both forms.
    auto s = ChessBoard::fromFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    QCOMPARE(s->uci(*s->parseUci("e1h1")), QString("e1g1"));
}

void TstRules::fenValidity()
{
    QString error;
    QVERIFY(ChessBoard::isValidFen(ChessBoard::StartFen));
    // The bad texts are, in order: empty, seven ranks only, a rank with the digit 9, an unknown
    // piece letter, a board without kings, and an unknown side to move.
    for (const char *bad : {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQXBNR w KQkq - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1",
                            "4k3/8/8/8/8/8/8/4K3 x - - 0 1"}) {
        // Without clearing, the message left by the previous text would satisfy the check that
        // this one was given a reason.
        error.clear();
        QVERIFY2(!ChessBoard::isValidFen(bad, false, &error), bad);
        QVERIFY(!error.isEmpty());
        QVERIFY(!ChessBoard::fromFen(bad));
    }
}

void TstRules::setFenInPlace()
{
    // A board that has played past its first block of state records is set again in place:
    // the position, the history and the moves after it are those of a fresh board.
    ChessBoard b;
    const QStringList shuffle = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // The four moves bring both knights home, so 40 half-moves are 10 rounds; with the initial
    // position itself, the start has then occurred 11 times.
    for (int i = 0; i < 40; ++i)
        QVERIFY(b.pushSan(shuffle[i % 4]));
    QCOMPARE(b.repetitionCount(), 11);
    const QString kiwipete = QStringLiteral("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    QVERIFY(b.setFen(kiwipete));
    QCOMPARE(b.fen(), ChessBoard::fromFen(kiwipete)->fen());
    QCOMPARE(b.rootFen(), kiwipete);
    QVERIFY(b.moveStack().empty());
    QCOMPARE(b.repetitionCount(), 1);
    QCOMPARE(int(b.legalMoves().size()), 48);
    // The second pop must fail: setFen emptied the history, so nothing from the 40 earlier moves
    // may be undone.
    QVERIFY(b.pushSan("O-O-O") && b.pop() && !b.pop());

    // A FEN that is not a position changes nothing and says why.
    QVERIFY(b.pushSan("a3"));
    const QString before = b.fen();
    QString error;
    QVERIFY(!b.setFen(QStringLiteral("8/8/8/8/8/8/8/8 w - - 0 1"), false, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(b.fen(), before);
    // The one move played before the failed call is still in the history, so the refusal kept the
    // moves as well as the position.
    QCOMPARE(int(b.moveStack().size()), 1);

    // Chess960 castling rights, then back to the standard start.
    const QString fen960 = ChessBoard::chess960Fen(0);
    QVERIFY(b.setFen(fen960, true));
    QVERIFY(b.isChess960());
    QCOMPARE(b.fen(), ChessBoard::fromFen(fen960, true)->fen());
    b.resetToStart();
    QVERIFY(!b.isChess960());
    QCOMPARE(b.fen(), ChessBoard::StartFen);

    // Many moves there and back keep every state record.
    for (int i = 0; i < 100; ++i)
        QVERIFY(b.pushSan(shuffle[i % 4]));
    // pop returns false once the history is empty, which ends the loop at the start position after
    // 100 steps back.
    while (b.pop()) {
    }
    QCOMPARE(b.fen(), ChessBoard::StartFen);
    ChessBoard fresh;
    QVERIFY(b.pushSan("e4") && fresh.pushSan("e4"));
    QCOMPARE(b.fen(), fresh.fen());
}

void TstRules::outcomes()
{
    // Two bishops on squares of one colour (b5 and d3) can't mate, while bishops on opposite
    // colours (c5 and d3) or two knights still leave a mate possible, so those games go on. The
    // last rows bracket the 75-move rule, which counts half-moves: 150 ends the game, 149 does
    // not.
    struct Case {
        const char *fen;
        Termination termination;
        const char *result;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", Termination::Checkmate, "0-1"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", Termination::Stalemate, "1/2-1/2"},
        {"8/8/4k3/8/8/3NK3/8/8 w - - 0 1", Termination::InsufficientMaterial, "1/2-1/2"},
        {"8/8/4k3/1b6/8/3BK3/8/8 w - - 0 1", Termination::InsufficientMaterial, "1/2-1/2"},
        {"8/8/4k3/2b5/8/3BK3/8/8 w - - 0 1", Termination::None, "*"},
        {"8/8/4k3/8/8/3NK1N1/8/8 w - - 0 1", Termination::None, "*"},
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 150 90", Termination::SeventyFiveMoves, "1/2-1/2"},
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 149 90", Termination::None, "*"},
    };
    for (const Case &c : cases) {
        auto b = ChessBoard::fromFen(c.fen);
        QVERIFY2(b, c.fen);
        QCOMPARE(b->outcome().termination, c.termination);
        QCOMPARE(b->outcome().result(), QString(c.result));
    }
    ChessBoard fivefold;
    // Four rounds plus the initial position make five occurrences of the start.
    for (int i = 0; i < 4; ++i)
        for (const char *m : {"Nf3", "Nf6", "Ng1", "Ng8"})
            QVERIFY(fivefold.pushSan(m));
    QCOMPARE(fivefold.repetitionCount(), 5);
    QCOMPARE(fivefold.outcome().termination, Termination::FivefoldRepetition);
    QVERIFY(fivefold.pop());
    // After the pop the position on the board has occurred four times. That could be claimed as a
    // draw, but outcome() reports only endings that need no claim.
    QCOMPARE(fivefold.outcome().termination, Termination::None);
}

void TstRules::drawClaims()
{
    ChessBoard b;
    for (const char *m : {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"})
        QVERIFY(b.pushSan(m));
    // The position with only Black's knight out arose after the third and the seventh half-move,
    // so the count is 2. The claim below is already allowed, because it looks one move ahead.
    QCOMPARE(b.repetitionCount(), 2);
    QVERIFY(b.canClaimThreefoldRepetition());  // "Ng8" would repeat it a third time
    QVERIFY(b.pushSan("Ng8"));
    QCOMPARE(b.repetitionCount(), 3);
    QVERIFY(b.canClaimDraw());
    ChessBoard fresh;
    QVERIFY(!fresh.canClaimDraw());
    auto fifty = ChessBoard::fromFen("8/8/4k3/8/8/4K3/4P3/8 w - - 100 80");
    QVERIFY(fifty->canClaimFiftyMoves());
    // Unlike the repetition claim, this one doesn't look ahead: at 99 half-moves a quiet king move
    // would reach 100, yet no claim is possible before it is played.
    QVERIFY(!ChessBoard::fromFen("8/8/4k3/8/8/4K3/4P3/8 w - - 99 80")->canClaimFiftyMoves());
}

QTEST_GUILESS_MAIN(TstRules)
#include "tst_rules.moc"
