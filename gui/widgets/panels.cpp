/*
 * Builds the widget trees of the controls, board and information columns and keeps the two side
 * columns fitted to the row's width. Each builder creates a parentless-layout tree under one root
 * widget, and Qt's parent-child ownership frees it; the pointers handed back in ControlsPanel and
 * InformationPanel own nothing and are valid only while that root lives. No button or field is
 * connected to an action here, so the caller wires them up after building. Texts are fetched once,
 * during the build, so a later change of language does not reach them by itself. DockGrip turns
 * mouse events into drag signals, and ColumnFitter replaces the fixed widths set by the builders
 * whenever the row is resized.
 */
#include "panels.h"

#include "shell/windowfit.h"
#include "themepainter.h"
#include "uitext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Object names let the periphery (about, help, update, screenshot) find its buttons.
QPushButton *named(const char *name, QPushButton *b)
{
    b->setObjectName(QLatin1String(name));
    // Handing b back lets the call be nested inside addWidget, so a button that needs no struct
    // field can be created, named and placed in one expression.
    return b;
}

QPushButton *makeButton(const QString &text, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"),
                        const QString &hover = QStringLiteral("#3a3a6e"))
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    ThemePainter::button(b, bg, hover);
    return b;
}

// The size and style arguments go unchanged to ThemePainter::label; the result still has to be put
// into a layout by the caller, since the parent only settles ownership.
QLabel *makeLabel(const QString &text, QWidget *parent, const QString &fg = QStringLiteral("#ffffff"), int size = 0,
                  bool bold = false, bool italic = false)
{
    auto *l = new QLabel(text, parent);
    ThemePainter::label(l, fg, size, bold, italic);
    return l;
}

QFrame *separator(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: #30304d;"));
    return f;
}

}  // namespace

// The text and style set here are the same as those showTarget(-1) restores. Change both together,
// or the grip looks different after its first drag. The object name is built from the panel name,
// for example "grip_controls".
DockGrip::DockGrip(const QString &panelName, QWidget *parent) : QLabel(QStringLiteral("⠿"), parent), m_panel(panelName)
{
    setCursor(Qt::OpenHandCursor);
    setObjectName(QStringLiteral("grip_") + panelName);
    ThemePainter::label(this, QStringLiteral("#7780a8"), 14, true);
    setToolTip(T("panel_drag_tip"));
}

// Columns are counted from 0 while the label counts from 1, so column 0 shows "1" and column 2
// shows "3". Any negative value brings back the resting grip.
void DockGrip::showTarget(int column)
{
    if (column < 0) {
        setText(QStringLiteral("⠿"));
        ThemePainter::label(this, QStringLiteral("#7780a8"), 14, true);
    } else {
        setText(QString::number(column + 1));
        ThemePainter::label(this, QStringLiteral("#e94560"), 14, true);
    }
}

// Starts a drag on the left button only. The press point is kept in global coordinates because the
// grip may itself move with its panel, which would make local ones useless for comparison. Only
// the colour changes here; the number appears once the receiver of dragMoved calls showTarget.
void DockGrip::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_press = e->globalPosition().toPoint();
    m_dragging = true;
    ThemePainter::label(this, QStringLiteral("#e94560"), 14, true);
}

void DockGrip::mouseMoveEvent(QMouseEvent *e)
{
    // The flag filters out moves made while only another button is held, since such a press never
    // started a drag. The grip does not work out the target column: it reports the global position
    // and leaves that to the receiver.
    if (m_dragging)
        emit dragMoved(this, e->globalPosition().toPoint());
}

// Ends the drag only when the left button goes up; releasing another button meanwhile leaves it
// running. A plain click also emits dragReleased, with press and release points equal or close, so
// the receiver has to compare them if it wants to tell a click from a drag.
void DockGrip::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragging || e->button() != Qt::LeftButton)
        return;
    // Cleared before the signal, so that if a slot runs its own event loop, for instance for a
    // dialog, further mouse moves no longer count as part of this drag.
    m_dragging = false;
    emit dragReleased(this, m_press, e->globalPosition().toPoint());
    // Runs after the slots connected directly to dragReleased, so the target number stays visible
    // while they work. It also means that such a slot must not delete the grip outright, because
    // the object is still used here.
    showTarget(-1);
}

