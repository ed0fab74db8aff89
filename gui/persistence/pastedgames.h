#pragma once
// Text pasted as a game (Ctrl+Shift+V on the main window), read without a widget: nothing,
// one position (a FEN on one line), one PGN game, or several to open as a collection.

#include "pgngame.h"

#include <QByteArray>
#include <QString>

namespace pastedgames {
struct Pasted {
    enum class Kind { Empty, Unreadable, One, Several };
    Kind kind = Kind::Empty;
    PgnGame game;     // One: the game; a position is a game set up from it
    QString message;  // Unreadable: the first reading error; One: a reading error of the game (may be empty)
    QByteArray text;  // Several: the trimmed text, to be opened as a file
};
// A single line that is a valid FEN is a position; anything else is read as PGN.
Pasted read(const QString &text);
}  // namespace pastedgames
