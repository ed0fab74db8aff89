// libFuzzer target: the PGN collection reader. Every game read is written back and read
// again; the second reading must give the same main line (a difference aborts, so the
// fuzzer reports it as a finding).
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
        if (again.games.size() != 1 || !again.errors.empty()
            || again.games.front().mainLineUci() != game.mainLineUci())
            std::abort();
        (void)game.board(game.end()).fen();
        PgnGame copy = game;
        (void)copy.result();
    }
    return 0;
}
