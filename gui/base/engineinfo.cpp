/*
 * Converts an engine's search report between its typed form and its text map, and folds a score
 * into one sortable number. Reading is tolerant: a field that is missing or malformed stays unset,
 * and writing skips unset fields, so absent never turns into zero.
 */
#include "engineinfo.h"

#include <algorithm>
#include <cstdlib>

// Mates are placed near mateBase, nearer mates further out. With mateBase 100000, mate in 3 gives
// 100000 - 300 = 99700 and being mated in 3 gives -99700.
int EngineScore::ordered(int mateBase) const
{
    if (kind == Kind::Centipawns)
        return value;
    // The cap limits the deduction to 99900, so a mateBase above that keeps the sign of a very
    // long mate.
    const int distance = std::min(std::abs(value), 999);
    const int score = mateBase - distance * 100;
    return value < 0 ? -score : score;
}

namespace {
// Gives nullopt for a missing key and for text that is not a whole number: " 12 " reads as 12,
// "12.5" as nothing.
template <typename T>
std::optional<T> number(const AnalysisInfo &info, const char *key)
{
    const auto it = info.constFind(QLatin1String(key));
    if (it == info.cend())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = it.value().trimmed().toLongLong(&ok);
    return ok ? std::optional<T>(T(v)) : std::nullopt;
}
}  // namespace

EngineInfo EngineInfo::fromText(const AnalysisInfo &info)
{
    EngineInfo e;
    e.depth = number<int>(info, "depth");
    e.seldepth = number<int>(info, "seldepth");
    e.nodes = number<qint64>(info, "nodes");
    e.nps = number<qint64>(info, "nps");
    e.multipv = number<int>(info, "multipv");
    e.tbhits = number<qint64>(info, "tbhits");
    e.pv = info.value(QStringLiteral("pv"));
    const QString type = info.value(QStringLiteral("score_type"));
    const auto value = number<int>(info, "score_val");
    // A score needs both a readable number and a known type; otherwise the whole score stays
    // unset.
    if (value && (type == QLatin1String("cp") || type == QLatin1String("mate"))) {
        EngineScore s;
        s.kind = type == QLatin1String("mate") ? EngineScore::Kind::Mate : EngineScore::Kind::Centipawns;
        s.value = *value;
        const QString bound = info.value(QStringLiteral("score_bound"));
        // Text other than "lower" or "upper", a missing key included, counts as exact, which
        // matches what text() writes for an exact score.
        s.bound = bound == QLatin1String("lower")   ? EngineScore::Bound::Lower
                  : bound == QLatin1String("upper") ? EngineScore::Bound::Upper
                                                    : EngineScore::Bound::Exact;
        e.score = s;
    }
    return e;
}

AnalysisInfo EngineInfo::text() const
{
    AnalysisInfo t;
    if (depth)
        t.insert(QStringLiteral("depth"), QString::number(*depth));
    if (seldepth)
        t.insert(QStringLiteral("seldepth"), QString::number(*seldepth));
    if (score) {
        t.insert(QStringLiteral("score_type"), score->isMate() ? QStringLiteral("mate") : QStringLiteral("cp"));
        t.insert(QStringLiteral("score_val"), QString::number(score->value));
        t.insert(QStringLiteral("score_bound"), score->bound == EngineScore::Bound::Lower   ? QStringLiteral("lower")
                                                : score->bound == EngineScore::Bound::Upper ? QStringLiteral("upper")
                                                                                            : QString());
    }
    if (nodes)
        t.insert(QStringLiteral("nodes"), QString::number(*nodes));
    if (nps)
        t.insert(QStringLiteral("nps"), QString::number(*nps));
    if (multipv)
        t.insert(QStringLiteral("multipv"), QString::number(*multipv));
    if (tbhits)
        t.insert(QStringLiteral("tbhits"), QString::number(*tbhits));
    if (!pv.isEmpty())
        t.insert(QStringLiteral("pv"), pv);
    return t;
}
