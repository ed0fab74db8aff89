/*
 * Builds and reads the SQLite index of a game collection. buildIndex() scans the text in blocks on
 * other threads while its own thread stores the rows in batches, then adds the search indexes and
 * the position index and marks the whole as complete. The tables hold where a game lies in the
 * text, not its moves, so GameIndex goes back to that text by offset and length to read or export
 * a game. The meta table ties both halves together: it tells whether the index still fits the
 * collection and which file the offsets belong to.
 */
#include "gameindex.h"

#include "blockscan.h"
#include "persistence/pgnwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QVariant>

#include <algorithm>
#include <future>

namespace gamedb {

namespace {

// Raised when the layout of the tables changes: older indexes are built again.
constexpr int kSchemaVersion = 2;
// A game is taken from a block only when it ends this far before the block's end, so a
// game cut by the block is read again with the next one.
constexpr qsizetype kBlockMargin = 64 * 1024;
// Rows reach other connections only when a batch is committed, so this also sets how often a list
// that is being filled can grow.
constexpr int kGamesPerCommit = 4000;
constexpr int kMaxThreads = 6;

QString newConnectionName()
{
    // Qt keeps connections in one registry for the whole process, and adding a name twice replaces
    // the first. The counter is atomic because indexes may be opened on several threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("zel-gameindex-%1").arg(++counter);
}

// The connection closes (and leaves Qt's registry) with this object.
class Connection {
public:
    explicit Connection(const QString &path) : m_name(newConnectionName())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
    }
    ~Connection()
    {
        {
            // The handle lives in a block of its own: Qt wants no QSqlDatabase copy left when the
            // connection is removed.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    QString name() const { return m_name; }
    // Hands the connection over to the caller, who must close and remove it. The name is empty
    // afterwards, so the destructor finds nothing to close.
    QString release()
    {
        QString n = m_name;
        m_name.clear();
        return n;
    }

private:
    QString m_name;
};

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// The offset and length of a game count bytes in the text that was scanned, which is the UTF-8
// copy when there is one. The NOCASE columns, and the indexes made on them, ignore the case of
// ASCII letters, which the prefix search relies on.
const QString kSchema[] = {
    QStringLiteral("CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT)"),
    QStringLiteral("CREATE TABLE games(id INTEGER PRIMARY KEY, offset INTEGER NOT NULL, length INTEGER NOT NULL,"
                   " event TEXT COLLATE NOCASE, site TEXT, date TEXT, round TEXT, white TEXT COLLATE NOCASE,"
                   " black TEXT COLLATE NOCASE, result TEXT,"
                   " white_elo INTEGER, black_elo INTEGER, eco TEXT, plies INTEGER, termination TEXT,"
                   " time_control TEXT, hash INTEGER)"),
    QStringLiteral("CREATE TABLE damaged(game INTEGER, white TEXT, black TEXT, move_number TEXT, move_text TEXT,"
                   " reason TEXT, kept INTEGER, kept_plies INTEGER, message TEXT)"),
};
// Made after the rows are in: quicker than keeping them up to date row by row.
const QString kSearchIndexes[] = {
    QStringLiteral("CREATE INDEX games_white ON games(white)"),
    QStringLiteral("CREATE INDEX games_black ON games(black)"),
    QStringLiteral("CREATE INDEX games_event ON games(event)"),
    QStringLiteral("CREATE INDEX games_date ON games(date)"),
    QStringLiteral("CREATE INDEX games_eco ON games(eco)"),
};

bool setMeta(QSqlDatabase &db, const QString &name, const QString &value, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)"));
    q.addBindValue(name);
    q.addBindValue(value);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Size and modification time in milliseconds, joined by a colon: 1000 bytes changed at 5 ms give
// "1000:5". buildIndex() stores it and isIndexCurrent() compares it.
QString fileStamp(const QFileInfo &info)
{
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

// A collection saved as UTF-16 (with its byte order mark) is indexed, and its games read,
// from a copy in UTF-8 kept beside its index; the index still names the collection's own
// size and time, so the copy is made again whenever the collection changes.
QString textCopyPath(const QString &indexPath)
{
    return indexPath + QStringLiteral(".utf8.pgn");
}

std::optional<QStringDecoder::Encoding> utf16Encoding(QFile &file)
{
    // Peeking leaves the file at its start, so a collection without the mark is scanned from its
    // first byte.
    const QByteArray mark = file.peek(2);
    if (mark == QByteArray("\xFF\xFE", 2))
        return QStringDecoder::Utf16LE;
    if (mark == QByteArray("\xFE\xFF", 2))
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

bool writeTextCopy(QFile &source, QStringDecoder::Encoding encoding, const QString &copyPath,
                   const std::atomic_bool *cancel, QString *why)
{
    // The copy appears under its name only with commit(); an early return leaves no partial copy
    // behind.
    QSaveFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly)) {
        *why = copy.errorString();
        return false;
    }
    // Skips the two bytes of the mark.
    if (!source.seek(2)) {
        *why = source.errorString();
        return false;
    }
    // One decoder serves the whole file because it carries its state over: a surrogate pair split
    // between two reads is joined again.
    QStringDecoder decoder(encoding);
    for (;;) {
        // A cancel leaves *why unset, so the caller has to look at the flag before it reports a
        // failure.
        if (cancel && cancel->load())
            return false;
        const QByteArray bytes = source.read(4 << 20);
        if (source.error() != QFileDevice::NoError) {
            *why = source.errorString();
            return false;
        }
        if (bytes.isEmpty())
            break;
        const QByteArray text = QString(decoder.decode(bytes)).toUtf8();
        if (copy.write(text) != text.size()) {
            *why = copy.errorString();
            return false;
        }
    }
    if (!copy.commit()) {
        *why = copy.errorString();
        return false;
    }
    return true;
}

void removeIndexFiles(const QString &indexPath)
{
    // The side files belong to the old database and must not meet a new one under the same name.
    // Removing a file that does not exist just returns false, which is ignored here.
    for (const char *suffix : {"", "-wal", "-shm", "-journal", ".positions"})
        QFile::remove(indexPath + QLatin1String(suffix));
    QFile::remove(textCopyPath(indexPath));
}

// The archive's records as rows: a record's line is its text in the file; players,
// result, date and time, termination and time control are the record's, the rest comes
// from its PGN. Torn or damaged lines are skipped as the archive's reader skips them.
template <typename Store>
bool indexArchive(QFile &file, Store &store, const std::atomic_bool *cancel, QString *why)
{
    qint64 offset = 0;
    while (!file.atEnd()) {
        if (cancel && cancel->load())
            return false;
        const QByteArray line = file.readLine();
        if (line.isEmpty() && file.error() != QFileDevice::NoError) {
            *why = file.errorString();
            return false;
        }
        const qint64 at = offset;
        // The offset moves on before the line is judged, so skipped lines count too: after lines
        // of 120 and 80 bytes the third starts at 200, whatever the first two held.
        offset += line.size();
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            continue;
        const QJsonObject record = doc.object();
        const QByteArray pgnText = record.value(QStringLiteral("pgn")).toString().toUtf8();
        PgnCollectionScanner scanner(pgnText);
        PgnCollectionScanner::Item item;
        IndexRow r;
        // When the PGN gives no kept game, the row stays at its defaults and is filled from the
        // record below, so the record is still listed.
        if (scanner.next(item) && item.kept)
            r = indexRow(item, pgnText);
        // A record that parses always gets a row in games and none in damaged, whatever the
        // scanner said of its PGN.
        r.kept = true;
        r.damaged = false;
        r.offset = at;
        r.length = line.size();
        // The slots follow the column order of the insert in buildIndex(): event, site, date,
        // round, white, black. So 4 and 5 are the players and 2 is the date.
        r.tags[4] = record.value(QStringLiteral("white")).toString();
        r.tags[5] = record.value(QStringLiteral("black")).toString();
        r.result = record.value(QStringLiteral("result")).toString();
        r.termination = record.value(QStringLiteral("termination")).toString();
        r.timeControl = record.value(QStringLiteral("time_control")).toString();
        const QDateTime when = QDateTime::fromString(record.value(QStringLiteral("date")).toString(), Qt::ISODate);
        // Dots make the date compare like a PGN date: "2024-05-01T10:00:00" becomes "2024.05.01
        // 10:00:00", which a search for "2024.05" finds. A text that is no ISO date is kept as it
        // is.
        r.tags[2] = when.isValid() ? when.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))
                                   : record.value(QStringLiteral("date")).toString();
        // The offset already counts from the start of the file, hence the base of 0.
        if (!store(r, 0))
            return false;
    }
    return true;
}

}  // namespace

