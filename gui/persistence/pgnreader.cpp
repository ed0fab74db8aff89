#include "pgnreader.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <string>

namespace {

// Deeper nesting of variations than this is read as text to skip, not as a tree.
constexpr int kMaxVariationDepth = 64;

const QString kFenTag = QStringLiteral("FEN");
const QString kVariantTag = QStringLiteral("Variant");
const QString kRosterTags[] = {QStringLiteral("Event"), QStringLiteral("Site"), QStringLiteral("Date"),
                               QStringLiteral("Round"), QStringLiteral("White"), QStringLiteral("Black"),
                               QStringLiteral("Result")};

int suffixNag(QByteArrayView s)
{
    if (s.isEmpty() || s.size() > 2 || (s.front() != '!' && s.front() != '?'))
        return 0;
    if (s == "!") return 1;
    if (s == "?") return 2;
    if (s == "!!") return 3;
    if (s == "??") return 4;
    if (s == "!?") return 5;
    if (s == "?!") return 6;
    return 0;
}

constexpr bool symbolChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+'
        || c == '#' || c == '=' || c == ':' || c == '-' || c == '/' || c == '!' || c == '?' || c == '.';
}

// Every byte of the movetext is classified: a table instead of the comparisons above.
constexpr auto kSymbolChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = symbolChar(char(c));
    return table;
}();

bool isSymbolChar(char c)
{
    return kSymbolChars[static_cast<unsigned char>(c)];
}

// "1-0", "0-1" or "1/2-1/2".
bool isResultText(QByteArrayView t)
{
    if (t.size() == 3)
        return t[1] == '-' && ((t[0] == '1' && t[2] == '0') || (t[0] == '0' && t[2] == '1'));
    return t.size() == 7 && t == "1/2-1/2";
}

// Tag names and values that most games share are taken from these lists, so that reading
// them allocates nothing (the texts are equal to freshly decoded ones). Copies of one text
// share its data, which makes the comparisons of names quick.
const QString kCommonTagNames[] = {
    kRosterTags[0], kRosterTags[1], kRosterTags[2], kRosterTags[3], kRosterTags[4], kRosterTags[5],
    kRosterTags[6], QStringLiteral("ECO"),
    QStringLiteral("WhiteElo"), QStringLiteral("BlackElo"), QStringLiteral("PlyCount"), QStringLiteral("EventDate"),
    QStringLiteral("TimeControl"), QStringLiteral("Termination"), QStringLiteral("Opening"),
    QStringLiteral("Variation"), QStringLiteral("Annotator"), kFenTag, QStringLiteral("SetUp"),
    kVariantTag, QStringLiteral("UTCDate"), QStringLiteral("UTCTime"), QStringLiteral("WhiteTitle"),
    QStringLiteral("BlackTitle"), QStringLiteral("WhiteRatingDiff"), QStringLiteral("BlackRatingDiff"),
    QStringLiteral("WhiteFideId"), QStringLiteral("BlackFideId"), QStringLiteral("WhiteTeam"),
    QStringLiteral("BlackTeam"), QStringLiteral("Board"), QStringLiteral("Mode"), QStringLiteral("Time"),
    QStringLiteral("EventType"), QStringLiteral("EventRounds"), QStringLiteral("Stage"), QStringLiteral("Section"),
    QStringLiteral("GameId"), QStringLiteral("LichessURL"), QStringLiteral("WhiteClock"), QStringLiteral("BlackClock")};
const QString kCommonTagValues[] = {QStringLiteral("?"), QStringLiteral("-"), QStringLiteral("*"),
                                    QStringLiteral("1-0"), QStringLiteral("0-1"), QStringLiteral("1/2-1/2"),
                                    QStringLiteral("????.??.??"), QStringLiteral("1"), QStringLiteral("0"),
                                    QStringLiteral("Normal"), QStringLiteral("Rated"), QStringLiteral("Casual"),
                                    QStringLiteral("Chess960"), QStringLiteral("Standard")};

bool sameLatin1(const QString &text, QByteArrayView bytes)
{
    if (text.size() != bytes.size())
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (text.at(i).unicode() != static_cast<unsigned char>(bytes[i]))
            return false;
    return true;
}

QString tagName(QByteArrayView name)
{
    for (const QString &common : kCommonTagNames)
        if (sameLatin1(common, name))
            return common;
    return QString::fromLatin1(name.data(), name.size());
}

