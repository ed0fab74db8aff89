#include "chessboard.h"

#include "board/board.h"
#include "board/movegen.h"
#include "board/notation.h"

#include <QRegularExpression>

#include <cstring>
#include <mutex>

using namespace zel;

namespace {

// Called from reset() and from the static isValidFen(), which may run before a board exists;
// call_once makes concurrent first calls wait for the tables.
void initTables()
{
    static std::once_flag once;
    std::call_once(once, [] { init_board_tables(); });
}

// Indexed by PieceType and searched for the reverse mapping, so the order must match the enum; the
// blank fills index 0.
const char kPieceLetters[] = " PNBRQK";

// The standard start position, set up once: boards are set to it for every game read.
struct StartPosition {
    Position pos;
    PositionState state;
};

const StartPosition &startPosition()
{
    static const StartPosition *start = [] {
        auto *p = new StartPosition;  // kept for the life of the program
        p->pos.set(ChessBoard::StartFen.toStdString(), false, &p->state, nullptr);
        return p;
    }();
    return *start;
}

}  // namespace

const QString ChessBoard::StartFen = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

QString Outcome::result() const
{
    switch (termination) {
    case Termination::None: return QStringLiteral("*");
    case Termination::Checkmate: return winner == WHITE ? QStringLiteral("1-0") : QStringLiteral("0-1");
    default: return QStringLiteral("1/2-1/2");
    }
}

ChessBoard::ChessBoard()
{
    reset(StartFen, false);
}

ChessBoard::ChessBoard(const ChessBoard &other)
{
    *this = other;
}

// Copies by replaying the moves from the root, because the position depends on state records in
// its own board's stack. The cost grows with the length of the game.
ChessBoard &ChessBoard::operator=(const ChessBoard &other)
{
    // reset() clears m_moves, so assigning a board to itself would lose the game.
    if (this == &other)
        return *this;
    reset(other.m_rootFen, other.m_chess960);
    for (ChessMove m : other.m_moves)
        push(m);
    return *this;
}

// Moving keeps the position's state records where they are (they live in the stack's
// own storage), so the moved board stays valid without replaying its moves.
ChessBoard::ChessBoard(ChessBoard &&other) noexcept = default;
ChessBoard &ChessBoard::operator=(ChessBoard &&other) noexcept = default;

ChessBoard::~ChessBoard() = default;

void ChessBoard::reset(const QString &fen, bool chess960)
{
    initTables();
    m_rootFen = fen;
    m_chess960 = chess960;
    // A board that is set again keeps its allocations (Position::set clears the position).
    if (!m_pos)
        m_pos = std::make_unique<Position>();
    m_stateCount = 0;
    if (!chess960 && fen == StartFen)
        m_pos->copy_from(startPosition().pos, &pushState(), nullptr);  // no FEN to parse
    else
        m_pos->set(fen.toStdString(), chess960, &pushState(), nullptr);
    m_moves.clear();
    m_keys.clear();
    m_keys.push_back(m_pos->key());
}

PositionState &ChessBoard::pushState()
{
    if (m_stateCount == m_stateBlocks.size() * kStateBlock)
        m_stateBlocks.push_back(std::make_unique_for_overwrite<PositionState[]>(kStateBlock));
    return state(m_stateCount++);
}

bool ChessBoard::isValidFen(const QString &fen, bool chess960, QString *error)
{
    initTables();
    if (const auto why = validate_fen(fen.trimmed().toStdString(), chess960)) {
        if (error)
            *error = QString::fromStdString(*why);
        return false;
    }
    return true;
}

bool ChessBoard::setFen(const QString &fen, bool chess960, QString *error)
{
    if (!isValidFen(fen, chess960, error))
        return false;
    reset(fen.trimmed(), chess960);
    return true;
}

std::optional<ChessBoard> ChessBoard::fromFen(const QString &fen, bool chess960, QString *error)
{
    if (!isValidFen(fen, chess960, error))
        return std::nullopt;
    ChessBoard b;
    b.reset(fen.trimmed(), chess960);
    return b;
}

