/*
 * Keeps a tree of variations together with a pointer to the node on view, and derives the rest
 * from those two: move lists are rebuilt by replaying from the start board to that node, and the
 * book is asked with the resulting UCI list. The pointer refers into the tree held by the same
 * object, so replacing the tree means setting it anew. begin or adopt has to come before play,
 * which refuses while the study is inactive.
 */
#include "studyboard.h"

void StudyBoard::begin(const QString &fen, bool bookStudy, const QDate &today)
{
    m_game = PgnGame();
    if (bookStudy) {
        m_game.setHeader(QStringLiteral("Event"), QStringLiteral("ZEL Opening Book Study"));
        m_game.setHeader(QStringLiteral("Site"), QStringLiteral("ZEL Tavrel Chess"));
        m_game.setHeader(QStringLiteral("Date"), today.toString(QStringLiteral("yyyy.MM.dd")));
        m_game.setHeader(QStringLiteral("White"), QStringLiteral("Book Study"));
        m_game.setHeader(QStringLiteral("Black"), QStringLiteral("Book Study"));
    }
    const QString trimmed = fen.trimmed();
    // The standard start gets no SetUp or FEN header, and bookView relies on that to tell whether
    // book lines apply. A FEN that cannot be read also leaves the standard start.
    if (!trimmed.isEmpty() && trimmed != ChessBoard().fen()) {
        if (auto b = ChessBoard::fromFen(trimmed)) {
            m_game.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
            m_game.setHeader(QStringLiteral("FEN"), b->fen());
        }
    }
    m_shown = m_game.root();
    m_active = true;
}

void StudyBoard::adopt(const PgnGame &game, const PgnNode *node)
{
    // Find the node of the copy by its path from the root.
    QList<int> path;
    // Indexes are prepended while climbing, so they read downwards from the root: the first child
    // of the root's second variation gives {1, 0}. A null node gives an empty path and ends at the
    // root.
    for (const PgnNode *n = node; n && !n->isRoot(); n = n->parent()) {
        const auto &siblings = n->parent()->variations();
        for (int i = 0; i < int(siblings.size()); ++i)
            if (siblings[size_t(i)] == n)
                path.prepend(i);
    }
    m_game = game;
    const PgnNode *shown = m_game.root();
    for (int i : path)
        shown = shown->variations()[size_t(i)];
    m_shown = shown;
    m_active = true;
}

void StudyBoard::end()
{
    // The tree and the shown node stay, so history() still answers afterwards.
    m_active = false;
}

namespace {
// The moves from the start to node, each written by write on the board before it.
template <typename Write>
QStringList movesTo(const PgnGame &game, const PgnNode *node, Write write)
{
    QList<const PgnNode *> path;
    for (const PgnNode *n = node; n && !n->isRoot(); n = n->parent())
        path.prepend(n);
    QStringList moves;
    ChessBoard b = game.startBoard();
    for (const PgnNode *n : path) {
        moves << write(b, n->move);
        b.push(n->move);
    }
    return moves;
}
}  // namespace

QStringList StudyBoard::history() const
{
    return movesTo(m_game, m_shown, [](const ChessBoard &b, ChessMove m) { return b.uci(m); });
}

QStringList StudyBoard::sanHistory() const
{
    return movesTo(m_game, m_shown, [](const ChessBoard &b, ChessMove m) { return b.san(m); });
}

bool StudyBoard::play(ChessMove move)
{
    if (!m_active || !m_shown)
        return false;
    const ChessBoard b = board();
    if (!b.isLegal(move))
        return false;
    auto *node = const_cast<PgnNode *>(m_shown);
    // Reusing a matching child keeps one branch per move: going back and playing it again returns
    // to the same node with its continuations.
    PgnNode *child = node->variation(move);
    if (!child)
        child = node->addVariation(move);
    m_shown = child;
    return true;
}

bool StudyBoard::back()
{
    if (!m_shown || m_shown->isRoot())
        return false;
    m_shown = m_shown->parent();
    return true;
}

void StudyBoard::reset()
{
    m_shown = m_game.root();
}

bool StudyBoard::select(const PgnNode *node)
{
    // Climbing to this tree's root proves that node belongs to it; a null node or one from another
    // game is refused and the shown node stays.
    for (const PgnNode *n = node; n; n = n->parent())
        if (n == m_game.root()) {
            m_shown = node;
            return true;
        }
    return false;
}

StudyBoard::BookView StudyBoard::bookView(const GuiBook &book, int depth) const
{
    BookView v;
    const QStringList moves = history();
    v.halfMoves = int(moves.size());
    v.depth = depth;
    if (v.halfMoves >= depth) {
        v.statusKey = QStringLiteral("opening_study_limit");
        return v;
    }
    const ChessBoard b = board();
    // Book lines start from the standard position only.
    if (b.isChess960() || m_game.hasHeader(QStringLiteral("FEN"))) {
        v.statusKey = QStringLiteral("opening_study_out_of_book");
        return v;
    }
    for (const GuiBook::Candidate &c : book.candidates(moves, b)) {
        const auto m = b.parseUci(c.first);
        if (!m)
            continue;
        v.candidates.append({c.first, b.san(*m), c.second});
    }
    if (v.candidates.isEmpty())
        v.statusKey = QStringLiteral("opening_study_out_of_book");
    return v;
}

QList<BoardArrow> StudyBoard::arrows(const ChessBoard &board, const QList<Candidate> &candidates)
{
    QList<BoardArrow> out;
    for (const Candidate &c : candidates) {
        // Counts arrows already made, so candidates that do not parse take up none of the ten
        // places.
        if (out.size() >= 10)
            break;
        const auto m = board.parseUci(c.uci);
        if (!m)
            continue;
        int from = int(zel::from_sq(*m)), to = int(zel::to_sq(*m));
        // From e1 (file 4) a target to the right becomes g1 (file 6) and one to the left c1 (file
        // 2), whichever square the move itself names.
        if (board.isCastling(*m) && !board.isChess960())
            to = makeSquare(to > from ? 6 : 2, squareRank(from));  // the king's own two-square step
        out.append({from, to, out.isEmpty() ? QStringLiteral("#147fc4") : QStringLiteral("#4c9ed1"), 0});
    }
    return out;
}

QString StudyBoard::buttonText(const Candidate &c)
{
    return c.san + QStringLiteral("   (") + QString::number(c.count) + QLatin1Char(')');
}
