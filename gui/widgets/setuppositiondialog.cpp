/*
 * Runs a modal editor in which a chess position is built by hand and then handed on as FEN. The
 * dialog owns one SetupPosition, and the canvas, the side, castling and en passant controls and
 * the FEN loader all write into that object. Edits made in the controls pass through
 * _read_controls to the position and on to refresh(). Loading, clearing or resetting runs the
 * other way, from the position through _sync_controls into the controls, with m_syncing stopping
 * the echo. The canvas and the palette keep no pieces of their own and ask the dialog for the
 * position, the selected symbol and the geometry whenever they paint.
 */
#include "setuppositiondialog.h"

#include "boardwidget.h"
#include "themepainter.h"
#include "uitext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *editorButton(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(32);
    ThemePainter::button(b, bg, QStringLiteral("#3a3a6e"));
    return b;
}

// Shrinks an image that is wider or taller than the cell but leaves a smaller one at its own size,
// centred. A 33 pixel image in a 38 pixel cell starts (38 - 33) / 2 = 2 pixels in. A null image
// falls back to the piece letter, and that path leaves the painter's font and pen changed, so
// callers must set their own before drawing other text.
void drawPiece(QPainter &p, const QRect &cell, const QPixmap &img, QChar letter, int fallbackSize)
{
    if (!img.isNull()) {
        const QPixmap fit = (img.width() > cell.width() || img.height() > cell.height())
                                ? img.scaled(cell.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                : img;
        p.drawPixmap(cell.x() + (cell.width() - fit.width()) / 2, cell.y() + (cell.height() - fit.height()) / 2, fit);
        return;
    }
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(fallbackSize);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(cell, Qt::AlignCenter, QString(letter));
}

}  // namespace

// Takes the square size and colours as they are now, while the piece images and the FEN are
// fetched through the board and model pointers at the time of each call. Both objects must
// therefore outlive the returned context.
SetupPositionContext setupContextFor(const BoardWidget *board)
{
    SetupPositionContext ctx;
    ctx.pieceImage = [board](QChar c) { return board->pieceImage(c); };
    ctx.mainSquareSize = board->geometryInfo().square;
    // With an image theme this block is skipped and the default colours of SetupPositionContext
    // stay in force.
    if (board->look().themeImage.isEmpty()) {
        ctx.firstColour = QColor(BoardWidget::FlatLight);
        ctx.secondColour = QColor(BoardWidget::FlatDark);
    }
    // An override set by the user's look wins over the theme's own coordinate colour.
    ctx.coordinateColour = QColor(board->look().coordinateColorOverride.isEmpty() ? board->look().color(QStringLiteral("coordinates"))
                                                                                  : board->look().coordinateColorOverride);
    BoardModel *model = board->model();
    ctx.mainBoardFen = [model] { return model->board().fen(); };
    return ctx;
}

