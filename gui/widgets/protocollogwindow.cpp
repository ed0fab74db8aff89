/*
 * Shows protocol lines in a read-only text view with buttons to pause, copy, clear and close.
 * Lines enter through appendLines(), and the view's own document is the sole store, so copying,
 * lineCount() and text() see what the view still holds.
 */
#include "protocollogwindow.h"

#include "themepainter.h"
#include "uitext.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

ProtocolLogWindow::ProtocolLogWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("protocolLogWindow"));
    setWindowTitle(T("protocol_log"));
    resize(900, 560);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    m_view->setMaximumBlockCount(kMaxLines);  // older lines fall off the top
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setAccessibleName(T("protocol_log"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // The style hint lets Qt pick another fixed-width font where the named one is not installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    m_view->setFont(mono);
    ThemePainter::textBox(m_view, QStringLiteral("#0d0d1a"));
    v->addWidget(m_view, 1);
    auto *row = new QHBoxLayout;
    // Each call also adds its button to the row, so the order of calls is the order on screen; the
    // stretch added before "close" pushes that button to the right edge.
    auto make = [this, row](const char *key) {
        auto *b = new QPushButton(T(key), this);
        ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
        row->addWidget(b);
        return b;
    };
    m_pause = make("pause");
    m_pause->setCheckable(true);
    auto *copy = make("copy");
    auto *clear = make("clear");
    row->addStretch();
    auto *close = make("close");
    v->addLayout(row);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_view->toPlainText()); });
    connect(clear, &QPushButton::clicked, m_view, &QPlainTextEdit::clear);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void ProtocolLogWindow::appendLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    for (const QString &l : lines)
        m_view->appendPlainText(l);
    // Pausing does not hold lines back: they are appended as usual, and just this jump to the end
    // is skipped.
    if (!m_pause->isChecked())
        bar->setValue(bar->maximum());
}

int ProtocolLogWindow::lineCount() const
{
    // Counts the retained blocks, not the lines ever appended: after 3,005 single-line entries the
    // result is 3,000.
    return m_view->document()->blockCount();
}

QString ProtocolLogWindow::text() const
{
    return m_view->toPlainText();
}
