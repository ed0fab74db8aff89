#include "positionindex.h"

#include <QFileInfo>

#include <algorithm>
#include <queue>
#include <thread>

namespace gamedb {

namespace {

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
    const auto at = [&](size_t quarter) { return records.begin() + std::ptrdiff_t(n * quarter / 4); };
    {
        std::vector<std::thread> workers;
        for (size_t q = 1; q < 4; ++q)
            workers.emplace_back([&, q] { std::sort(at(q), at(q + 1), RecordLess()); });
        std::sort(at(0), at(1), RecordLess());
        for (std::thread &w : workers)
            w.join();
    }
    std::thread upper([&] { std::inplace_merge(at(2), at(3), at(4), RecordLess()); });
    std::inplace_merge(at(0), at(1), at(2), RecordLess());
    upper.join();
    std::inplace_merge(at(0), at(2), at(4), RecordLess());
}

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
    std::uint16_t outcome = 3;
    if (result == QLatin1String("1-0"))
        outcome = 0;
    else if (result == QLatin1String("1/2-1/2"))
        outcome = 1;
    else if (result == QLatin1String("0-1"))
        outcome = 2;
    int rating = 0;
    if (whiteElo > 0 && blackElo > 0)
        rating = (whiteElo + blackElo) / 2;
    else
        rating = std::max(whiteElo, blackElo);
    rating = std::clamp(rating, 0, 16383);
    return std::uint16_t(outcome | (rating << 2));
}

void addGamePositions(const ChessBoard &start, const std::vector<ChessMove> &moves, std::uint32_t game,
                      std::uint16_t info, std::vector<PositionRecord> &out)
{
    ChessBoard board = start;
    const size_t first = out.size();
    const size_t n = std::min(moves.size(), size_t(kExplorerPlies));
    for (size_t i = 0; i < n; ++i) {
        const PositionRecord r{board.position().key(), game, std::uint16_t(moves[i]), info};
        // A position the game reaches again with the same move counts the game once.
        const bool seen = std::any_of(out.begin() + std::ptrdiff_t(first), out.end(),
                                      [&r](const PositionRecord &o) { return o.key == r.key && o.move == r.move; });
        if (!seen)
            out.push_back(r);
        if (!board.push(moves[i]))
            break;
    }
}

// ---------------------------------------------------------------- writing

PositionIndexWriter::PositionIndexWriter(QString path, size_t runRecords)
    : m_path(std::move(path)), m_runRecords(std::max<size_t>(runRecords, 1))
{
    QFile::remove(m_path);
}

PositionIndexWriter::~PositionIndexWriter()
{
    for (const QString &run : m_runs)
        QFile::remove(run);
}

void PositionIndexWriter::add(const std::vector<PositionRecord> &records)
{
    if (!m_error.isEmpty())
        return;
    for (const PositionRecord &r : records) {
        m_buffer.push_back(r);
        if (m_buffer.size() >= m_runRecords && !_flushRun(&m_error))
            return;
    }
}

bool PositionIndexWriter::_flushRun(QString *error)
{
    sortRecords(m_buffer);
    const QString run = m_path + QStringLiteral(".run%1").arg(m_runs.size());
    QFile f(run);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeRecords(f, m_buffer.data(), m_buffer.size())) {
        if (error)
            *error = f.errorString();
        return false;
    }
    m_runs.push_back(run);
    m_buffer.clear();
    return true;
}

