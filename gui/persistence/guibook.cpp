/*
 * Reads opening lines from text into memory, picks the next move of a game from them, and turns
 * Polyglot books into the same text format. Loading runs from load through loadText, and load
 * stores the path afterwards so that ensureLoaded can skip a repeated read. During a game moveFor
 * applies the play limits, candidates counts the continuations of the history, and choose picks
 * one of them. Conversion uses no GuiBook object: a Walker explores the book from the start
 * position and gathers lines in a set, which are then sorted, formatted and written out in one go.
 */
#include "guibook.h"

#include "base/jsonfile.h"
#include "polyglot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <set>

namespace {

constexpr qsizetype kProgressStep = 131072;

}  // namespace

// Checks the shape only: "e7e8q" passes and so does "a1a1", while "e1e9", "E2E4" and "e7e8Q" fail.
// Whether a move is legal is decided later, in candidates, against a real board.
bool GuiBook::isUciMoveText(const QString &word)
{
    // The length test comes first because the lines below index word[0] to word[3], and word[4]
    // for a promotion.
    if (word.size() != 4 && word.size() != 5)
        return false;
    const auto file = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('h'); };
    const auto rank = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('8'); };
    if (!file(word[0]) || !rank(word[1]) || !file(word[2]) || !rank(word[3]))
        return false;
    return word.size() == 4 || QStringLiteral("qrbn").contains(word[4]);
}

// Dropping the path along with the lines makes the next ensureLoaded read the file again, even for
// the same path.
void GuiBook::clear()
{
    m_lines.clear();
    m_path.clear();
}

GuiBook::LoadResult GuiBook::ensureLoaded(const QString &path, bool force, const std::function<void(int)> &progress)
{
    // Paths are compared as plain text, so another spelling of the same file is read again. An
    // empty path never matches, because an empty m_path means that no file stands behind the
    // lines.
    if (!force && !path.isEmpty() && path == m_path) {
        LoadResult r;
        r.ok = isLoaded();
        return r;
    }
    return load(path, progress);
}

GuiBook::LoadResult GuiBook::load(const QString &path, const std::function<void(int)> &progress)
{
    LoadResult r;
    QFile file(path);
    if (!file.exists()) {
        r.errorKey = QStringLiteral("book_loading_error");
        r.error = QStringLiteral("Opening book read error: file not found: ") + path;
        return r;
    }
    const QFileInfo info(path);
    // A folder passes the exists test above, so it has to be refused here.
    if (!info.isFile()) {
        r.errorKey = QStringLiteral("book_loading_error");
        r.error = QStringLiteral("Opening book read error: not a regular file: ") + path;
        return r;
    }
    const auto tooLarge = [&] {
        r.errorKey = QStringLiteral("book_loading_error");
        r.error = QStringLiteral("Opening book read error: the file is larger than %1 MB: ").arg(kMaxBookBytes >> 20) + path;
        return r;
    };
    if (info.size() > kMaxBookBytes)
        return tooLarge();
    if (!file.open(QIODevice::ReadOnly)) {
        r.errorKey = QStringLiteral("book_loading_error");
        r.error = QStringLiteral("Opening book read error: ") + file.errorString();
        return r;
    }
    // Bounded even if the file grows while it is read.
    const QByteArray data = file.read(kMaxBookBytes + 1);
    // The read asks for one byte more than the limit: getting that extra byte proves the file is
    // too large, while a file of exactly the limit still passes.
    if (data.size() > kMaxBookBytes)
        return tooLarge();
    // A failed read can return an empty or short array, so the error state is checked before
    // parsing. Otherwise a read error could be reported as a book without lines, or a partial book
    // accepted.
    if (file.error() != QFileDevice::NoError) {
        r.errorKey = QStringLiteral("book_loading_error");
        r.error = QStringLiteral("Opening book read error: ") + file.errorString();
        return r;
    }
    // loadText clears m_path when it succeeds, so the path must be set after it. On failure the
    // old lines and the old path both stay, and still belong together.
    r = loadText(data, progress);
    if (r.ok)
        m_path = path;
    return r;
}

