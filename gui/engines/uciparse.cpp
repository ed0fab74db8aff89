/*
 * Translates between the text lines of chess engines and the program's own values. Incoming "info"
 * lines are parsed into an EngineInfo, turned into key and value texts, and merged into a snapshot
 * that gathers several lines of analysis, from which multipvLine picks one again. Option
 * declarations become UciOption values. In the other direction, parameters are split into words
 * and a move search is worded as a "position" and a "go" command. The functions keep no state
 * between calls, so the caller holds the snapshot.
 */
#include "uciparse.h"

#include "persistence/languagecatalog.h"

#include <QFileInfo>
#include <QRegularExpression>

// Walks the words once, and words it doesn't know are passed over. "info depth 20 score cp 35 pv
// e2e4 e7e5" gives depth 20, an exact score of 35 centipawns and the pv "e2e4 e7e5". Fields the
// line doesn't mention stay unset.
EngineInfo parseEngineInfo(const QString &line)
{
    EngineInfo found;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto whole = [](const QString &w) {
        bool ok = false;
        const qlonglong v = w.toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if ((w == QLatin1String("depth") || w == QLatin1String("seldepth") || w == QLatin1String("nodes")
             || w == QLatin1String("nps") || w == QLatin1String("multipv") || w == QLatin1String("tbhits"))
            && i + 1 < words.size()) {
            // The index moves on to the value, while w still refers to the keyword. An unreadable
            // value is consumed too and leaves its field as it was.
            const auto v = whole(words[++i]);
            if (!v)
                continue;
            if (w == QLatin1String("depth"))
                found.depth = int(*v);
            else if (w == QLatin1String("seldepth"))
                found.seldepth = int(*v);
            else if (w == QLatin1String("nodes"))
                found.nodes = *v;
            else if (w == QLatin1String("multipv"))
                found.multipv = int(*v);
            else if (w == QLatin1String("tbhits"))
                found.tbhits = *v;
            else
                found.nps = *v;
        } else if (w == QLatin1String("score") && i + 2 < words.size()
                   && (words[i + 1] == QLatin1String("cp") || words[i + 1] == QLatin1String("mate"))) {
            // A score starts as exact; a "lowerbound" or "upperbound" word further on changes
            // that, and without a readable score before it such a word is ignored.
            if (const auto v = whole(words[i + 2]))
                found.score = EngineScore{words[i + 1] == QLatin1String("mate") ? EngineScore::Kind::Mate
                                                                                 : EngineScore::Kind::Centipawns,
                                          int(*v), EngineScore::Bound::Exact};
            i += 2;
        } else if (w == QLatin1String("lowerbound") && found.score) {
            found.score->bound = EngineScore::Bound::Lower;
        } else if (w == QLatin1String("upperbound") && found.score) {
            found.score->bound = EngineScore::Bound::Upper;
        } else if (w == QLatin1String("pv")) {
            // The moves run to the end of the line, so the scan has to stop here.
            found.pv = words.mid(i + 1).join(QLatin1Char(' '));
            break;
        }
    }
    return found;
}

// Gives the same parse in the keyed text form that mergeInfoLine takes.
AnalysisInfo parseInfoLine(const QString &line)
{
    return parseEngineInfo(line).text();
}

namespace {
// Keys that describe one line of play, as opposed to figures of the whole search such as the node
// count. A per-line key missing here would let the second line overwrite the value of the first.
bool isLineKey(const QString &key)
{
    return key == QLatin1String("depth") || key == QLatin1String("seldepth") || key == QLatin1String("score_type")
           || key == QLatin1String("score_val") || key == QLatin1String("score_bound") || key == QLatin1String("pv")
           || key == QLatin1String("multipv");
}
}  // namespace

void mergeInfoLine(AnalysisInfo &snapshot, const AnalysisInfo &found)
{
    bool ok = false;
    const int k = found.value(QStringLiteral("multipv")).toInt(&ok);
    const bool secondary = ok && k > 1;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (secondary && isLineKey(it.key()))
            snapshot.insert(it.key() + QLatin1Char('@') + QString::number(k), it.value());
        else
            snapshot.insert(it.key(), it.value());
    }
}

AnalysisInfo multipvLine(const AnalysisInfo &snapshot, int k)
{
    // The main line is every key without a suffix, search-wide figures included.
    if (k <= 1) {
        AnalysisInfo out;
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
            if (!it.key().contains(QLatin1Char('@')))
                out.insert(it.key(), it.value());
        return out;
    }
    const QString suffix = QLatin1Char('@') + QString::number(k);
    AnalysisInfo out;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        if (it.key().endsWith(suffix))
            out.insert(it.key().chopped(suffix.size()), it.value());
    // An unknown line stays empty, which lets callers tell that nothing has arrived for it.
    // Search-wide figures are not part of a secondary line.
    if (!out.isEmpty())
        out.insert(QStringLiteral("multipv"), QString::number(k));
    return out;
}

