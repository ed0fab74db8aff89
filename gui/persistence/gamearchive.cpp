/*
 * Turns a finished game into PGN text, wraps it in a JSON object and adds that as one line to an
 * archive file, which is read back line by line. archiveFinishedGame drives the writing side: the
 * moves are replayed into a tree, headers and move comments are added, tournament values replace
 * the casual ones, and the record goes to append. The headers must be complete before the record
 * is made, because it copies both the text and the termination from the PGN game. readAll counts
 * lines it cannot use instead of failing.
 */
#include "gamearchive.h"

#include "pgnexport.h"
#include "pgnwriter.h"
#include "base/strictjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char *data, qsizetype size)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interruption by a signal (EINTR) is retried, not reported.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

bool GameArchive::append(const QJsonObject &record, QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of ") + m_path);
    QByteArray line = toJsonText(record, 0, false);
    line.replace('\n', ' ');  // compact JSON has none; a record is one line whatever happens
    line += '\n';
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A crash during an earlier append may have left a line without its newline: start
    // on a fresh line so that the torn piece stays a line of its own (and is skipped).
    struct stat st {};
    // An empty or just created file has no last byte to look at.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const int rfd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        // Preset to a newline so that a failed open or read adds no extra line break.
        char last = '\n';
        if (rfd >= 0) {
            if (::pread(rfd, &last, 1, st.st_size - 1) != 1)
                last = '\n';
            ::close(rfd);
        }
        if (last != '\n')
            line.prepend('\n');
    }
    // fsync runs after a complete write, and both must succeed for the record to count as stored.
    const bool written = writeAll(fd, line.constData(), line.size()) && ::fsync(fd) == 0;
    // close may change errno, so the reason is kept before it.
    const int savedErrno = errno;
    ::close(fd);
    if (!written)
        return fail(QString::fromLocal8Bit(std::strerror(savedErrno)));
    return true;
}

