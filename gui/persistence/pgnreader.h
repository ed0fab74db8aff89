#pragma once
// Reading PGN collections as real files hold them: byte-order marks, CRLF or CR line
// ends, Latin-1 bytes, "%" escape lines, nested variations, nested comments, missing or
// odd tag sections, games without a result, castling with zeros, annotation and check
// suffixes that disagree with the position, long algebraic moves, FEN/SetUp/Variant tags.
// A game with a move that cannot be played is kept up to its last legal move and
// reported once; the games around it are not affected. Pure functions, any thread.

#include "pgngame.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct PgnReadError {
    int game = 0;           // 1-based number of the game in the collection
    QString white, black;   // its players ("?" when unknown)
    QString moveNumber;     // "12." or "12..." of the move, or empty
    QString moveText;       // the text that could not be played, or empty
    QString reason;         // "illegal or unreadable move", "invalid FEN: ...", ...
    bool tagsOnly = false;  // the start could not be set up: the game keeps its tags, no moves
    // English text naming the game and the move, e.g.
    // Game 3 (Anand - Kramnik): illegal or unreadable move "Nf9" at 12. (kept up to the last legal move)
    // or, for a start position that cannot be set up,
    // Game 3 (Anand - Kramnik): invalid FEN: ... (kept with its tags; its moves cannot be played)
    QString message() const;
};

struct PgnReadResult {
    std::vector<PgnGame> games;
    std::vector<PgnReadError> errors;  // at most one per game
};

// The games of a collection one at a time, each with the bytes it was read from: the
// same reading as pgn::readCollection, for indexes that read games again on demand.
class PgnCollectionScanner {
public:
    struct Item {
        PgnGame game;
        PgnReadError error;  // set when damaged (game is the number in this scan)
        bool damaged = false;
        bool kept = false;   // false for text readCollection would not offer as a game
        qsizetype offset = 0, length = 0;  // the game's bytes in the data
    };
    // Reads data from byte from; gamesBefore counts the games before it (for messages).
    explicit PgnCollectionScanner(const QByteArray &data, qsizetype from = 0, int gamesBefore = 0);
    ~PgnCollectionScanner();
    bool next(Item &item);     // false when no game remained
    qsizetype position() const;  // where the next game's text begins to be looked for

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_number;
};

namespace pgn {
// Reads every game of a PGN text (bytes as stored: UTF-8, Latin-1, or UTF-16 with its
// byte order mark).
PgnReadResult readCollection(const QByteArray &data);
// Reads a file; false with *ioError when it cannot be read.
bool readFile(const QString &path, PgnReadResult *out, QString *ioError);
// Decodes PGN bytes: UTF-8 when they are valid UTF-8, Latin-1 otherwise.
QString decodeText(const char *data, qsizetype size);
}  // namespace pgn
