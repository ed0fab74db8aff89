#pragma once
// The texts of the move list that do not depend on a widget: a comment split into the words
// a person wrote and the "[%...]" commands that programs keep in it (clock, evaluation,
// review class, best move, anyone's own), an edited text put back around those commands,
// NAG symbols and figurine SAN.

#include <QString>
#include <QStringList>

namespace pgn {

struct CommentParts {
    QString text;          // the comment without its commands, white space collapsed
    QStringList commands;  // every complete "[%...]" command, in order, as written
};

// "[%clk 0:01:02] Good move [%zelclass review_best]" -> "Good move" and both commands.
// An unclosed "[%" is text.
CommentParts splitComment(const QString &comment);

// The comment with its text replaced by text (trimmed): the commands stay as written, those
// that stood before the old text still before the new one, the others after it. An
// unchanged text returns the comment as it was.
QString replaceCommentText(const QString &comment, const QString &text);

// The symbol of a NAG ("!", "?", "!?", "=", "+-", ...); empty for one without a symbol.
QString nagSymbol(int nag);
// Move marks ($1 ... $6 and $7 "□") follow the move without a blank; the others after one.
bool nagIsMoveMark(int nag);

// SAN with the piece letters as figurines: "Nf3" -> "♞f3", "e8=Q+" -> "e8=♛+".
QString figurineSan(const QString &san);

}  // namespace pgn
