#include "blockscan.h"

#include <algorithm>
#include <thread>

namespace gamedb {

namespace {

// FNV-1a over the game's bytes: which games are the same text.
qint64 textHash(const char *data, qsizetype size)
{
    quint64 h = 14695981039346656037ull;
    for (qsizetype i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return static_cast<qint64>(h);
}

QVariant rating(const PgnGame &game, const QString &tag)
{
    bool ok = false;
    const int value = game.header(tag).toInt(&ok);
    return ok && value > 0 ? QVariant(value) : QVariant(QMetaType(QMetaType::Int));
}

}  // namespace

IndexRow indexRow(const PgnCollectionScanner::Item &item, const QByteArray &block)
{
    static const QString tags[] = {QStringLiteral("Event"), QStringLiteral("Site"), QStringLiteral("Date"),
                                   QStringLiteral("Round"), QStringLiteral("White"), QStringLiteral("Black")};
    static const QString whiteElo = QStringLiteral("WhiteElo"), blackElo = QStringLiteral("BlackElo"),
                         eco = QStringLiteral("ECO"), termination = QStringLiteral("Termination"),
                         timeControl = QStringLiteral("TimeControl");
    IndexRow r;
    r.offset = item.offset;
    r.length = item.length;
    r.kept = item.kept;
    r.damaged = item.damaged;
    r.error = item.error;
    r.plies = int(item.game.mainLine().size());
    if (!item.kept)
        return r;
    for (int i = 0; i < 6; ++i)
        r.tags[i] = item.game.header(tags[i]);
    r.result = item.game.result();
    r.whiteElo = rating(item.game, whiteElo);
    r.blackElo = rating(item.game, blackElo);
    r.eco = item.game.header(eco);
    r.termination = item.game.header(termination);
    r.timeControl = item.game.header(timeControl);
    r.hash = textHash(block.constData() + item.offset, item.length);
    std::vector<ChessMove> moves;
    moves.reserve(std::min<size_t>(size_t(r.plies), kExplorerPlies));
    for (const PgnNode *node = item.game.root()->mainContinuation(); node && moves.size() < size_t(kExplorerPlies);
         node = node->mainContinuation())
        moves.push_back(node->move);
    addGamePositions(item.game.startBoard(), moves, 0,
                     positionInfo(r.result, r.whiteElo.toInt(), r.blackElo.toInt()), r.positions);
    return r;
}

namespace {

struct Piece {
    std::vector<IndexRow> rows;
    qsizetype firstOffset = -1;  // of the first game met (row, next or cut), -1: none
    qsizetype nextOffset = -1;   // of the first game at or after the piece's end, -1: none
    bool cut = false;            // stopped at a game the block may cut
};

// Reads games from from: those starting before until become rows; stops at the first
// game starting at until or later, or ending at limit or later.
Piece readPiece(const QByteArray &block, qsizetype from, qsizetype until, qsizetype limit)
{
    Piece p;
    PgnCollectionScanner scanner(block, from, 0);
    PgnCollectionScanner::Item item;
    while (scanner.next(item)) {
        if (p.firstOffset < 0)
            p.firstOffset = item.offset;
        if (item.offset >= until) {
            p.nextOffset = item.offset;
            break;
        }
        if (item.offset + item.length >= limit) {
            p.cut = true;
            break;
        }
        p.rows.push_back(indexRow(item, block));
    }
    return p;
}

// The start of a line after an empty line that opens a tag, at or after from; -1: none
// before to.
qsizetype gameStartAfter(const QByteArray &block, qsizetype from, qsizetype to)
{
    for (qsizetype at = block.indexOf("\n[", from); at >= 0 && at < to; at = block.indexOf("\n[", at + 1)) {
        qsizetype before = at - 1;
        if (before >= 0 && block.at(before) == '\r')
            --before;
        if (before >= 0 && block.at(before) == '\n')
            return at + 1;
    }
    return -1;
}

}  // namespace

BlockScan scanBlock(const QByteArray &block, bool atEnd, qsizetype margin, int threads, qsizetype segmentBytes)
{
    const qsizetype limit = atEnd ? block.size() + 1 : block.size() - margin;
    // The pieces' starts.
    std::vector<qsizetype> starts{0};
    const int wanted = int(std::clamp<qsizetype>(block.size() / std::max<qsizetype>(segmentBytes, 1), 1, std::max(threads, 1)));
    for (int t = 1; t < wanted; ++t) {
        const qsizetype at = gameStartAfter(block, block.size() * t / wanted, limit);
        if (at > starts.back())
            starts.push_back(at);
    }
    const size_t n = starts.size();
    std::vector<Piece> pieces(n);
    const auto until = [&](size_t i) { return i + 1 < n ? starts[i + 1] : block.size() + 1; };
    {
        std::vector<std::thread> workers;
        for (size_t i = 1; i < n; ++i)
            workers.emplace_back([&, i] { pieces[i] = readPiece(block, starts[i], until(i), limit); });
        pieces[0] = readPiece(block, 0, until(0), limit);
        for (std::thread &w : workers)
            w.join();
    }

    BlockScan out;
    const auto take = [&out](Piece &p) {
        if (!p.rows.empty())
            out.consumed = p.rows.back().offset + p.rows.back().length;
        std::move(p.rows.begin(), p.rows.end(), std::back_inserter(out.rows));
    };
    Piece *last = &pieces[0];
    take(*last);
    for (size_t i = 1; i < n && !last->cut; ++i) {
        if (last->nextOffset < 0)
            break;  // nothing but white space after the last game
        if (pieces[i].firstOffset != last->nextOffset) {
            // The piece began elsewhere: read it again from where the reading stands.
            pieces[i] = readPiece(block, out.consumed, until(i), limit);
        }
        last = &pieces[i];
        take(*last);
    }
    return out;
}

}  // namespace gamedb
