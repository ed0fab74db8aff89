#pragma once
// Runs the Polyglot-to-text conversion on a worker thread and reports back on the thread
// that started it (the GUI thread) through finished(). One conversion at a time.

#include "guibook.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>

class BookConverter : public QObject {
    Q_OBJECT
public:
    explicit BookConverter(QObject *parent = nullptr);
    ~BookConverter() override;  // asks a running conversion to stop and waits for it

    // Starts converting; false when a conversion is already running.
    bool start(const QString &inputPath, const QString &outputPath, int maxDepth);
    bool isRunning() const { return m_thread != nullptr; }

signals:
    // lines > 0 and error empty on success; warning tells what was skipped.
    void finished(int lines, const QString &error, const QString &warning, const QString &outputPath);

private:
    QPointer<QThread> m_thread;
    std::atomic_bool m_cancel{false};
};