SetupPositionDialog::SetupPositionDialog(SetupPositionContext context, QWidget *parent)
    : QDialog(parent), m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("setupPositionDialog"));
    setWindowTitle(T("setup_position_title"));
    setModal(true);
    resize(1030, 830);
    setMinimumSize(860, 690);
    // Centres the dialog on the parent's top-level window. The resize has to come first because
    // width() and height() feed the offset: 1030 x 830 gives 515 and 415.
    if (parent) {
        const QRect w = parent->window()->frameGeometry();
        move(w.center() - QPoint(width() / 2, height() / 2));
    }
    ThemePainter::panel(this, QStringLiteral("#1a1a2e"));
    // Both sizes must be set before the canvas is created, since its constructor reads them
    // through the dialog to fix its own size.
    m_square = SetupPosition::squareSizeFor(m_ctx.mainSquareSize);
    m_margin = SetupPosition::marginFor(m_square);

    auto *root = new QHBoxLayout(this);
    m_canvas = new SetupBoardCanvas(this);
    root->addWidget(m_canvas, 0, Qt::AlignTop);

    auto *side = new QVBoxLayout;
    root->addLayout(side, 1);
    auto *pieces = new QLabel(T("pieces"), this);
    ThemePainter::label(pieces, QStringLiteral("#e94560"), 11, true);
    side->addWidget(pieces);
    m_palette = new SetupPalette(this);
    side->addWidget(m_palette);

    auto *stmLabel = new QLabel(T("side_to_move"), this);
    ThemePainter::label(stmLabel, QStringLiteral("#ffffff"), 0, true);
    side->addWidget(stmLabel);
    auto *stmRow = new QHBoxLayout;
    // A two-way segmented choice: the chosen side is lit in the accent colour.
    const QString segment = QStringLiteral(
        "QPushButton { background-color: #2a2a4e; color: #ffffff; border: none; border-radius: 6px; padding: 4px 8px; }"
        "QPushButton:hover { background-color: #3a3a6e; }"
        "QPushButton:checked { background-color: #e94560; }");
    m_white = new QPushButton(T("white"), this);
    m_black = new QPushButton(T("black"), this);
    // A button group is exclusive by default, so checking one side unchecks the other. Both
    // buttons then emit toggled, and _read_controls runs for each of them.
    auto *group = new QButtonGroup(this);
    for (QPushButton *b : {m_white, m_black}) {
        b->setCheckable(true);
        b->setMinimumHeight(32);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(segment);
        group->addButton(b);
        stmRow->addWidget(b);
        connect(b, &QPushButton::toggled, this, [this] { _read_controls(); });
    }
    m_white->setObjectName(QStringLiteral("sideWhite"));
    m_black->setObjectName(QStringLiteral("sideBlack"));
    side->addLayout(stmRow);

    auto *castleLabel = new QLabel(T("castling_rights"), this);
    ThemePainter::label(castleLabel, QStringLiteral("#ffffff"), 0, true);
    side->addWidget(castleLabel);
    auto *castleRow = new QHBoxLayout;
    // The order matters: the loop index is also the index passed to castling() and setCastling(),
    // so 0 to 3 mean K, Q, k, q throughout the dialog.
    static const char *letters[4] = {"K", "Q", "k", "q"};
    for (int i = 0; i < 4; ++i) {
        m_castling[i] = new QCheckBox(QString::fromLatin1(letters[i]), this);
        m_castling[i]->setObjectName(QStringLiteral("castling_") + QString::fromLatin1(letters[i]));
        m_castling[i]->setStyleSheet(QStringLiteral("QCheckBox { color: #ffffff; }"));
        castleRow->addWidget(m_castling[i]);
        connect(m_castling[i], &QCheckBox::toggled, this, [this] { _read_controls(); });
    }
    side->addLayout(castleRow);

    auto *epRow = new QHBoxLayout;
    auto *epLabel = new QLabel(T("en_passant"), this);
    ThemePainter::label(epLabel, QStringLiteral("#ffffff"), 0, true);
    m_ep = new QLineEdit(this);
    m_ep->setObjectName(QStringLiteral("enPassant"));
    m_ep->setAccessibleName(T("en_passant"));
    m_ep->setMaximumWidth(80);
    ThemePainter::textBox(m_ep);
    // textEdited fires for typing but not for setText, so filling the field from _sync_controls
    // does not come back here.
    connect(m_ep, &QLineEdit::textEdited, this, [this] { _read_controls(); });
    epRow->addWidget(epLabel);
    epRow->addWidget(m_ep);
    epRow->addStretch(1);
    side->addLayout(epRow);

    m_fen = new QLineEdit(this);
    m_fen->setObjectName(QStringLiteral("setupFen"));
    m_fen->setAccessibleName(QStringLiteral("FEN"));
    ThemePainter::textBox(m_fen);
    // Typing a FEN changes nothing until Return or the load button sends the text through
    // load_fen.
    connect(m_fen, &QLineEdit::returnPressed, this, &SetupPositionDialog::load_fen);
    side->addWidget(m_fen);

    // One row per button: the text key, the object name and the action. The last row can name
    // reject, inherited from QDialog, because a pointer to a base class member converts to one of
    // the derived class.
    const struct {
        const char *key;
        const char *name;
        void (SetupPositionDialog::*slot)();
    } buttons[] = {
        {"load_fen", "loadFen", &SetupPositionDialog::load_fen},
        {"clear", "clearBoard", &SetupPositionDialog::clear_board},
        {"initial_position", "initialPosition", &SetupPositionDialog::initial_position},
        {"rotate_board", "rotateBoard", &SetupPositionDialog::rotate_board},
        {"copy_fen", "copyFen", &SetupPositionDialog::copy_fen},
        {"import_main_short", "importMain", &SetupPositionDialog::import_main},
        {"copy_fen_load", "applySetup", &SetupPositionDialog::apply},
        {"cancel", "cancelSetup", &SetupPositionDialog::reject},
    };
    for (const auto &b : buttons) {
        // The accent colour depends on this object name, so renaming the button in the table means
        // changing it here too.
        const bool primary = QByteArray(b.name) == "applySetup";
        auto *btn = editorButton(T(b.key), this, primary ? QStringLiteral("#e94560") : QStringLiteral("#2a2a4e"));
        btn->setObjectName(QString::fromLatin1(b.name));
        connect(btn, &QPushButton::clicked, this, b.slot);
        side->addWidget(btn);
    }
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("setupError"));
    ThemePainter::label(m_error, QStringLiteral("#ff4d4d"), 0, true);
    side->addWidget(m_error);
    auto *help = new QLabel(T("setup_help"), this);
    help->setWordWrap(true);
    ThemePainter::label(help, QStringLiteral("#9aa0c0"), 9, false, true);
    side->addWidget(help);
    side->addStretch(1);

    // Fills the widgets from the freshly constructed position. This must stay at the end, because
    // both calls dereference controls created above.
    _sync_controls();
    refresh();
}