GameArchive::ReadResult GameArchive::readAll() const
{
    ReadResult r;
    QFile f(m_path);
    // No file yet is a normal state, kept apart from a read error.
    if (!f.exists()) {
        r.missing = true;
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    const QByteArray data = f.readAll();
    for (const QByteArray &line : data.split('\n')) {
        // The newline ending the last record makes split return an empty last piece, which must
        // not be counted as damage.
        if (line.trimmed().isEmpty())
            continue;
        QString why;
        const auto doc = parseStrictJson(line, &why);
        // Valid JSON that is not an object is counted as skipped too.
        if (!doc || !doc->isObject()) {
            ++r.skippedLines;
            continue;
        }
        r.records.push_back(doc->object());
    }
    return r;
}

QJsonObject GameArchive::makeRecord(const FinishedGame &game, const QString &pgnText, const QString &termination,
                                    const QDateTime &when, qint64 microseconds, const ArchiveTournament *tournament)
{
    QJsonObject r;
    // Padding to six digits keeps the fraction at a fixed width, so ids sort as text: 42000
    // microseconds becomes "042000".
    r[QStringLiteral("id")] = when.toString(QStringLiteral("yyyyMMdd_HHmmss_"))
                              + QStringLiteral("%1").arg(microseconds % 1000000, 6, 10, QLatin1Char('0'));
    r[QStringLiteral("date")] = when.toString(Qt::ISODate);
    r[QStringLiteral("white")] = game.whiteName;
    r[QStringLiteral("black")] = game.blackName;
    r[QStringLiteral("result")] = game.result;
    r[QStringLiteral("termination")] = termination;
    r[QStringLiteral("time_control")] = game.timeControl;
    r[QStringLiteral("pgn")] = pgnText;
    if (tournament) {
        QJsonObject t{{QStringLiteral("name"), tournament->name},
                      {QStringLiteral("format"), tournament->format},
                      {QStringLiteral("round"), tournament->round},
                      {QStringLiteral("rated"), true}};
        // The career block is nested in the tournament and left out otherwise, so its presence
        // marks a career game.
        if (tournament->career)
            t[QStringLiteral("career")] = QJsonObject{{QStringLiteral("event_id"), tournament->careerEventId},
                                                      {QStringLiteral("division"), tournament->careerDivision},
                                                      {QStringLiteral("event_type"), tournament->careerEventType},
                                                      {QStringLiteral("season"), tournament->careerSeason}};
        r[QStringLiteral("tournament")] = t;
    }
    return r;
}

QString GameArchive::listLine(const QJsonObject &record)
{
    // The four texts go in with a single arg call, so a player name containing "%1" is not
    // expanded; missing keys give empty texts.
    return QStringLiteral("%1  %2 - %3  %4")
        .arg(record.value(QStringLiteral("date")).toString().leftJustified(19), record.value(QStringLiteral("white")).toString(),
             record.value(QStringLiteral("black")).toString(), record.value(QStringLiteral("result")).toString());
}

// Returns true both when the record was stored and when the game was left out, so true alone does
// not mean a line was written. An unrated game without moves is left out, as is a rated one whose
// result is still "*".
bool GameArchive::archiveFinishedGame(const FinishedGame &game, const QDateTime &now, QString *error,
                                      const ArchiveTournament *tournament) const
{
    // A game without moves is kept only when it counted: a rated game resigned (or lost
    // on time) before the first move changed the ratings.
    if (game.moves.isEmpty() && !(game.rated && pgn::isResultToken(game.result) && game.result != QLatin1String("*")))
        return true;
    PgnGame pgnGame = pgn::gameFromFinished(game, now.date());
    if (tournament) {
        pgnGame.setHeader(QStringLiteral("Event"), tournament->name.isEmpty() ? QStringLiteral("Tournament") : tournament->name);
        pgnGame.setHeader(QStringLiteral("Round"), QString::number(tournament->round));
    }
    // Termination is read back from the PGN header, so the record and its PGN text agree.
    // Milliseconds are scaled to microseconds, 42 giving 42000.
    const QJsonObject record = makeRecord(game, pgn::writeGame(pgnGame), pgnGame.header(QStringLiteral("Termination")), now,
                                          now.time().msec() * 1000LL, tournament);
    return append(record, error);
}

namespace pgn {

PgnGame movesFromFinished(const FinishedGame &game)
{
    PgnGame out;
    std::optional<ChessBoard> start;
    if (game.chess960) {
        // A given start FEN wins over the index, and 518 is the index used when neither is set.
        const QString fen = !game.startFen.isEmpty() ? game.startFen
                                                     : ChessBoard::chess960Fen(game.chess960Index.value_or(518));
        start = ChessBoard::fromFen(fen, true);
        if (start) {
            out.setHeader(QStringLiteral("Variant"), QStringLiteral("Chess960"));
            out.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
            out.setHeader(QStringLiteral("FEN"), start->fen());
        }
    } else if (!game.startFen.isEmpty() && game.startFen != ChessBoard::StartFen) {
        start = ChessBoard::fromFen(game.startFen);
        if (start) {
            out.setHeader(QStringLiteral("SetUp"), QStringLiteral("1"));
            out.setHeader(QStringLiteral("FEN"), start->fen());
        }
    }
    // Without a readable start FEN the replay begins on the default board and no set-up headers
    // are written.
    ChessBoard board = start.value_or(ChessBoard());
    PgnNode *node = out.root();
    for (const QString &uci : game.moves) {
        const auto m = board.parseUci(uci);
        if (!m || !board.push(*m))
            break;  // the moves came from the rules layer; a foreign one ends the record
        // Each move hangs below the one before it, so the tree is a single line without side
        // variations.
        node = node->addVariation(*m);
    }
    return out;
}

PgnGame gameFromFinished(const FinishedGame &game, const QDate &date)
{
    PgnGame out = movesFromFinished(game);
    HeaderValues v;
    v.event = casualEvent(game.whiteName, game.blackName);
    v.round = QStringLiteral("1");
    v.date = date;
    v.white = game.whiteName.isEmpty() ? QStringLiteral("White") : game.whiteName;
    v.black = game.blackName.isEmpty() ? QStringLiteral("Black") : game.blackName;
    v.whiteElo = game.whiteRating;
    v.blackElo = game.blackRating;
    v.result = game.result;
    v.termination = game.termination;
    applyHeaders(out, v);
    // Headers first in the roster's order, then the set-up tags after them.
    for (const char *tag : {"Variant", "SetUp", "FEN"}) {
        const QString name = QLatin1String(tag);
        if (out.hasHeader(name)) {
            const QString value = out.header(name);
            out.removeHeader(name);
            out.setHeader(name, value);
        }
    }
    // The clock and engine comments attach to moves, so the tree has to be built by now.
    MoveMetadata meta;
    meta.clocks = game.clocks;
    meta.engineInfo = game.moveInfo;
    annotateMoves(out, meta, true, false);
    return out;
}

}  // namespace pgn
