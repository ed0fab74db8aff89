#pragma once
// The protocol log drain and the program log "zelgui.log", plus the memory diagnostic.
// Every 50 ms the GUI thread takes all queued protocol lines, appends them to the
// program log when it is enabled and hands them to the log view.

#include "base/boundedlogqueue.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ProgramLog : public QObject {
    Q_OBJECT
public:
    ProgramLog(const QString &path, BoundedLogQueue *queue, QObject *parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setMaxMb(int mb);  // clamped to 1..500
    int maxMb() const { return m_maxMb; }
    QString path() const { return m_path; }

    // Deletes the file when it is larger than maxMb MiB (once, after the settings are read).
    void _rotate_program_log_at_startup();
    // Appends one timestamped line when enabled (write errors are ignored).
    void _write_program_log(const QString &message);
    // Drains the queue now (the timer calls this every 50 ms).
    void _poll_uci_log();
    void startTimer(int intervalMs = 50);
    void stopTimer() { m_timer.stop(); }

signals:
    // Lines taken from the queue, for the log view.
    void linesDrained(const QStringList &lines);

private:
    QString m_path;
    BoundedLogQueue *m_queue;
    bool m_enabled = false;
    int m_maxMb = 10;
    QFile m_file;
    QTimer m_timer;
};

namespace MemoryDiagnostic {
// True when ZEL_MEMORY_DIAGNOSTICS is "1", "on", "yes" or "true" (any case).
bool enabledByEnvironment();
struct Counters {
    int queue = 0, engines = 0, snapshotKeys = 0, completedKeys = 0, logLines = 0, pgnMoves = 0,
        reviewPositions = 0;
};
// The " [MemoryDiagnostic] RAM=..." line, or " [MemoryDiagnostic] error=..." when the
// counters cannot be read.
QString line(const Counters &c);
}  // namespace MemoryDiagnostic