BoardPlaceholder::BoardPlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("boardCanvas"));
    setProperty("zelNoTheme", true);
    // With at least 320 px each way a square is never smaller than 39 px (312 / 8), which keeps
    // the font sizes derived from it in paintEvent positive.
    setMinimumSize(320, 320);
}

void BoardPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 8 px taken off leave room for the 3 px frame around the board. Squares have whole-pixel
    // sides, so the division may leave a remainder, and the origin is computed from sq * 8 to
    // share it between both sides. At 330 x 330, side is 322, sq is 40, the board is 320 wide and
    // starts at (5, 5).
    const int side = std::min(width(), height()) - 8;
    const int sq = side / 8;
    const QPoint origin((width() - sq * 8) / 2, (height() - sq * 8) / 2);
    p.fillRect(QRect(origin - QPoint(3, 3), QSize(sq * 8 + 6, sq * 8 + 6)), QColor("#ffffff"));
    // Row 0 is the eighth rank, so the board is seen from White's side. Letters follow FEN: lower
    // case is Black, upper case White, and a dot is an empty square.
    static const char *rows[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                  "........", "........", "PPPPPPPP", "RNBQKBNR"};
    // One set of filled glyphs serves both colours, keyed by the lower-case letter; the pen colour
    // alone tells White from Black. Being static, the table is built on the first paint and then
    // reused.
    static const QHash<QChar, QString> glyph = {{'k', "♚"}, {'q', "♛"}, {'r', "♜"}, {'b', "♝"}, {'n', "♞"}, {'p', "♟"}};
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(sq * 0.78));
    p.setFont(f);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const QRect cell(origin.x() + c * sq, origin.y() + r * sq, sq, sq);
            // An even sum of row and column gives the lighter colour: a8 is (0, 0) and light,
            // while a1 is (7, 0), sum 7, and dark, as on a real board.
            p.fillRect(cell, QColor(((r + c) % 2 == 0) ? "#0f3460" : "#16213e"));
            const QChar piece = QLatin1Char(rows[r][c]);
            if (piece == QLatin1Char('.'))
                continue;
            const bool white = piece.isUpper();
            p.setPen(QColor(white ? "#f3f3f3" : "#0b0b12"));
            if (!white) {
                // Dark pieces get a light rim so they read on dark squares.
                p.setPen(QColor("#d0d0e0"));
                // The rim is the same glyph shifted one pixel right and down. It has to be drawn
                // first, so that the dark glyph painted next covers all of it but the edge.
                p.drawText(cell.translated(1, 1), Qt::AlignCenter, glyph.value(piece.toLower()));
                p.setPen(QColor("#0b0b12"));
            }
            p.drawText(cell, Qt::AlignCenter, glyph.value(piece.toLower()));
        }
    }
    // Coordinates come after the whole square loop, because the square fills would paint over
    // them. Letters sit in the bottom left corner of the last row, digits in the top left corner
    // of the first column, with row 0 giving 8 - 0 = "8".
    p.setPen(QColor("#e94560"));
    QFont small(QStringLiteral("DejaVu Sans"));
    // The floor keeps the labels legible on small boards: with 39 px squares, 39 / 6 is 6, so 9 is
    // used; from 60 px on the square decides.
    small.setPixelSize(std::max(9, sq / 6));
    p.setFont(small);
    for (int i = 0; i < 8; ++i) {
        p.drawText(QRect(origin.x() + i * sq + 2, origin.y() + 8 * sq - sq / 4 - 2, sq / 4, sq / 4), Qt::AlignLeft,
                   QString(QChar('a' + i)));
        p.drawText(QRect(origin.x() + 2, origin.y() + i * sq + 2, sq / 4, sq / 4), Qt::AlignLeft,
                   QString::number(8 - i));
    }
}