QString tagValue(const std::string &value)
{
    // Only exact ASCII matches: trimming and decoding would leave them as they are.
    if (value.size() <= 10)
        for (const QString &common : kCommonTagValues)
            if (sameLatin1(common, QByteArrayView(value.data(), qsizetype(value.size()))))
                return common;
    return pgn::decodeText(value.data(), qsizetype(value.size())).trimmed();
}

QString collapseWhitespace(QString text)
{
    return std::move(text).simplified();  // in place: the decoded text is not shared
}

// One pass over the bytes of a collection, one game at a time.
class Parser {
public:
    explicit Parser(const QByteArray &data, qsizetype from = 0) : m_data(data), m_pos(from)
    {
        if (from == 0 && m_data.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }
    // Where the last game read began (its first tag, comment or move) and ends.
    qsizetype gameStart() const { return m_gameStart; }
    qsizetype position() const { return m_pos; }
    void setGameNumber(int n) { m_gameNumber = n; }

    // Reads the next game into game (a new one); false when only white space, escape lines or stray
    // text remained. *error is set when the game had to be cut.
    bool next(PgnGame &game, PgnReadError &error, bool &damaged);

private:
    struct Frame {
        PgnNode *mainNode;  // the move the variation replaces
        int pushed = 0;     // moves played on the board inside the variation
    };

    bool atEnd() const { return m_pos >= m_data.size(); }
    char peek() const { return m_data.at(m_pos); }
    bool atLineStart() const
    {
        return m_pos == 0 || m_data.at(m_pos - 1) == '\n' || m_data.at(m_pos - 1) == '\r'
            || (m_pos == 3 && m_data.startsWith("\xEF\xBB\xBF"));
    }
    void skipLine()
    {
        while (!atEnd() && peek() != '\n' && peek() != '\r')
            ++m_pos;
    }
    // Skips blanks and "%" escape lines; returns false at the end.
    bool skipSpace()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == '%' && atLineStart())
                skipLine();
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
                ++m_pos;
            else
                return true;
        }
        return false;
    }
    void readTag(PgnGame &game);
    QString readBraceComment();
    QString readLineComment();
    void skipVariationText();
    void playSymbol(QByteArrayView token);
    void addComment(const QString &text);
    void closeVariation();
    void fail(const QString &reason, const QString &moveText);

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    qsizetype m_gameStart = 0;
    std::string m_value;  // the tag value being read

    // State of the game being read.
    PgnGame *m_game = nullptr;
    ChessBoard m_board;
    PgnNode *m_node = nullptr;
    std::vector<Frame> m_frames;
    QString m_pendingStartComment;
    bool m_variationStart = false;
    bool m_skipping = false;  // after a damaged move: read to the end of the game
    int m_gameNumber = 0;
    PgnReadError *m_error = nullptr;
    bool *m_damaged = nullptr;
};

void Parser::readTag(PgnGame &game)
{
    ++m_pos;  // '['
    while (!atEnd() && (peek() == ' ' || peek() == '\t'))
        ++m_pos;
    const qsizetype nameStart = m_pos;
    while (!atEnd() && (isSymbolChar(peek()) && peek() != '"'))
        ++m_pos;
    const QByteArrayView name = QByteArrayView(m_data).sliced(nameStart, m_pos - nameStart);
    while (!atEnd() && (peek() == ' ' || peek() == '\t'))
        ++m_pos;
    m_value.clear();  // keeps its capacity from tag to tag
    bool quoted = false;
    if (!atEnd() && peek() == '"') {
        quoted = true;
        ++m_pos;
        while (!atEnd() && peek() != '\n' && peek() != '\r') {
            // Plain text up to the next quote, backslash or line end in one piece.
            qsizetype run = m_pos;
            const char *bytes = m_data.constData();
            while (run < m_data.size() && bytes[run] != '"' && bytes[run] != '\\' && bytes[run] != '\n' && bytes[run] != '\r')
                ++run;
            m_value.append(bytes + m_pos, size_t(run - m_pos));
            m_pos = run;
            if (atEnd() || peek() == '\n' || peek() == '\r')
                break;
            const char c = peek();
            if (c == '\\' && m_pos + 1 < m_data.size() && (m_data.at(m_pos + 1) == '"' || m_data.at(m_pos + 1) == '\\')) {
                m_value += m_data.at(m_pos + 1);
                m_pos += 2;
                continue;
            }
            ++m_pos;
            if (c == '"') {
                // A quote followed by the closing bracket ends the value; any other
                // quote is taken as part of it (unescaped quotes occur in real files).
                qsizetype look = m_pos;
                while (look < m_data.size() && (m_data.at(look) == ' ' || m_data.at(look) == '\t'))
                    ++look;
                if (look >= m_data.size() || m_data.at(look) == ']' || m_data.at(look) == '\n' || m_data.at(look) == '\r')
                    break;
                m_value += c;
                continue;
            }
            m_value += c;
        }
    }
    // The rest of the tag up to its bracket (on the same line).
    while (!atEnd() && peek() != ']' && peek() != '\n' && peek() != '\r')
        ++m_pos;
    if (!atEnd() && peek() == ']')
        ++m_pos;
    if (!name.isEmpty() && quoted)
        game.setHeader(tagName(name), tagValue(m_value));
}