// A null symbol means that no piece is chosen, which switches the left button on the canvas from
// placing to dragging.
void SetupPositionDialog::selectSymbol(QChar symbol)
{
    m_selected = symbol;
    m_palette->update();
}

// Replaces whatever stands in the FEN field, including typed text that has not been loaded. The
// side, castling and en passant controls are not touched, so code that changes those in the
// position calls _sync_controls first.
void SetupPositionDialog::refresh()
{
    m_syncing = true;
    m_fen->setText(m_position.configuredFen());
    m_syncing = false;
    m_canvas->update();
}

void SetupPositionDialog::_sync_controls()
{
    // setChecked emits toggled. Without the flag, the first change would make _read_controls copy
    // the castling boxes, still holding their old values, back over the new position.
    m_syncing = true;
    m_white->setChecked(m_position.whiteToMove());
    // If White was lit and Black is now to move, the call above has no effect, as an exclusive
    // group refuses to uncheck its checked button. It is this call that lights Black and thereby
    // turns White off.
    m_black->setChecked(!m_position.whiteToMove());
    for (int i = 0; i < 4; ++i)
        m_castling[i]->setChecked(m_position.castling(i));
    m_ep->setText(m_position.enPassantText());
    m_syncing = false;
}

// Copies the whole set of controls whichever one changed. The en passant field is read but not
// rewritten, so the cursor stays put while the user types.
void SetupPositionDialog::_read_controls()
{
    if (m_syncing)
        return;
    m_position.setWhiteToMove(m_white->isChecked());
    for (int i = 0; i < 4; ++i)
        m_position.setCastling(i, m_castling[i]->isChecked());
    m_position.setEnPassantText(m_ep->text());
    refresh();
}

// The message stays through later edits on the board until a successful load, a clear or a reset
// to the initial position removes it.
void SetupPositionDialog::_show_invalid()
{
    m_error->setText(T("invalid_position"));
}

void SetupPositionDialog::load_fen()
{
    // On failure the method leaves before refresh(), so the rejected text stays in the field to be
    // corrected.
    if (!m_position.loadFen(m_fen->text())) {
        _show_invalid();
        return;
    }
    m_error->clear();
    _sync_controls();
    refresh();
}

void SetupPositionDialog::clear_board()
{
    m_position.clear();
    m_error->clear();
    _sync_controls();
    refresh();
}

void SetupPositionDialog::initial_position()
{
    m_position.setInitial();
    m_error->clear();
    _sync_controls();
    refresh();
}

