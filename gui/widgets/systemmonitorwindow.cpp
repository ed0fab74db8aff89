/*
 * Shows a table of processes with their CPU load and memory, redrawn whenever a ProcessLoadMonitor
 * reports a new sample. The monitor is either passed in by the caller or created and owned by the
 * window, and both constructors share _build, which makes the table, connects it and fills it
 * once.
 */
#include "systemmonitorwindow.h"

#include "themepainter.h"
#include "uitext.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

SystemMonitorWindow::SystemMonitorWindow(ProcessLoadMonitor &monitor, QWidget *parent) : QDialog(parent), m_monitor(&monitor)
{
    _build();
}

// m_own is declared before m_monitor and so is initialised first, which m_own.get() relies on.
// Sampling starts after _build so that the signal is already connected.
SystemMonitorWindow::SystemMonitorWindow(int refreshMs, QWidget *parent)
    : QDialog(parent), m_own(std::make_unique<ProcessLoadMonitor>()), m_monitor(m_own.get())
{
    _build();
    m_own->start(refreshMs);
}

void SystemMonitorWindow::_build()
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
    // A monitor passed in must outlive the window's use of it, since refresh() reads it through a
    // plain pointer.
    connect(m_monitor, &ProcessLoadMonitor::sampled, this, &SystemMonitorWindow::refresh);
    refresh();
}

void SystemMonitorWindow::refresh()
{
    // Dropping all rows deletes their items, so each sample rebuilds the table from nothing.
    m_table->setRowCount(0);
    for (const ProcessLoad &p : m_monitor->rows()) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(p.own ? T("this_program") : p.name));
        m_table->setItem(row, 1, new QTableWidgetItem(QString::number(p.pid)));
        m_table->setItem(row, 2, new QTableWidgetItem(QString::number(p.cpuPercent, 'f', 1)));
        // A negative memory figure is shown as "-"; 12.34 appears as 12.3.
        m_table->setItem(row, 3, new QTableWidgetItem(p.rssMiB < 0 ? QStringLiteral("-") : QString::number(p.rssMiB, 'f', 1)));
    }
}

int SystemMonitorWindow::rowCount() const
{
    return m_table->rowCount();
}
