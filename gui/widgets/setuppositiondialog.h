#pragma once
// The set-up editor: a board to place pieces on from a palette, the side to move,
// castling flags, en passant and the FEN text; it hands a valid position to the main
// window through `activate` and refuses invalid ones with the invalid_position message.

#include "game/setupposition.h"

#include <QColor>
#include <QDialog>
#include <QPixmap>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the editor takes from the main window.
struct SetupPositionContext {
    std::function<QPixmap(QChar)> pieceImage;  // the main board's piece images
    int mainSquareSize = 60;
    QColor firstColour = QColor("#f0d9b5");    // squares whose file + rank is odd
    QColor secondColour = QColor("#b58863");
    QColor coordinateColour = QColor("#e94560");
    std::function<QString()> mainBoardFen;     // for the import button
    std::function<void(const QString &)> activate;  // activate_setup_position
};

class BoardWidget;
class SetupBoardCanvas;
class SetupPalette;

// The context taken from the main board: its piece images, square size, theme colours
// (the flat pair, or the classic pair for an image theme), coordinate colour and
// position. The caller adds `activate`.
SetupPositionContext setupContextFor(const BoardWidget *board);

class SetupPositionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetupPositionDialog(SetupPositionContext context, QWidget *parent = nullptr);

    SetupPosition &position() { return m_position; }
    bool flipped() const { return m_flipped; }
    QChar selectedSymbol() const { return m_selected; }
    void selectSymbol(QChar symbol);
    int squareSize() const { return m_square; }
    int margin() const { return m_margin; }
    SetupBoardCanvas *canvas() const { return m_canvas; }
    SetupPalette *palette() const { return m_palette; }
    QLineEdit *fenField() const { return m_fen; }
    QLabel *errorLabel() const { return m_error; }
    const SetupPositionContext &context() const { return m_ctx; }

    // The buttons' actions.
    void load_fen();
    void clear_board();
    void initial_position();
    void rotate_board();
    void copy_fen();
    void import_main();
    void apply();
    // Redraws the board and rewrites the FEN text from the configured position.
    void refresh();

private:
    void _sync_controls();
    void _read_controls();
    void _show_invalid();

    SetupPositionContext m_ctx;
    SetupPosition m_position;
    QChar m_selected;
    bool m_flipped = false;
    int m_square = 60, m_margin = 20;
    bool m_syncing = false;
    SetupBoardCanvas *m_canvas = nullptr;
    SetupPalette *m_palette = nullptr;
    QPushButton *m_white = nullptr, *m_black = nullptr;
    QCheckBox *m_castling[4] = {};
    QLineEdit *m_ep = nullptr, *m_fen = nullptr;
    QLabel *m_error = nullptr;
};

// The editor's board: click to place the palette piece, drag to move, right click to remove.
class SetupBoardCanvas : public QWidget {
    Q_OBJECT
public:
    explicit SetupBoardCanvas(SetupPositionDialog *dialog);
    std::optional<int> dragFrom() const { return m_dragFrom; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::optional<int> _square(QPoint p) const;
    SetupPositionDialog *m_dialog;
    std::optional<int> m_dragFrom;
    QPoint m_pointer;
};

// The 6 x 2 palette of pieces (cells of 38 pixels).
class SetupPalette : public QWidget {
    Q_OBJECT
public:
    explicit SetupPalette(SetupPositionDialog *dialog);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    SetupPositionDialog *m_dialog;
};
