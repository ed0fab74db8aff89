#pragma once
// An opened PGN collection: its index (built when missing or stale: on the caller's
// thread for small files, on a worker with progress for large ones), the game list over
// it, its damaged games and its games read on demand. The list fills while the worker
// indexes; a cancelled import leaves the games indexed so far in the list.

#include "gameindex.h"
#include "gameindexjob.h"
#include "gametablemodel.h"
#include "positionindex.h"

#include <QObject>

#include <memory>

namespace gamedb {

class GameCollection : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Importing, Ready, Failed };
    // Files up to this size are indexed at once, larger ones on the worker.
    static constexpr qint64 kForegroundBytes = 4 << 20;

    // archive: the file is the game archive, not a PGN file.
    GameCollection(QString collectionPath, QString indexFolder, QObject *parent = nullptr, bool archive = false);
    ~GameCollection() override;

    // Opens the collection; false with *error when the file cannot be read or indexed.
    bool open(QString *error, qint64 foregroundBytes = kForegroundBytes);
    State state() const { return m_state; }
    QString collectionPath() const { return m_collection; }
    QString indexPath() const { return m_indexPath; }
    GameTableModel *model() const { return m_model; }
    GameIndex *index() const { return m_index.get(); }
    qint64 gameCount() const { return m_count; }
    std::optional<PgnGame> readGame(qint64 id, QString *error) const;
    std::vector<DamagedGame> damagedGames() const;
    // The opening explorer's index once the import is complete, or null.
    const PositionIndex *positions();
    IndexProgress progress() const { return m_job ? m_job->lastProgress() : IndexProgress(); }
    void cancelImport();
    // Waits for the worker (tests and tools); true when the import ended.
    bool waitForImport(int milliseconds);

signals:
    void progressed(const gamedb::IndexProgress &progress);
    void countChanged(qint64 games);
    void importFinished(gamedb::BuildStatus status, const QString &error);

private:
    bool _openIndex(QString *error);
    QString m_collection, m_indexPath;
    std::unique_ptr<GameIndex> m_index;
    GameTableModel *m_model = nullptr;
    GameIndexJob *m_job = nullptr;
    std::unique_ptr<PositionIndex> m_positions;
    bool m_archive = false;
    State m_state = State::Closed;
    qint64 m_count = 0;
};

}  // namespace gamedb