// Builds the column from top to bottom; the order of the addWidget and addLayout calls on v is the
// order on screen. The returned root is not put into any layout here, so placing it is up to the
// caller.
ControlsPanel buildControlsPanel(QWidget *parent)
{
    ControlsPanel cp;
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("controlsPanel"));
    ThemePainter::panel(w, QStringLiteral("#1a1a2e"));
    w->setFixedWidth(kControlsPanelWidth);  // ColumnFitter narrows it when the window is narrow
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(12, 6, 12, 8);
    v->setSpacing(6);
    auto *gripRow = new QHBoxLayout;
    gripRow->addStretch();
    cp.grip = new DockGrip(QStringLiteral("controls"), w);
    gripRow->addWidget(cp.grip);
    v->addLayout(gripRow);
    auto *zel = makeLabel(QStringLiteral("ZEL"), w, QStringLiteral("#e94560"), 38, true);
    zel->setAlignment(Qt::AlignCenter);
    v->addWidget(zel);
    auto *sub = makeLabel(QStringLiteral("Tavrel Chess"), w, QStringLiteral("#5dade2"), 18, false, true);
    sub->setAlignment(Qt::AlignCenter);
    v->addWidget(sub);
    auto *motto = makeLabel(T("app_motto"), w, QStringLiteral("#ffffff"), 10);
    motto->setAlignment(Qt::AlignCenter);
    v->addWidget(motto);

    auto *row = new QHBoxLayout;
    cp.settingsButton = makeButton(QStringLiteral("⚙️ ") + T("settings"), w);
    row->addWidget(cp.settingsButton);
    cp.flipButton = makeButton(QStringLiteral("🔄 ") + T("flip"), w);
    row->addWidget(cp.flipButton);
    v->addLayout(row);

    auto *mode = new QHBoxLayout;
    mode->addWidget(makeLabel(T("game_mode"), w));
    auto *modeBox = new QComboBox(w);
    // The second argument is the item's data, which stays the same in every language. Code that
    // reads the mode should use it rather than the displayed text or the index.
    modeBox->addItem(T("mode_human_vs_zel"), QStringLiteral("human_vs_zel"));
    modeBox->addItem(T("mode_human_vs_human"), QStringLiteral("human_vs_human"));
    modeBox->addItem(T("mode_personality_match"), QStringLiteral("personality_match"));
    modeBox->setAccessibleName(T("game_mode"));
    cp.modeBox = modeBox;
    mode->addWidget(modeBox, 1);
    v->addLayout(mode);
    auto *color = new QHBoxLayout;
    color->addWidget(makeLabel(T("player_color"), w));
    cp.whiteButton = makeButton(T("white"), w);
    cp.blackButton = makeButton(T("black"), w);
    // These are two independent toggles: neither is checked here and no button group links them,
    // so the code that handles the side choice sets both states.
    cp.whiteButton->setCheckable(true);
    cp.blackButton->setCheckable(true);
    color->addWidget(cp.whiteButton);
    color->addWidget(cp.blackButton);
    v->addLayout(color);
    auto *c960 = new QCheckBox(QStringLiteral("Chess960"), w);
    c960->setStyleSheet(QStringLiteral("color: #ffffff;"));
    cp.chess960 = c960;
    v->addWidget(c960);
    auto *primary = new QHBoxLayout;
    cp.primaryButton = makeButton(T("new_game"), w, QStringLiteral("#e94560"), QStringLiteral("#c0354a"));
    primary->addWidget(cp.primaryButton, 1);
    auto *rated = new QCheckBox(QStringLiteral("★ ") + T("rated_label"), w);
    rated->setObjectName(QStringLiteral("ratedBox"));
    rated->setStyleSheet(QStringLiteral("QCheckBox { color: #ffffff; padding-right: 3px; }"));
    // Never narrower than its text: the stretched button beside it takes what is left (the
    // star comes from a symbol font whose width the first layout pass may not know yet).
    rated->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    cp.rated = rated;
    primary->addWidget(rated);
    v->addLayout(primary);
    auto *row2 = new QHBoxLayout;
    cp.studyButton = makeButton(QStringLiteral("📖 ") + T("study_board"), w);
    cp.tournamentButton = makeButton(QStringLiteral("♛ ") + T("tournament"), w);
    row2->addWidget(cp.studyButton);
    row2->addWidget(cp.tournamentButton);
    v->addLayout(row2);
    v->addWidget(separator(w));

    // The engine's name gets a row of its own: the column is too narrow for a long name
    // beside the four buttons.
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(makeLabel(QStringLiteral("🔎"), w));
    cp.analysisEngineName = makeLabel(QStringLiteral("ZEL 26.7"), w, QStringLiteral("#9ba8c8"), 0, true);
    nameRow->addWidget(cp.analysisEngineName, 1);
    v->addLayout(nameRow);
    auto *ah = new QHBoxLayout;
    // The symbol itself decides which field gets the button: the first goes to infoToggleButton,
    // any other to summaryButton. If the first symbol is changed in the list, it must change in
    // the comparison too, or infoToggleButton stays null.
    for (const QString &t : {QStringLiteral("⌁"), QStringLiteral("≡")}) {
        auto *b = makeButton(t, w);
        b->setFixedWidth(28);
        ah->addWidget(b);
        (t == QStringLiteral("⌁") ? cp.infoToggleButton : cp.summaryButton) = b;
    }
    cp.liveButton = makeButton(T("live_short"), w);
    cp.reviewButton = makeButton(T("review_short"), w, QStringLiteral("#244d3a"), QStringLiteral("#2f6a4e"));
    ah->addWidget(cp.liveButton);
    ah->addWidget(cp.reviewButton);
    v->addLayout(ah);

    auto *box = new QWidget(w);
    box->setObjectName(QStringLiteral("analysisBox"));
    ThemePainter::panel(box, QStringLiteral("#0d0d1a"));
    box->setMinimumHeight(120);
    // At its preferred width of 280 the column has 280 - 24 = 256 px between its margins, so the
    // cap of 250 applies; in a narrower column the box shrinks along with it.
    box->setMaximumSize(250, 160);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *g = new QGridLayout(box);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // Both arrays run in step: index i picks the caption key, the struct field that receives the
    // value label, and the grid row. A new value needs an entry in both, a higher loop limit, and
    // a later row for the PV label, which now takes row 4.
    QLabel **values[] = {&cp.depth, &cp.score, &cp.nodes, &cp.nps};
    const char *names[] = {"analysis_depth_caption", "analysis_score_caption", "analysis_nodes_caption",
                           "analysis_nps_caption"};
    for (int i = 0; i < 4; ++i) {
        QLabel *caption = makeLabel(T(names[i]), box);
        // Only the depth row's caption is kept for the caller; the other three captions are never
        // handed out.
        if (i == 0)
            cp.depthCaption = caption;
        g->addWidget(caption, i, 0);
        *values[i] = makeLabel(QStringLiteral("-"), box, QStringLiteral("#e94560"));
        (*values[i])->setFont(mono);
        g->addWidget(*values[i], i, 1);
    }
    cp.pv = makeLabel(QStringLiteral("PV: -"), box);
    // Without wrapping, a long line would raise the box's minimum width up to its cap of 250.
    // ColumnFitter respects the content's minimum, so the column could then not go below 250 + 24
    // = 274 px.
    cp.pv->setWordWrap(true);
    g->addWidget(cp.pv, 4, 0, 1, 2);
    v->addWidget(box);
    cp.analysisBox = box;

    auto *rated2 = new QWidget(w);
    rated2->setObjectName(QStringLiteral("ratedBox"));
    ThemePainter::panel(rated2, QStringLiteral("#111122"));
    rated2->setFixedHeight(72);
    rated2->setMaximumWidth(250);
    auto *rv = new QVBoxLayout(rated2);
    rv->setContentsMargins(8, 4, 8, 4);
    // Index into clockTimes, where 0 is White and 1 is Black. The pairs in the loop must keep that
    // order, and the index moves on only after the label has been added to its line.
    int side = 0;
    for (const auto &[fg, name] : {std::pair{"#f3f3f3", "white"}, std::pair{"#e94560", "black"}}) {
        auto *line = new QHBoxLayout;
        line->addWidget(makeLabel(QStringLiteral("▸ ") + T(name), rated2, QString::fromLatin1(fg)), 1);
        cp.clockTimes[side] = makeLabel(QStringLiteral("00:00"), rated2, QString::fromLatin1(fg));
        line->addWidget(cp.clockTimes[side++]);
        rv->addLayout(line);
    }
    v->addWidget(rated2);
    cp.clockSummaryBox = rated2;
    // The stretch takes up the spare height, which keeps the status strip at the bottom edge of
    // the column.
    v->addStretch();

    auto *strip = new QWidget(w);
    strip->setObjectName(QStringLiteral("statusStrip"));
    ThemePainter::panel(strip, QStringLiteral("#07120b"));
    auto *sh = new QHBoxLayout(strip);
    sh->setContentsMargins(8, 3, 8, 3);
    cp.cpu = makeLabel(QStringLiteral("CPU: ---%"), strip, QStringLiteral("#41ff78"));
    cp.ram = makeLabel(QStringLiteral("RAM: --- MB"), strip, QStringLiteral("#41ff78"));
    cp.cpu->setObjectName(QStringLiteral("statusCpu"));
    cp.ram->setObjectName(QStringLiteral("statusRam"));
    sh->addWidget(cp.cpu);
    sh->addStretch();
    sh->addWidget(cp.ram);
    v->addWidget(strip);
    cp.widget = w;
    return cp;
}

