#pragma once
// PGN game trees: the tag pairs, and a tree of nodes from the start position where every
// node holds the move that led to it, its comment and NAGs, and its continuations (the
// first continuation is the main line, the others are variations). Positions are not
// stored; board() replays the moves through the rules layer. Not thread-safe.

#include "rules/chessboard.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstddef>

#include <memory>
#include <optional>
#include <vector>

class PgnNodePool;

class PgnNode {
public:
    PgnNode(const PgnNode &) = delete;
    PgnNode &operator=(const PgnNode &) = delete;

    ChessMove move = ChessMove(0);  // none at the root
    QString comment;                // after the move (at the root: before the first move)
    QString startingComment;        // before the move, at the start of a variation
    QList<int> nags;                // $1 ... as numbers, suffix marks (!, ?, ...) included

    // The continuations of a node, the main continuation first: a view that stays valid
    // while the tree is not changed.
    class Variations {
    public:
        class const_iterator {
        public:
            using value_type = PgnNode *;
            using difference_type = std::ptrdiff_t;
            const_iterator() = default;
            explicit const_iterator(PgnNode *n) : m_node(n) {}
            PgnNode *operator*() const { return m_node; }
            const_iterator &operator++()
            {
                m_node = m_node->m_next;
                return *this;
            }
            const_iterator operator++(int)
            {
                const_iterator before = *this;
                ++*this;
                return before;
            }
            bool operator==(const const_iterator &) const = default;

        private:
            PgnNode *m_node = nullptr;
        };
        using iterator = const_iterator;

        explicit Variations(PgnNode *first) : m_first(first) {}
        const_iterator begin() const { return const_iterator(m_first); }
        const_iterator end() const { return const_iterator(); }
        bool empty() const { return m_first == nullptr; }
        size_t size() const;
        PgnNode *front() const { return m_first; }
        PgnNode *operator[](size_t i) const;  // i < size()

    private:
        PgnNode *m_first;
    };

    PgnNode *parent() const { return m_parent; }
    bool isRoot() const { return m_parent == nullptr; }
    Variations variations() const { return Variations(m_first); }
    PgnNode *mainContinuation() const { return m_first; }
    // The parent's continuation after this one, or nullptr.
    PgnNode *nextVariation() const { return m_next; }
    // The child reached with m, or nullptr.
    PgnNode *variation(ChessMove m) const;
    // Adds a continuation with m (the caller checks legality) and returns it.
    PgnNode *addVariation(ChessMove m);
    // Makes child the main continuation of this node (the others keep their order).
    void promoteToMain(PgnNode *child);
    bool isMainLine() const;  // on the path of main continuations from the root
    int ply() const;          // moves from the root (0 at the root)

    // "[%clk H:MM:SS(.f)]" of the comment in seconds, or nothing.
    std::optional<double> clock() const;
    // "[%eval ...]" text of the comment ("0.17", "#-3", "0.17,20"), or empty.
    QString evalText() const;

private:
    // Nodes live in their game's pool (a few blocks per game instead of an allocation
    // per move); only the pool makes them.
    friend class PgnNodePool;
    explicit PgnNode(PgnNodePool *pool) : m_pool(pool) {}
    ~PgnNode() = default;

    PgnNodePool *m_pool;
    PgnNode *m_parent = nullptr;
    PgnNode *m_first = nullptr;  // the main continuation
    PgnNode *m_last = nullptr;   // the last continuation
    PgnNode *m_next = nullptr;   // the next continuation of the parent
};

class PgnGame {
public:
    PgnGame();
    PgnGame(const PgnGame &other);
    PgnGame &operator=(const PgnGame &other);
    PgnGame(PgnGame &&other) noexcept;
    PgnGame &operator=(PgnGame &&other) noexcept;
    ~PgnGame();

    // Tags in the order they were set; names are case-sensitive.
    const QList<QPair<QString, QString>> &headers() const { return m_headers; }
    QString header(const QString &name, const QString &fallback = QString()) const;
    bool hasHeader(const QString &name) const;
    void setHeader(const QString &name, const QString &value);
    void removeHeader(const QString &name);

    PgnNode *root() const { return m_root; }
    // The last node of the main line (the root when there are no moves).
    PgnNode *end() const;
    std::vector<PgnNode *> mainLine() const;  // main-line nodes after the root

    // The start position from the FEN tag (with the Chess960 flag of the Variant tag).
    ChessBoard startBoard() const;
    // The board after the moves from the root to node.
    ChessBoard board(const PgnNode *node) const;
    // A move made at node (a study move): the continuation of node with that move, added
    // as a new variation when there is none. Null when node is not in this game or the
    // move is not legal there.
    PgnNode *playMove(const PgnNode *node, ChessMove move);
    bool isChess960() const;
    // The main line's moves as UCI texts.
    QStringList mainLineUci() const;
    // The result of the game: the Result tag when it is a result, else the marker that
    // closed the movetext, else "*".
    QString result() const;
    void setTerminationMarker(const QString &marker) { m_marker = marker; }
    QString terminationMarker() const { return m_marker; }

private:
    QList<QPair<QString, QString>> m_headers;
    std::unique_ptr<PgnNodePool> m_pool;  // owns every node; the root is its first
    PgnNode *m_root = nullptr;
    QString m_marker;
};

namespace pgn {
// True for "1-0", "0-1", "1/2-1/2" and "*".
bool isResultToken(const QString &text);
// True when the Variant tag names Chess960 ("Chess960", "chess 960", "Fischerandom", ...).
bool isChess960Variant(const QString &variant);
// Value of "[%name value]" inside a comment, or empty.
QString commentCommand(const QString &comment, const QString &name);
// The comment with "[%name value]" set (replaced when present, appended otherwise).
QString setCommentCommand(const QString &comment, const QString &name, const QString &value);
// "H:MM:SS(.f)" as seconds; nothing when it is not a clock text.
std::optional<double> parseClockText(const QString &text);
}  // namespace pgn