QString indexPathFor(const QString &collectionPath, const QString &folder)
{
    const QString absolute = QFileInfo(collectionPath).absoluteFilePath();
    // The digest of the full path keeps collections of the same name in different folders apart,
    // and the same path always leads to the same index.
    const QByteArray digest = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    QString base = QFileInfo(collectionPath).completeBaseName();
    // The readable part is only a help to the eye: "My Games.2024.pgn" gives "My_Games.2024", cut
    // to 40 characters.
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QDir(folder).filePath(base.left(40) + QLatin1Char('-') + QString::fromLatin1(digest)
                                 + QStringLiteral(".sqlite"));
}

bool isIndexCurrent(const QString &collectionPath, const QString &indexPath)
{
    const QFileInfo info(collectionPath);
    if (!info.exists() || !QFileInfo::exists(indexPath) || !QFileInfo::exists(positionIndexPath(indexPath)))
        return false;
    Connection c(indexPath);
    QSqlDatabase db = c.db();
    // The options only take effect when set before the connection is opened.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name, value FROM meta")))
        return false;
    QString version, stamp, complete, copy;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name == QLatin1String("version"))
            version = q.value(1).toString();
        else if (name == QLatin1String("stamp"))
            stamp = q.value(1).toString();
        else if (name == QLatin1String("complete"))
            complete = q.value(1).toString();
        else if (name == QLatin1String("copy"))
            copy = q.value(1).toString();
    }
    // The offsets count bytes of the copy, so without it the index cannot be used.
    if (!copy.isEmpty() && !QFileInfo::exists(textCopyPath(indexPath)))
        return false;
    // A missing meta row leaves its text empty and fails the comparison. An import that was
    // cancelled or broke off still says "0" for complete and is built again.
    return version == QString::number(kSchemaVersion) && complete == QLatin1String("1") && stamp == fileStamp(info);
}

