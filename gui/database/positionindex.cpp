/*
 * Stores which move was played from which position in which game, and answers lookups by position
 * key. addGamePositions makes a game's records; PositionIndexWriter gathers them into runs, each
 * sorted and appended by a background thread, and finish() adds a footer with the run lengths. The
 * runs are never merged: PositionIndex maps the file, does a binary search in each run and
 * combines what it finds. Both sides depend on the order of recordLess and on the same memory
 * layout of PositionRecord.
 */
#include "positionindex.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <thread>

namespace gamedb {

namespace {

// Orders by key, then move, then game, so a position's records lie together in a run and those of
// one move lie together within them. The lookups need exactly this order; changing it makes
// existing files unreadable for them.
inline bool recordLess(const PositionRecord &a, const PositionRecord &b)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (a.move != b.move)
        return a.move < b.move;
    return a.game < b.game;
}

struct RecordLess {
    bool operator()(const PositionRecord &a, const PositionRecord &b) const { return recordLess(a, b); }
};

// Sorts in four parts on their own threads, then merges them.
void sortRecords(std::vector<PositionRecord> &records)
{
    const size_t n = records.size();
    if (n < 65536) {
        std::sort(records.begin(), records.end(), RecordLess());
        return;
    }
    // Multiplying before dividing makes at(4) the exact end for any length: 65537 records split at
    // 16384, 32768 and 49152, and the last part takes the extra one.
    const auto at = [&](size_t quarter) { return records.begin() + std::ptrdiff_t(n * quarter / 4); };
    {
        std::vector<std::thread> workers;
        for (size_t q = 1; q < 4; ++q)
            workers.emplace_back([&, q] { std::sort(at(q), at(q + 1), RecordLess()); });
        std::sort(at(0), at(1), RecordLess());
        for (std::thread &w : workers)
            w.join();
    }
    // The two halves do not overlap and can be merged at the same time, but the last merge reads
    // both, so it has to wait for the join.
    std::thread upper([&] { std::inplace_merge(at(2), at(3), at(4), RecordLess()); });
    std::inplace_merge(at(0), at(1), at(2), RecordLess());
    upper.join();
    std::inplace_merge(at(0), at(2), at(4), RecordLess());
}

// Writes the records as they lie in memory, since the reader uses the mapped file as an array of
// them without converting.
bool writeRecords(QFile &f, const PositionRecord *records, size_t count)
{
    const qint64 bytes = qint64(count * sizeof(PositionRecord));
    return f.write(reinterpret_cast<const char *>(records), bytes) == bytes;
}

}  // namespace

QString positionIndexPath(const QString &indexPath)
{
    return indexPath + QStringLiteral(".positions");
}

std::uint16_t positionInfo(const QString &result, int whiteElo, int blackElo)
{
    // 3 stands for any other result; such a game is counted by moves() but adds to no outcome.
    std::uint16_t outcome = 3;
    if (result == QLatin1String("1-0"))
        outcome = 0;
    else if (result == QLatin1String("1/2-1/2"))
        outcome = 1;
    else if (result == QLatin1String("0-1"))
        outcome = 2;
    int rating = 0;
    // The average when both ratings are known, otherwise the one that is, or 0 for none.
    if (whiteElo > 0 && blackElo > 0)
        rating = (whiteElo + blackElo) / 2;
    else
        rating = std::max(whiteElo, blackElo);
    rating = std::clamp(rating, 0, 16383);
    // The outcome takes the low two bits and the rating the 14 above, hence the limit of 16383. A
    // draw between 2400 and 2500 gives 2450 * 4 + 1 = 9801.
    return std::uint16_t(outcome | (rating << 2));
}

void addGamePositions(const ChessBoard &start, const std::vector<ChessMove> &moves, std::uint32_t game,
                      std::uint16_t info, std::vector<PositionRecord> &out)
{
    ChessBoard board = start;
    // out may already hold other games, so the search for repeats starts at this game's first
    // record.
    const size_t first = out.size();
    const size_t n = std::min(moves.size(), size_t(kExplorerPlies));
    for (size_t i = 0; i < n; ++i) {
        const PositionRecord r{board.position().key(), game, std::uint16_t(moves[i]), info};
        // A position the game reaches again with the same move counts the game once.
        const bool seen = std::any_of(out.begin() + std::ptrdiff_t(first), out.end(),
                                      [&r](const PositionRecord &o) { return o.key == r.key && o.move == r.move; });
        if (!seen)
            out.push_back(r);
        // The key is taken before the move is made: a record names the position a move was played
        // from. A move the board refuses ends the game's records, as no further position is known.
        if (!board.push(moves[i]))
            break;
    }
}