QString Parser::readBraceComment()
{
    ++m_pos;  // '{'
    const qsizetype start = m_pos;
    // Braces inside a comment are not standard, but files nest them; count them, and
    // when the count never returns to zero fall back to the first closing brace.
    int depth = 1;
    qsizetype at = m_pos;
    for (; at < m_data.size(); ++at) {
        const char c = m_data.at(at);
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            break;
    }
    if (at >= m_data.size()) {
        at = m_data.indexOf('}', start);
        if (at < 0)
            at = m_data.size();
    }
    m_pos = at < m_data.size() ? at + 1 : at;
    return collapseWhitespace(pgn::decodeText(m_data.constData() + start, at - start));
}

QString Parser::readLineComment()
{
    ++m_pos;  // ';'
    const qsizetype start = m_pos;
    skipLine();
    return collapseWhitespace(pgn::decodeText(m_data.constData() + start, m_pos - start));
}

void Parser::skipVariationText()
{
    // Variations nested too deeply: skip the text up to the matching parenthesis.
    int depth = 1;
    while (!atEnd() && depth > 0) {
        const char c = peek();
        if (c == '{') {
            readBraceComment();
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        ++m_pos;
    }
}

void Parser::addComment(const QString &text)
{
    if (text.isEmpty() || m_skipping)
        return;
    if (m_variationStart) {
        m_pendingStartComment = m_pendingStartComment.isEmpty() ? text : m_pendingStartComment + QLatin1Char(' ') + text;
        return;
    }
    QString &c = m_node->comment;
    c = c.isEmpty() ? text : c + QLatin1Char(' ') + text;
}

void Parser::fail(const QString &reason, const QString &moveText)
{
    m_skipping = true;
    *m_damaged = true;
    m_error->game = m_gameNumber;
    m_error->white = m_game->header(kRosterTags[4], QStringLiteral("?"));
    m_error->black = m_game->header(kRosterTags[5], QStringLiteral("?"));
    m_error->reason = reason;
    m_error->moveText = moveText;
    if (!moveText.isEmpty())
        m_error->moveNumber = QString::number(m_board.fullmoveNumber())
                            + (m_board.turn() == zel::WHITE ? QStringLiteral(".") : QStringLiteral("..."));
}

void Parser::playSymbol(QByteArrayView token)
{
    // Move numbers: "12", "12.", "12...", and "1." glued to a move was split earlier.
    qsizetype digits = 0;
    while (digits < token.size() && token.at(digits) >= '0' && token.at(digits) <= '9')
        ++digits;
    const auto countOf = [&](char c, qsizetype from) { return qsizetype(std::count(token.begin() + from, token.end(), c)); };
    if (digits > 0 && (digits == token.size() || countOf('.', digits) == token.size() - digits))
        return;
    if (countOf('.', 0) == token.size())
        return;  // stray dots
    if (countOf('+', 0) + countOf('#', 0) == token.size() || (token.size() <= 4 && (token == "e.p." || token == "ep")))
        return;  // a check mark or "e.p." standing apart from its move
    if (const int nag = suffixNag(token)) {
        if (!m_node->isRoot() && !m_skipping)
            m_node->nags.append(nag);
        return;
    }
    if (m_skipping)
        return;
    // Annotation marks glued to the move.
    qsizetype cut = token.size();
    while (cut > 0 && (token.at(cut - 1) == '!' || token.at(cut - 1) == '?'))
        --cut;
    const int nag = suffixNag(token.sliced(cut));
    const QByteArrayView move = token.first(cut);
    const auto played = m_board.playMoveText(move);
    if (!played) {
        const bool null = move == "--" || move == "Z0" || move == "0000" || move == "null" || move == "@@@@";
        fail(null ? QStringLiteral("null move") : QStringLiteral("illegal or unreadable move"),
             pgn::decodeText(move.data(), move.size()));
        return;
    }
    m_node = m_node->addVariation(*played);
    if (nag)
        m_node->nags.append(nag);
    if (m_variationStart) {
        m_node->startingComment = m_pendingStartComment;
        m_pendingStartComment.clear();
        m_variationStart = false;
    }
    if (!m_frames.empty())
        ++m_frames.back().pushed;
}

void Parser::closeVariation()
{
    Frame f = m_frames.back();
    m_frames.pop_back();
    for (int i = 0; i < f.pushed; ++i)
        m_board.pop();
    m_board.push(f.mainNode->move);
    m_node = f.mainNode;
    m_variationStart = false;
    m_pendingStartComment.clear();
}

bool Parser::next(PgnGame &game, PgnReadError &error, bool &damaged)
{
    error = PgnReadError();
    damaged = false;
    m_game = &game;
    m_error = &error;
    m_damaged = &damaged;
    m_node = game.root();
    m_frames.clear();
    m_pendingStartComment.clear();
    m_variationStart = false;
    m_skipping = false;
    ++m_gameNumber;

    bool anything = false;      // tags, comments or moves seen
    bool movetext = false;      // past the tag section
    bool boardReady = false;
    m_gameStart = -1;

    auto prepareBoard = [&] {
        if (boardReady)
            return;
        boardReady = true;
        const QString fen = game.header(kFenTag).trimmed();
        const bool chess960 = game.isChess960();
        // The one board is set again for every game: its allocations are kept.
        if (!fen.isEmpty()) {
            QString why;
            bool ok = m_board.setFen(fen, chess960, &why);
            if (!ok && !chess960) {
                // Shredder or X-FEN castling of a Chess960 game without a Variant tag.
                ok = m_board.setFen(fen, true);
                if (ok)
                    game.setHeader(kVariantTag, QStringLiteral("Chess960"));
            }
            if (!ok) {
                m_board.resetToStart();
                fail(QStringLiteral("invalid FEN: ") + why, QString());
                return;
            }
        } else if (!chess960 || !m_board.setFen(ChessBoard::StartFen, true)) {
            m_board.resetToStart();
        }
    };

    while (skipSpace()) {
        if (m_gameStart < 0)
            m_gameStart = m_pos;
        const char c = peek();
        if (c == '[') {
            if (movetext)
                break;  // the next game's tags
            readTag(game);
            anything = true;
            continue;
        }
        if (c == '{' || c == ';') {
            const QString text = c == '{' ? readBraceComment() : readLineComment();
            anything = true;
            prepareBoard();
            addComment(text);
            continue;
        }
        anything = true;
        movetext = true;
        prepareBoard();
        if (c == '(') {
            ++m_pos;
            if (m_skipping || m_node->isRoot() || int(m_frames.size()) >= kMaxVariationDepth) {
                skipVariationText();
                continue;
            }
            m_frames.push_back({m_node, 0});
            m_board.pop();
            m_node = m_node->parent();
            m_variationStart = true;
            continue;
        }
        if (c == ')') {
            ++m_pos;
            if (!m_frames.empty() && !m_skipping)
                closeVariation();
            continue;
        }
        if (c == '$') {
            ++m_pos;
            int nag = 0;
            bool any = false;
            while (!atEnd() && peek() >= '0' && peek() <= '9') {
                nag = std::min(nag * 10 + (peek() - '0'), 100000);
                any = true;
                ++m_pos;
            }
            if (any && !m_node->isRoot() && !m_skipping && !m_variationStart)
                m_node->nags.append(nag);
            continue;
        }
        if (c == '*') {
            ++m_pos;
            game.setTerminationMarker(QStringLiteral("*"));
            break;
        }
        if (!isSymbolChar(c)) {
            ++m_pos;  // stray character (non-ASCII bytes outside comments included)
            continue;
        }
        const qsizetype start = m_pos;
        while (!atEnd() && isSymbolChar(peek()))
            ++m_pos;
        QByteArrayView token = QByteArrayView(m_data).sliced(start, m_pos - start);
        if (isResultText(token)) {
            game.setTerminationMarker(QString::fromLatin1(token.data(), token.size()));
            break;
        }
        // "1.e4" / "12...Nf6": split the move number from the move.
        qsizetype digits = 0;
        while (digits < token.size() && token.at(digits) >= '0' && token.at(digits) <= '9')
            ++digits;
        if (digits > 0 && digits < token.size() && token.at(digits) == '.') {
            qsizetype dots = digits;
            while (dots < token.size() && token.at(dots) == '.')
                ++dots;
            token = token.sliced(dots);
            if (token.isEmpty())
                continue;
        }
        playSymbol(token);
    }
    while (!m_frames.empty() && !m_skipping)
        closeVariation();
    if (!anything)
        return false;
    if (!movetext && !boardReady)
        prepareBoard();  // a game of tags only still checks its FEN
    return true;
}

}  // namespace