BuildStatus buildIndex(const QString &collectionPath, const QString &indexPath, const BuildOptions &options,
                       QString *error)
{
    QString why;
    const auto failed = [&](const QString &text) {
        if (error)
            *error = text;
        return BuildStatus::Failed;
    };
    QFile file(collectionPath);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    const QFileInfo info(collectionPath);
    // Taken before the games are read: a collection that changes during the build no longer
    // matches its stamp and is indexed again at the next opening.
    const QString stamp = fileStamp(info);
    QDir().mkpath(QFileInfo(indexPath).absolutePath());
    removeIndexFiles(indexPath);
    const std::optional<QStringDecoder::Encoding> utf16 = options.archive ? std::nullopt : utf16Encoding(file);
    if (utf16) {
        if (!writeTextCopy(file, *utf16, textCopyPath(indexPath), options.cancel, &why)) {
            // The flag tells a cancel from a real failure, as both come back as false.
            if (options.cancel && options.cancel->load())
                return BuildStatus::Cancelled;
            return failed(why);
        }
        // From here the copy stands in for the collection, for the offsets as well as for the
        // total of the progress.
        file.close();
        file.setFileName(textCopyPath(indexPath));
        if (!file.open(QIODevice::ReadOnly))
            return failed(file.errorString());
    }

    Connection c(indexPath);
    QSqlDatabase db = c.db();
    if (!db.open())
        return failed(db.lastError().text());
    // The index can always be built again: no syncing while it is written.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=OFF", "PRAGMA cache_size=-16000"})
        if (!exec(db, QString::fromLatin1(pragma), &why))
            return failed(why);
    for (const QString &sql : kSchema)
        if (!exec(db, sql, &why))
            return failed(why);
    // No transaction is open yet, so these rows are stored at once. With complete at "0" from the
    // start, an index that is never finished cannot pass as current.
    if (!setMeta(db, QStringLiteral("version"), QString::number(kSchemaVersion), &why)
        || !setMeta(db, QStringLiteral("path"), info.absoluteFilePath(), &why)
        || !setMeta(db, QStringLiteral("stamp"), stamp, &why) || !setMeta(db, QStringLiteral("complete"), QStringLiteral("0"), &why)
        || !setMeta(db, QStringLiteral("kind"), options.archive ? QStringLiteral("archive") : QStringLiteral("pgn"), &why)
        || (utf16 && !setMeta(db, QStringLiteral("copy"), QStringLiteral("utf8"), &why)))
        return failed(why);
    // Tells the caller that the tables exist: a second connection can open the index now, though
    // it has no rows yet.
    if (options.committed)
        options.committed(0);

    QSqlQuery insertGame(db);
    // Values are bound by position, so the order of the binds in storeRow must follow this column
    // list.
    insertGame.prepare(QStringLiteral(
        "INSERT INTO games(id, offset, length, event, site, date, round, white, black, result, white_elo, black_elo,"
        " eco, plies, termination, time_control, hash) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    QSqlQuery insertDamage(db);
    insertDamage.prepare(QStringLiteral("INSERT INTO damaged(game, white, black, move_number, move_text, reason, kept,"
                                        " kept_plies, message) VALUES(?,?,?,?,?,?,?,?,?)"));

    const qint64 total = file.size();
    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = -1;
    qint64 kept = 0, scanned = 0, uncommitted = 0;
    const auto report = [&](qint64 bytesRead, bool force) {
        if (!options.progress)
            return;
        const qint64 now = clock.elapsed();
        // The first report always goes out because lastReport starts at -1; later ones wait for
        // the interval unless forced.
        if (!force && lastReport >= 0 && now - lastReport < options.progressIntervalMs)
            return;
        lastReport = now;
        IndexProgress p;
        p.games = kept;
        p.bytesRead = bytesRead;
        p.totalBytes = total;
        // At least one millisecond is counted, so the rate never divides by zero.
        const double seconds = std::max<qint64>(now, 1) / 1000.0;
        p.gamesPerSecond = kept / seconds;
        // Assumes that the rest goes as fast as the part before: 25 of 100 MB in 10 s leave 10 *
        // 75 / 25 = 30 s.
        if (bytesRead > 0)
            p.secondsLeft = seconds * double(total - bytesRead) / double(bytesRead);
        options.progress(p);
    };
    // Closes one batch and opens the next. The callback comes after the commit, when other
    // connections can see the rows; false means that either the commit or the new transaction
    // failed.
    const auto commit = [&]() {
        if (!db.commit())
            return false;
        uncommitted = 0;
        if (options.committed)
            options.committed(kept);
        return db.transaction();
    };
    if (!db.transaction())
        return failed(db.lastError().text());

    // Keeps the text for later and returns false, for use inside the row callback; failed() above
    // reports to the caller and ends the build.
    const auto fail = [&why](const QString &text) {
        why = text;
        return false;
    };
    PositionIndexWriter positions(positionIndexPath(indexPath));
    // Stores one scanned game on the building thread, in file order. Only kept games take an id,
    // so ids run from 1 without gaps, and a damaged game can go into both tables.
    const auto storeRow = [&](IndexRow &r, qint64 blockBase) -> bool {
        ++scanned;
        if (r.kept) {
            ++kept;
            insertGame.addBindValue(kept);
            // The row counts from the start of its block: offset 250 in a block that begins at
            // 1000000 is stored as 1000250.
            insertGame.addBindValue(blockBase + r.offset);
            insertGame.addBindValue(r.length);
            for (const QString &tag : r.tags)
                insertGame.addBindValue(tag);
            insertGame.addBindValue(r.result);
            insertGame.addBindValue(r.whiteElo);
            insertGame.addBindValue(r.blackElo);
            insertGame.addBindValue(r.eco);
            insertGame.addBindValue(r.plies);
            insertGame.addBindValue(r.termination);
            insertGame.addBindValue(r.timeControl);
            insertGame.addBindValue(r.hash);
            if (!insertGame.exec())
                return fail(insertGame.lastError().text());
            // The scan cannot know the id, as it works on a block alone, so the positions get
            // their game number here, before they are handed to the writer.
            for (PositionRecord &p : r.positions)
                p.game = std::uint32_t(kept);
            positions.add(r.positions);
        }
        if (r.damaged) {
            r.error.game = r.kept ? int(kept) : int(scanned);
            insertDamage.addBindValue(r.error.game);
            insertDamage.addBindValue(r.error.white);
            insertDamage.addBindValue(r.error.black);
            insertDamage.addBindValue(r.error.moveNumber);
            insertDamage.addBindValue(r.error.moveText);
            insertDamage.addBindValue(r.error.reason);
            insertDamage.addBindValue(r.kept ? 1 : 0);
            insertDamage.addBindValue(r.kept ? r.plies : 0);
            insertDamage.addBindValue(r.error.message());
            if (!insertDamage.exec())
                return fail(insertDamage.lastError().text());
        }
        // Rows count towards the batch even when the game was not kept.
        if (++uncommitted >= kGamesPerCommit && !commit())
            return fail(db.lastError().text());
        return true;
    };
    if (options.archive) {
        if (!indexArchive(file, storeRow, options.cancel, &why)) {
            // Only the open batch is undone; the batches committed before stay in the file.
            db.rollback();
            if (options.cancel && options.cancel->load())
                return BuildStatus::Cancelled;
            return failed(why);
        }
        report(total, true);
    } else {
        // The margin is held to half a block, so that small blocks still leave room for games:
        // with blocks of 1000 bytes it is 500.
        const qsizetype margin = std::min(kBlockMargin, options.blockBytes / 2);
        // Without a set number, half the processors are used within 1 to 6: 8 give 4, 16 give 6,
        // and 1 gives 1.
        const int threads = options.threads > 0 ? options.threads
                                                : std::clamp(QThread::idealThreadCount() / 2, 1, kMaxThreads);
        // One block is read into rows while the rows of the one before go into the tables.
        struct Pending {
            qint64 base = 0;  // file offset of the block's first byte
            bool atEnd = false;
            std::future<BlockScan> scan;
        };
        QByteArray block;
        // Joins the unread rest of the last block with the next read and scans the result on
        // another thread. The file itself is read only on this thread. No value means that the
        // read failed.
        const auto startScan = [&](QByteArray bytes, qint64 base) -> std::optional<Pending> {
            const QByteArray more = file.read(options.blockBytes);
            if (file.error() != QFileDevice::NoError)
                return std::nullopt;
            bytes += more;
            Pending p;
            p.base = base;
            p.atEnd = more.isEmpty() || file.atEnd();
            block = bytes;
            // The lambda holds its own shared copy of the bytes, so the next block may replace
            // this one. It takes options by reference, which holds because the future of
            // std::async waits for its task when destroyed, even on an early return.
            p.scan = std::async(std::launch::async, [bytes, atEnd = p.atEnd, margin, threads, &options] {
                return scanBlock(bytes, atEnd, margin, threads, options.segmentBytes);
            });
            return p;
        };
        std::optional<Pending> pending = startScan(QByteArray(), 0);
        if (!pending)
            return failed(file.errorString());
        for (;;) {
            if (options.cancel && options.cancel->load()) {
                db.rollback();
                return BuildStatus::Cancelled;
            }
            // Waits for the scan; only its result tells where the next block has to begin.
            BlockScan scan = pending->scan.get();
            const qint64 blockBase = pending->base;
            const bool atEnd = pending->atEnd;
            pending.reset();
            if (!atEnd) {
                // With 1000000 bytes scanned from base 0 and 930000 consumed, the next block
                // starts with the last 70000 bytes at base 930000. If nothing was consumed, the
                // block just grows by another read.
                pending = startScan(block.mid(scan.consumed), blockBase + scan.consumed);
                if (!pending)
                    return failed(file.errorString());
            }
            for (IndexRow &r : scan.rows)
                if (!storeRow(r, blockBase))
                    return failed(why);
            // Counts only bytes whose games have been stored, not those being scanned ahead.
            report(blockBase + scan.consumed, false);
            if (!pending)
                break;
        }
    }
    // The last look at the flag: what follows runs to its end even if a cancel arrives.
    if (options.cancel && options.cancel->load()) {
        db.rollback();
        return BuildStatus::Cancelled;
    }
    // Still inside the last batch's transaction, so the search indexes, the remaining rows and the
    // mark of completeness become visible together or not at all.
    for (const QString &sql : kSearchIndexes)
        if (!exec(db, sql, &why))
            return failed(why);
    // Must succeed before the mark is set, since isIndexCurrent() also asks for the position
    // index.
    if (!positions.finish(&why))
        return failed(why);
    if (!setMeta(db, QStringLiteral("complete"), QStringLiteral("1"), &why))
        return failed(why);
    if (!db.commit())
        return failed(db.lastError().text());
    // Moves the write-ahead log into the main file and empties it. The data is already committed,
    // so a failure here changes nothing and is ignored.
    exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), nullptr);
    if (options.committed)
        options.committed(kept);
    // Forced, so that the last report shows the full size even if the interval has not passed.
    report(total, true);
    return BuildStatus::Done;
}

