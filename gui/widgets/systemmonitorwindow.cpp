/*
 * Shows CPU and memory of this process and its children in a read-only table that a timer
 * rebuilds. Each refresh samples the processes, compares the samples with those kept from the
 * previous refresh, then stores the new ones with their time. The clock has to run before the
 * first refresh, since elapsed times are read from it.
 */
#include "systemmonitorwindow.h"

#include "themepainter.h"
#include "uitext.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

SystemMonitorWindow::SystemMonitorWindow(int refreshMs, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("systemMonitor"));
    setWindowTitle(T("system_monitor"));
    resize(560, 260);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels({T("process"), QStringLiteral("PID"), T("cpu") + QStringLiteral(" %"),
                                        T("memory") + QStringLiteral(" (MB)")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAccessibleName(T("system_monitor"));
    ThemePainter::textBox(m_table, QStringLiteral("#0d0d1a"));
    v->addWidget(m_table);
    m_clock.start();
    // Bounds the interval on both sides: 50 becomes 250 and 60000 becomes 10000. A zero interval
    // would fire on every pass of the event loop.
    m_timer.setInterval(std::clamp(refreshMs, 250, 10000));
    connect(&m_timer, &QTimer::timeout, this, &SystemMonitorWindow::refresh);
    m_timer.start();
    // Fills the table at once instead of after the first interval.
    refresh();
}

void SystemMonitorWindow::refresh()
{
    const qint64 now = m_clock.elapsed();
    const qint64 own = ProcessStats::ownPid();
    QList<qint64> pids{own};
    pids += ProcessStats::childPids(own);
    QHash<qint64, ProcessSample> current;
    m_table->setRowCount(0);
    for (qint64 pid : pids) {
        const ProcessSample s = ProcessStats::sample(pid);
        if (!s.ok)
            continue;
        current.insert(pid, s);
        // CPU use needs two samples, so a process seen for the first time shows 0.0.
        const double cpu = m_last.contains(pid) ? ProcessStats::cpuPercent(m_last.value(pid), s, now - m_lastMs) : 0.0;
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(pid == own ? T("this_program") : s.name));
        m_table->setItem(row, 1, new QTableWidgetItem(QString::number(pid)));
        m_table->setItem(row, 2, new QTableWidgetItem(QString::number(cpu, 'f', 1)));
        m_table->setItem(row, 3, new QTableWidgetItem(s.rssMiB < 0 ? QStringLiteral("-") : QString::number(s.rssMiB, 'f', 1)));
    }
    // Replacing the whole map drops processes that have ended or could not be sampled.
    m_last = current;
    m_lastMs = now;
}

int SystemMonitorWindow::rowCount() const
{
    return m_table->rowCount();
}
