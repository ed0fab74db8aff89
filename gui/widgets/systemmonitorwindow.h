#pragma once
// The system monitor: CPU and memory of this program and of every child process it
// started (engines, the speech synthesizer), refreshed every system_monitor_refresh_ms.

#include "platform/processstats.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

class QTableWidget;

class SystemMonitorWindow : public QDialog {
    Q_OBJECT
public:
    SystemMonitorWindow(int refreshMs, QWidget *parent);
    void refresh();
    int rowCount() const;

private:
    QTableWidget *m_table;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    QHash<qint64, ProcessSample> m_last;
};