// ---------------------------------------------------------------- writing

namespace {
constexpr std::uint64_t kFooterMagic = 0x5a454c504f533031ull;  // "ZELPOS01"
}

// One run being sorted and appended on its own thread.
class PositionRunTask {
public:
    PositionRunTask(std::vector<PositionRecord> records, QFile *file)
        : m_records(std::move(records)), m_thread([this, file] {
              sortRecords(m_records);
              m_ok = writeRecords(*file, m_records.data(), m_records.size());
          })
    {
    }
    // Waits for the run; false when it could not be written.
    bool join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_ok;
    }
    size_t size() const { return m_records.size(); }
    ~PositionRunTask() { join(); }

private:
    std::vector<PositionRecord> m_records;
    bool m_ok = false;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses m_records and m_ok. m_ok may be read only after join().
    std::thread m_thread;
};

PositionIndexWriter::PositionIndexWriter(QString path, size_t runRecords)
    : m_path(std::move(path)), m_runRecords(std::max<size_t>(runRecords, 1))
{
    // The old index goes away first and the new one grows under another name, so a file at m_path
    // is one that finish() completed.
    QFile::remove(m_path);
    m_file = std::make_unique<QFile>(m_path + QStringLiteral(".part"));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_error = m_file->errorString();
}

PositionIndexWriter::~PositionIndexWriter()
{
    // The task writes to m_file, so it must end before the file is closed and removed. After a
    // successful finish() m_file is null and the index stays.
    m_task.reset();
    if (m_file) {
        m_file->close();
        m_file->remove();
    }
}

bool PositionIndexWriter::_waitRun()
{
    if (!m_task)
        return true;
    const bool ok = m_task->join();
    // Lengths are noted in the order the runs were appended, which is how the reader finds their
    // borders.
    m_runLengths.push_back(m_task->size());
    m_task.reset();
    if (!ok && m_error.isEmpty())
        m_error = m_file->errorString();
    return ok;
}

void PositionIndexWriter::_startRun()
{
    // Just one run is in work at a time, because all of them append to the same file. The caller
    // goes on filling the next buffer meanwhile, so memory holds about two runs.
    if (!_waitRun())
        return;
    m_task = std::make_unique<PositionRunTask>(std::move(m_buffer), m_file.get());
    // A moved-from vector has no promised content, so a new one takes its place. The reserve stops
    // at 1048576 records even for longer runs.
    m_buffer = std::vector<PositionRecord>();
    m_buffer.reserve(std::min<size_t>(m_runRecords, size_t(1) << 20));
}

void PositionIndexWriter::add(const std::vector<PositionRecord> &records)
{
    // After a failure records are dropped silently; finish() reports the error.
    if (!m_error.isEmpty())
        return;
    m_buffer.insert(m_buffer.end(), records.begin(), records.end());
    if (m_buffer.size() >= m_runRecords)
        _startRun();
}

