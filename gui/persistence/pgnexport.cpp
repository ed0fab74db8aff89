/*
 * Turns game data into PGN header values, move comments, file names and list lines, and reads
 * clock comments back for browsing. Texts are normalised before use, so applyHeaders can compare a
 * termination with fixed spellings and the file name can be built from what the headers hold.
 * annotateMoves walks the main line, collects bracketed commands and details from the piece
 * builders, and appends to each node's comment what is not there yet. reviewClocks goes the other
 * way, from clock comments to two times. Calls share nothing but constant tables and one pattern,
 * built on first use.
 */
#include "pgnexport.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace pgn {

// Two lookups follow the clean-up: aliases reduces the variants to one key, headers gives the
// written value. " Flag_Fall " becomes "flag fall", then "time forfeit", then "Time forfeit". An
// alias target must therefore be a key of headers, or the text ends as "Normal".
QString terminationHeader(const QString &text)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("resign"), QStringLiteral("resignation")},
        {QStringLiteral("resigned"), QStringLiteral("resignation")},
        {QStringLiteral("mate"), QStringLiteral("checkmate")},
        {QStringLiteral("flag fall"), QStringLiteral("time forfeit")},
        {QStringLiteral("timeout"), QStringLiteral("time forfeit")},
        {QStringLiteral("time"), QStringLiteral("time forfeit")},
        {QStringLiteral("fifty move rule"), QStringLiteral("fifty moves")},
        {QStringLiteral("seventy five moves"), QStringLiteral("seventyfive moves")},
        {QStringLiteral("seventy-five moves"), QStringLiteral("seventyfive moves")},
        {QStringLiteral("three fold repetition"), QStringLiteral("threefold repetition")},
        {QStringLiteral("five fold repetition"), QStringLiteral("fivefold repetition")},
        {QStringLiteral("agreement"), QStringLiteral("draw agreement")},
        {QStringLiteral("draw by agreement"), QStringLiteral("draw agreement")},
    };
    static const QHash<QString, QString> headers = [] {
        const QPair<const char *, const char *> table[] = {
            {"checkmate", "Checkmate"},
            {"resignation", "Resigned"},
            {"white resigns", "White resigns"},
            {"black resigns", "Black resigns"},
            {"time forfeit", "Time forfeit"},
            {"stalemate", "Stalemate"},
            {"insufficient material", "Insufficient material"},
            {"threefold repetition", "Threefold repetition"},
            {"fivefold repetition", "Fivefold repetition"},
            {"fifty moves", "Fifty-move rule"},
            {"seventyfive moves", "Seventy-five-move rule"},
            {"draw agreement", "Draw agreed"},
            {"abandoned", "Abandoned"},
            {"adjudication", "Adjudication"},
            {"rules infraction", "Rules infraction"},
            {"death", "Death"},
            {"emergency", "Emergency"},
            {"unterminated", "Unterminated"},
        };
        QHash<QString, QString> h;
        for (const auto &[key, value] : table) {
            h.insert(QLatin1String(key), QLatin1String(value));
            // Makes the function stable on its own output: "Draw agreed" is looked up as "draw
            // agreed", which is no key in the table above. "Resigned" takes the longer way,
            // through the alias "resigned" to "resignation".
            h.insert(QString::fromLatin1(value).toLower(), QLatin1String(value));  // written values read back
        }
        return h;
    }();
    QString key = text.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
    key = aliases.value(key, key);
    return headers.value(key, QStringLiteral("Normal"));
}