// Parses into a local vector and moves it into m_lines only when at least one line was valid. A
// failed parse therefore leaves the current book as it was, though skippedLines is still filled in
// for the caller.
GuiBook::LoadResult GuiBook::loadText(const QByteArray &raw, const std::function<void(int)> &progress)
{
    LoadResult r;
    QByteArrayView data(raw);
    // The byte order mark is cut off before decoding so that it cannot become part of the first
    // word or hide a leading comment sign.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8);  // undecodable bytes become U+FFFD
    const QString text = utf8.decode(data);
    std::vector<QStringList> lines;
    // Moves repeat on most lines: one shared string per distinct move keeps memory and
    // allocations down on large books.
    QSet<QString> pool;
    // QString copies share their buffer, so returning the pooled string lets equal moves in
    // different lines use the same memory. The temporary made for the lookup is released when the
    // move is already in the pool.
    auto interned = [&pool](QStringView word) {
        const QString w = word.toString();
        auto it = pool.constFind(w);
        if (it == pool.constEnd())
            it = pool.insert(w);
        return *it;
    };
    // Progress is measured in file bytes, but the text is UTF-16 by now, so the UTF-8 length is
    // worked out from the code units: 1 byte below 0x80, 2 below 0x800, 4 for a surrogate pair and
    // 3 for the rest.
    auto utf8Size = [](QStringView line) {
        qsizetype n = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t c = line[i].unicode();
            if (c < 0x80)
                n += 1;
            else if (c < 0x800)
                n += 2;
            else if (QChar::isHighSurrogate(c) && i + 1 < line.size() && QChar::isLowSurrogate(line[i + 1].unicode())) {
                n += 4;
                ++i;
            } else
                n += 3;
        }
        return n;
    };
    qsizetype bytes = 0, nextReport = kProgressStep;
    const qsizetype total = std::max<qsizetype>(1, data.size());
    QStringList moves;
    for (QStringView line : QStringTokenizer(text, QLatin1Char('\n'))) {
        bytes += utf8Size(line) + 1;
        if (progress && bytes >= nextReport) {
            // The next threshold counts from the current position, so a very long line that
            // crosses several steps gives one report. For example, 262144 bytes of 1000000 report
            // 26. The cap at 98 also absorbs overcounting, since an undecodable byte is counted as
            // the three bytes of U+FFFD.
            nextReport = bytes + kProgressStep;
            progress(int(std::min<qint64>(98, qint64(bytes) * 100 / total)));
        }
        // Trimming also removes the carriage return of files with Windows line ends, which would
        // otherwise stick to the last move.
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')))
            continue;
        moves.clear();
        bool valid = true;
        // Only blanks separate words. Two moves joined by a tab form one nine-character word,
        // which fails the move test and makes the whole line count as skipped.
        for (QStringView w : QStringTokenizer(trimmed, QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringView word = w.trimmed();
            if (word.isEmpty())
                continue;
            const QString move = interned(word);
            if (!isUciMoveText(move)) {
                valid = false;
                break;
            }
            moves << move;
        }
        if (!valid) {
            ++r.skippedLines;
            continue;
        }
        if (!moves.isEmpty())
            lines.push_back(moves);
    }
    if (lines.empty()) {
        r.errorKey = QStringLiteral("book_loading_empty");
        r.error = QStringLiteral("Opening book has no valid lines");
        return r;
    }
    // From here on the load has succeeded. The path is cleared because text passed in directly has
    // no file, and load puts its own path back.
    m_lines = std::move(lines);
    m_path.clear();
    r.ok = true;
    return r;
}

