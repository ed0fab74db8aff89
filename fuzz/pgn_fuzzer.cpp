// libFuzzer target: the PGN collection reader. Every game read is written back and read
// again; the second reading must give one game with the same main line and the same tags
// (a difference aborts, so the fuzzer reports it as a finding). Only a game kept with its
// tags alone (a start position that cannot be set up) is reported again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PgnReadResult r = pgn::readCollection(bytes);
    for (const PgnReadError &e : r.errors)
        (void)e.message();
    for (const PgnGame &game : r.games) {
        const QString text = pgn::writeGame(game);
        const PgnReadResult again = pgn::readCollection(text.toUtf8());
        if (again.games.size() != 1 || again.games.front().mainLineUci() != game.mainLineUci())
            std::abort();
        if (!again.errors.empty() && !again.errors.front().tagsOnly)
            std::abort();
        // Tags the game has come back as they were (the writer may add roster tags).
        for (const QString &tag : {QStringLiteral("FEN"), QStringLiteral("White"), QStringLiteral("Black")})
            if (game.hasHeader(tag) && again.games.front().header(tag) != game.header(tag))
                std::abort();
        (void)game.board(game.end()).fen();
        PgnGame copy = game;
        (void)copy.result();
    }
    return 0;
}
