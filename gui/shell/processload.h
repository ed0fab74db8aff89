#pragma once
// The CPU and memory of this program and of the child processes it started (engines,
// speech), sampled on a timer: the one source of the status strip's figures and of the
// system monitor's table, so both always show the same numbers.

#include "platform/processstats.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

struct ProcessLoad {
    qint64 pid = -1;
    QString name;
    bool own = false;         // this program
    double cpuPercent = 0;    // of one core since the previous sample (0 on the first)
    double rssMiB = -1;       // -1 when unknown
};

class ProcessLoadMonitor : public QObject {
    Q_OBJECT
public:
    explicit ProcessLoadMonitor(QObject *parent = nullptr);
    // Samples every intervalMs (clamped to 250 … 10000), the first time at once.
    void start(int intervalMs);
    void stop() { m_timer.stop(); }
    // Takes a sample now and tells the listeners.
    void sample();

    const QList<ProcessLoad> &rows() const { return m_rows; }
    bool hasCpuFigures() const { return m_samples >= 2; }
    double totalCpuPercent() const;
    double totalRssMiB() const;
    // "CPU: 12%" ("CPU: ---%" before two samples), "RAM: 340 MB" ("RAM: --- MB" unknown).
    QString cpuText() const;
    QString ramText() const;

signals:
    void sampled();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    int m_samples = 0;
    QHash<qint64, ProcessSample> m_last;
    QList<ProcessLoad> m_rows;
};