QList<GuiBook::Candidate> GuiBook::candidates(const QStringList &history, const ChessBoard &board) const
{
    QList<Candidate> out;
    for (const QStringList &line : m_lines) {
        // A line that is no longer than the history has no next move to offer. The test also keeps
        // line[i] and line[history.size()] in range.
        if (line.size() <= history.size())
            continue;
        bool prefix = true;
        for (qsizetype i = 0; i < history.size() && prefix; ++i)
            prefix = line[i] == history[i];
        if (!prefix)
            continue;
        const QString &next = line[history.size()];
        // With history e2e4 and the lines "e2e4 e7e5", "e2e4 e7e5 g1f3" and "e2e4 c7c5", the
        // result is e7e5 with 2 and c7c5 with 1. The board is asked only when a move is not in the
        // list yet, so each accepted move is parsed once.
        auto it = std::find_if(out.begin(), out.end(), [&](const Candidate &c) { return c.first == next; });
        if (it != out.end()) {
            ++it->second;
        } else if (board.parseUci(next)) {
            out.append({next, 1});
        }
    }
    // The text comparison breaks ties, so equal counts always give the same order and choose gets
    // a stable main move at the front.
    std::sort(out.begin(), out.end(), [](const Candidate &a, const Candidate &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return out;
}

std::optional<QString> GuiBook::moveFor(const QStringList &history, const ChessBoard &board, const PlayRules &rules,
                                        const std::function<int(int)> &randomBelow) const
{
    // The history length counts half-moves already played: with depth 16 the book can still answer
    // after 15 of them, but not after 16.
    if (rules.chess960 || !isLoaded() || history.size() >= std::clamp(rules.depth, 1, 80))
        return std::nullopt;
    // Calling an empty std::function would throw, so a constant 0 stands in for a missing
    // generator and makes the choice repeatable.
    return choose(candidates(history, board), std::clamp(rules.variety, 0, 100),
                  randomBelow ? randomBelow : [](int) { return 0; });
}

std::optional<QString> GuiBook::choose(const QList<Candidate> &candidates, int variety,
                                       const std::function<int(int)> &randomBelow)
{
    if (candidates.isEmpty())
        return std::nullopt;
    // A single candidate is returned without drawing a random number, whatever the variety.
    if (candidates.size() == 1)
        return candidates.front().first;
    variety = std::clamp(variety, 0, 100);
    if (variety > 0 && randomBelow(100) < variety) {
        int total = 0;
        for (qsizetype i = 1; i < candidates.size(); ++i)
            total += candidates[i].second;
        // The draw covers the alternatives only. With counts 5, 3 and 1 the total is 4: picks 0 to
        // 2 take the second move, and pick 3 drops to 0 after subtracting 3 and takes the third.
        // The minimum of 1 keeps the range passed to randomBelow from being empty.
        int pick = randomBelow(std::max(1, total));
        for (qsizetype i = 1; i < candidates.size(); ++i) {
            if (pick < candidates[i].second)
                return candidates[i].first;
            pick -= candidates[i].second;
        }
    }
    return candidates.front().first;
}

namespace {

// Depth-first search that shares one board and one line across the whole recursion. Each appended
// move is taken back after its subtree, so both are back at their starting state when walk
// returns. The set keeps a repeated line once, but different move orders to the same position stay
// separate lines.
struct Walker {
    const PolyglotBook &book;
    int maxDepth;
    const std::atomic_bool *cancel;
    std::set<QStringList> lines;
    int rejected = 0;
    int followed = 0;
    bool overflow = false;

    void walk(ChessBoard &board, QStringList &line)
    {
        if (overflow || (cancel && cancel->load()))
            return;
        // The depth limit also ends the recursion when book moves lead back to an earlier
        // position.
        if (line.size() >= maxDepth) {
            record(line);
            return;
        }
        int bad = 0;
        std::vector<PolyglotMove> moves = book.moves(board, &bad);
        // Counted per visit, so a position reached by two move orders adds its rejected moves
        // twice.
        rejected += bad;
        // Moves without a positive weight are not followed. When no others remain, the position
        // ends its line just as one that is not in the book does.
        moves.erase(std::remove_if(moves.begin(), moves.end(), [](const PolyglotMove &m) { return m.weight <= 0; }),
                    moves.end());
        // The empty line is not recorded, so a book without a move for the start position yields
        // no lines.
        if (moves.empty()) {
            if (!line.isEmpty())
                record(line);
            return;
        }
        for (const PolyglotMove &m : moves) {
            if (!board.push(m.move))
                continue;
            ++followed;
            line.append(m.uci);
            walk(board, line);
            line.removeLast();
            board.pop();
        }
    }
    void record(const QStringList &line)
    {
        lines.insert(line);
        // The limit itself is allowed: overflow is set by the first distinct line beyond it, and
        // every later call of walk then returns at once.
        if (lines.size() > size_t(guibook::kMaxConvertedLines))
            overflow = true;
    }
};

}  // namespace

namespace guibook {

// For the program folder /opt/zel, /opt/zel/books/a.zbk becomes books/a.zbk. A file in /home would
// need leading ".." steps, so it keeps its absolute path.
QString settingForPath(const QString &path, const QString &programDir)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString relative = QDir(programDir).relativeFilePath(absolute);
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return absolute;
    return relative;
}

QString resolveBookPath(const QString &setting, const QString &programDir, const QString &personalityDir)
{
    // A configured file is returned without checking that it exists, so that load can report it as
    // missing. Only the fallback is checked, because its absence is a normal state.
    if (!setting.trimmed().isEmpty())
        return QDir::isAbsolutePath(setting) ? setting : QDir(programDir).filePath(setting);
    const QString fallback = QDir(personalityDir).filePath(QStringLiteral("books/ZEL.zbk"));
    return QFileInfo::exists(fallback) ? fallback : QString();
}

// The lines are taken by value, so sorting does not disturb the caller's vector. The header lines
// start with "#", which loadText skips, so the output can be read back as a book.
QByteArray formatBook(std::vector<QStringList> lines, const QString &sourceName, int maxDepth)
{
    std::sort(lines.begin(), lines.end(), [](const QStringList &a, const QStringList &b) {
        if (a.size() != b.size())
            return a.size() > b.size();
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    });
    QByteArray out;
    out += "# ZEL 26.7 Opening Book\n";
    out += "# Source: " + sourceName.toUtf8() + "\n";
    out += "# Lines: " + QByteArray::number(qsizetype(lines.size())) + "\n";
    out += "# Maximum depth: " + QByteArray::number(maxDepth) + "\n";
    out += "\n";
    for (const QStringList &line : lines)
        out += line.join(QLatin1Char(' ')).toLatin1() + "\n";
    return out;
}

BookConversion convertPolyglotBook(const QString &inputPath, const QString &outputPath, int maxDepth,
                                   const std::atomic_bool *cancel)
{
    BookConversion result;
    maxDepth = std::clamp(maxDepth, 1, 80);
    if (!QFileInfo::exists(inputPath)) {
        result.error = QStringLiteral("not found: ") + inputPath;
        return result;
    }
    PolyglotBook book;
    QString error;
    if (!book.load(inputPath, &error)) {
        result.error = error;
        return result;
    }
    Walker walker{book, maxDepth, cancel, {}, 0, 0, false};
    ChessBoard board;
    QStringList line;
    walker.walk(board, line);
    if (cancel && cancel->load()) {
        result.error = QStringLiteral("cancelled");
        return result;
    }
    // Too many lines fail the whole conversion before anything is written, so a truncated book
    // never replaces the target.
    if (walker.overflow) {
        result.error = QStringLiteral("more than %1 lines at depth %2; choose a smaller depth")
                           .arg(kMaxConvertedLines)
                           .arg(maxDepth);
        return result;
    }
    QStringList warnings;
    if (!book.warning().isEmpty())
        warnings << book.warning();
    if (walker.rejected)
        warnings << QStringLiteral("%1 book move(s) not legal in their position were skipped").arg(walker.rejected);
    // Set before the file steps, so the warnings reach the caller even when writing fails.
    result.warning = warnings.join(QStringLiteral("; "));

    const QFileInfo out(outputPath);
    if (!QDir().mkpath(out.absolutePath())) {
        result.error = QStringLiteral("cannot create the folder ") + out.absolutePath();
        return result;
    }
    std::vector<QStringList> lines(walker.lines.begin(), walker.lines.end());
    const QByteArray text = formatBook(lines, QFileInfo(inputPath).fileName(), maxDepth);
    if (!writeFileAtomically(outputPath, text, &error)) {
        result.error = error;
        return result;
    }
    // The counts are filled in only after the write, so they stay 0 on every failure.
    result.lines = int(lines.size());
    result.movesFollowed = walker.followed;
    return result;
}

}  // namespace guibook
