#pragma once
// The promotion choice: queen, rook, bishop or knight of the side to move. Modal,
// 420 x 155, not resizable; it closes only by choosing.

#include "board/types.h"

#include <QDialog>
#include <QPixmap>

#include <functional>

class QPushButton;

class PromotionDialog : public QDialog {
    Q_OBJECT
public:
    // images gives the piece image of a letter (null: the button shows the piece's name).
    PromotionDialog(zel::Color side, std::function<QPixmap(QChar)> images, QWidget *parent = nullptr);
    QPushButton *button(zel::PieceType piece) const;
    // Shows the dialog modally (centred on parent's window) and returns the chosen piece.
    static zel::PieceType ask(zel::Color side, std::function<QPixmap(QChar)> images, QWidget *parent);

signals:
    void chosen(zel::PieceType piece);

public slots:
    void reject() override {}  // Escape does not close it

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void _choose(zel::PieceType piece);
    bool m_done = false;
    QList<QPair<zel::PieceType, QPushButton *>> m_buttons;
};
