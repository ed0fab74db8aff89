/*
 * Translates between WinBoard text and typed values, in both directions. Lines from the engine
 * become feature pairs, option declarations, thinking snapshots or an EngineLine. In the other
 * direction clock values become a Level, whose command() gives the "level" text, and a FEN becomes
 * a list of edit commands. The functions share nothing but constant patterns, so they can be
 * called in any order. Text that does not fit gives an empty list, nullopt or kind None instead of
 * an error.
 */
#include "winboardparse.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace WinBoard {

bool featureTrue(const QString &value)
{
    const QString v = value.trimmed().toCaseFolded();
    return v == QLatin1String("1") || v == QLatin1String("on") || v == QLatin1String("yes")
           || v == QLatin1String("true");
}

// The line feature option="Hash -spin 64 1 1024" done=1 gives ("option", "Hash -spin 64 1 1024")
// and ("done", "1"). A key that occurs twice stays in the list twice, which matters because an
// engine sends one "option" per setting. A quote left open runs to the end of the line.
std::vector<std::pair<QString, QString>> parseFeatureLine(const QString &line)
{
    // Words are split on blanks; a double quote groups blanks into the word and is dropped.
    QStringList words;
    QString word;
    bool inQuote = false, inWord = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            // A quote starts a word even when nothing follows inside it, so an empty "" still
            // takes its place in the word list.
            inQuote = !inQuote;
            inWord = true;
        } else if (c.isSpace() && !inQuote) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;

    std::vector<std::pair<QString, QString>> out;
    // Starts at 1 because word 0 is the command word "feature" itself.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const qsizetype eq = words[i].indexOf(QLatin1Char('='));
        // Refuses both a missing "=" (-1) and an empty key (0). Only the first "=" separates, so a
        // value may contain more of them; the key is lowered but the value keeps its case.
        if (eq <= 0)
            continue;
        out.emplace_back(words[i].left(eq).toLower(), words[i].mid(eq + 1));
    }
    return out;
}