void SetupPositionDialog::rotate_board()
{
    // This turns the view and not the position. Painting and hit testing both read the flag, so
    // they change together.
    m_flipped = !m_flipped;
    refresh();
}

// Copies the FEN of the configured position, not the text in the field, and does so without the
// validity check that apply makes.
void SetupPositionDialog::copy_fen()
{
    if (auto *cb = QGuiApplication::clipboard())
        cb->setText(m_position.configuredFen());
}

void SetupPositionDialog::import_main()
{
    // The callback is optional, and an empty FEN leaves the editor as it was. Otherwise the text
    // takes the same route as a typed FEN, with the same error message.
    const QString fen = m_ctx.mainBoardFen ? m_ctx.mainBoardFen() : QString();
    if (fen.isEmpty())
        return;
    m_fen->setText(fen);
    load_fen();
}

// An invalid position keeps the dialog open and reaches neither the clipboard nor the main window.
// For a valid one, activate runs before accept(), so the dialog is still open during that call.
void SetupPositionDialog::apply()
{
    if (!m_position.isValid()) {
        _show_invalid();
        return;
    }
    const QString fen = m_position.configuredFen();
    if (auto *cb = QGuiApplication::clipboard())
        cb->setText(fen);
    if (m_ctx.activate)
        m_ctx.activate(fen);
    accept();
}

// ---------------------------------------------------------------------------------------

SetupBoardCanvas::SetupBoardCanvas(SetupPositionDialog *dialog) : QWidget(dialog), m_dialog(dialog)
{
    setObjectName(QStringLiteral("setupBoard"));
    setAccessibleName(T("setup_board_name"));
    setProperty("zelNoTheme", true);
    // Eight squares plus a margin on both sides, where the coordinates go: squares of 60 with a
    // margin of 20 give 520 pixels.
    const int total = 8 * dialog->squareSize() + 2 * dialog->margin();
    setFixedSize(total, total);
}

// Uses the same margin, square size and flip flag as paintEvent, so a click lands on the square
// that is drawn there. An empty result means no square was hit.
std::optional<int> SetupBoardCanvas::_square(QPoint p) const
{
    return SetupPosition::squareFromPoint(p, m_dialog->margin(), m_dialog->squareSize(), m_dialog->flipped());
}

void SetupBoardCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor("#1a1a2e"));
    const int sq = m_dialog->squareSize(), margin = m_dialog->margin();
    const bool flipped = m_dialog->flipped();
    const SetupPositionContext &ctx = m_dialog->context();
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            // Squares count from a1 = 0 to h8 = 63. The top left cell is (7 - 0) * 8 + 0 = 56, a8,
            // in the normal view and 0 * 8 + 7 = 7, h1, when flipped.
            const int s = flipped ? row * 8 + (7 - col) : (7 - row) * 8 + col;
            const QRect cell(margin + col * sq, margin + row * sq, sq, sq);
            // An odd sum of file and rank takes the first colour: h1 gives 7 + 0 = 7, while a1
            // gives 0 and takes the second.
            p.fillRect(cell, ((s & 7) + (s >> 3)) % 2 == 1 ? ctx.firstColour : ctx.secondColour);
            const QChar piece = m_dialog->position().pieceAt(s);
            // The piece being dragged is left out of its square here and drawn at the pointer
            // below.
            if (piece.isNull() || (m_dragFrom == s))
                continue;
            drawPiece(p, cell, ctx.pieceImage ? ctx.pieceImage(piece) : QPixmap(), piece, sq / 2);
        }
    // Font and pen are set after the pieces because drawPiece may have changed them. A square of
    // 60 gives 60 / 5 = 12 points, and small squares stop at 10.
    QFont f = font();
    f.setBold(true);
    f.setPointSize(std::max(10, sq / 5));
    p.setFont(f);
    p.setPen(ctx.coordinateColour);
    const QFontMetrics fm(f);
    for (int i = 0; i < 8; ++i) {
        const QString rank = QString::number(flipped ? i + 1 : 8 - i);
        p.drawText(QRect(0, margin + i * sq, margin - 6, sq), Qt::AlignRight | Qt::AlignVCenter, rank);
        const QString file(QChar(flipped ? 'H' - i : 'A' + i));
        p.drawText(QRect(margin + i * sq, margin + 8 * sq + 7, sq, fm.height()), Qt::AlignHCenter | Qt::AlignTop, file);
    }
    // Drawn last so that the dragged piece lies over the other pieces and the coordinates, centred
    // on the pointer.
    if (m_dragFrom) {
        const QChar piece = m_dialog->position().pieceAt(*m_dragFrom);
        const QRect cell(m_pointer.x() - sq / 2, m_pointer.y() - sq / 2, sq, sq);
        drawPiece(p, cell, ctx.pieceImage ? ctx.pieceImage(piece) : QPixmap(), piece, sq / 2);
    }
}

