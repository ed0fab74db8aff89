/*
 * Holds a game as a tree of moves with its headers, and reads and writes the bracketed commands in
 * comments. A node links to its parent, its first and last child and its next sibling; the first
 * child continues the main line. Nodes come from the pool their game owns, so a node pointer lives
 * as long as that pool. Positions are not stored: board() replays the moves from startBoard(),
 * which depends on the FEN and Variant headers, so changing these changes the meaning of every
 * node.
 */
#include "pgngame.h"

#include <algorithm>
#include <new>
#include <utility>

// Storage of a game's nodes: the root, and the other nodes in small blocks that are freed
// together (a few allocations per game rather than one per move, and little room left
// unused, as a collection keeps thousands of games). Nodes never move: pointers to them
// stay valid until the game is destroyed.
class PgnNodePool {
public:
    // Each node is given the pool's address and addVariation allocates through it, so a pool must
    // not be copied or moved to another address. A moved PgnGame hands over only the pointer to
    // it.
    PgnNodePool() : m_root(this) {}
    PgnNodePool(const PgnNodePool &) = delete;
    PgnNodePool &operator=(const PgnNodePool &) = delete;
    // Nodes were built in raw storage, so delete on the block would not run their destructors;
    // only the first used slots hold nodes. The root is a member and goes afterwards by itself.
    ~PgnNodePool()
    {
        while (Block *b = m_block) {
            m_block = b->previous;
            for (size_t i = 0; i < b->used; ++i)
                b->node(i)->~PgnNode();
            delete b;
        }
    }

    PgnNode *root() { return &m_root; }

    PgnNode *make()
    {
        // The 17th call finds the block full and puts a new one in front. The older block stays
        // where it is, which keeps its nodes' addresses valid.
        if (!m_block || m_block->used == kBlockNodes) {
            Block *b = new Block;
            b->previous = m_block;
            m_block = b;
        }
        return new (m_block->storage + m_block->used++ * sizeof(PgnNode)) PgnNode(this);
    }

private:
    static constexpr size_t kBlockNodes = 16;
    struct Block {
        Block *previous = nullptr;
        size_t used = 0;
        // Raw bytes, so a new block builds no nodes in advance; alignas makes each slot fit for
        // one.
        alignas(PgnNode) unsigned char storage[kBlockNodes * sizeof(PgnNode)];
        PgnNode *node(size_t i) { return std::launder(reinterpret_cast<PgnNode *>(storage + i * sizeof(PgnNode))); }
    };
    PgnNode m_root;
    Block *m_block = nullptr;  // the newest block; each names the one before
};

// Counts by walking the siblings, so the cost grows with their number.
size_t PgnNode::Variations::size() const
{
    size_t n = 0;
    for (const PgnNode *c = m_first; c; c = c->m_next)
        ++n;
    return n;
}

// i must not exceed size(): at size() the walk ends on null, and one more step would go through
// that null.
PgnNode *PgnNode::Variations::operator[](size_t i) const
{
    PgnNode *c = m_first;
    while (i-- > 0)
        c = c->m_next;
    return c;
}

PgnNode *PgnNode::variation(ChessMove m) const
{
    for (PgnNode *child = m_first; child; child = child->m_next)
        if (child->move == m)
            return child;
    return nullptr;
}

// Appends in constant time through m_last and keeps the order of calls, so the first move added
// becomes the main continuation. Neither legality nor duplicates are checked here; playMove does
// both first.
PgnNode *PgnNode::addVariation(ChessMove m)
{
    PgnNode *child = m_pool->make();
    child->move = m;
    child->m_parent = this;
    if (m_last)
        m_last->m_next = child;
    else
        m_first = child;
    m_last = child;
    return child;
}

// Moves child to the front and keeps the order of the others: a, b, c with c promoted becomes c,
// a, b. The list is singly linked, so the sibling before child has to be found first.
void PgnNode::promoteToMain(PgnNode *child)
{
    if (!child || child->m_parent != this || child == m_first)
        return;
    PgnNode *before = m_first;
    while (before && before->m_next != child)
        before = before->m_next;
    if (!before)
        return;
    // Unlinking must precede the relinking below, which overwrites child->m_next. If child was the
    // last, m_last steps back to its neighbour; otherwise the next addVariation would append
    // behind the new first node and cut off the rest.
    before->m_next = child->m_next;
    if (m_last == child)
        m_last = before;
    child->m_next = m_first;
    m_first = child;
}

// True only if the node and every ancestor below the root are first choices, so the main move
// inside a side variation gives false. The root counts as main line.
bool PgnNode::isMainLine() const
{
    for (const PgnNode *n = this; n->m_parent; n = n->m_parent)
        if (n->m_parent->mainContinuation() != n)
            return false;
    return true;
}

int PgnNode::ply() const
{
    int ply = 0;
    for (const PgnNode *n = this; n->m_parent; n = n->m_parent)
        ++ply;
    return ply;
}