// Peels the number apart as 4 * 4 * 6 * 10 choices: two bishops, queen, knight pair. For 518: 518
// % 4 = 2 puts a bishop on f, 129 % 4 = 1 one on c, 32 % 6 = 2 the queen on the third empty file,
// d, and the remaining 5 selects knights {1, 3}, which are b and g. Rooks and king fill a, e and
// h, giving RNBQKBNR.
QString ChessBoard::chess960Fen(int number)
{
    if (number < 0 || number > 959)
        return {};
    QChar rank[8];
    std::fill(std::begin(rank), std::end(rank), QChar());
    int n = number;
    rank[2 * (n % 4) + 1] = QLatin1Char('B');  // light-squared bishop
    n /= 4;
    rank[2 * (n % 4)] = QLatin1Char('B');  // dark-squared bishop
    n /= 4;
    auto placeOnEmpty = [&](int index, QChar piece) {
        for (int f = 0, seen = 0; f < 8; ++f)
            if (rank[f].isNull() && seen++ == index) {
                rank[f] = piece;
                return;
            }
    };
    placeOnEmpty(n % 6, QLatin1Char('Q'));
    n /= 6;
    static const int knights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    placeOnEmpty(knights[n][1], QLatin1Char('N'));  // the later one first keeps the first index valid
    placeOnEmpty(knights[n][0], QLatin1Char('N'));
    // Three files are left; filling them from the left as rook, king, rook keeps the king between
    // the rooks.
    placeOnEmpty(0, QLatin1Char('R'));
    placeOnEmpty(0, QLatin1Char('K'));
    placeOnEmpty(0, QLatin1Char('R'));
    QString white;
    QString rights;
    for (int f = 0; f < 8; ++f)
        white += rank[f];
    // Castling rights name the rooks' files (outer rook first, as Shredder-FEN does).
    for (int f = 7; f >= 0; --f)
        if (rank[f] == QLatin1Char('R'))
            rights += QChar('A' + f);
    const QString black = white.toLower();
    return QStringLiteral("%1/pppppppp/8/8/8/8/PPPPPPPP/%2 w %3%4 - 0 1").arg(black, white, rights, rights.toLower());
}

// Searches by generating each numbered start and comparing piece placement only, so side to move,
// castling rights and counters are ignored. A placement that is no numbered start gives nullopt.
std::optional<int> ChessBoard::chess960Number(const QString &fen)
{
    const QString placement = fen.trimmed().section(QLatin1Char(' '), 0, 0);
    for (int n = 0; n < 960; ++n)
        if (chess960Fen(n).section(QLatin1Char(' '), 0, 0) == placement)
            return n;
    return std::nullopt;
}

QString ChessBoard::fen() const
{
    return QString::fromStdString(m_pos->fen());
}

Color ChessBoard::turn() const
{
    return m_pos->side_to_move();
}

int ChessBoard::fullmoveNumber() const
{
    return fen().section(QLatin1Char(' '), 5, 5).toInt();
}

std::vector<ChessMove> ChessBoard::legalMoves() const
{
    std::vector<ChessMove> out;
    for (const ScoredMove &m : MoveList<LEGAL>(*m_pos))
        out.push_back(Move(m));
    return out;
}

bool ChessBoard::isLegal(ChessMove m) const
{
    return m != MOVE_NONE && m != MOVE_NULL && MoveList<LEGAL>(*m_pos).contains(m);
}

bool ChessBoard::push(ChessMove m)
{
    if (!isLegal(m))
        return false;
    doMove(m);
    return true;
}

void ChessBoard::doMove(ChessMove m)
{
    // "Gives check" set: the board core then takes the checkers from the new position
    // itself, which is the same record as after its own gives-check test, without the
    // cost of that test on every move of a collection.
    m_pos->do_move(m, pushState(), true);
    m_moves.push_back(m);
    m_keys.push_back(m_pos->key());
}

bool ChessBoard::pop()
{
    if (m_moves.empty())
        return false;
    m_pos->undo_move(m_moves.back());
    m_moves.pop_back();
    m_keys.pop_back();
    --m_stateCount;
    return true;
}

bool ChessBoard::isCapture(ChessMove m) const
{
    return m_pos->capture(m);
}

bool ChessBoard::isCastling(ChessMove m) const
{
    return kind_of(m) == CASTLING;
}

bool ChessBoard::givesCheck(ChessMove m) const
{
    return m_pos->gives_check(m, CheckHints(*m_pos));
}

bool ChessBoard::isCheck() const
{
    return m_pos->checkers() != 0;
}

QString ChessBoard::uci(ChessMove m) const
{
    return QString::fromStdString(move_to_uci(m, m_chess960));
}

std::optional<ChessMove> ChessBoard::parseUci(const QString &text) const
{
    std::string t = text.trimmed().toStdString();
    const Move m = uci_to_move(*m_pos, t);
    if (m != MOVE_NONE)
        return m;
    // A standard-looking king step of two squares on a Chess960 board, or king-takes-rook
    // on a standard one, names the same castling move.
    for (ChessMove c : legalMoves()) {
        if (kind_of(c) != CASTLING)
            continue;
        // Negating m_chess960 asks for the other notation: a standard board that writes e1g1 also
        // takes e1h1 here.
        if (QString::fromStdString(move_to_uci(c, !m_chess960)) == text.trimmed())
            return c;
    }
    return std::nullopt;
}