QString PgnReadError::message() const
{
    QString text = QStringLiteral("Game %1 (%2 - %3): %4").arg(game).arg(white, black, reason);
    if (!moveText.isEmpty())
        text += QStringLiteral(" \"%1\" at %2").arg(moveText, moveNumber);
    text += tagsOnly ? QStringLiteral(" (kept with its tags; its moves cannot be played)")
                     : QStringLiteral(" (kept up to the last legal move)");
    return text;
}

namespace pgn {

QString decodeText(const char *data, qsizetype size)
{
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = (static_cast<unsigned char>(data[i]) < 0x80);
    if (ascii)
        return QString::fromLatin1(data, size);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(data, size));
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(data, size);
}

}  // namespace pgn

namespace {
// Text with no recognisable game in it (no move and none of the seven usual tags) is
// reported but not offered as a game. A game whose FEN cannot be set up keeps its tags
// (the FEN as written among them), so writing it back and reading it again gives the
// same game; its error says so (tagsOnly).
bool keepGame(const PgnGame &game, PgnReadError &error, bool damaged)
{
    const auto hasRosterTag = [&game] {
        return std::any_of(std::begin(kRosterTags), std::end(kRosterTags),
                           [&game](const QString &tag) { return game.hasHeader(tag); });
    };
    const bool badStart = damaged && error.moveText.isEmpty() && error.reason.startsWith(QLatin1String("invalid FEN"));
    error.tagsOnly = badStart;
    return badStart || !damaged || game.root()->mainContinuation() || hasRosterTag();
}

QByteArray utf8FromUtf16(const QByteArray &data)
{
    const bool le = data.startsWith("\xFF\xFE");
    const bool be = data.startsWith("\xFE\xFF");
    if (!le && !be)
        return data;
    QStringDecoder decoder(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    const QString text = decoder.decode(QByteArrayView(data.constData() + 2, data.size() - 2));
    return text.toUtf8();
}
}  // namespace

namespace pgn {

PgnReadResult readCollection(const QByteArray &bytes)
{
    PgnReadResult result;
    // A collection saved as UTF-16 (with its byte order mark) is read as the same text in UTF-8.
    const QByteArray data = utf8FromUtf16(bytes);
    Parser parser(data);
    int number = 0;
    for (;;) {
        PgnGame game;
        PgnReadError error;
        bool damaged = false;
        if (!parser.next(game, error, damaged))
            break;
        ++number;
        const bool keep = keepGame(game, error, damaged);
        if (damaged) {
            error.game = keep ? int(result.games.size()) + 1 : number;
            result.errors.push_back(error);
        }
        if (keep)
            result.games.push_back(std::move(game));
    }
    return result;
}

bool readFile(const QString &path, PgnReadResult *out, QString *ioError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ioError)
            *ioError = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (ioError)
            *ioError = file.errorString();
        return false;
    }
    *out = readCollection(data);
    return true;
}

}  // namespace pgn

struct PgnCollectionScanner::State {
    State(const QByteArray &d, qsizetype from) : parser(d, from) {}
    Parser parser;
};

PgnCollectionScanner::PgnCollectionScanner(const QByteArray &data, qsizetype from, int gamesBefore)
    : m_state(std::make_unique<State>(data, from)), m_number(gamesBefore)
{
}

PgnCollectionScanner::~PgnCollectionScanner() = default;

bool PgnCollectionScanner::next(Item &item)
{
    item.game = PgnGame();
    item.error = PgnReadError();
    item.damaged = false;
    m_state->parser.setGameNumber(m_number);
    if (!m_state->parser.next(item.game, item.error, item.damaged))
        return false;
    ++m_number;
    item.kept = keepGame(item.game, item.error, item.damaged);
    item.offset = m_state->parser.gameStart();
    item.length = m_state->parser.position() - item.offset;
    return true;
}

qsizetype PgnCollectionScanner::position() const
{
    return m_state->parser.position();
}
