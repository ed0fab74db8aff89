/*
 * Loads a Polyglot book into a vector sorted by key and answers which moves it holds for a
 * position. moves() is the full path: key() hashes the board, entries() finds the run of equal
 * keys by binary search, and decodeMove() matches each raw move against the legal ones. The search
 * depends on the order that loadData() establishes, and the hash matches a book only if pieces,
 * castling, en passant and turn use the table offsets below.
 */
#include "polyglot.h"

#include "board/bitboard.h"

#include <QFile>

#include <algorithm>

namespace {

#include "polyglotrandom.inc"

// The table is laid out as 12 piece kinds of 64 squares (0 to 767), four castling rights (768 to
// 771), eight en passant files (772 to 779) and one entry for the turn (780).
constexpr int kCastleOffset = 768;
constexpr int kEnPassantOffset = 772;
constexpr int kTurnOffset = 780;
constexpr qsizetype kEntrySize = 16;

// Most significant byte first, whatever the byte order of the machine: the bytes 01 02 give
// 0x0102, or 258. At most 8 bytes fit the result.
quint64 readBig(const unsigned char *p, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

// When the file cannot be opened, the book loaded before stays in place; once loadData() is
// reached, the old entries are gone even if it fails.
bool PolyglotBook::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    return loadData(file.readAll(), error);
}

bool PolyglotBook::loadData(const QByteArray &data, QString *error)
{
    m_entries.clear();
    m_warning.clear();
    // Whole entries only: 40 bytes give 2 entries and a remainder of 8, which ends up in the
    // warning.
    const qsizetype count = data.size() / kEntrySize;
    if (count == 0) {
        if (error)
            *error = QStringLiteral("not a Polyglot book: %1 bytes, no whole 16-byte entry").arg(data.size());
        return false;
    }
    m_entries.reserve(size_t(count));
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    // Field offsets within an entry: key at 0, move at 8, weight at 10, learn at 12.
    for (qsizetype i = 0; i < count; ++i, p += kEntrySize)
        m_entries.push_back({readBig(p, 8), quint16(readBig(p + 8, 2)), quint16(readBig(p + 10, 2)),
                             quint32(readBig(p + 12, 4))});
    if (const qsizetype rest = data.size() % kEntrySize)
        m_warning = QStringLiteral("ignored %1 trailing byte(s) after the last whole entry").arg(rest);
    const auto byKey = [](const PolyglotEntry &a, const PolyglotEntry &b) { return a.key < b.key; };
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byKey)) {
        // The stable sort keeps entries of one key in file order, which entries() promises and
        // moves() uses to order equal weights.
        std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
        m_warning += (m_warning.isEmpty() ? QString() : QStringLiteral("; "))
                   + QStringLiteral("entries were not sorted by key");
    }
    return true;
}

std::vector<PolyglotEntry> PolyglotBook::entries(quint64 key) const
{
    const auto lower = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                        [](const PolyglotEntry &e, quint64 k) { return e.key < k; });
    std::vector<PolyglotEntry> out;
    // If the key is absent, lower_bound stops at a larger key or at the end, so the loop does not
    // run and the result is empty.
    for (auto it = lower; it != m_entries.end() && it->key == key; ++it)
        out.push_back(*it);
    return out;
}

std::vector<PolyglotMove> PolyglotBook::moves(const ChessBoard &board, int *rejected) const
{
    std::vector<PolyglotMove> out;
    int bad = 0;
    for (const PolyglotEntry &e : entries(key(board))) {
        if (const auto m = decodeMove(board, e.move))
            out.push_back({*m, board.uci(*m), e.weight});
        else
            ++bad;
    }
    std::stable_sort(out.begin(), out.end(), [](const PolyglotMove &a, const PolyglotMove &b) { return a.weight > b.weight; });
    if (rejected)
        *rejected = bad;
    return out;
}

quint64 PolyglotBook::key(const ChessBoard &board)
{
    using namespace zel;
    const Position &pos = board.position();
    quint64 k = 0;
    for (Square s = 0; s < 64; ++s) {
        const Piece pc = pos.piece_on(s);
        if (type_of(pc) == NO_PIECE_TYPE)
            continue;
        // Black pawn 0, white pawn 1, black knight 2, ... white king 11.
        const int kind = 2 * (int(type_of(pc)) - 1) + (color_of(pc) == WHITE ? 1 : 0);
        // Example: a white knight has type 2, so kind is 2 * (2 - 1) + 1 = 3 and its entry is 192
        // + s. The entries are combined by XOR, so the order of the squares does not matter.
        k ^= kPolyglotRandom[64 * kind + s];
    }
    if (pos.can_castle(WHITE_OO)) k ^= kPolyglotRandom[kCastleOffset + 0];
    if (pos.can_castle(WHITE_OOO)) k ^= kPolyglotRandom[kCastleOffset + 1];
    if (pos.can_castle(BLACK_OO)) k ^= kPolyglotRandom[kCastleOffset + 2];
    if (pos.can_castle(BLACK_OOO)) k ^= kPolyglotRandom[kCastleOffset + 3];
    // The file of a double-pushed pawn counts only when a pawn of the side to move stands
    // beside it; the board core keeps the square under that same condition, but check it
    // here too so that the key does not depend on that choice.
    const Square ep = pos.ep_square();
    if (ep != SQ_NONE) {
        const Color us = pos.side_to_move();
        // The squares a pawn of the other side would attack from ep are those from which a pawn of
        // the side to move can capture there. Only its presence is tested, so a pinned pawn counts
        // too.
        if (pawn_attacks(~us, ep) & pos.pieces(us, PAWN))
            k ^= kPolyglotRandom[kEnPassantOffset + file_of(ep)];
    }
    // Only White to move changes the key; Black to move adds nothing.
    if (pos.side_to_move() == WHITE)
        k ^= kPolyglotRandom[kTurnOffset];
    return k;
}

// Three bits each, from the lowest: target file, target row, origin file, origin row, then the
// promotion piece. For e2e4 the raw value is 796: 796 & 7 = 4 and (796 >> 3) & 7 = 3 give e4, (796
// >> 6) & 7 = 4 and (796 >> 9) & 7 = 1 give e2.
std::optional<ChessMove> PolyglotBook::decodeMove(const ChessBoard &board, quint16 raw)
{
    using namespace zel;
    const int toFile = raw & 7, toRow = (raw >> 3) & 7, fromFile = (raw >> 6) & 7, fromRow = (raw >> 9) & 7;
    const int promo = (raw >> 12) & 7;
    // Codes 1 to 4 run from knight to queen and 0 means no promotion; larger codes or a set top
    // bit fit no move.
    if (promo > 4 || (raw >> 15))
        return std::nullopt;
    const Square from = make_square(fromFile, fromRow), to = make_square(toFile, toRow);
    // Castling is stored as the king taking its own rook, as the board core stores it.
    for (ChessMove m : board.legalMoves()) {
        if (from_sq(m) != from || to_sq(m) != to)
            continue;
        // Both sides must agree: a promotion without a piece code is refused, and so is an
        // ordinary move that carries one.
        if (kind_of(m) == PROMOTION) {
            if (promo != 0 && int(promotion_type(m)) == KNIGHT + promo - 1)
                return m;
        } else if (promo == 0) {
            return m;
        }
    }
    return std::nullopt;
}
