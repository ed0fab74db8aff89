#pragma once
// The system monitor: CPU and memory of this program and of every child process it
// started (engines, the speech synthesizer), refreshed every system_monitor_refresh_ms.
// The figures come from the program's one ProcessLoadMonitor, the status strip's too.

#include "shell/processload.h"

#include <QDialog>

#include <memory>

class QTableWidget;

class SystemMonitorWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the shared monitor's samples.
    SystemMonitorWindow(ProcessLoadMonitor &monitor, QWidget *parent);
    // With a monitor of its own, sampling every refreshMs.
    SystemMonitorWindow(int refreshMs, QWidget *parent);
    void refresh();
    int rowCount() const;

private:
    void _build();

    std::unique_ptr<ProcessLoadMonitor> m_own;
    ProcessLoadMonitor *m_monitor = nullptr;
    QTableWidget *m_table = nullptr;
};
