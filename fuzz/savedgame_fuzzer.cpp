// libFuzzer target: the saved-game (.gam) reader. A file it accepts is written again as
// the program writes it and read back: the second reading must accept it with the same
// position, moves and clocks (a difference aborts, so the fuzzer reports it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "persistence/savedgame.h"

#include <QDateTime>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    savedgame::Refusal refusal;
    const auto first = savedgame::check(bytes, QStringLiteral("anna"), &refusal);
    if (!first) {
        if (refusal.key.isEmpty())
            std::abort();  // a refusal always says why
        return 0;
    }
    const QJsonObject doc = savedgame::makeDocument(QStringLiteral("anna"), first->game, first->tournamentKind,
                                                    first->tournamentState, first->tournamentPending, first->careerState,
                                                    QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    savedgame::Refusal again;
    const auto second = savedgame::check(QJsonDocument(doc).toJson(), QStringLiteral("anna"), &again);
    if (!second || second->fen != first->fen || second->moveHistory != first->moveHistory
        || second->clocks != first->clocks || second->chess960 != first->chess960)
        std::abort();
    return 0;
}