bool PositionIndexWriter::finish(QString *error)
{
    if (m_error.isEmpty() && !m_buffer.empty())
        _startRun();
    // The footer must follow the last run, and that run's failure has to be known before it is
    // written.
    _waitRun();
    if (m_error.isEmpty()) {
        // The footer: the runs' lengths, their count and a mark.
        std::vector<std::uint64_t> footer = m_runLengths;
        // Runs of 5 and 3 records give the words 5, 3, 2 and the mark, 32 bytes. An index without
        // records is the count 0 and the mark, the 16 bytes that open() takes as the least size.
        footer.push_back(m_runLengths.size());
        footer.push_back(kFooterMagic);
        const qint64 bytes = qint64(footer.size() * sizeof(std::uint64_t));
        if (m_file->write(reinterpret_cast<const char *>(footer.data()), bytes) != bytes || !m_file->flush())
            m_error = m_file->errorString();
    }
    if (m_error.isEmpty()) {
        m_file->close();
        // QFile::rename does not replace an existing file.
        QFile::remove(m_path);
        if (!m_file->rename(m_path))
            m_error = QStringLiteral("cannot write ") + m_path;
        else
            m_file.reset();
    }
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

PositionIndex::PositionIndex(const QString &path) : m_file(path) {}

PositionIndex::~PositionIndex() = default;

bool PositionIndex::open(QString *error)
{
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        m_runs.clear();
        m_count = 0;
        return false;
    };
    if (!m_file.open(QIODevice::ReadOnly))
        return failed(m_file.errorString());
    const qint64 size = m_file.size();
    if (size < 16)
        return failed(QStringLiteral("the position index is damaged"));
    uchar *map = m_file.map(0, size);
    if (!map)
        return failed(m_file.errorString());
    // Counts 8-byte words back from the end: word(1) is the mark, word(2) the number of runs, and
    // the first run's length is word(runs + 2).
    const auto word = [&](qint64 fromEnd) {
        std::uint64_t w;
        std::memcpy(&w, map + size - fromEnd * 8, 8);
        return w;
    };
    const std::uint64_t runs = word(2);
    if (word(1) != kFooterMagic || runs > std::uint64_t(size / 8))
        return failed(QStringLiteral("the position index is damaged"));
    const qint64 footer = qint64(runs + 2) * 8;
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < runs; ++i)
        total += word(qint64(runs + 2 - i));
    // Records and footer must account for the whole file: runs of 5 and 3 need eight records plus
    // 32 bytes.
    if (qint64(total) * qint64(sizeof(PositionRecord)) + footer != size)
        return failed(QStringLiteral("the position index is damaged"));
    const auto *records = reinterpret_cast<const PositionRecord *>(map);
    for (std::uint64_t i = 0; i < runs; ++i) {
        const std::uint64_t n = word(qint64(runs + 2 - i));
        // The runs point into the mapping, so they are usable only while m_file keeps it.
        m_runs.push_back({records, records + n});
        records += n;
    }
    m_count = qint64(total);
    return true;
}

std::vector<ExplorerMove> PositionIndex::moves(std::uint64_t key) const
{
    std::vector<ExplorerMove> out;
    std::vector<double> ratingSums;
    // Zero for move and game sorts before or level with every record of the key, so lower_bound
    // lands on the first of them.
    const PositionRecord probe{key, 0, 0, 0};
    for (const Run &run : m_runs) {
        for (const PositionRecord *r = std::lower_bound(run.begin, run.end, probe, RecordLess());
             r != run.end && r->key == key; ++r) {
            auto it = std::find_if(out.begin(), out.end(), [r](const ExplorerMove &m) { return m.move == r->move; });
            if (it == out.end()) {
                out.push_back(ExplorerMove{});
                out.back().move = r->move;
                ratingSums.push_back(0);
                // push_back may have moved the elements, so the iterator is taken anew. ratingSums
                // grows in step with out and shares its positions.
                it = out.end() - 1;
            }
            ExplorerMove &m = *it;
            ++m.games;
            switch (r->info & 3) {
            case 0: ++m.whiteWins; break;
            case 1: ++m.draws; break;
            case 2: ++m.blackWins; break;
            default: break;
            }
            // A rating of 0 means unknown; such games count as played but stay out of the average.
            if (const int rating = r->info >> 2; rating > 0) {
                ++m.ratedGames;
                ratingSums[size_t(it - out.begin())] += rating;
            }
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].ratedGames > 0)
            out[i].averageRating = ratingSums[i] / double(out[i].ratedGames);
    // Most played first; equal counts go by the move's value, so the order does not depend on the
    // runs.
    std::stable_sort(out.begin(), out.end(), [](const ExplorerMove &a, const ExplorerMove &b) {
        return a.games != b.games ? a.games > b.games : a.move < b.move;
    });
    return out;
}

std::vector<qint64> PositionIndex::games(std::uint64_t key, ChessMove move, size_t limit) const
{
    std::vector<qint64> out;
    const PositionRecord probe{key, 0, std::uint16_t(move), 0};
    for (const Run &run : m_runs)
        for (const PositionRecord *r = std::lower_bound(run.begin, run.end, probe, RecordLess());
             r != run.end && r->key == key && r->move == std::uint16_t(move); ++r)
            out.push_back(r->game);
    // Each run is ordered by game, but their results are simply strung together. Sorting comes
    // before the cut, so the limit keeps the lowest game numbers.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

}  // namespace gamedb
