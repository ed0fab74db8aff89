#pragma once
// Builds the index of a collection on a worker thread. Signals arrive on the thread that
// owns the job: ready() once readers may open the index, committed() after every block of
// games, progress() for the window, finished() once. Destroying the job cancels it and
// waits for the worker.

#include "gameindex.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace gamedb {

class GameIndexJob : public QObject {
    Q_OBJECT
public:
    explicit GameIndexJob(QObject *parent = nullptr);
    ~GameIndexJob() override;

    // Starts building; false when a build is running already.
    bool start(const QString &collectionPath, const QString &indexPath, bool archive = false);
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    // Waits for the worker (tests); true when it ended within the time.
    bool wait(int milliseconds);
    IndexProgress lastProgress() const { return m_last; }

signals:
    void ready();
    void committed(qint64 games);
    void progress(const gamedb::IndexProgress &progress);
    void finished(gamedb::BuildStatus status, const QString &error);

private:
    void _ended(BuildStatus status, const QString &error);
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic_bool> m_cancel;
    IndexProgress m_last;
};

}  // namespace gamedb

Q_DECLARE_METATYPE(gamedb::IndexProgress)
Q_DECLARE_METATYPE(gamedb::BuildStatus)
