#include "pgngame.h"

#include <algorithm>

PgnNode *PgnNode::variation(ChessMove m) const
{
    for (const auto &child : m_variations)
        if (child->move == m)
            return child.get();
    return nullptr;
}

PgnNode *PgnNode::addVariation(ChessMove m)
{
    auto child = std::make_unique<PgnNode>();
    child->move = m;
    child->m_parent = this;
    m_variations.push_back(std::move(child));
    return m_variations.back().get();
}

void PgnNode::promoteToMain(PgnNode *child)
{
    auto it = std::find_if(m_variations.begin(), m_variations.end(), [child](const auto &v) { return v.get() == child; });
    if (it != m_variations.end())
        std::rotate(m_variations.begin(), it, it + 1);
}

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

std::optional<double> PgnNode::clock() const
{
    return pgn::parseClockText(pgn::commentCommand(comment, QStringLiteral("clk")));
}

QString PgnNode::evalText() const
{
    return pgn::commentCommand(comment, QStringLiteral("eval"));
}

PgnGame::PgnGame() : m_root(std::make_unique<PgnNode>()) {}

PgnGame::PgnGame(const PgnGame &other) : PgnGame()
{
    *this = other;
}

namespace {

void copyChildren(const PgnNode *from, PgnNode *to)
{
    // Along the main line by iteration, into side variations by recursion: the depth of
    // recursion is the nesting of variations, not the length of the game.
    while (from && !from->variations().empty()) {
        PgnNode *nextTo = nullptr;
        for (const auto &child : from->variations()) {
            PgnNode *copy = to->addVariation(child->move);
            copy->comment = child->comment;
            copy->startingComment = child->startingComment;
            copy->nags = child->nags;
            if (!nextTo)
                nextTo = copy;
            else
                copyChildren(child.get(), copy);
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
    m_root = std::make_unique<PgnNode>();
    m_root->comment = other.m_root->comment;
    m_root->startingComment = other.m_root->startingComment;
    m_root->nags = other.m_root->nags;
    copyChildren(other.m_root.get(), m_root.get());
    return *this;
}

PgnGame::~PgnGame()
{
    // Long games make deep trees: take the main line apart from the end so that no
    // destructor recursion follows thousands of nodes.
    if (!m_root)
        return;  // moved from
    std::vector<PgnNode *> line = mainLine();
    for (auto it = line.rbegin(); it != line.rend(); ++it)
        (*it)->m_parent->m_variations.front().reset();
}

PgnNode *PgnGame::playMove(const PgnNode *node, ChessMove move)
{
    if (!node)
        return nullptr;
    const PgnNode *top = node;
    while (top->parent())
        top = top->parent();
    if (top != m_root.get() || !board(node).isLegal(move))
        return nullptr;
    auto *at = const_cast<PgnNode *>(node);
    if (PgnNode *child = at->variation(move))
        return child;
    return at->addVariation(move);
}

QString PgnGame::header(const QString &name, const QString &fallback) const
{
    for (const auto &h : m_headers)
        if (h.first == name)
            return h.second;
    return fallback;
}

bool PgnGame::hasHeader(const QString &name) const
{
    return std::any_of(m_headers.begin(), m_headers.end(), [&](const auto &h) { return h.first == name; });
}

void PgnGame::setHeader(const QString &name, const QString &value)
{
    for (auto &h : m_headers)
        if (h.first == name) {
            h.second = value;
            return;
        }
    m_headers.append({name, value});
}

void PgnGame::removeHeader(const QString &name)
{
    m_headers.removeIf([&](const auto &h) { return h.first == name; });
}

PgnNode *PgnGame::end() const
{
    PgnNode *n = m_root.get();
    while (PgnNode *next = n->mainContinuation())
        n = next;
    return n;
}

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
        out << b.uci(n->move);
        if (!b.push(n->move))
            break;
    }
    return out;
}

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