void SetupBoardCanvas::mousePressEvent(QMouseEvent *e)
{
    const auto s = _square(e->position().toPoint());
    m_pointer = e->position().toPoint();
    if (!s)
        return;
    SetupPosition &pos = m_dialog->position();
    if (e->button() == Qt::RightButton) {
        pos.remove(*s);
        m_dialog->refresh();
    } else if (e->button() == Qt::LeftButton) {
        // A chosen palette piece takes precedence: the click places it even on an occupied square.
        // Dragging starts only with nothing chosen and a piece under the pointer.
        if (!m_dialog->selectedSymbol().isNull()) {
            pos.place(*s, m_dialog->selectedSymbol());
            m_dialog->refresh();
        } else if (!pos.pieceAt(*s).isNull()) {
            m_dragFrom = *s;
        }
    }
}

void SetupBoardCanvas::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragFrom)
        return;
    m_pointer = e->position().toPoint();
    update();
}

void SetupBoardCanvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_dragFrom)
        return;
    const int from = *m_dragFrom;
    // The drag ends before the repaint, otherwise the piece would still be drawn at the pointer.
    // Dropping it off the board or on its own square skips the move, and the refresh shows it back
    // where it was.
    m_dragFrom.reset();
    const auto to = _square(e->position().toPoint());
    if (to && *to != from)
        m_dialog->position().move(from, *to);
    m_dialog->refresh();
}

// ---------------------------------------------------------------------------------------

SetupPalette::SetupPalette(SetupPositionDialog *dialog) : QWidget(dialog), m_dialog(dialog)
{
    setObjectName(QStringLiteral("setupPalette"));
    setAccessibleName(T("pieces"));
    setProperty("zelNoTheme", true);
    setFixedSize(6 * SetupPosition::PaletteCell, 2 * SetupPosition::PaletteCell);
    setCursor(Qt::PointingHandCursor);
}

void SetupPalette::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int cell = SetupPosition::PaletteCell;
    const SetupPositionContext &ctx = m_dialog->context();
    for (int i = 0; i < 12; ++i) {
        // Symbols fill two rows of six: index 7 lands in column 7 % 6 = 1 and row 7 / 6 = 1.
        const QChar symbol = SetupPosition::PaletteSymbols.at(i);
        const QRect r((i % 6) * cell, (i / 6) * cell, cell, cell);
        const bool selected = symbol == m_dialog->selectedSymbol();
        p.setPen(QPen(QColor(selected ? "#ff7a92" : "#676797"), 1));
        p.setBrush(QColor(selected ? "#e94560" : "#242447"));
        // A one pixel outline extends past the rectangle's right and bottom edges, so shrinking by
        // one keeps it inside the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QPixmap img = ctx.pieceImage ? ctx.pieceImage(symbol) : QPixmap();
        if (!img.isNull())
            img = img.scaled(33, 33, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        drawPiece(p, r, img, symbol, 18);
    }
}

void SetupPalette::mousePressEvent(QMouseEvent *e)
{
    const QChar symbol = SetupPosition::paletteSymbolAt(e->position().toPoint());
    // Without this return, a click that hits no symbol would pass a null one on and drop the
    // current choice.
    if (symbol.isNull())
        return;
    // A second click on the chosen piece puts it back, so pieces can be dragged again.
    m_dialog->selectSymbol(symbol == m_dialog->selectedSymbol() ? QChar() : symbol);
}
