/*
 * Separates a move comment into its words and its embedded commands, and turns NAG numbers and SAN
 * letters into display symbols. Splitting and replacing share one pattern, so both agree on what
 * counts as a command. The functions keep no state between calls beyond that compiled pattern.
 */
#include "movetext.h"

#include <QRegularExpression>

namespace pgn {

namespace {

const QRegularExpression &commandPattern()
{
    // Brackets are excluded inside a command, so "[%a [%b]" yields only "[%b]" and the rest stays
    // text. The pattern is compiled once, on first use.
    static const QRegularExpression re(QStringLiteral(R"(\[%[^\[\]]*\])"));
    return re;
}

}  // namespace

CommentParts splitComment(const QString &comment)
{
    CommentParts parts;
    QString text;
    qsizetype from = 0;
    auto it = commandPattern().globalMatch(comment);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The blank stands in for the removed command so that its neighbours don't fuse: "a[%x]b"
        // gives "a b". simplified() below collapses the surplus.
        text += comment.mid(from, m.capturedStart() - from) + QLatin1Char(' ');
        parts.commands << m.captured();
        from = m.capturedEnd();
    }
    text += comment.mid(from);
    parts.text = text.simplified();
    return parts;
}

QString replaceCommentText(const QString &comment, const QString &text)
{
    const QString wanted = text.trimmed();
    // Compared with white space collapsed, so a mere difference in spacing counts as unchanged and
    // the original spacing survives.
    if (wanted.simplified() == splitComment(comment).text)
        return comment;
    QStringList before, after;
    bool textSeen = false;
    qsizetype from = 0;
    auto it = commandPattern().globalMatch(comment);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The first non-blank stretch between commands marks where the old text stood. In "[%a]
        // Good [%b] move" with the new text "Bad", [%a] goes before and [%b] after, giving "[%a]
        // Bad [%b]". If the comment held only commands, the new text follows them all.
        if (!comment.mid(from, m.capturedStart() - from).trimmed().isEmpty())
            textSeen = true;
        (textSeen ? after : before) << m.captured();
        from = m.capturedEnd();
    }
    QStringList pieces;
    if (!before.isEmpty())
        pieces << before.join(QLatin1Char(' '));
    // An empty new text leaves just the commands, without stray blanks.
    if (!wanted.isEmpty())
        pieces << wanted;
    if (!after.isEmpty())
        pieces << after.join(QLatin1Char(' '));
    return pieces.join(QLatin1Char(' '));
}

QString nagSymbol(int nag)
{
    switch (nag) {
    case 1: return QStringLiteral("!");
    case 2: return QStringLiteral("?");
    case 3: return QStringLiteral("!!");
    case 4: return QStringLiteral("??");
    case 5: return QStringLiteral("!?");
    case 6: return QStringLiteral("?!");
    case 7: return QStringLiteral("\u25A1");  // only move
    case 10: case 11: case 12: return QStringLiteral("=");
    case 13: return QStringLiteral("\u221E");  // unclear
    case 14: return QStringLiteral("+=");
    case 15: return QStringLiteral("=+");
    case 16: return QStringLiteral("\u00B1");
    case 17: return QStringLiteral("\u2213");
    case 18: return QStringLiteral("+-");
    case 19: return QStringLiteral("-+");
    case 22: case 23: return QStringLiteral("\u2299");  // zugzwang
    case 32: case 33: return QStringLiteral("\u27F3");  // development
    case 36: case 37: return QStringLiteral("\u2192");  // initiative
    case 40: case 41: return QStringLiteral("\u2191");  // attack
    case 132: case 133: return QStringLiteral("\u21C6");  // counterplay
    case 140: return QStringLiteral("\u2206");  // with the idea
    case 146: return QStringLiteral("N");       // novelty
    // Callers must expect an empty string; the move list skips such a NAG.
    default: return {};
    }
}

bool nagIsMoveMark(int nag)
{
    // Must match the first seven cases of nagSymbol(), whose symbols are attached directly to the
    // move.
    return nag >= 1 && nag <= 7;
}

QString figurineSan(const QString &san)
{
    QString out;
    out.reserve(san.size());
    // Only capitals are replaced, so the file letter in "bxc3" and the castling "O-O" pass through
    // unchanged.
    for (const QChar c : san) {
        switch (c.unicode()) {
        case 'K': out += QChar(0x265A); break;
        case 'Q': out += QChar(0x265B); break;
        case 'R': out += QChar(0x265C); break;
        case 'B': out += QChar(0x265D); break;
        case 'N': out += QChar(0x265E); break;
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace pgn