QString formatClock(qint64 ms)
{
    // Adding 500 before the division rounds to the nearest second: 3599500 ms gives 3600 s and so
    // "1:00:00". An overstepped clock with a negative time shows as "0:00:00".
    const qint64 total = std::max<qint64>(0, (ms + 500) / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString timeControlHeader(const std::vector<TimePhase> &phases, qint64 baseMs, qint64 incrementMs)
{
    // Phases win over base and increment, which are then ignored. {40, 5400} followed by {0, 1800}
    // gives "40/5400:1800".
    if (!phases.empty()) {
        QStringList parts;
        for (const TimePhase &p : phases)
            parts << (p.moves > 0 ? QStringLiteral("%1/%2").arg(p.moves).arg(p.seconds) : QString::number(p.seconds));
        return parts.join(QLatin1Char(':'));
    }
    // Whole seconds only: the division drops fractions, so an increment of 2500 ms is written as
    // 2.
    return QStringLiteral("%1+%2").arg(baseMs / 1000).arg(incrementMs / 1000);
}

QString casualEvent(const QString &whiteName, const QString &blackName)
{
    return (whiteName.isEmpty() ? QStringLiteral("White") : whiteName) + QStringLiteral(" vs ")
         + (blackName.isEmpty() ? QStringLiteral("Black") : blackName);
}

void applyHeaders(PgnGame &game, const HeaderValues &v)
{
    // Only the test trims; a text with content is written as it came, outer blanks included.
    const auto orUnknown = [](const QString &s) { return s.trimmed().isEmpty() ? QStringLiteral("?") : s; };
    const QString result = v.result == QLatin1String("1-0") || v.result == QLatin1String("0-1")
                                   || v.result == QLatin1String("1/2-1/2")
                               ? v.result
                               : QStringLiteral("*");
    // Normalised once and used for both the header and the resignation test below, so
    // "white_resigns" also reaches the comment.
    const QString termination = terminationHeader(v.termination);
    game.setHeader(QStringLiteral("Event"), orUnknown(v.event));
    game.setHeader(QStringLiteral("Site"), QStringLiteral("ZEL Tavrel Chess"));
    game.setHeader(QStringLiteral("Date"), v.date.isValid() ? v.date.toString(QStringLiteral("yyyy.MM.dd"))
                                                            : QStringLiteral("????.??.??"));
    game.setHeader(QStringLiteral("Round"), orUnknown(v.round));
    game.setHeader(QStringLiteral("White"), orUnknown(v.white));
    game.setHeader(QStringLiteral("Black"), orUnknown(v.black));
    game.setHeader(QStringLiteral("WhiteElo"), orUnknown(v.whiteElo));
    game.setHeader(QStringLiteral("BlackElo"), orUnknown(v.blackElo));
    game.setHeader(QStringLiteral("Result"), result);
    game.setHeader(QStringLiteral("Termination"), termination);
    // The marker gets the same value as the Result tag, so the two ways PgnGame::result() can find
    // a result agree.
    game.setTerminationMarker(result);
    // An empty value leaves a TimeControl header already in the game untouched.
    if (!v.timeControl.isEmpty())
        game.setHeader(QStringLiteral("TimeControl"), v.timeControl);
    // A game without moves ends at its root, which gets no comment. The contains() test keeps a
    // second call from adding the same words again.
    if (termination == QLatin1String("White resigns") || termination == QLatin1String("Black resigns")) {
        PgnNode *last = game.end();
        if (!last->isRoot() && !last->comment.contains(termination))
            last->comment = last->comment.isEmpty() ? termination : last->comment + QLatin1Char(' ') + termination;
    }
}

namespace {

// Centipawns as signed pawns with two decimals: 35 gives "+0.35" and -120 gives "-1.20".
QString pawns(double cp)
{
    return QString::asprintf("%+.2f", cp / 100.0);
}

}  // namespace

// Returns up to two pieces, the evaluation command and the readable details, kept apart so that
// annotateMoves can test each one for being present already. A centipawn value of 35 at depth 12
// gives "[%eval +0.35,12]"; a mate value is written after "#" without scaling. Without a score
// only the details remain, and an empty snapshot gives an empty list.
QStringList engineInfoPieces(const AnalysisInfo &info, bool whiteToMove)
{
    QStringList out;
    const QString depth = info.value(QStringLiteral("depth"));
    if (const auto score = EngineInfo::fromText(info).score) {
        const int white = score->forWhite(whiteToMove).value;
        QString eval = !score->isMate() ? QStringLiteral("[%eval ") + pawns(white)
                                        : QStringLiteral("[%eval #") + QString::number(white);
        if (!depth.isEmpty())
            eval += QLatin1Char(',') + depth;
        out << eval + QLatin1Char(']');
    }
    QStringList details;
    if (!depth.isEmpty())
        details << QStringLiteral("Depth ") + depth;
    if (const QString nodes = info.value(QStringLiteral("nodes")); !nodes.isEmpty())
        details << QStringLiteral("Nodes ") + nodes;
    // simplified() turns line breaks and runs of blanks into single blanks, so the line of moves
    // stays one run of text in the comment.
    if (const QString pv = info.value(QStringLiteral("pv")).simplified(); !pv.isEmpty())
        details << QStringLiteral("PV ") + pv;
    if (!details.isEmpty())
        out << details.join(QStringLiteral("; "));
    return out;
}

QStringList liveAnalysisPieces(const LiveAnalysisRecord &r)
{
    // The evaluation is the condition for everything else: without it the tag and the best move
    // are dropped too.
    if (!r.whiteCp)
        return {};
    QStringList out;
    const int v = *r.whiteCp;
    // With v = 99700 the distance is (300 + 50) / 100 = 3, written "#3"; with v = -99800 it is 250
    // / 100 = 2, written "#-2". The 50 rounds to the nearest distance, and the cap at 100000 keeps
    // larger values from giving a negative one.
    if (v >= 90000 || v <= -90000) {
        // A mate with its distance, White's sign: "#3", "#-2" (scores are 100000 - 100 x distance).
        const int distance = (100000 - std::min(std::abs(v), 100000) + 50) / 100;
        out << QStringLiteral("[%eval #") + (v < 0 ? QStringLiteral("-") : QString()) + QString::number(distance)
                   + QLatin1Char(']');
    } else
        out << QStringLiteral("[%eval ") + pawns(v) + QLatin1Char(']');
    out << QStringLiteral("[%zelclass ") + (r.tag.isEmpty() ? QStringLiteral("review_good") : r.tag) + QLatin1Char(']');
    if (!r.bestUci.isEmpty())
        out << QStringLiteral("[%zelbest ") + r.bestUci + QLatin1Char(']');
    if (!r.bestSan.isEmpty())
        out << QStringLiteral("ZEL best: ") + r.bestSan;
    return out;
}

// Plies count from 1 at the first main-line move, whichever side makes it, and are the keys of the
// three maps. Side variations are not touched. The order of the pieces matters to readers:
// commentCommand returns the first match, so where both sources add an evaluation, the engine's
// comes before that of the live analysis.
void annotateMoves(PgnGame &game, const MoveMetadata &meta, bool withEngineInfo, bool withLiveAnalysis)
{
    const bool whiteStarts = game.startBoard().turn() == zel::WHITE;
    int ply = 0;
    for (PgnNode *node : game.mainLine()) {
        ++ply;
        // Odd plies belong to the side that starts. If Black starts, ply 1 gives true == false, so
        // White did not move.
        const bool whiteMoved = (ply % 2 == 1) == whiteStarts;
        QStringList pieces;
        if (meta.clocks.contains(ply))
            pieces << QStringLiteral("[%clk ") + formatClock(meta.clocks.value(ply)) + QLatin1Char(']');
        if (withEngineInfo && meta.engineInfo.contains(ply))
            pieces << engineInfoPieces(meta.engineInfo.value(ply), whiteMoved);
        if (withLiveAnalysis && meta.liveAnalysis.contains(ply))
            pieces << liveAnalysisPieces(meta.liveAnalysis.value(ply));
        QStringList added;
        // The test compares whole pieces as text, so a second run with the same data adds nothing.
        // The check against added drops a piece that both sources produce alike.
        for (const QString &p : pieces)
            if (!node->comment.contains(p) && !added.contains(p))
                added << p;
        if (added.isEmpty())
            continue;
        const QString joined = added.join(QLatin1Char(' '));
        node->comment = node->comment.isEmpty() ? joined : node->comment + QLatin1Char(' ') + joined;
    }
}

QString safeFileNamePart(const QString &text)
{
    // Dots and blanks are trimmed before white space turns into underscores as well as
    // after, so that "Anna B. " gives "Anna_B", not "Anna_B._".
    const auto trimDotsAndBlanks = [](const QString &s) {
        qsizetype a = 0, b = s.size();
        while (a < b && (s.at(a) == QLatin1Char('.') || s.at(a).isSpace()))
            ++a;
        while (b > a && (s.at(b - 1) == QLatin1Char('.') || s.at(b - 1).isSpace()))
            --b;
        return s.mid(a, b - a);
    };
    QString out;
    for (QChar c : trimDotsAndBlanks(text)) {
        // Control characters that count as white space, such as tab and line feed, pass here and
        // are handled by the pattern below. Only white-space runs are merged, not underscores: "a:
        // b" becomes "a__b".
        if (QStringLiteral("<>:\"/\\|?*").contains(c) || (c.category() == QChar::Other_Control && !c.isSpace()))
            out += QLatin1Char('_');
        else
            out += c;
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    out.replace(spaces, QStringLiteral("_"));
    out = trimDotsAndBlanks(out).left(60);
    // Also reached by a text of nothing but dots and blanks, which the trimming empties.
    return out.isEmpty() ? QStringLiteral("Sconosciuto") : out;
}

QString suggestedPgnFileName(const PgnGame &game, const QDateTime &when)
{
    const auto h = [&](const char *name) { return game.header(QLatin1String(name), QStringLiteral("?")); };
    QString result = game.result();
    // Must come before safeFileNamePart, which would turn the slash into an underscore: a draw
    // reads "1-2-1-2" instead of "1_2-1_2".
    result.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A missing header arrives as "?", which is forbidden in a file name and becomes "_". A player
    // B without a rating, who lost to A rated 2100, gives "A_2100_vs_B___1-0" at the start.
    const QStringList parts = {safeFileNamePart(h("White")) + QLatin1Char('_') + safeFileNamePart(h("WhiteElo")),
                               QStringLiteral("vs"),
                               safeFileNamePart(h("Black")) + QLatin1Char('_') + safeFileNamePart(h("BlackElo")),
                               safeFileNamePart(result),
                               safeFileNamePart(game.header(QStringLiteral("Termination"), QStringLiteral("Normal"))),
                               safeFileNamePart(when.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"))),
                               safeFileNamePart(h("Event"))};
    return parts.join(QLatin1Char('_')) + QStringLiteral(".pgn");
}

QString collectionLine(int number, const PgnGame &game)
{
    const auto player = [&](const char *name, const char *elo) {
        QString s = game.header(QLatin1String(name), QStringLiteral("?"));
        // Tests for the header, not its value: a rating that applyHeaders wrote as "?" shows as
        // "(?)", while a game without the tag shows the name alone.
        if (game.hasHeader(QLatin1String(elo)))
            s += QStringLiteral(" (") + game.header(QLatin1String(elo)) + QLatin1Char(')');
        return s;
    };
    const QString players = player("White", "WhiteElo") + QStringLiteral(" - ") + player("Black", "BlackElo");
    // Event and players are padded and also cut (the true argument), so the columns after them
    // stay aligned whatever the length of the names. All texts go into one arg() call, which fills
    // the places in a single pass; a "%1" inside a name is thus left as it is.
    return QStringLiteral("%1  %2  %3  %4  %5")
        .arg(QString::number(number).rightJustified(4), game.header(QStringLiteral("Event"), QStringLiteral("?")).leftJustified(24, QLatin1Char(' '), true),
             game.header(QStringLiteral("Date")).leftJustified(10), players.leftJustified(58, QLatin1Char(' '), true),
             game.header(QStringLiteral("Result"), QStringLiteral("*")));
}

QPair<qint64, qint64> reviewClocks(const PgnGame &game, const PgnNode *node, qint64 baseMs)
{
    // The parent links lead from the node to the root, so the path is gathered backwards and
    // replayed in reverse. A null node or the root leaves both sides at baseMs.
    std::vector<const PgnNode *> path;
    for (const PgnNode *n = node; n && !n->isRoot(); n = n->parent())
        path.push_back(n);
    qint64 times[2] = {baseMs, baseMs};
    zel::Color mover = game.startBoard().turn();
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        // A move without a readable clock keeps that side's earlier time, but the mover still
        // changes below, or later clocks would go to the wrong side. "0:05:29.8" counts as 329000
        // ms.
        if (const auto seconds = (*it)->clock())
            times[mover] = qint64(std::floor(*seconds)) * 1000;  // fractions ignored
        mover = ~mover;
    }
    return {times[zel::WHITE], times[zel::BLACK]};
}

QString resultSuffix(const QString &result, const QString &termination)
{
    // An unfinished game has no tail. Otherwise "1-0" with "Resigned" gives " 1-0 {Resigned}"; the
    // names are compared exactly, so termination should be in the spelling of terminationHeader.
    if (!isResultToken(result) || result == QLatin1String("*"))
        return {};
    QString s = QLatin1Char(' ') + result;
    if (termination != QLatin1String("Normal") && termination != QLatin1String("Unterminated") && !termination.isEmpty())
        s += QStringLiteral(" {") + termination + QLatin1Char('}');
    return s;
}

}  // namespace pgn