// "option name Hash type spin default 16 min 1 max 1024" gives the name "Hash", the type "spin",
// the default "16" and the limits 1 and 1024. A line of another form or with another kind gives
// nullopt.
std::optional<UciOption> parseOptionDeclaration(const QString &line)
{
    // The name is the shortest text followed by " type <kind>", so a name that contains
    // the word "type" (followed by something other than a kind) is taken whole.
    static const QRegularExpression re(
        QStringLiteral("^option\\s+name\\s+(.+?)\\s+type\\s+(check|spin|combo|button|string)\\b(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    UciOption opt;
    opt.name = m.captured(1).trimmed();
    opt.type = m.captured(2).toLower();
    const QString tail = m.captured(3);

    // The default runs up to the next min, max or var word or the end, so a path with blanks stays
    // whole. A bare "default" at the end matches with an empty value.
    static const QRegularExpression defRe(
        QStringLiteral("\\bdefault(?:\\s(.*?))?(?=\\smin\\s|\\smax\\s|\\svar\\s|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto d = defRe.match(tail); d.hasMatch())
        opt.defaultValue = d.captured(1).trimmed();
    static const QRegularExpression minRe(QStringLiteral("\\smin\\s+([-+]?\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression maxRe(QStringLiteral("\\smax\\s+([-+]?\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    bool ok = false;
    if (const auto mn = minRe.match(tail); mn.hasMatch()) {
        const qint64 v = mn.captured(1).toLongLong(&ok);
        // A number too large for 64 bits fails to convert, and the limit then stays unset as if it
        // had not been declared.
        if (ok)
            opt.min = v;
    }
    if (const auto mx = maxRe.match(tail); mx.hasMatch()) {
        const qint64 v = mx.captured(1).toLongLong(&ok);
        if (ok)
            opt.max = v;
    }
    // The lookahead leaves the next " var " unconsumed, so the following match can start on it. "
    // var Solid var Very Risky" gives "Solid" and "Very Risky".
    static const QRegularExpression varRe(QStringLiteral("\\svar\\s(.*?)(?=\\svar\\s|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (auto it = varRe.globalMatch(tail); it.hasNext();) {
        const QString v = it.next().captured(1).trimmed();
        if (!v.isEmpty())
            opt.vars << v;
    }
    return opt;
}

// Quotes stay part of the word: -b "my book.bin" gives -b and "my book.bin" with its quotes. Empty
// text and an unclosed quote both give an empty list, so only error tells them apart; it is left
// untouched on success.
QStringList splitCommandLineParameters(const QString &text, QString *error)
{
    QStringList out;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            word += c;
            // The closing quote ends the grouping, not the word, so text directly after it still
            // belongs to the same word.
            if (c == quote)
                quote = QChar();
        } else if (c.isSpace()) {
            if (inWord)
                out << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
            // Only the double quote groups, as on the Windows command line: an apostrophe is
            // an ordinary character (a name such as O'Brien or a path like "Kasparov's book").
            if (c == QLatin1Char('"'))
                quote = c;
        }
    }
    if (!quote.isNull()) {
        if (error)
            *error = QStringLiteral("No closing quotation");
        return {};
    }
    if (inWord)
        out << word;
    return out;
}

// Returns two commands to be sent in this order, since "go" searches the position set before it. A
// non-empty chess960StartFen replaces the standard starting position, and the moves are counted
// from there.
QStringList moveSearchCommands(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc,
                               qint64 binc, std::optional<int> movestogo,
                               const QString &chess960StartFen)
{
    const QString moveText = moves.join(QLatin1Char(' '));
    QString position = chess960StartFen.isEmpty()
                           ? QStringLiteral("position startpos moves ") + moveText
                           : QStringLiteral("position fen ") + chess960StartFen + QStringLiteral(" moves ") + moveText;
    // A clock of 40 or below zero is sent as 100, and a negative increment as 0, so the engine
    // never reads a spent or negative time.
    QString go = QStringLiteral("go wtime %1 btime %2 winc %3 binc %4")
                     .arg(std::max<qint64>(100, wtime))
                     .arg(std::max<qint64>(100, btime))
                     .arg(std::max<qint64>(0, winc))
                     .arg(std::max<qint64>(0, binc));
    // Without a value the word is left out altogether; a value of 0 or less is sent as 1.
    if (movestogo)
        go += QStringLiteral(" movestogo %1").arg(std::max(1, *movestogo));
    return {position, go};
}

// Translates two known engine messages and returns any other payload exactly as it came,
// untrimmed. The prefixes are matched with their case.
QString engineTalkText(const QString &language, const QString &payload)
{
    static const QLatin1String selected("Personality selected: "), failed("Warning: Could not load personality file: ");
    auto personality = [](QString path) {
        path = path.trimmed();
        // Backslashes separate folders only on Windows, so they are converted before QFileInfo
        // takes the file name. "C:\Styles\Bold_Player.epr" is shown as "Bold Player".
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString name = QFileInfo(path).fileName();
        if (name.endsWith(QLatin1String(".epr"), Qt::CaseInsensitive))
            name.chop(4);
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        return name;
    };
    const QString text = payload.trimmed();
    if (text.startsWith(selected))
        return tr(language, QStringLiteral("personality_selected"), {{QStringLiteral("name"), personality(text.mid(selected.size()))}});
    if (text.startsWith(failed))
        return tr(language, QStringLiteral("personality_load_failed"), {{QStringLiteral("name"), personality(text.mid(failed.size()))}});
    return payload;
}