// ---------------------------------------------------------------- reading

GameIndex::GameIndex(QString collectionPath, QString indexPath)
    : m_collection(std::move(collectionPath)), m_index(std::move(indexPath))
{
}

// Removes the connection that connectionName() gave out, so whoever reads through that name must
// have let go of it before.
GameIndex::~GameIndex()
{
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool GameIndex::open(QString *error)
{
    if (isOpen())
        return true;
    // SQLite would create a missing file and open an empty database, hence the check first.
    if (!QFileInfo::exists(m_index)) {
        if (error)
            *error = QStringLiteral("no index at ") + m_index;
        return false;
    }
    Connection c(m_index);
    QSqlDatabase db = c.db();
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // The object now owns the connection, and the local one no longer closes it on leaving.
    m_connection = c.release();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // An index without this row is read as one of a PGN file.
    m_archive = q.exec(QStringLiteral("SELECT value FROM meta WHERE name = 'kind'")) && q.next()
             && q.value(0).toString() == QLatin1String("archive");
    const bool copied = q.exec(QStringLiteral("SELECT value FROM meta WHERE name = 'copy'")) && q.next()
                     && !q.value(0).toString().isEmpty();
    // The offsets are only valid in the file that was scanned, so the same choice as in
    // buildIndex() is made here.
    m_text = copied ? textCopyPath(m_index) : m_collection;
    return true;
}

// Counts the committed rows, so during an import it grows batch by batch. An index that is not
// open and a failed query both give 0.
qint64 GameIndex::gameCount() const
{
    if (!isOpen())
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM games")) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Reads the bytes of a game and up to before bytes ahead of it, whose number goes to *taken. The
// file is opened anew for each call.
std::optional<QByteArray> GameIndex::_read(qint64 id, int before, int *taken, QString *error) const
{
    const auto failed = [&](const QString &text) -> std::optional<QByteArray> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!isOpen())
        return failed(QStringLiteral("the index is not open"));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT offset, length FROM games WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return failed(QStringLiteral("no game %1 in the index").arg(id));
    const qint64 length = q.value(1).toLongLong();
    qint64 offset = q.value(0).toLongLong();
    QFile file(m_text);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    // Catches a collection that has become shorter since; other changes only show when the text is
    // parsed.
    if (offset < 0 || length < 0 || offset + length > file.size())
        return failed(QStringLiteral("the collection changed since it was indexed"));
    // Nothing lies ahead of the file's start: with before at 1, a game at offset 500 is read from
    // 499 and *taken is 1, while one at offset 0 gives 0.
    const qint64 extra = std::min<qint64>(before, offset);
    offset -= extra;
    if (taken)
        *taken = int(extra);
    if (!file.seek(offset))
        return failed(file.errorString());
    QByteArray text = file.read(length + extra);
    if (text.size() != length + extra)
        return failed(file.errorString());
    return text;
}

std::optional<QByteArray> GameIndex::gameText(qint64 id, QString *error) const
{
    // These are the bytes as they stand in the file; for an archive that is the whole JSON line,
    // not the PGN.
    return _read(id, 0, nullptr, error);
}

std::optional<PgnGame> GameIndex::readGame(qint64 id, QString *error) const
{
    // With the byte before the game, the reading starts as it did within the file (a
    // line start, and no byte-order mark but at the file's start).
    int before = 0;
    std::optional<QByteArray> text = _read(id, m_archive ? 0 : 1, &before, error);
    if (!text)
        return std::nullopt;
    if (m_archive) {
        // An archive record: the game is the PGN inside its line.
        const QJsonDocument doc = QJsonDocument::fromJson(text->trimmed());
        if (!doc.isObject()) {
            if (error)
                *error = QStringLiteral("record %1 could not be read again: the archive changed since it was indexed").arg(id);
            return std::nullopt;
        }
        text = doc.object().value(QStringLiteral("pgn")).toString().toUtf8();
        // The text is now the PGN alone, with nothing ahead of it.
        before = 0;
    }
    PgnCollectionScanner scanner(*text, before);
    PgnCollectionScanner::Item item;
    // The game was kept when it was indexed, so a different answer now means that other bytes lie
    // at its place.
    if (!scanner.next(item) || !item.kept) {
        if (error)
            *error = QStringLiteral("game %1 could not be read again: the collection changed since it was indexed").arg(id);
        return std::nullopt;
    }
    return std::move(item.game);
}

// Writes the games in the order of ids. Without append the target is replaced only at the end, so
// a failure leaves the old file untouched; with append the games go straight into it, and those
// written before a failure stay.
bool GameIndex::exportGames(const std::vector<qint64> &ids, const QString &path, bool append, QString *error) const
{
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray before;  // what separates the games from what the file already holds
    if (append) {
        QFile old(path);
        if (old.exists() && old.size() > 0) {
            if (!old.open(QIODevice::ReadOnly) || !old.seek(std::max<qint64>(0, old.size() - 2)))
                return failed(old.errorString());
            const QByteArray tail = old.read(2);
            // Makes up what is missing to one blank line: nothing after two line ends, one more
            // after a single one, two after text that ends without any.
            before = tail.endsWith("\n\n") ? QByteArray() : tail.endsWith('\n') ? QByteArray("\n") : QByteArray("\n\n");
        }
    }
    QSaveFile replaced(path);
    QFile appended(path);
    QIODevice *out = append ? static_cast<QIODevice *>(&appended) : &replaced;
    if (!(append ? appended.open(QIODevice::WriteOnly | QIODevice::Append) : replaced.open(QIODevice::WriteOnly)))
        return failed(append ? appended.errorString() : replaced.errorString());
    if (!before.isEmpty())
        out->write(before);
    for (size_t i = 0; i < ids.size(); ++i) {
        QByteArray text;
        // An archive game is parsed and written out as PGN; a game of a PGN file is copied byte
        // for byte, which keeps its own layout.
        if (m_archive) {
            const std::optional<PgnGame> game = readGame(ids[i], error);
            if (!game)
                return false;
            text = pgn::writeGame(*game).toUtf8();
        } else {
            const std::optional<QByteArray> bytes = gameText(ids[i], error);
            if (!bytes)
                return false;
            text = *bytes;
        }
        // Line ends at the tail vary from game to game, so they are cut and set anew: one blank
        // line between games and a single line end after the last.
        while (text.endsWith('\n') || text.endsWith('\r'))
            text.chop(1);
        text += i + 1 < ids.size() ? "\n\n" : "\n";
        if (out->write(text) != text.size())
            return failed(out->errorString());
    }
    if (!append && !replaced.commit())
        return failed(replaced.errorString());
    return true;
}

// Lists the damaged games in the order the scan stored them, which is that of the file. The list
// is also empty when the index is not open or the query fails.
std::vector<DamagedGame> GameIndex::damagedGames() const
{
    std::vector<DamagedGame> out;
    if (!isOpen())
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT game, white, black, move_number, move_text, reason, kept, kept_plies, message"
                               " FROM damaged ORDER BY rowid")))
        return out;
    while (q.next()) {
        DamagedGame d;
        d.game = q.value(0).toInt();
        d.white = q.value(1).toString();
        d.black = q.value(2).toString();
        d.moveNumber = q.value(3).toString();
        d.moveText = q.value(4).toString();
        d.reason = q.value(5).toString();
        d.kept = q.value(6).toInt() != 0;
        d.keptPlies = q.value(7).toInt();
        d.message = q.value(8).toString();
        out.push_back(d);
    }
    return out;
}

}  // namespace gamedb