QString ChessBoard::sanWithoutSuffix(ChessMove m) const
{
    const Square from = from_sq(m), to = to_sq(m);
    if (kind_of(m) == CASTLING)
        return to > from ? QStringLiteral("O-O") : QStringLiteral("O-O-O");
    const PieceType pt = type_of(m_pos->piece_on(from));
    QString s;
    if (pt == PAWN) {
        if (isCapture(m))
            s += QChar('a' + file_of(from)) + QStringLiteral("x");
        s += QString::fromStdString(square_text(to));
        if (kind_of(m) == PROMOTION)
            s += QStringLiteral("=") + QLatin1Char(kPieceLetters[promotion_type(m)]);
        return s;
    }
    s += QLatin1Char(kPieceLetters[pt]);
    // Disambiguate among other pieces of the same kind that can reach the square.
    bool sameFile = false, sameRank = false, ambiguous = false;
    // Going through legal moves means that a pinned piece, which could not make the move anyway,
    // causes no disambiguation.
    for (const ScoredMove &sm : MoveList<LEGAL>(*m_pos)) {
        const Move o = Move(sm);
        if (o == m || to_sq(o) != to || from_sq(o) == from || kind_of(o) == CASTLING
            || type_of(m_pos->piece_on(from_sq(o))) != pt)
            continue;
        ambiguous = true;
        sameFile |= file_of(from_sq(o)) == file_of(from);
        sameRank |= rank_of(from_sq(o)) == rank_of(from);
    }
    // File first, then rank, then both. Knights on b1 and f3 give Nbd2; rooks on a1 and a5 give
    // R1a3. With queens on h4, e4 and h1 all reaching e1, the h4 queen shares a rank with one and
    // a file with the other, so it becomes Qh4e1.
    if (ambiguous) {
        if (!sameFile)
            s += QChar('a' + file_of(from));
        else if (!sameRank)
            s += QChar('1' + rank_of(from));
        else
            s += QString::fromStdString(square_text(from));
    }
    if (isCapture(m))
        s += QLatin1Char('x');
    s += QString::fromStdString(square_text(to));
    return s;
}

QString ChessBoard::san(ChessMove m) const
{
    QString s = sanWithoutSuffix(m);
    if (givesCheck(m)) {
        // Look one move ahead on the board itself and take the move back.
        Position &p = const_cast<Position &>(*m_pos);
        // A local record is enough because the move is undone before it goes out of scope. The
        // board changes for a moment despite the const method, so no other thread may use it
        // meanwhile.
        PositionState st;
        p.do_move(m, st);
        const bool mate = MoveList<LEGAL>(p).size() == 0;
        p.undo_move(m);
        s += mate ? QLatin1Char('#') : QLatin1Char('+');
    }
    return s;
}

std::optional<ChessMove> ChessBoard::parseSan(const QString &text) const
{
    const QByteArray latin = text.trimmed().toLatin1();
    return parseSanText(latin);
}