std::optional<UciOption> parseOptionFeature(const QString &value)
{
    // The name is matched lazily and ends at the first blank followed by a known "-kind", so a
    // hyphen inside a name does not split it. "Hash -spin 64 1 1024" gives "Hash", "spin" and "64
    // 1 1024".
    static const QRegularExpression re(QStringLiteral("^(.*?)\\s+-(spin|check|combo|string|button)\\b\\s*(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(value.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    UciOption opt;
    opt.name = m.captured(1).trimmed();
    opt.type = m.captured(2).toLower();
    const QString rest = m.captured(3).trimmed();
    if (opt.name.isEmpty())
        return std::nullopt;
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The order is default, minimum, maximum. value() gives an empty string for a missing word,
    // its conversion fails, and that limit then stays unset instead of becoming 0.
    if (opt.type == QLatin1String("spin")) {
        opt.defaultValue = words.value(0);
        bool okMin = false, okMax = false;
        const qint64 mn = words.value(1).toLongLong(&okMin);
        const qint64 mx = words.value(2).toLongLong(&okMax);
        if (okMin)
            opt.min = mn;
        if (okMax)
            opt.max = mx;
    } else if (opt.type == QLatin1String("check")) {
        opt.defaultValue = words.isEmpty() ? QStringLiteral("0") : words.first();
    } else if (opt.type == QLatin1String("combo")) {
        // Choices are split at "///" rather than at blanks, so a choice may consist of several
        // words; empty ones are dropped.
        for (const QString &choice : rest.split(QStringLiteral("///"))) {
            const QString c = choice.trimmed();
            if (!c.isEmpty())
                opt.vars << c;
        }
        opt.defaultValue = opt.vars.value(0);
    } else if (opt.type == QLatin1String("string")) {
        opt.defaultValue = rest;
    }
    return opt;
}

namespace {

// A sign alone is refused, as the index then already stands at the end of the text.
bool wholeNumber(const QString &s, bool allowSign)
{
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    if (allowSign && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')))
        i = 1;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!s[i].isDigit())
            return false;
    return true;
}

}  // namespace

// A quick test of the shape, not a promise that parseThinkingLine succeeds: a line led by "#"
// passes whatever follows. Without "#", white space must follow the fourth number, so "12 35 150
// 480000" alone does not pass although parseThinkingLine accepts it.
bool looksLikeThinking(const QString &line)
{
    if (line.startsWith(QLatin1Char('#')))
        return true;
    static const QRegularExpression re(QStringLiteral("^\\s*\\d+\\s+[-+]?\\d+\\s+\\d+\\s+\\d+\\s"));
    return re.match(line).hasMatch();
}

// "12 35 150 480000 e4 e5" becomes depth 12, 35 centipawns, 480000 nodes and the line "e4 e5". The
// time is in centiseconds, so the speed is 480000 * 100 / 150 = 320000 nodes per second.
std::optional<AnalysisInfo> parseThinkingLine(const QString &line)
{
    QString text = line;
    while (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    const QStringList f = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (f.size() < 4 || !wholeNumber(f[0], false) || !wholeNumber(f[1], true) || !wholeNumber(f[2], false)
        || !wholeNumber(f[3], false))
        return std::nullopt;
    const qint64 timeCs = f[2].toLongLong();
    const qint64 nodes = f[3].toLongLong();
    EngineInfo typed;
    typed.depth = f[0].toInt();
    typed.score = EngineScore{EngineScore::Kind::Centipawns, int(f[1].toLongLong()), EngineScore::Bound::Exact};
    typed.nodes = nodes;
    // A time of 0 is common at low depths and would divide by zero; nps then stays unset and is
    // shown as "-" below.
    if (timeCs > 0)
        typed.nps = nodes * 100 / timeCs;
    typed.pv = f.mid(4).join(QLatin1Char(' '));
    // The text form, with what only WinBoard lines carry.
    AnalysisInfo info = typed.text();
    info.insert(QStringLiteral("protocol"), QStringLiteral("WB"));
    info.insert(QStringLiteral("pv_format"), QStringLiteral("san"));
    info.insert(QStringLiteral("time_cs"), f[2]);
    if (!typed.nps)
        info.insert(QStringLiteral("nps"), QStringLiteral("-"));
    info.insert(QStringLiteral("pv"), typed.pv);
    return info;
}

// Checks only the form, not whether the move is legal; castling passes as a king move such as
// "e1g1".
bool isCoordinateMove(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[a-h][1-8][a-h][1-8][qrbnQRBN]?$"));
    return re.match(text).hasMatch();
}

// The first matching test wins. Apart from "Illegal move" the tests respect letter case, and the
// line is not trimmed first, so leading blanks lead to None.
EngineLine classifyLine(const QString &line)
{
    EngineLine out;
    const auto after = [&](qsizetype n) { return line.mid(n).trimmed(); };
    if (line.startsWith(QLatin1String("move "))) {
        out = {EngineLine::Move, after(5)};
    } else if (line.startsWith(QLatin1String("My move is"))) {
        // Version 1 engines: "My move is: e2e4" (some put a blank before the colon).
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Without a colon there is no move text to take, and the kind stays None.
        if (colon > 0)
            out = {EngineLine::Move, after(colon + 1)};
    } else if (isCoordinateMove(line)) {
        out = {EngineLine::Move, line};
    } else if (line == QLatin1String("resign") || line.startsWith(QLatin1String("resign "))) {
        out = {EngineLine::Resign, after(6)};
    } else if (line == QLatin1String("offer draw") || line.startsWith(QLatin1String("offer draw "))) {
        out = {EngineLine::OfferDraw, {}};
    } else if (line.startsWith(QLatin1String("1-0")) || line.startsWith(QLatin1String("0-1"))
               || line.startsWith(QLatin1String("1/2-1/2"))) {
        // The prefix test above is loose, so the first word must also be exactly a result: "1-0
        // {White mates}" counts, "1-0x" does not.
        const QString result = line.section(QLatin1Char(' '), 0, 0);
        if (result == QLatin1String("1-0") || result == QLatin1String("0-1") || result == QLatin1String("1/2-1/2"))
            out = {EngineLine::Result, line};
    } else if (line.startsWith(QLatin1String("Illegal move"), Qt::CaseInsensitive)) {
        // "Illegal move: e2e5" or "Illegal move (reason): e2e5".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        out = {EngineLine::IllegalMove, colon > 0 ? after(colon + 1) : line};
    } else if (line.startsWith(QLatin1String("Error"))) {
        out = {EngineLine::Error, line};
    } else if (line.startsWith(QLatin1String("telluser ")) || line.startsWith(QLatin1String("tellall "))) {
        out = {EngineLine::TellUser, line.section(QLatin1Char(' '), 1)};
    }
    return out;
}

// With baseMs 0 and clocks of 90000 and 61000 ms the base is 90000, and (90000 + 59999) / 60000
// gives 2 minutes.
Level levelForIncrementMode(qint64 baseMs, qint64 wtime, qint64 btime, qint64 winc, qint64 binc)
{
    Level l;
    const qint64 base = baseMs > 0 ? baseMs : std::max(wtime, btime);
    l.minutes = int(std::max<qint64>(1, (base + 59999) / 60000));
    // 45500 ms gives 45, sent as "0:45"; 500 ms is raised to 1 second. A base of 0 keeps
    // baseSeconds at 0, so the one minute above applies.
    if (base > 0 && base < 60000)
        l.baseSeconds = int(std::max<qint64>(1, base / 1000));
    l.incrementMs = std::max<qint64>(0, std::max(winc, binc));
    l.incrementSeconds = int(l.incrementMs / 1000);
    return l;
}

QString Level::command() const
{
    const QString base = baseSeconds > 0 ? QStringLiteral("0:%1").arg(baseSeconds, 2, 10, QLatin1Char('0'))
                                         : QString::number(minutes);
    // Levels made by levelForPhases fill only incrementSeconds, hence the fallback. 2000 ms is
    // written "2" and 50 ms "0.05".
    const qint64 inc = incrementMs > 0 ? incrementMs : qint64(incrementSeconds) * 1000;
    const QString incText = inc % 1000 == 0 ? QString::number(inc / 1000) : QString::number(double(inc) / 1000.0, 'g', 6);
    return QStringLiteral("level %1 %2 %3").arg(moves).arg(base, incText);
}

// On a malformed board the function returns before it writes *blackToMove or *lost, so the caller
// has to check for an empty list before reading them.
QStringList editCommands(const QString &fen, bool *blackToMove, QString *lost)
{
    const QStringList fields = fen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 2)
        return {};
    const QStringList ranks = fields[0].split(QLatin1Char('/'));
    if (ranks.size() != 8)
        return {};
    QStringList white, black;
    QMap<QString, QChar> at;  // square -> piece letter as in the FEN
    for (int r = 0; r < 8; ++r) {
        int file = 0;
        for (const QChar c : ranks[r]) {
            if (c.isDigit()) {
                file += c.digitValue();
                continue;
            }
            // The file check stops a ninth piece before it could get a square beyond the h file;
            // the check after the loop catches ranks that are too short or whose digits run too
            // far.
            if (file > 7 || !QStringLiteral("pnbrqkPNBRQK").contains(c))
                return {};
            // FEN lists rank 8 first, so r = 0 gives '8' and r = 4, file = 4 gives "e4".
            const QString square = QString(QChar('a' + file)) + QChar('8' - r);
            at.insert(square, c);
            (c.isUpper() ? white : black) << c.toUpper() + square;
            ++file;
        }
        if (file != 8)
            return {};
    }
    *blackToMove = fields[1] == QLatin1String("b");
    if (lost) {
        // Edit mode grants castling wherever king and rook stand at home.
        const QString rights = fields.size() > 2 ? fields[2] : QStringLiteral("-");
        QStringList notes;
        const struct {
            QChar right, king, rook;
            const char *kingSquare, *rookSquare;
        } homes[] = {{'K', 'K', 'R', "e1", "h1"}, {'Q', 'K', 'R', "e1", "a1"}, {'k', 'k', 'r', "e8", "h8"}, {'q', 'k', 'r', "e8", "a8"}};
        for (const auto &h : homes) {
            // Reports a difference either way: a right missing although king and rook are at home,
            // or a right present although they are not. The start position with rights "KQ" yields
            // "castling k, castling q". An empty square gives a null character, which equals no
            // piece letter.
            const bool home = at.value(QLatin1String(h.kingSquare)) == h.king && at.value(QLatin1String(h.rookSquare)) == h.rook;
            if (home != rights.contains(h.right))
                notes << QStringLiteral("castling %1").arg(h.right);
        }
        if (fields.size() > 3 && fields[3] != QLatin1String("-"))
            notes << QStringLiteral("en passant %1").arg(fields[3]);
        *lost = notes.join(QStringLiteral(", "));
    }
    // "#" clears the board, since otherwise the pieces already there would remain, and "c"
    // switches the colour, so the white pieces must come before it.
    QStringList out{QStringLiteral("edit"), QStringLiteral("#")};
    out << white << QStringLiteral("c") << black << QStringLiteral(".");
    return out;
}

// A missing moves-to-go gives 0, one control for the whole game. The increment is cut to whole
// seconds: 2500 ms gives 2.
Level levelForPhases(int phaseMinutes, std::optional<int> movestogo, qint64 winc, qint64 binc)
{
    Level l;
    l.minutes = std::max(1, phaseMinutes);
    l.moves = movestogo ? std::max(0, *movestogo) : 0;
    l.incrementSeconds = int(std::max<qint64>(0, std::max(winc, binc) / 1000));
    return l;
}

// Rounds down, so 1239 ms gives 123; anything below 10 ms, negative values included, gives 1.
qint64 centiseconds(qint64 ms)
{
    return std::max<qint64>(1, ms / 10);
}

}  // namespace WinBoard
