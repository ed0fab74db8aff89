/*
 * Asks for a promotion piece with four buttons and keeps the dialog open until one is clicked. A
 * click goes through _choose(), which emits chosen() and then accepts the dialog; ask() wraps this
 * in a blocking call that returns the piece. m_done links the two ends: it lets the first choice
 * through and allows the dialog to close afterwards.
 */
#include "promotiondialog.h"

#include "themepainter.h"
#include "uitext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

PromotionDialog::PromotionDialog(Color side, std::function<QPixmap(QChar)> images, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("promotionDialog"));
    setWindowTitle(T("promotion_title"));
    setModal(true);
    setFixedSize(420, 155);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    auto *v = new QVBoxLayout(this);
    auto *label = new QLabel(T("choose_piece"), this);
    ThemePainter::label(label, QStringLiteral("#ffffff"), 11, true);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    auto *row = new QHBoxLayout;
    const struct {
        PieceType piece;
        char letter;
        const char *key;
    } choices[] = {{QUEEN, 'q', "promotion_queen"}, {ROOK, 'r', "promotion_rook"}, {BISHOP, 'b', "promotion_bishop"},
                   {KNIGHT, 'n', "promotion_knight"}};
    for (const auto &c : choices) {
        auto *b = new QPushButton(this);
        b->setFixedSize(88, 82);
        b->setObjectName(QStringLiteral("promote_") + QLatin1Char(c.letter));
        b->setAccessibleName(T(c.key));
        b->setToolTip(T(c.key));
        b->setCursor(Qt::PointingHandCursor);
        ThemePainter::button(b, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
        // Case carries the colour to the image callback: a queen is requested as 'Q' for White and
        // as 'q' for Black.
        const QChar letter = side == WHITE ? QChar(c.letter).toUpper() : QChar(c.letter);
        const QPixmap img = images ? images(letter) : QPixmap();
        if (!img.isNull()) {
            b->setIcon(QIcon(img));
            b->setIconSize(QSize(72, 72));
        } else {
            b->setText(T(c.key));
        }
        // Captured by value because c refers to the local choices array, which is gone by the time
        // a button is clicked.
        const PieceType piece = c.piece;
        connect(b, &QPushButton::clicked, this, [this, piece] { _choose(piece); });
        row->addWidget(b);
        m_buttons.append({c.piece, b});
    }
    v->addLayout(row);
}

QPushButton *PromotionDialog::button(PieceType piece) const
{
    for (const auto &[p, b] : m_buttons)
        if (p == piece)
            return b;
    // Reached for piece types that are not offered, such as a pawn or king, so callers must expect
    // null.
    return nullptr;
}

PieceType PromotionDialog::ask(Color side, std::function<QPixmap(QChar)> images, QWidget *parent)
{
    PromotionDialog dialog(side, std::move(images), parent ? parent->window() : nullptr);
    if (parent) {
        const QRect w = parent->window()->frameGeometry();
        // move() sets the top left corner, hence half the size is subtracted: with the window's
        // centre at (800, 500) the 420 x 155 dialog goes to (590, 423).
        dialog.move(w.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    // The queen is the result if exec() returns without chosen() having been emitted.
    PieceType chosen = QUEEN;
    connect(&dialog, &PromotionDialog::chosen, &dialog, [&chosen](PieceType p) { chosen = p; });
    dialog.exec();
    return chosen;
}

void PromotionDialog::_choose(PieceType piece)
{
    if (m_done)
        return;
    // Set before the signal so that a second click or a re-entrant call cannot emit again.
    // accept() comes last, so ask() has stored the piece before exec() returns.
    m_done = true;
    emit chosen(piece);
    accept();
}

void PromotionDialog::closeEvent(QCloseEvent *e)
{
    if (!m_done)
        e->ignore();
    else
        QDialog::closeEvent(e);
}