// A comment without the command yields an empty text, which parseClockText rejects, so the result
// is then empty rather than zero.
std::optional<double> PgnNode::clock() const
{
    return pgn::parseClockText(pgn::commentCommand(comment, QStringLiteral("clk")));
}

QString PgnNode::evalText() const
{
    return pgn::commentCommand(comment, QStringLiteral("eval"));
}

PgnGame::PgnGame() : m_pool(std::make_unique<PgnNodePool>()), m_root(m_pool->root()) {}

PgnGame::PgnGame(const PgnGame &other) : PgnGame()
{
    *this = other;
}

// The nodes stay where they are, so pointers to them now belong to the new game. The source is
// left with a null root, which end() and mainLine() would dereference: assign to it or destroy it,
// nothing else.
PgnGame::PgnGame(PgnGame &&other) noexcept
    : m_headers(std::move(other.m_headers)), m_pool(std::move(other.m_pool)),
      m_root(std::exchange(other.m_root, nullptr)), m_marker(std::move(other.m_marker))
{
}

PgnGame &PgnGame::operator=(PgnGame &&other) noexcept
{
    if (this != &other) {
        m_headers = std::move(other.m_headers);
        // Frees this game's former nodes; pointers to them end here.
        m_pool = std::move(other.m_pool);
        m_root = std::exchange(other.m_root, nullptr);
        m_marker = std::move(other.m_marker);
    }
    return *this;
}

namespace {

void copyChildren(const PgnNode *from, PgnNode *to)
{
    // Along the main line by iteration, into side variations by recursion: the depth of
    // recursion is the nesting of variations, not the length of the game.
    while (from && !from->variations().empty()) {
        PgnNode *nextTo = nullptr;
        for (const PgnNode *child : from->variations()) {
            PgnNode *copy = to->addVariation(child->move);
            copy->comment = child->comment;
            copy->startingComment = child->startingComment;
            copy->nags = child->nags;
            // The first child's copy is kept for the next round of the loop, and each later child
            // is copied at once with its whole subtree. Adding them in the source's order keeps
            // the main line first.
            if (!nextTo)
                nextTo = copy;
            else
                copyChildren(child, copy);
        }
        from = from->mainContinuation();
        to = nextTo;
    }
}

}  // namespace

PgnGame &PgnGame::operator=(const PgnGame &other)
{
    if (this == &other)
        return *this;
    m_headers = other.m_headers;
    m_marker = other.m_marker;
    // The copy is built in a separate pool and put in place only when complete, so if an
    // allocation fails meanwhile the old tree is still there. Pointers into the old tree end with
    // the exchange, and pointers into other do not refer to the copy.
    auto pool = std::make_unique<PgnNodePool>();
    PgnNode *root = pool->root();
    root->comment = other.m_root->comment;
    root->startingComment = other.m_root->startingComment;
    root->nags = other.m_root->nags;
    copyChildren(other.m_root, root);
    m_pool = std::move(pool);
    m_root = root;
    return *this;
}

// Every node goes with the pool, without recursion along long games.
PgnGame::~PgnGame() = default;

namespace {
// Equal tag names; readers pass shared texts for the usual names, which match at once.
bool sameName(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}
}  // namespace

PgnNode *PgnGame::playMove(const PgnNode *node, ChessMove move)
{
    if (!node)
        return nullptr;
    // Climbs to the root to make sure the node belongs to this game; a node of another game, or of
    // a copy, gives null. An existing child with the same move is returned, so playing it again
    // adds no second variation.
    const PgnNode *top = node;
    while (top->parent())
        top = top->parent();
    if (top != m_root || !board(node).isLegal(move))
        return nullptr;
    auto *at = const_cast<PgnNode *>(node);
    if (PgnNode *child = at->variation(move))
        return child;
    return at->addVariation(move);
}

// The fallback stands only for an absent tag; a tag that is present with an empty value returns
// that empty text.
QString PgnGame::header(const QString &name, const QString &fallback) const
{
    for (const auto &h : m_headers)
        if (sameName(h.first, name))
            return h.second;
    return fallback;
}

bool PgnGame::hasHeader(const QString &name) const
{
    return std::any_of(m_headers.begin(), m_headers.end(), [&](const auto &h) { return sameName(h.first, name); });
}

// A known tag keeps its place and changes only its value; a new one goes to the end.
void PgnGame::setHeader(const QString &name, const QString &value)
{
    for (auto &h : m_headers)
        if (sameName(h.first, name)) {
            h.second = value;
            return;
        }
    if (m_headers.isEmpty())
        m_headers.reserve(8);  // the seven-tag roster and a little more, in one allocation
    m_headers.append({name, value});
}

void PgnGame::removeHeader(const QString &name)
{
    m_headers.removeIf([&](const auto &h) { return h.first == name; });
}

// Gives the root itself for a game without moves, so callers check isRoot() before treating it as
// a move.
PgnNode *PgnGame::end() const
{
    PgnNode *n = m_root;
    while (PgnNode *next = n->mainContinuation())
        n = next;
    return n;
}