std::optional<ChessMove> ChessBoard::parseSanText(QByteArrayView text) const
{
    // Collections of thousands of games go through here: the move is read once and only
    // the pieces that can reach its target square are tried, each checked with the board
    // core's own legality test. Accepted beyond strict SAN: check and annotation suffixes
    // that disagree with the position, castling with zeros, a promotion without "=" (or
    // with a lower-case piece), extra or missing disambiguation, a missing or extra "x",
    // and long algebraic "Ng1-f3".
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == '+' || text[n - 1] == '#' || text[n - 1] == '!' || text[n - 1] == '?'))
        --n;
    // The limit of 12 also keeps the writes to norm and body within their arrays.
    if (n == 0 || n > 12)
        return std::nullopt;
    const char *t = text.data();
    const Position &pos = *m_pos;
    const Color us = pos.side_to_move();
    if (t[0] == 'O' || t[0] == '0') {
        char norm[12];
        for (qsizetype i = 0; i < n; ++i)
            norm[i] = t[i] == '0' ? 'O' : t[i];
        const QByteArrayView v(norm, n);
        const bool kingSide = v == "O-O";
        if (!kingSide && v != "O-O-O")
            return std::nullopt;
        for (const ScoredMove &sm : MoveList<LEGAL>(pos)) {
            const Move m = Move(sm);
            if (kind_of(m) == CASTLING && (to_sq(m) > from_sq(m)) == kingSide)
                return m;
        }
        return std::nullopt;
    }
    PieceType pt = PAWN;
    qsizetype i = 0;
    // Case matters: "Bc3" is a bishop move, "bxc3" a pawn move from the b file. The test of t[0]
    // is needed because strchr also finds the terminating zero.
    if (t[0] && std::strchr("NBRQK", t[0])) {
        pt = PieceType(std::strchr(kPieceLetters, t[0]) - kPieceLetters);
        i = 1;
    }
    // The rest without capture and step marks: [from file][from rank] target [=][promotion].
    char body[12];
    int len = 0;
    for (; i < n; ++i)
        if (t[i] != 'x' && t[i] != ':' && t[i] != '-' && t[i] != '=' && t[i] != '(' && t[i] != ')')
            body[len++] = t[i];
    PieceType promo = NO_PIECE_TYPE;
    // "exd8=Q" has become "ed8Q" by now: the 8 before the last letter marks a promotion, and
    // dropping the Q leaves the target at the end again. Taking the offset modulo 4 maps both
    // cases to knight, bishop, rook, queen.
    if (pt == PAWN && len >= 3 && (body[len - 2] == '8' || body[len - 2] == '1')) {
        if (const char *p = std::strchr("nbrqNBRQ", body[len - 1]); p && body[len - 1]) {
            promo = PieceType(KNIGHT + (p - "nbrqNBRQ") % 4);
            --len;
        }
    }
    if (len < 2 || len > 4)
        return std::nullopt;
    const char tf = body[len - 2], tr = body[len - 1];
    if (tf < 'a' || tf > 'h' || tr < '1' || tr > '8')
        return std::nullopt;
    const Square target = make_square(tf - 'a', tr - '1');
    int fromFile = -1, fromRank = -1;
    // At most one file and one rank may precede the target: "Ng1f3" leaves "g1", so file 6 and
    // rank 0.
    for (int k = 0; k < len - 2; ++k) {
        const char c = body[k];
        if (c >= 'a' && c <= 'h' && fromFile < 0)
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8' && fromRank < 0)
            fromRank = c - '1';
        else
            return std::nullopt;
    }
    // Squares from which a piece of the kind can reach the target.
    Bitboard from = 0;
    // Looks backwards from the target: with the same occupancy, a piece there attacks exactly the
    // squares from which such a piece attacks it.
    if (pt != PAWN) {
        from = attacks_bb(pt, target, pos.pieces()) & pos.pieces(us, pt);
    } else {
        // The opponent's pawn attacks from the target give our capturing squares: for White to d4
        // these are c3 and e3.
        from = pawn_attacks(~us, target) & pos.pieces(us, PAWN);
        // Straight steps are traced back as well: for d4 a pawn on d3, or one on d2 if d3 is
        // empty. The double step counts only from the pawn's home rank.
        const Square one = target - pawn_push(us);
        if (one >= 0 && one < 64) {
            if (pos.piece_on(one) == make_piece(us, PAWN))
                from |= square_bb(one);
            else if (pos.empty(one)) {
                const Square two = one - pawn_push(us);
                if (two >= 0 && two < 64 && rank_of(two) == (us == WHITE ? 1 : 6) && pos.piece_on(two) == make_piece(us, PAWN))
                    from |= square_bb(two);
            }
        }
    }
    const bool lastRank = rank_of(target) == (us == WHITE ? 7 : 0);
    const Bitboard pinned = pos.pinned_pieces(us);
    std::optional<ChessMove> found;
    while (from) {
        const Square sq = pop_lsb(from);
        if ((fromFile >= 0 && file_of(sq) != fromFile) || (fromRank >= 0 && rank_of(sq) != fromRank))
            continue;
        Move m;
        if (pt == PAWN && lastRank) {
            // A missing promotion piece is refused, not taken as a queen.
            if (promo == NO_PIECE_TYPE)
                continue;
            m = make_move(PROMOTION, sq, target, promo);
        } else if (promo != NO_PIECE_TYPE) {
            continue;
        } else if (pt == PAWN && target == pos.ep_square() && file_of(sq) != file_of(target)) {
            m = make_move(EN_PASSANT, sq, target);
        } else {
            m = make_move(sq, target);
        }
        // The candidates are still rough: a pawn may be listed for a diagonal step onto an empty
        // square, which pseudo_legal() drops. legal() then drops moves that expose the king, so
        // "Nd2" is unambiguous when one of two knights is pinned.
        if (!pos.pseudo_legal(m) || !pos.legal(m, pinned))
            continue;
        if (found)
            return std::nullopt;  // still ambiguous
        found = m;
    }
    return found;
}

