// libFuzzer target: the Polyglot book reader (and the text book reader over the same
// bytes). The book is walked three half-moves deep from the start position.
#include <cstddef>
#include <cstdint>

#include "persistence/guibook.h"
#include "persistence/polyglot.h"

namespace {

void walk(const PolyglotBook &book, ChessBoard &board, int depth)
{
    if (depth == 0)
        return;
    int rejected = 0;
    for (const PolyglotMove &m : book.moves(board, &rejected)) {
        if (!board.push(m.move))
            continue;
        walk(book, board, depth - 1);
        board.pop();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    PolyglotBook book;
    QString error;
    if (book.loadData(bytes, &error)) {
        ChessBoard board;
        walk(book, board, 3);
        // Every stored move decoded against the start position, legal or not.
        for (size_t i = 0; i + 16 <= size; i += 16)
            (void)PolyglotBook::decodeMove(board, quint16((data[i + 8] << 8) | data[i + 9]));
    }
    GuiBook text;
    if (text.loadText(bytes).ok)
        (void)text.candidates({}, ChessBoard());
    return 0;
}