// Returns only the root: the clocks, the evaluation bar and the board placeholder are not handed
// out, and the last two can be looked up by their object names.
QWidget *buildBoardColumn(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("boardColumn"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(8, 8, 8, 8);
    // Name and time share one label, so updating the time means setting the whole text again.
    // Black's clock goes above the board and White's below, matching the side the placeholder is
    // seen from.
    auto clock = [&](const QString &name) {
        auto *l = makeLabel(name + QStringLiteral("   10:00"), w, QStringLiteral("#ffffff"), 16, true);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    v->addWidget(clock(T("black")));
    auto *mid = new QHBoxLayout;
    auto *evalBar = new QWidget(w);
    evalBar->setObjectName(QStringLiteral("evalBar"));
    evalBar->setProperty("zelNoTheme", true);
    evalBar->setFixedWidth(14);
    evalBar->setAttribute(Qt::WA_StyledBackground, true);
    // The two stops at 0.5 and 0.5001 turn the gradient into a hard edge in the middle: dark upper
    // half, light lower half, an even evaluation.
    evalBar->setStyleSheet(QStringLiteral("QWidget#evalBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                                          " stop:0 #222222, stop:0.5 #222222, stop:0.5001 #eeeeee, stop:1 #eeeeee); }"));
    mid->addWidget(evalBar);
    mid->addWidget(new BoardPlaceholder(w), 1);
    // The stretch of 1 here, and on the placeholder inside the row, gives the board all the spare
    // room while the clocks and the 14 px bar keep their size.
    v->addLayout(mid, 1);
    v->addWidget(clock(T("white")));
    return w;
}

// Builds the column from top to bottom. The format flag only chooses the move list's initial
// wrapping, and an unreadable logoPath is no error: a text title takes the logo's place.
InformationPanel buildInformationPanel(QWidget *parent, const QString &logoPath, bool fixedPgnFormat)
{
    InformationPanel ip;
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("informationPanel"));
    ThemePainter::panel(w, QStringLiteral("#1a1a2e"));
    w->setFixedWidth(kInformationPanelWidth);  // ColumnFitter narrows it when the window is narrow
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(12, 6, 12, 8);
    v->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addStretch();
    ip.grip = new DockGrip(QStringLiteral("information"), w);
    top->addWidget(ip.grip);
    v->addLayout(top);

    auto *th = new QHBoxLayout;
    ip.talkIndicator = makeLabel(QStringLiteral("●"), w, QStringLiteral("#50506f"));
    th->addWidget(ip.talkIndicator);
    ip.talkHeader = makeLabel(QStringLiteral("💬 ") + T("engine_talk"), w, QStringLiteral("#e94560"), 0, true);
    th->addWidget(ip.talkHeader, 1);
    v->addLayout(th);
    ip.talkPanel = new QPlainTextEdit(T("new_game_started"), w);
    ip.talkPanel->setReadOnly(true);
    ip.talkPanel->setFixedHeight(60);
    ThemePainter::textBox(ip.talkPanel);
    v->addWidget(ip.talkPanel);

    ip.openingLabel = makeLabel(QStringLiteral(" ") + T("moves"), w);
    ip.openingLabel->setObjectName(QStringLiteral("openingLabel"));
    v->addWidget(ip.openingLabel);
    auto *pgnRow = new QHBoxLayout;
    // Holds the addresses of the fields in the same order as the symbols in the loop below: first,
    // back, forward, last. Reordering one list without the other would swap what the buttons stand
    // for.
    QPushButton **nav[] = {&ip.navFirst, &ip.navBack, &ip.navForward, &ip.navLast};
    int navIndex = 0;
    for (const QString &t : {QStringLiteral("⏮"), QStringLiteral("⏪"), QStringLiteral("⏩"), QStringLiteral("⏭")}) {
        auto *b = makeButton(t, w);
        b->setProperty("zelSound", QStringLiteral("move-self"));
        b->setFixedWidth(32);
        pgnRow->addWidget(b);
        *nav[navIndex++] = b;
    }
    // These buttons show nothing but a symbol, so the accessible name is what a screen reader can
    // announce.
    ip.navFirst->setAccessibleName(T("nav_first_move"));
    ip.navBack->setAccessibleName(T("nav_previous_move"));
    ip.navForward->setAccessibleName(T("nav_next_move"));
    ip.navLast->setAccessibleName(T("nav_last_move"));
    ip.commentButton = makeButton(QStringLiteral("💬"), w);
    ip.lockButton = makeButton(QStringLiteral("🔒"), w);
    for (QPushButton *b : {ip.commentButton, ip.lockButton}) {
        b->setFixedWidth(32);
        pgnRow->addWidget(b);
    }
    pgnRow->addStretch();
    auto *load = makeButton(QStringLiteral("📂"), w);
    load->setFixedWidth(32);
    load->setAccessibleName(T("load_pgn"));
    ip.loadPgnButton = load;
    pgnRow->addWidget(load);
    v->addLayout(pgnRow);
    ip.moveList = new QPlainTextEdit(w);
    ip.moveList->setReadOnly(true);
    // The list takes the height the column has to spare (four lines at the least).
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPointSize(13);
    ip.moveList->setFont(mono);
    ip.moveList->setLineWrapMode(fixedPgnFormat ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    ThemePainter::textBox(ip.moveList);
    // Derived from the font, so it follows a change of size: with a line spacing of 20 px it comes
    // to 4 * 20 + 12 = 92 px.
    ip.moveList->setMinimumHeight(QFontMetrics(mono).lineSpacing() * 4 + 12);
    ip.moveList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // This is the only item of the column with a stretch factor, which is why the spare height
    // ends up here.
    v->addWidget(ip.moveList, 1);
    v->addWidget(separator(w));

    auto *actions = new QHBoxLayout;
    ip.setupButton = makeButton(QStringLiteral("♟ ") + T("edit_position_short"), w);
    ip.setupButton->setAccessibleName(T("setup_position_title"));
    ip.playButton = makeButton(QStringLiteral("▶"), w, QStringLiteral("#244d3a"), QStringLiteral("#2f6a4e"));
    ip.playButton->setAccessibleName(T("play_through_game"));
    actions->addWidget(ip.setupButton);
    actions->addWidget(ip.playButton);
    actions->addStretch();
    ip.hintButton = makeButton(QStringLiteral("💡 ") + T("hint_short"), w);
    actions->addWidget(ip.hintButton);
    ip.redoButton = makeButton(QStringLiteral("↷"), w);
    ip.redoButton->setAccessibleName(T("redo_move"));
    ip.undoButton = makeButton(QStringLiteral("↶"), w);
    ip.undoButton->setAccessibleName(T("take_back_move"));
    ip.drawButton = makeButton(QStringLiteral("½"), w);
    ip.drawButton->setAccessibleName(T("offer_draw"));
    // Starts disabled; the owner has to enable it once a draw can be offered.
    ip.drawButton->setEnabled(false);
    for (QPushButton *b : {ip.redoButton, ip.undoButton, ip.drawButton}) {
        b->setFixedWidth(30);
        actions->addWidget(b);
    }
    v->addLayout(actions);

    auto *fenBox = new QWidget(w);
    fenBox->setObjectName(QStringLiteral("fenBox"));
    ThemePainter::panel(fenBox, QStringLiteral("#0d0d1a"));
    auto *fv = new QVBoxLayout(fenBox);
    fv->setContentsMargins(6, 4, 6, 4);
    // The FEN's caption row also holds "play from here": a game from the shown position.
    auto *fenHead = new QHBoxLayout;
    fenHead->addWidget(makeLabel(T("current_fen"), fenBox));
    fenHead->addStretch();
    ip.playFromHereButton = makeButton(QStringLiteral("▶ ") + T("play_from_here"), fenBox);
    ip.playFromHereButton->setObjectName(QStringLiteral("playFromHereButton"));
    ip.playFromHereButton->setAccessibleName(T("play_from_here"));
    // The tooltip merely names the key combination. The shortcut is not bound here, so this text
    // has to be kept in step with the binding.
    ip.playFromHereButton->setToolTip(T("play_from_here") + QStringLiteral(" (Ctrl+Shift+N)"));
    fenHead->addWidget(ip.playFromHereButton);
    fv->addLayout(fenHead);
    auto *fenRow = new QHBoxLayout;
    // The initial text is the start position, the same one BoardPlaceholder draws. The field stays
    // editable, so a position can be typed in and taken over with the check mark button.
    ip.fenField = new QLineEdit(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), fenBox);
    ThemePainter::textBox(ip.fenField);
    fenRow->addWidget(ip.fenField, 1);
    ip.fenField->setAccessibleName(T("current_fen"));
    ip.fenLoadButton = makeButton(QStringLiteral("✓"), fenBox);
    ip.fenLoadButton->setAccessibleName(T("load_fen"));
    ip.fenCopyButton = makeButton(QStringLiteral("📋"), fenBox);
    ip.fenCopyButton->setAccessibleName(T("copy_fen"));
    fenRow->addWidget(ip.fenLoadButton);
    fenRow->addWidget(ip.fenCopyButton);
    fv->addLayout(fenRow);
    v->addWidget(fenBox);

    auto *files = new QGridLayout;
    ip.savePgnButton = makeButton(QStringLiteral("💾 ") + T("save_pgn"), w);
    ip.screenshotButton = makeButton(T("screenshot"), w);
    ip.screenshotButton->setObjectName(QStringLiteral("screenshotButton"));
    ip.saveGameButton = makeButton(QStringLiteral("💾 ") + T("save_game_short"), w);
    ip.loadGameButton = makeButton(QStringLiteral("📂 ") + T("load_game_short"), w);
    files->addWidget(ip.savePgnButton, 0, 0);
    files->addWidget(ip.screenshotButton, 0, 1);
    files->addWidget(ip.saveGameButton, 1, 0);
    files->addWidget(ip.loadGameButton, 1, 1);
    v->addLayout(files);

    auto *logo = new QLabel(w);
    const QPixmap pm(logoPath);
    // A missing or unreadable file gives a null pixmap. Otherwise the image is fitted into 295 x
    // 90 with its proportions kept, so 600 x 300 becomes 180 x 90. A label is at least as wide as
    // its pixmap, so the logo counts towards the minimum width that ColumnFitter reads from the
    // layout.
    if (!pm.isNull()) {
        logo->setPixmap(pm.scaled(295, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        logo->setAlignment(Qt::AlignCenter);
        v->addWidget(logo);
    } else {
        // The label is already a child of w; left alive outside the layout, it would remain as an
        // empty widget in the panel's corner.
        delete logo;
        auto *z = makeLabel(QStringLiteral("ZEL"), w, QStringLiteral("#e94560"), 26, true);
        z->setAlignment(Qt::AlignCenter);
        v->addWidget(z);
        auto *t = makeLabel(QStringLiteral("Tavrel Chess"), w, QStringLiteral("#5dade2"), 14, false, true);
        t->setAlignment(Qt::AlignCenter);
        v->addWidget(t);
    }
    auto *bottom = new QHBoxLayout;
    // These three buttons have no field in InformationPanel and are reached through their object
    // names, so renaming one breaks the lookup without a compile error.
    bottom->addWidget(named("aboutButton", makeButton(QStringLiteral("ℹ ") + T("info_short"), w)));
    bottom->addWidget(named("helpButton", makeButton(QStringLiteral("❔ ") + T("help"), w)));
    bottom->addWidget(named("updateButton", makeButton(QStringLiteral("↻ ") + T("update_action"), w)));
    v->addLayout(bottom);
    ip.widget = w;
    return ip;
}

// The row is also the parent, so the fitter is destroyed along with it. The order of sides
// matters, because widths are matched to them by index.
ColumnFitter::ColumnFitter(QWidget *row, QList<Side> sides, std::function<int(int)> boardWidthFor)
    : QObject(row), m_row(row), m_sides(std::move(sides)), m_boardWidthFor(std::move(boardWidthFor))
{
    // Installing the filter fits nothing yet: the first adjustment comes with the row's next
    // resize or an explicit call to fit().
    if (m_row)
        m_row->installEventFilter(this);
}

void ColumnFitter::fit()
{
    if (!m_row || !m_row->layout())
        return;
    const QMargins margins = m_row->layout()->contentsMargins();
    // A layout may report a negative spacing when it has no single value, and that would otherwise
    // add width to the total.
    const int spacing = std::max(0, m_row->layout()->spacing());
    QList<windowfit::Column> columns;
    for (const Side &s : std::as_const(m_sides)) {
        // The content's own minimum (long texts of a language) wins over ours.
        const int content = s.widget ? s.widget->layout() ? s.widget->layout()->minimumSize().width() : 0 : 0;
        // The content's minimum is read from the layout, not from the widget, whose own minimum is
        // whatever setFixedWidth last set and would stop the column from shrinking again. For
        // example, a minimum of 228 with content needing 250 gives 250. A side whose widget is
        // gone still gets an entry, so that indexes keep matching.
        columns.push_back({std::max(s.minimum, content), s.preferred});
    }
    // With the board as the one further column there are as many gaps as sides. A row 1200 px wide
    // with no margins, a spacing of 6 and two sides leaves 1200 - 12 = 1188 px for all three
    // columns.
    const int total = m_row->width() - margins.left() - margins.right() - spacing * int(m_sides.size());
    const int height = m_row->height() - margins.top() - margins.bottom();
    // The width the board wants depends on the height available to it; without a callback the
    // board makes no claim.
    const int board = m_boardWidthFor ? m_boardWidthFor(height) : 0;
    const QList<int> widths = windowfit::sideWidths(total, board, columns);
    // Expects one width per side, in the order of m_sides. Both limits are compared because a
    // fixed width means minimum and maximum are equal, and columns that already fit are left alone
    // to avoid another layout pass.
    for (int i = 0; i < m_sides.size(); ++i)
        if (QWidget *w = m_sides[i].widget; w && (w->minimumWidth() != widths[i] || w->maximumWidth() != widths[i]))
            w->setFixedWidth(widths[i]);
}

bool ColumnFitter::eventFilter(QObject *watched, QEvent *event)
{
    // The row already has its new size when the resize event arrives, so fit() can read it
    // directly. The event is then passed on to the base class and not swallowed, so the row still
    // handles it.
    if (watched == m_row && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}