bool PositionIndexWriter::finish(QString *error)
{
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return false;
    }
    const QString partial = m_path + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    if (m_runs.empty()) {
        sortRecords(m_buffer);
        if (!writeRecords(out, m_buffer.data(), m_buffer.size())) {
            if (error)
                *error = out.errorString();
            return false;
        }
    } else {
        if (!m_buffer.empty() && !_flushRun(error))
            return false;
        // A k-way merge of the runs through small read buffers.
        struct Source {
            QFile file;
            std::vector<PositionRecord> buffer;
            size_t at = 0;
            bool refill()
            {
                buffer.resize(16384);
                const qint64 got = file.read(reinterpret_cast<char *>(buffer.data()), qint64(buffer.size() * sizeof(PositionRecord)));
                buffer.resize(got > 0 ? size_t(got) / sizeof(PositionRecord) : 0);
                at = 0;
                return !buffer.empty();
            }
        };
        std::vector<std::unique_ptr<Source>> sources;
        for (const QString &run : m_runs) {
            auto s = std::make_unique<Source>();
            s->file.setFileName(run);
            if (!s->file.open(QIODevice::ReadOnly)) {
                if (error)
                    *error = s->file.errorString();
                return false;
            }
            if (s->refill())
                sources.push_back(std::move(s));
        }
        const auto later = [&sources](size_t a, size_t b) {
            const Source &x = *sources[a], &y = *sources[b];
            return recordLess(y.buffer[y.at], x.buffer[x.at]);
        };
        std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
        for (size_t i = 0; i < sources.size(); ++i)
            heap.push(i);
        std::vector<PositionRecord> pending;
        pending.reserve(16384);
        while (!heap.empty()) {
            const size_t i = heap.top();
            heap.pop();
            Source &s = *sources[i];
            pending.push_back(s.buffer[s.at]);
            if (++s.at < s.buffer.size() || s.refill())
                heap.push(i);
            if (pending.size() == pending.capacity()) {
                if (!writeRecords(out, pending.data(), pending.size())) {
                    if (error)
                        *error = out.errorString();
                    return false;
                }
                pending.clear();
            }
        }
        if (!writeRecords(out, pending.data(), pending.size())) {
            if (error)
                *error = out.errorString();
            return false;
        }
    }
    out.close();
    QFile::remove(m_path);
    if (!QFile::rename(partial, m_path)) {
        if (error)
            *error = QStringLiteral("cannot write ") + m_path;
        return false;
    }
    for (const QString &run : m_runs)
        QFile::remove(run);
    m_runs.clear();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return true;
}

// ---------------------------------------------------------------- reading

PositionIndex::PositionIndex(const QString &path) : m_file(path) {}

PositionIndex::~PositionIndex() = default;

bool PositionIndex::open(QString *error)
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    const qint64 size = m_file.size();
    if (size % qint64(sizeof(PositionRecord)) != 0) {
        if (error)
            *error = QStringLiteral("the position index is damaged");
        return false;
    }
    m_count = size / qint64(sizeof(PositionRecord));
    if (m_count == 0)
        return true;
    uchar *map = m_file.map(0, size);
    if (!map) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    m_records = reinterpret_cast<const PositionRecord *>(map);
    return true;
}

const PositionRecord *PositionIndex::_lower(std::uint64_t key, std::uint16_t move) const
{
    const PositionRecord probe{key, 0, move, 0};
    return std::lower_bound(m_records, m_records + m_count, probe, recordLess);
}

std::vector<ExplorerMove> PositionIndex::moves(std::uint64_t key) const
{
    std::vector<ExplorerMove> out;
    if (!m_records)
        return out;
    double ratingSum = 0;
    for (const PositionRecord *r = _lower(key, 0); r != m_records + m_count && r->key == key; ++r) {
        if (out.empty() || out.back().move != r->move) {
            if (!out.empty() && out.back().ratedGames > 0)
                out.back().averageRating = ratingSum / double(out.back().ratedGames);
            ratingSum = 0;
            out.push_back(ExplorerMove{});
            out.back().move = r->move;
        }
        ExplorerMove &m = out.back();
        ++m.games;
        switch (r->info & 3) {
        case 0: ++m.whiteWins; break;
        case 1: ++m.draws; break;
        case 2: ++m.blackWins; break;
        default: break;
        }
        if (const int rating = r->info >> 2; rating > 0) {
            ++m.ratedGames;
            ratingSum += rating;
        }
    }
    if (!out.empty() && out.back().ratedGames > 0)
        out.back().averageRating = ratingSum / double(out.back().ratedGames);
    std::stable_sort(out.begin(), out.end(), [](const ExplorerMove &a, const ExplorerMove &b) { return a.games > b.games; });
    return out;
}

std::vector<qint64> PositionIndex::games(std::uint64_t key, ChessMove move, size_t limit) const
{
    std::vector<qint64> out;
    if (!m_records)
        return out;
    for (const PositionRecord *r = _lower(key, std::uint16_t(move));
         r != m_records + m_count && r->key == key && r->move == std::uint16_t(move) && out.size() < limit; ++r)
        if (out.empty() || out.back() != r->game)
            out.push_back(r->game);  // a game repeating the position plays it once in the list
    return out;
}

}  // namespace gamedb
