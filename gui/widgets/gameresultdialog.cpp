/*
 * Builds the fixed-size box that shows a finished game's result, and tells its owner once when it
 * closes. The constructor lays out the view's texts from top to bottom and ties the button to
 * accept(). The button, the Escape key, the window's close button and the auto-close timer all end
 * in done(), which closes the dialog first and then runs the stored callback. The callback
 * therefore has to be set before the dialog closes.
 */
#include "gameresultdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

GameResultDialog::GameResultDialog(const GameResultView &v, const QString &title, const QString &okText, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setFixedSize(500, 365);
    setObjectName(QStringLiteral("gameResult"));
    setStyleSheet(QStringLiteral("QDialog#gameResult { background:#1a1a2e; border-radius:12px; }"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(30, 20, 30, 20);
    box->setSpacing(8);
    // Any mood other than Win or Loss falls through to yellow, so a draw needs no case of its own.
    const QString colour = v.mood == GameResultView::Win ? QStringLiteral("#2ecc71")
                           : v.mood == GameResultView::Loss ? QStringLiteral("#e94560")
                                                            : QStringLiteral("#f5c542");
    auto *symbol = new QLabel(v.mood == GameResultView::Loss ? QStringLiteral("♚") : QStringLiteral("♛"), this);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setStyleSheet(QStringLiteral("color:%1; font-size:48px;").arg(colour));
    auto *heading = new QLabel(v.title, this);
    heading->setObjectName(QStringLiteral("resultTitle"));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color:#ffffff; font-weight:bold; font-size:20px;"));
    // A word-wrapped label asks for a narrow width of its own; the message and the summary
    // get their full wrap widths, so a short message stays on one line, unclipped.
    auto *message = new QLabel(v.message, this);
    message->setObjectName(QStringLiteral("resultMessage"));
    message->setWordWrap(true);
    message->setFixedWidth(380);
    message->setAlignment(Qt::AlignCenter);
    message->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    message->setStyleSheet(QStringLiteral("color:#dddddd;"));
    auto *summary = new QLabel(v.summary, this);
    summary->setObjectName(QStringLiteral("resultSummary"));
    summary->setWordWrap(true);
    summary->setFixedWidth(400);
    summary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    summary->setStyleSheet(QStringLiteral("color:#c9c9da; font-size:11px;"));
    box->addWidget(symbol);
    box->addWidget(heading);
    box->addWidget(message, 0, Qt::AlignHCenter);
    box->addWidget(summary, 0, Qt::AlignHCenter);
    // The label is created only when there is text, so games without a rating change leave no
    // empty row.
    if (!v.ratingLine.isEmpty()) {
        auto *rating = new QLabel(v.ratingLine, this);
        rating->setAlignment(Qt::AlignCenter);
        rating->setStyleSheet(QStringLiteral("color:#ffd700; font-weight:bold;"));
        box->addWidget(rating);
    }
    box->addStretch(1);
    auto *ok = new QPushButton(okText, this);
    ok->setFixedWidth(120);
    ok->setDefault(true);
    ok->setAccessibleName(okText);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    box->addWidget(ok, 0, Qt::AlignHCenter);
}

void GameResultDialog::set_auto_close(int ms)
{
    // The dialog is the timer's context object, so destroying it early cancels the shot.
    if (ms > 0)
        QTimer::singleShot(ms, this, &QDialog::accept);
}

void GameResultDialog::done(int r)
{
    QDialog::done(r);
    // accept() can arrive again, for instance from the timer after a click; the flag keeps the
    // callback from running twice.
    if (m_closed)
        return;
    m_closed = true;
    if (m_onClose) {
        // Moved into a local, the callback stays alive while it runs, even if it sets a new one on
        // this dialog.
        auto cb = std::move(m_onClose);
        cb();
    }
}
