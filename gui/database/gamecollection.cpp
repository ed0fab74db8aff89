/*
 * Brings a collection into one of three states by three routes: a current index is opened as it
 * is, a small file is indexed before open() returns, and a larger one goes to a worker job whose
 * signals move the state on. The index's connection name is handed to the table model, which reads
 * the rows through it. A null m_index means that nothing can be read yet, and the reading methods
 * test for it.
 */
#include "gamecollection.h"

#include "platform/memoryinfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace gamedb {

GameCollection::GameCollection(QString collectionPath, QString indexFolder, QObject *parent, bool archive)
    : QObject(parent), m_collection(std::move(collectionPath)),
      m_indexPath(indexPathFor(m_collection, indexFolder)), m_model(new GameTableModel(this)), m_archive(archive)
{
}

GameCollection::~GameCollection()
{
    delete m_job;  // cancels and waits for the worker
    // The list keeps no query open: its connection may go before it.
    const QSignalBlocker quiet(m_model);
    m_model->setConnection(QString());
}

bool GameCollection::_openIndex(QString *error)
{
    m_index = std::make_unique<GameIndex>(m_collection, m_indexPath);
    if (!m_index->open(error)) {
        // A half-opened index is dropped, so a non-null m_index stands for one that opened.
        m_index.reset();
        return false;
    }
    m_model->setConnection(m_index->connectionName());
    m_count = m_index->gameCount();
    return true;
}

bool GameCollection::open(QString *error, qint64 foregroundBytes)
{
    const QFileInfo info(m_collection);
    if (!info.isFile() || !info.isReadable()) {
        if (error)
            *error = info.exists() ? QStringLiteral("cannot read %1").arg(m_collection)
                                   : QStringLiteral("%1 does not exist").arg(m_collection);
        m_state = State::Failed;
        return false;
    }
    if (isIndexCurrent(m_collection, m_indexPath)) {
        m_state = _openIndex(error) ? State::Ready : State::Failed;
        return m_state == State::Ready;
    }
    // This route blocks the caller and emits neither countChanged nor importFinished; the state is
    // settled on return.
    if (info.size() <= foregroundBytes) {
        BuildOptions o;
        o.archive = m_archive;
        if (buildIndex(m_collection, m_indexPath, o, error) != BuildStatus::Done) {
            m_state = State::Failed;
            return false;
        }
        m_state = _openIndex(error) ? State::Ready : State::Failed;
        return m_state == State::Ready;
    }
    // From here true only means that the import has begun; its outcome comes with importFinished.
    m_state = State::Importing;
    m_job = new GameIndexJob(this);
    connect(m_job, &GameIndexJob::ready, this, [this] {
        QString why;
        _openIndex(&why);
    });
    connect(m_job, &GameIndexJob::committed, this, [this](qint64 games) {
        if (!m_index)
            return;
        m_count = games;
        m_model->refresh();
        emit countChanged(games);
    });
    connect(m_job, &GameIndexJob::progress, this, &GameCollection::progressed);
    connect(m_job, &GameIndexJob::finished, this, [this](BuildStatus status, const QString &why) {
        // A cancelled import ends as Ready too, since the batches committed before it stopped can
        // be listed and read.
        m_state = status == BuildStatus::Failed ? State::Failed : State::Ready;
        // The import's blocks and runs are gone: their memory goes back to the system.
        MemoryInfo::releaseFreeMemory();
        if (m_index) {
            m_count = m_index->gameCount();
            m_model->refresh();
            emit countChanged(m_count);
        }
        emit importFinished(status, why);
    });
    m_job->start(m_collection, m_indexPath, m_archive);
    return true;
}

std::optional<PgnGame> GameCollection::readGame(qint64 id, QString *error) const
{
    if (!m_index) {
        if (error)
            *error = QStringLiteral("the collection is not open");
        return std::nullopt;
    }
    return m_index->readGame(id, error);
}

std::vector<DamagedGame> GameCollection::damagedGames() const
{
    return m_index ? m_index->damagedGames() : std::vector<DamagedGame>();
}

const PositionIndex *GameCollection::positions()
{
    if (m_positions)
        return m_positions.get();
    // Ready also follows a cancelled import, so the index is checked for completeness as well. A
    // failed try is not remembered, and the next call tries again.
    if (m_state != State::Ready || !isIndexCurrent(m_collection, m_indexPath))
        return nullptr;
    auto index = std::make_unique<PositionIndex>(positionIndexPath(m_indexPath));
    QString error;
    if (!index->open(&error))
        return nullptr;
    m_positions = std::move(index);
    return m_positions.get();
}

void GameCollection::cancelImport()
{
    if (m_job)
        m_job->cancel();
}

bool GameCollection::waitForImport(int milliseconds)
{
    // Zero gives up at once while an import runs; a negative time waits without limit.
    const QDeadlineTimer deadline(milliseconds);
    while (m_state == State::Importing) {
        if (deadline.hasExpired())
            return false;
        // Signals queued to this thread are delivered here; the state leaves Importing in the
        // handler of finished.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace gamedb