bool ChessBoard::pushSan(const QString &text)
{
    const auto m = parseSan(text);
    if (!m)
        return false;
    doMove(*m);  // parseSan only returns legal moves
    return true;
}

// SAN goes first and UCI is the fallback: "g1f3" has no piece letter, so the SAN reader looks for
// a pawn on g1, finds none and leaves it to parseUci(). On failure the board is unchanged.
std::optional<ChessMove> ChessBoard::playMoveText(QByteArrayView text)
{
    auto m = parseSanText(text);
    if (!m)
        m = parseUci(QString::fromLatin1(text));
    if (m)
        doMove(*m);
    return m;
}

bool ChessBoard::pushUci(const QString &text)
{
    const auto m = parseUci(text);
    if (!m)
        return false;
    doMove(*m);
    return true;
}

bool ChessBoard::isCheckmate() const
{
    return isCheck() && legalMoves().empty();
}

bool ChessBoard::isStalemate() const
{
    return !isCheck() && legalMoves().empty();
}

bool ChessBoard::isInsufficientMaterial() const
{
    const Position &p = *m_pos;
    if (p.pieces(PAWN) || p.pieces(ROOK) || p.pieces(QUEEN))
        return false;
    const Bitboard minors = p.pieces(KNIGHT) | p.pieces(BISHOP);
    if (popcount(minors) <= 1)
        return true;
    if (p.pieces(KNIGHT))
        return false;
    // Only bishops, all on squares of one colour: no mate is possible.
    const Bitboard bishops = p.pieces(BISHOP);
    // Bishops on c1 and f8 both stand on dark squares and count as a draw; c1 and c8 do not.
    return !(bishops & DarkSquares) || !(bishops & ~DarkSquares);
}

int ChessBoard::repetitionCount() const
{
    // Positions repeat only since the last irreversible move, with the same side to move.
    const int window = std::min<int>(m_pos->rule50_count(), int(m_keys.size()) - 1);
    const ZobristKey key = m_keys.back();
    int count = 1;
    // Steps of two keep the same side to move. The window is also capped by the stored keys,
    // because a root FEN may carry a halfmove clock larger than the number of moves played here.
    for (int back = 2; back <= window; back += 2)
        if (m_keys[m_keys.size() - 1 - size_t(back)] == key)
            ++count;
    return count;
}

bool ChessBoard::canClaimThreefoldRepetition() const
{
    if (repetitionCount() >= 3)
        return true;
    // A claim may also be made with a move that would repeat the position a third time.
    Position &p = const_cast<Position &>(*m_pos);
    for (ChessMove m : legalMoves()) {
        PositionState st;
        p.do_move(m, st);
        // Key and clock must be read before the undo. This position is not in m_keys, so the key
        // lying back plies earlier is at size - back, without the extra -1 of repetitionCount(),
        // and count starts at 1 for the position itself.
        const ZobristKey key = p.key();
        const int window = std::min<int>(p.rule50_count(), int(m_keys.size()));
        p.undo_move(m);
        int count = 1;
        for (int back = 2; back <= window; back += 2)
            if (m_keys[m_keys.size() - size_t(back)] == key)
                ++count;
        if (count >= 3)
            return true;
    }
    return false;
}

bool ChessBoard::canClaimFiftyMoves() const
{
    // The clock counts single moves by either side, so 100 is fifty each; a mate on the board
    // rules out the claim.
    return m_pos->rule50_count() >= 100 && !isCheckmate();
}

// The order decides: a mate delivered as the clock reaches 150 is still a mate, since missing
// legal moves are tested first. Draws that need a claim, at three repetitions or 100 half-moves,
// are not reported here. The winner is set for checkmate alone, as the side not to move.
Outcome ChessBoard::outcome() const
{
    Outcome o;
    if (legalMoves().empty()) {
        if (isCheck()) {
            o.termination = Termination::Checkmate;
            o.winner = ~turn();
        } else {
            o.termination = Termination::Stalemate;
        }
    } else if (isInsufficientMaterial()) {
        o.termination = Termination::InsufficientMaterial;
    } else if (m_pos->rule50_count() >= 150) {
        o.termination = Termination::SeventyFiveMoves;
    } else if (repetitionCount() >= 5) {
        o.termination = Termination::FivefoldRepetition;
    }
    return o;
}