// The root is left out, so index 0 is ply 1.
std::vector<PgnNode *> PgnGame::mainLine() const
{
    std::vector<PgnNode *> out;
    for (PgnNode *n = m_root->mainContinuation(); n; n = n->mainContinuation())
        out.push_back(n);
    return out;
}

bool PgnGame::isChess960() const
{
    return pgn::isChess960Variant(header(QStringLiteral("Variant")));
}

// A FEN that cannot be read falls back to the standard start position, still in Chess960 mode if
// the Variant header asks for it.
ChessBoard PgnGame::startBoard() const
{
    const QString fen = header(QStringLiteral("FEN")).trimmed();
    const bool chess960 = isChess960();
    if (!fen.isEmpty())
        if (auto b = ChessBoard::fromFen(fen, chess960))
            return *b;
    if (chess960)
        if (auto b = ChessBoard::fromFen(ChessBoard::StartFen, true))
            return *b;
    return ChessBoard();
}

// Stops at the first move that push refuses and returns the position before it. A null node or the
// root gives the start position.
ChessBoard PgnGame::board(const PgnNode *node) const
{
    std::vector<ChessMove> moves;
    for (const PgnNode *n = node; n && n->parent(); n = n->parent())
        moves.push_back(n->move);
    ChessBoard b = startBoard();
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        if (!b.push(*it))
            break;
    return b;
}

QStringList PgnGame::mainLineUci() const
{
    QStringList out;
    ChessBoard b = startBoard();
    for (PgnNode *n : mainLine()) {
        // The text is taken before the push because it describes the move from the position in
        // which it is played.
        out << b.uci(n->move);
        if (!b.push(n->move))
            break;
    }
    return out;
}

// The tag comes first, and "*" is a valid token: a tag of "*" wins over a marker of "1-0". The
// marker counts only when the tag is absent or no result.
QString PgnGame::result() const
{
    const QString tag = header(QStringLiteral("Result")).trimmed();
    if (pgn::isResultToken(tag))
        return tag;
    if (pgn::isResultToken(m_marker))
        return m_marker;
    return QStringLiteral("*");
}

namespace pgn {

bool isResultToken(const QString &text)
{
    return text == QLatin1String("1-0") || text == QLatin1String("0-1") || text == QLatin1String("1/2-1/2")
        || text == QLatin1String("*");
}

bool isChess960Variant(const QString &variant)
{
    QString v = variant.toLower();
    v.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    return v == QLatin1String("chess960") || v == QLatin1String("960") || v == QLatin1String("fischerandom")
        || v == QLatin1String("fischerrandom") || v == QLatin1String("fischerrandomchess");
}

// In "good [%clk 0:05:00]" the name "clk" gives "0:05:00". The first command of that name decides,
// and one without a closing bracket gives an empty text, as a missing one does.
QString commentCommand(const QString &comment, const QString &name)
{
    const QString open = QStringLiteral("[%") + name;
    for (qsizetype at = comment.indexOf(open); at >= 0; at = comment.indexOf(open, at + 1)) {
        const qsizetype after = at + open.size();
        if (after >= comment.size() || !comment.at(after).isSpace())
            continue;  // "[%clkx" is another command
        const qsizetype close = comment.indexOf(QLatin1Char(']'), after);
        if (close < 0)
            return {};
        return comment.mid(after, close - after).trimmed();
    }
    return {};
}

QString setCommentCommand(const QString &comment, const QString &name, const QString &value)
{
    // The first "%" is literal and "%1" is the name. Both texts are filled in one pass, so a "%2"
    // within the name is not replaced.
    const QString command = QStringLiteral("[%%1 %2]").arg(name, value);
    const QString open = QStringLiteral("[%") + name;
    for (qsizetype at = comment.indexOf(open); at >= 0; at = comment.indexOf(open, at + 1)) {
        const qsizetype after = at + open.size();
        if (after >= comment.size() || !comment.at(after).isSpace())
            continue;
        const qsizetype close = comment.indexOf(QLatin1Char(']'), after);
        if (close < 0)
            break;
        QString out = comment;
        out.replace(at, close - at + 1, command);
        return out;
    }
    return comment.isEmpty() ? command : comment + QLatin1Char(' ') + command;
}

// Takes M:S or H:M:S: "1:02:03.5" runs 1, 62, 3723.5. The first part may pass 59, so "90:00" is
// 5400 seconds, while later parts must stay below 60. Only the last part may have a fraction.
std::optional<double> parseClockText(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    double seconds = 0;
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const bool last = i == parts.size() - 1;
        const double v = last ? parts[i].toDouble(&ok) : double(parts[i].toInt(&ok));
        if (!ok || v < 0 || (i > 0 && v >= 60))
            return std::nullopt;
        seconds = seconds * 60 + v;
    }
    return seconds;
}

}  // namespace pgn
