/*
 * Runs buildIndex on a worker thread and turns its callbacks into signals on the job's own thread.
 * The worker leaves the job's fields alone: it posts queued calls, which update m_last, emit the
 * signals and at the end call _ended to remove the thread. The cancel flag is the one thing both
 * threads use directly, so it is atomic.
 */
#include "gameindexjob.h"

#include <QPointer>

namespace gamedb {

GameIndexJob::GameIndexJob(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<gamedb::IndexProgress>();
    qRegisterMetaType<gamedb::BuildStatus>();
}

GameIndexJob::~GameIndexJob()
{
    if (!m_thread)
        return;
    // Set before the wait, which would otherwise last until the whole build is done.
    m_cancel->store(true);
    m_thread->wait();
    delete m_thread;
}

bool GameIndexJob::start(const QString &collectionPath, const QString &indexPath, bool archive)
{
    if (m_thread)
        return false;
    // A fresh flag for each build, so that an earlier cancel() does not stop this one.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_last = IndexProgress();
    QPointer<GameIndexJob> self(this);
    auto cancelFlag = m_cancel;
    m_thread = QThread::create([self, cancelFlag, collectionPath, indexPath, archive] {
        // Everything reaches the job through its event loop; a job gone meanwhile
        // hears nothing.
        const auto post = [self](auto f) {
            if (GameIndexJob *job = self.data())
                QMetaObject::invokeMethod(job, f, Qt::QueuedConnection);
        };
        BuildOptions o;
        o.archive = archive;
        o.cancel = cancelFlag.get();
        bool announced = false;
        o.committed = [&](qint64 games) {
            if (!announced) {
                announced = true;
                post([self] {
                    if (self)
                        emit self->ready();
                });
            }
            post([self, games] {
                if (self)
                    emit self->committed(games);
            });
        };
        o.progress = [&](const IndexProgress &p) {
            post([self, p] {
                if (!self)
                    return;
                self->m_last = p;
                emit self->progress(p);
            });
        };
        QString error;
        const BuildStatus status = buildIndex(collectionPath, indexPath, o, &error);
        post([self, status, error] {
            if (self)
                self->_ended(status, error);
        });
    });
    m_thread->setObjectName(QStringLiteral("GameIndexJob"));
    m_thread->start(QThread::LowPriority);
    return true;
}

void GameIndexJob::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}

bool GameIndexJob::wait(int milliseconds)
{
    return !m_thread || m_thread->wait(QDeadlineTimer(milliseconds));
}

void GameIndexJob::_ended(BuildStatus status, const QString &error)
{
    if (m_thread) {
        // The worker posts this call from its own function and may still be returning, and a
        // running QThread must not be deleted. m_thread is null before finished() goes out, so a
        // slot may call start() again.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    emit finished(status, error);
}

}  // namespace gamedb
