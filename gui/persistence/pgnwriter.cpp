/*
 * Turns a game tree into PGN text: tags first, then movetext broken into words that LineBuilder
 * joins and wraps. A local board walks along with the tree, because move numbers, side to move and
 * SAN are read from the position before a move. Variations are written from that same position, so
 * they are played, written and taken back before the main move is pushed. The result goes in as
 * the last word, and finish() hands over the text.
 */
#include "pgnwriter.h"

#include <QStringList>

namespace {

constexpr int kMaxLine = 79;

// Words joined by blanks into lines of at most kMaxLine characters.
class LineBuilder {
public:
    void add(const QString &word)
    {
        if (word.isEmpty())
            return;
        // The 1 is the joining blank: a 75-character line takes a 3-character word (79), but a
        // 4-character one (80) starts a new line.
        if (!m_line.isEmpty() && m_line.size() + 1 + word.size() > kMaxLine) {
            m_out += m_line + QLatin1Char('\n');
            m_line.clear();
        }
        if (!m_line.isEmpty())
            m_line += QLatin1Char(' ');
        m_line += word;
    }
    QString finish()
    {
        if (!m_line.isEmpty())
            m_out += m_line + QLatin1Char('\n');
        m_line.clear();
        return m_out;
    }

private:
    QString m_out, m_line;
};

// A comment as words "{first", ..., "last}". Braces inside are kept when they pair up
// (files nest them and the reader keeps them), otherwise they become parentheses.
void addComment(LineBuilder &out, const QString &comment)
{
    // Line breaks and runs of blanks become single blanks, so the split below yields no empty
    // words.
    QString text = comment.simplified();
    if (text.isEmpty())
        return;
    int depth = 0;
    // Depth alone is not enough: "}{" ends at 0 but closes before it opens, which only this flag
    // records.
    bool balanced = true;
    for (QChar c : text) {
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && --depth < 0)
            balanced = false;
    }
    if (!balanced || depth != 0) {
        text.replace(QLatin1Char('{'), QLatin1Char('('));
        text.replace(QLatin1Char('}'), QLatin1Char(')'));
    }
    const QStringList words = text.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        QString w = words[i];
        // A one-word comment passes both tests and becomes "{word}".
        if (i == 0)
            w.prepend(QLatin1Char('{'));
        if (i == words.size() - 1)
            w.append(QLatin1Char('}'));
        out.add(w);
    }
}

// The board must stand before the node's move; this function does not push it.
void addMove(LineBuilder &out, const ChessBoard &board, const PgnNode *node, bool forceNumber)
{
    addComment(out, node->startingComment);
    const int number = board.fullmoveNumber();
    if (board.turn() == zel::WHITE)
        out.add(QString::number(number) + QLatin1Char('.'));
    else if (forceNumber || !node->startingComment.isEmpty())
        out.add(QString::number(number) + QStringLiteral("..."));
    out.add(board.san(node->move));
    for (int nag : node->nags)
        out.add(QLatin1Char('$') + QString::number(nag));
    addComment(out, node->comment);
}

// Writes the continuation of from (board at from's position); leaves the board at the
// end of the line written. Recursion follows the nesting of variations only.
void addLine(LineBuilder &out, ChessBoard &board, const PgnNode *from, bool forceNumber)
{
    for (const PgnNode *node = from; node && !node->variations().empty();) {
        const PgnNode *main = node->mainContinuation();
        addMove(out, board, main, forceNumber);
        // A comment interrupts the move pair, so Black's reply needs its number again: "12. Nf3
        // {good} 12... Nc6".
        forceNumber = !main->comment.simplified().isEmpty();
        for (const PgnNode *side = main->nextVariation(); side; side = side->nextVariation()) {
            out.add(QStringLiteral("("));
            addMove(out, board, side, true);
            // addLine leaves the board at the end of the variation. With 20 moves here and a
            // variation of three, the stack holds 23 and three pops restore it.
            const size_t before = board.moveStack().size();
            if (!board.push(side->move))
                continue;  // cannot happen for a tree built through the rules
            addLine(out, board, side, !side->comment.simplified().isEmpty());
            while (board.moveStack().size() > before)
                board.pop();
            out.add(QStringLiteral(")"));
            forceNumber = true;
        }
        if (!board.push(main->move))
            break;
        node = main;
    }
}

QString movetextWithoutResult(const PgnGame &game, LineBuilder &out)
{
    ChessBoard board = game.startBoard();
    addComment(out, game.root()->comment);
    // The forced number makes a game that starts with Black to move open with "1...".
    addLine(out, board, game.root(), true);
    return {};
}

}  // namespace

namespace pgn {

QString escapeTagValue(const QString &value)
{
    QString v = value;
    // Backslashes go first; otherwise the ones added before quotes would be doubled too.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return v;
}

QString writeMovetext(const PgnGame &game)
{
    LineBuilder out;
    movetextWithoutResult(game, out);
    out.add(game.result());
    return out.finish();
}

QString writeGame(const PgnGame &game)
{
    static const char *const roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
    QString text;
    for (const char *name : roster) {
        const QString tag = QLatin1String(name);
        QString value;
        // Taken from the same source as the closing word of the movetext, so the two agree.
        if (tag == QLatin1String("Result"))
            value = game.result();
        else if (tag == QLatin1String("Date"))
            value = game.header(tag, QStringLiteral("????.??.??"));
        else
            value = game.header(tag, QStringLiteral("?"));
        // Both texts go into one arg call, so a "%1" inside a value stays as it is.
        text += QStringLiteral("[%1 \"%2\"]\n").arg(tag, escapeTagValue(value));
    }
    for (const auto &h : game.headers()) {
        bool inRoster = false;
        for (const char *name : roster)
            inRoster |= h.first == QLatin1String(name);
        if (!inRoster && !h.first.isEmpty())
            text += QStringLiteral("[%1 \"%2\"]\n").arg(h.first, escapeTagValue(h.second));
    }
    text += QLatin1Char('\n');
    text += writeMovetext(game);
    return text;
}

}  // namespace pgn
