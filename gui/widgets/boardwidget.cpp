/*
 * Paints the board and the evaluation bar from a BoardModel and passes mouse events on to a
 * BoardInput as squares. A change of the model asks for a repaint, and paintBoard then draws the
 * whole scene in layers, later ones on top. Piece pictures and the theme image are kept scaled for
 * the present square size and are made again when the size or the look requires it. An animation
 * is a chain of single-shot timers that moves one piece over the finished position. BoardArea
 * waits for resizing to pause, then fits the board and sets the bar beside it.
 */
#include "boardwidget.h"

#include "boardaccessible.h"
#include "game/boardassets.h"
#include "persistence/settings.h"
#include "promotiondialog.h"
#include "uitext.h"

#include "board/bitboard.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

using namespace zel;

const QString BoardWidget::FlatThemeName = QStringLiteral("ZEL Default");
const QString BoardWidget::FlatLight = QStringLiteral("#0f3460");
const QString BoardWidget::FlatDark = QStringLiteral("#16213e");

namespace {

const QString kPieceLetters = QStringLiteral("KQRBNPkqrbnp");

// Glyphs of the "Clip" font: White's pieces by their own letters, Black's by others.
QChar clipGlyph(QChar letter)
{
    switch (letter.unicode()) {
    case 'k': return QLatin1Char('L');
    case 'q': return QLatin1Char('W');
    case 'b': return QLatin1Char('V');
    case 'n': return QLatin1Char('M');
    case 'r': return QLatin1Char('T');
    case 'p': return QLatin1Char('O');
    default: return letter;
    }
}

// Solid chess symbols, used when the "Clip" font cannot be loaded.
QString fallbackGlyph(QChar letter)
{
    static const QHash<QChar, QString> g = {{'k', "♚"}, {'q', "♛"}, {'r', "♜"}, {'b', "♝"}, {'n', "♞"}, {'p', "♟"}};
    return g.value(letter.toLower());
}

QChar letterOf(Piece pc)
{
    // Indexed by the piece type's number, so the order of the letters must follow the PieceType
    // values; the blank fills index 0.
    static const char letters[] = " PNBRQK";
    if (pc == NO_PIECE)
        return {};
    const QChar c = QLatin1Char(letters[type_of(pc)]);
    return color_of(pc) == WHITE ? c : c.toLower();
}

// Cuts the transparent border away, so that the scale percentage applies to the visible piece and
// sets with different borders come out alike. The bounds start inverted: if right is still -1
// after the scan, no pixel was visible and the image is returned whole. Content from x = 3 to x =
// 10 gives a width of 10 - 3 + 1 = 8.
QImage cropToContent(const QImage &src)
{
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return img;
    return img.copy(left, top, right - left + 1, bottom - top + 1);
}

double luminance(const QColor &c)
{
    return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
}

}  // namespace

// Names are checked against what the assets folder offers and numbers are brought into range. An
// unknown theme or piece set leaves the BoardLook's default in place.
BoardLook BoardLook::fromSettings(const Settings &settings, const QString &assetsDir)
{
    BoardLook look;
    look.assetsDir = assetsDir;
    const BoardThemeInfo theme = BoardAssets::findTheme(BoardAssets::themes(assetsDir), settings.theme);
    if (!theme.name.isEmpty()) {
        look.themeName = theme.name;
        look.themeImage = theme.file;
    }
    for (const QString &set : BoardAssets::pieceSets(assetsDir))
        if (set.compare(settings.piece_set, Qt::CaseInsensitive) == 0)
            look.pieceSetName = set;
    look.clipFontFile = BoardAssets::clipFontFile(assetsDir);
    look.pieceScalePercent = std::clamp(settings.piece_scale_percent, 50, 100);
    look.moveSpeed = settings.piece_move_speed;
    look.borderColor = settings.board_border_color;
    look.borderWidth = std::clamp(settings.board_border_width, 0, 12);
    look.showLegalMoves = settings.show_legal_moves;
    look.colors = settings.highlight_colors;
    return look;
}

// A missing or malformed colour falls back to the default for the key, and a key without a default
// gives white, so callers need no check of their own.
QString BoardLook::color(const QString &key) const
{
    const QString v = colors.value(key);
    return isHexColour(v) ? v : Settings::defaultHighlightColors().value(key, QStringLiteral("#ffffff"));
}

// ---------------------------------------------------------------------------------------
// Board widget

BoardWidget::BoardWidget(BoardModel *model, BoardInput *input, ClockSource *clock, QWidget *parent)
    : QWidget(parent), m_model(model), m_input(input), m_clock(clock), m_keys(model, input)
{
    BoardAccessibility::install();
    setObjectName(QStringLiteral("boardCanvas"));
    setProperty("zelNoTheme", true);
    setAccessibleName(T("board_accessible_name"));
    // Qt does not clear the background of an opaque widget, so paintBoard must cover the whole
    // rectangle, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    // A null input makes a display-only board: no focus, no mouse handling and no announcement of
    // new positions.
    setFocusPolicy(input ? Qt::StrongFocus : Qt::NoFocus);
    setFixedSize(m_geo.total(), m_geo.total());
    m_keys.setLanguage(UiText::language());
    connect(m_model, &BoardModel::changed, this, qOverload<>(&QWidget::update));
    // Every new position is told: the move that led to it, check and the side to move.
    connect(m_model, &BoardModel::positionChanged, this, [this] {
        if (m_input)
            announce(BoardText::lastMoveDescription(UiText::language(), m_model->board()), Told::Move);
    });
    generate_piece_icons();
}

BoardWidget::~BoardWidget()
{
    // The timer's callback holds this, so it must not outlive the widget. The animation's done
    // callback is dropped, not run.
    if (m_anim.active)
        m_clock->cancel(m_anim.timer);
}

void BoardWidget::setLook(const BoardLook &look)
{
    // Pictures are costly to make, so they are rebuilt only for changes that affect them. The
    // theme name counts only for the font set, whose black pieces are coloured differently on flat
    // squares and on an image.
    const bool rebuild = look.pieceSetName != m_look.pieceSetName || look.assetsDir != m_look.assetsDir ||
                         look.pieceScalePercent != m_look.pieceScalePercent || look.clipFontFile != m_look.clipFontFile ||
                         (look.fontSet() && look.themeName != m_look.themeName);
    const bool themeChanged = look.themeImage != m_look.themeImage;
    // The comparisons above need the old look and the calls below the new one, so the assignment
    // has to stand between them.
    m_look = look;
    if (themeChanged)
        _load_theme();
    m_look.pieceScalePercent = std::clamp(m_look.pieceScalePercent, 50, 100);
    m_look.borderWidth = std::clamp(m_look.borderWidth, 0, 12);
    if (rebuild)
        generate_piece_icons();
    update();
}

void BoardWidget::setBoardGeometry(int square, int margin)
{
    // Piece pictures depend on the square size and not on the margin, so a new margin keeps them.
    // The theme needs no call here: its cache key holds the size, and _theme_pixmap rescales at
    // the next paint.
    const bool sizeChanged = square != m_geo.square;
    m_geo.square = square;
    m_geo.margin = margin;
    setFixedSize(m_geo.total(), m_geo.total());
    if (sizeChanged)
        generate_piece_icons();
    update();
}

bool BoardWidget::fitToArea(QSize area)
{
    // When fitBoard returns nothing the geometry stays as it is, and false tells the caller so.
    const auto g = fitBoard(area.width(), area.height(), m_geo);
    if (!g)
        return false;
    setBoardGeometry(g->square, g->margin);
    return true;
}

void BoardWidget::generate_piece_icons()
{
    m_pieces.clear();
    const int sq = m_geo.square;
    if (!m_look.fontSet()) {
        // At 85 percent an 80-pixel square gives a target of 68 pixels. A picture cropped to 40x60
        // then becomes 45x68: the longer side meets the target and the proportions are kept.
        const int target = std::max(1, int(std::lround(sq * std::min(1.0, m_look.pieceScalePercent / 100.0))));
        for (QChar letter : kPieceLetters) {
            const QString name = QString(letter.isUpper() ? QLatin1Char('w') : QLatin1Char('b')) + letter.toLower() +
                                 QStringLiteral(".png");
            const QString file = BoardAssets::pieceFile(m_look.assetsDir, m_look.pieceSetName, letter);
            QImage img(file);
            if (file.isEmpty() || img.isNull()) {
                if (m_log)
                    m_log(QStringLiteral(" Pezzo mancante nel set ") + m_look.pieceSetName + QStringLiteral(": ") + name);
                // A missing picture is logged and skipped; lookups in m_pieces then yield a null
                // pixmap, and that piece is neither drawn nor animated.
                continue;
            }
            img = cropToContent(img);
            // A very thin picture could shrink to a width of 0, which would make a null image;
            // expandedTo keeps at least one pixel.
            const QSize scaled = img.size().scaled(target, target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            m_pieces.insert(letter, QPixmap::fromImage(img.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        }
        update();
        return;
    }
    // The "Clip" font set: one glyph per piece on a transparent square.
    if (m_clipFamily.isEmpty() && !m_look.clipFontFile.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(m_look.clipFontFile);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty())
            m_clipFamily = families.first();
        else if (m_log)
            m_log(QStringLiteral(" Pezzo mancante nel set Clip: ") + m_look.clipFontFile);
    }
    const bool flat = m_look.themeImage.isEmpty() || m_look.themeName == FlatThemeName;
    QFont font(m_clipFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : m_clipFamily);
    font.setPixelSize(std::max(1, sq * m_look.pieceScalePercent / 100));
    for (QChar letter : kPieceLetters) {
        QImage img(sq, sq, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QString text = m_clipFamily.isEmpty() ? fallbackGlyph(letter) : QString(clipGlyph(letter));
        QPainterPath path;
        path.addText(0, 0, font, text);
        // The glyph is centred by its drawn outline and not by font metrics, whose baseline and
        // side bearings would shift it.
        const QRectF box = path.boundingRect();
        path.translate(sq / 2.0 - box.center().x(), sq / 2.0 - box.center().y());
        const bool white = letter.isUpper();
        const QColor fill(white ? "#e6e6e6" : (flat ? "#e94560" : "#000000"));
        // The outline keeps glyphs readable on the dark flat squares (and the fallback's
        // white glyphs on light image squares).
        const bool outline = (!white && flat) || (white && m_clipFamily.isEmpty());
        p.fillPath(path, fill);
        if (outline)
            p.strokePath(path, QPen(QColor("#111111"), 1));
        p.end();
        m_pieces.insert(letter, QPixmap::fromImage(img));
    }
    update();
}

// The scaled theme is cached under its file name and size, because smooth scaling at every repaint
// would be slow. Without a source image the pixmap is null, since _load_theme emptied it. With
// 80-pixel squares the image is stretched to 640x640, whatever its own proportions.
const QPixmap &BoardWidget::_theme_pixmap()
{
    const int size = 8 * m_geo.square;
    const QString key = m_look.themeImage + QLatin1Char('|') + QString::number(size);
    if (key == m_themeKey || m_themeSource.isNull())
        return m_themePixmap;
    m_themeKey = key;
    m_themePixmap = QPixmap::fromImage(m_themeSource.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return m_themePixmap;
}

void BoardWidget::_load_theme()
{
    // The old picture is dropped before the new one is tried, so a failed load leaves flat squares
    // and the default rim instead of the previous theme.
    m_themeKey.clear();
    m_themePixmap = QPixmap();
    m_themeSource = QImage();
    m_rim = QColor(FlatDark);
    if (m_look.themeImage.isEmpty())
        return;
    QImage img(m_look.themeImage);
    if (img.isNull()) {
        // Drawn with flat squares in the default pair from now on.
        if (m_log)
            m_log(QStringLiteral(" Tema scacchiera non caricato: ") + m_look.themeImage +
                  (QFile::exists(m_look.themeImage) ? QStringLiteral(" (unreadable image)") : QStringLiteral(" (missing file)")));
        return;
    }
    m_themeSource = img;
    // The rim takes its colour from one pixel in the top row of squares: in an 800x800 picture,
    // the pixel at (100, 50), halfway down that row.
    m_rim = img.pixelColor(img.width() / 8, img.height() / 16);
}

QColor BoardWidget::rimColour() const
{
    return m_rim;
}

QColor BoardWidget::automaticCoordinateColour() const
{
    if (m_look.themeImage.isEmpty())
        return QColor(Settings::defaultHighlightColors().value(QStringLiteral("coordinates")));
    return QColor(luminance(rimColour()) < 145 ? "#f4f6fb" : "#172033");
}

QChar BoardWidget::_piece_letter(int square) const
{
    return letterOf(m_model->board().position().piece_on(Square(square)));
}

// Pairs are (attacker, target). The attackers of an occupied square are limited to the other
// colour, so defenders are left out. Pieces of both sides are covered, and one that is attacked
// twice gives two pairs.
QList<QPair<int, int>> BoardWidget::_threat_pairs() const
{
    QList<QPair<int, int>> out;
    if (!m_model->showThreats())
        return out;
    const Position &pos = m_model->board().position();
    Bitboard occupied = pos.pieces();
    while (occupied) {
        const Square target = pop_lsb(occupied);
        Bitboard attackers = pos.attackers_to(target) & pos.pieces(~color_of(pos.piece_on(target)));
        while (attackers)
            out.append({int(pop_lsb(attackers)), int(target)});
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Drawing

void BoardWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBoard(p);
}

QImage BoardWidget::renderImage()
{
    // The new image's pixels are undefined until painted; the full fill at the start of paintBoard
    // covers them.
    QImage img(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    paintBoard(p);
    return img;
}

// The order of the layers decides what stays visible: squares and pieces lie under the arrows, the
// keyboard cursor over them, and the moving pieces on top.
void BoardWidget::paintBoard(QPainter &p)
{
    // m_geo has its own copy of the flip flag. It must be refreshed before squares are turned into
    // points, or pieces and arrows would follow the old orientation.
    m_geo.flipped = m_model->flipped();
    const int sq = m_geo.square;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), rimColour());
    if (!m_look.themeImage.isEmpty()) {
        const QPixmap &theme = _theme_pixmap();
        if (!theme.isNull())
            p.drawPixmap(m_geo.margin, m_geo.margin, theme);
    }
    const QList<QPair<int, int>> threats = _threat_pairs();
    _draw_squares(p, threats);
    p.setRenderHint(QPainter::Antialiasing, true);

    // The rim around the 8x8 area.
    if (m_look.borderWidth > 0) {
        // The pen is centred on its path, so moving the rectangle out by half the width puts the
        // rim just outside the squares. With a margin of 30 and a width of 4 the path starts at 28
        // and the rim covers 26 to 30.
        const double w = m_look.borderWidth;
        p.setPen(QPen(QColor(m_look.borderColor), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m_geo.margin - w / 2, m_geo.margin - w / 2, 8 * sq + w, 8 * sq + w));
    }
    _draw_coordinates(p);

    // The queued premove.
    if (const auto pm = m_model->premove()) {
        const double w = std::max(4.0, 0.09 * sq);
        _draw_arrow(p, m_geo.centre(from_sq(*pm)), m_geo.centre(to_sq(*pm)), QColor(m_look.color("premove")), w, 14, 18, 7,
                    Qt::CustomDashLine, {5, 3});
    }
    // Attack lines.
    if (!threats.isEmpty()) {
        const double w = std::max(3.0, 0.045 * sq);
        const QColor c(m_look.color("threat"));
        for (const auto &[from, to] : threats)
            _draw_arrow(p, m_geo.centre(from), m_geo.centre(to), c, w, 14, 18, 7, Qt::CustomDashLine, {7, 4});
    }
    _draw_owned_arrows(p);
    _draw_manual_arrows(p);

    // The keyboard cursor and what has been typed, while the board has the focus.
    if (hasFocus() && m_input && m_keyboardInUse) {
        const QRect r = squareRect(m_keys.cursor()).adjusted(2, 2, -2, -2);
        p.setBrush(Qt::NoBrush);
        // The wide dark line under the bright dashes keeps the cursor visible on light and dark
        // squares alike.
        p.setPen(QPen(QColor(0x10, 0x12, 0x1d), 5));
        p.drawRect(r);
        p.setPen(QPen(QColor(0x00, 0xe5, 0xff), 3, Qt::DashLine));
        p.drawRect(r);
        if (!m_keys.typed().isEmpty()) {
            QFont f = font();
            f.setBold(true);
            f.setPixelSize(std::max(10, m_geo.margin * 2 / 3));
            p.setFont(f);
            p.setPen(QColor(0x00, 0xe5, 0xff));
            p.drawText(QRect(m_geo.margin, 0, 8 * sq, m_geo.margin), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("⌨ ") + m_keys.typed());
        }
    }

    // The flying piece of an animation and the dragged piece follow everything else.
    if (m_anim.active) {
        const QPixmap img = m_pieces.value(m_anim.letter);
        // The piece is drawn at a + (b - a) * step / steps: with 4 steps, the second one puts it
        // halfway. The model already holds the final position, so _draw_squares leaves the target
        // square's piece out while this one travels there.
        const double t = double(m_anim.step) / m_anim.timing.steps;
        const QPointF a = m_geo.centre(m_anim.from), b = m_geo.centre(m_anim.to);
        const QPointF c = a + (b - a) * t;
        p.drawPixmap(QPointF(c.x() - img.width() / 2.0, c.y() - img.height() / 2.0), img);
    }
    if (m_input && m_input->dragging() && m_input->drag_source()) {
        // The dragged piece is looked up on its source square, where it still stands in the model,
        // and is centred on the pointer.
        const QPixmap img = m_pieces.value(_piece_letter(*m_input->drag_source()));
        if (!img.isNull())
            p.drawPixmap(m_dragPoint - QPoint(img.width() / 2, img.height() / 2), img);
    }
}

void BoardWidget::_draw_squares(QPainter &p, const QList<QPair<int, int>> &threats)
{
    const int sq = m_geo.square;
    // The pixmap can be null although a theme is set, namely when its image could not be read;
    // flat squares are drawn then.
    const bool flat = m_look.themeImage.isEmpty() || m_themePixmap.isNull();
    const QColor light(FlatLight), dark(FlatDark);
    QSet<int> targets;
    for (const auto &t : threats)
        targets.insert(t.second);
    const QColor lastColour(m_look.color("last_move")), selectedColour(m_look.color("selected"));
    const QColor threatColour(m_look.color("threat")), markColour(m_look.color("manual_highlight"));
    const QColor legalColour(m_look.color("legal_move")), premoveColour(m_look.color("premove"));
    const auto selected = m_model->selected();
    const auto premoveSource = m_model->premoveSource();
    // Squares whose piece is not drawn in place: the dragged one and an animation's target.
    const int hiddenA = (m_input && m_input->dragging() && m_input->drag_source()) ? *m_input->drag_source() : -1;
    const int hiddenB = m_anim.active ? m_anim.to : -1;
    const Position &pos = m_model->board().position();

    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int s = m_geo.squareAt(c, r);
            const QRect cell(m_geo.margin + c * sq, m_geo.margin + r * sq, sq, sq);
            const bool occupied = !pos.empty(Square(s));
            if (flat) {
                // File and rank numbers add up to an odd sum on light squares: a1 is 0 + 0, dark,
                // and h1 is 7 + 0, light.
                const bool isLight = ((s & 7) + (s >> 3)) % 2 == 1;
                p.fillRect(cell, isLight ? light : dark);
            }
            // Highlights: last-move squares (occupied ones only) and the selected square.
            QColor outline;
            // The square a piece has left is usually empty and gets no frame. If a square belongs
            // to the last move and is also selected, the last-move colour wins.
            if (occupied && (m_model->lastFrom() == s || m_model->lastTo() == s))
                outline = lastColour;
            else if (occupied && selected == s)
                outline = selectedColour;
            if (outline.isValid()) {
                // A 4-pixel pen moved in by 2 stays inside the cell; otherwise the flat fill of
                // the next cell would paint over part of it.
                p.setPen(QPen(outline, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(cell).adjusted(2, 2, -2, -2));
            }
            p.setRenderHint(QPainter::Antialiasing, true);
            if (targets.contains(s)) {
                const double radius = std::max(5.0, 0.16 * sq);
                p.setPen(QPen(threatColour, std::max(2.0, 0.035 * sq)));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(cell).center(), radius, radius);
            }
            if (m_model->manualMarks().contains(s))
                p.fillRect(cell.adjusted(2, 2, -2, -2), markColour);
            if (m_look.showLegalMoves) {
                if (selected && m_model->legalTargets().contains(s)) {
                    p.setPen(QPen(legalColour, 3));
                    p.setBrush(Qt::NoBrush);
                    // The inset leaves 30 percent of the square, a 24-pixel circle on 80 pixels.
                    // Premove circles use 0.32 and come out larger, at 28.8 pixels, so the two can
                    // be told apart.
                    const double in = 0.35 * sq;
                    p.drawEllipse(QRectF(cell).adjusted(in, in, -in, -in));
                }
                if (premoveSource && m_model->premoveTargets().contains(s)) {
                    p.setPen(QPen(premoveColour, 3));
                    p.setBrush(Qt::NoBrush);
                    const double in = 0.32 * sq;
                    p.drawEllipse(QRectF(cell).adjusted(in, in, -in, -in));
                }
            }
            p.setRenderHint(QPainter::Antialiasing, false);
            if (premoveSource == s) {
                p.setPen(QPen(premoveColour, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(cell).adjusted(2, 2, -2, -2));
            }
            if (occupied && s != hiddenA && s != hiddenB) {
                const QPixmap img = m_pieces.value(letterOf(pos.piece_on(Square(s))));
                if (!img.isNull())
                    p.drawPixmap(cell.x() + (sq - img.width()) / 2, cell.y() + (sq - img.height()) / 2, img);
            }
        }
    }
}

void BoardWidget::_draw_coordinates(QPainter &p)
{
    const int sq = m_geo.square, margin = m_geo.margin;
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::max(sq / 5, 8));
    p.setFont(f);
    p.setPen(QColor(m_look.coordinateColorOverride.isEmpty() ? m_look.color("coordinates") : m_look.coordinateColorOverride));
    const QFontMetrics fm(f);
    for (int i = 0; i < 8; ++i) {
        // Rank digits, right-aligned at half the margin, centred on each row.
        const QString rank = QString::number(m_geo.flipped ? i + 1 : 8 - i);
        const int y = margin + i * sq + sq / 2;
        p.drawText(QRect(0, y - fm.height() / 2, margin / 2, fm.height()), Qt::AlignRight | Qt::AlignVCenter, rank);
        // File letters in capitals, centred on each column, bottom at height - margin/2 + 10.
        const QString file(QChar(m_geo.flipped ? 'H' - i : 'A' + i));
        const int bottom = height() - margin / 2 + 10;
        p.drawText(QRect(margin + i * sq, bottom - fm.height(), sq, fm.height()), Qt::AlignHCenter | Qt::AlignBottom, file);
    }
}

void BoardWidget::_draw_arrow(QPainter &p, QPointF from, QPointF to, const QColor &colour, double width, double headLength,
                              double headBack, double headWide, Qt::PenStyle style, QList<qreal> dashes)
{
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Dividing by a length near zero would give no usable direction, so an arrow shorter than a
    // pixel is not drawn.
    if (len < 1)
        return;
    const QPointF u = d / len, n(-u.y(), u.x());
    // The shaft stops at the neck, which keeps its blunt end away from the tip. An arrow shorter
    // than headLength has its neck at the start, so only the head remains.
    const double neckAt = std::min(headLength, len);
    const QPointF neck = to - u * neckAt;
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (style == Qt::CustomDashLine && width > 0) {
        QList<qreal> pattern;
        for (qreal v : dashes)
            pattern << v / width;  // Qt measures dashes in pen widths
        pen.setDashPattern(pattern);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(from, neck);
    // The head: tip, trailing corners headBack behind it, reaching headWide beyond the shaft.
    const double half = width / 2 + headWide;
    // The calls here pass a headBack larger than headLength, so the corners trail behind the neck
    // and the head gets a notched back. A width of 6 with headWide 8 puts the corners 6 / 2 + 8 =
    // 11 pixels from the centre line.
    const QPointF back = to - u * headBack;
    const QPointF head[4] = {to, back + n * half, neck, back - n * half};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head, 4);
}

void BoardWidget::_draw_number_disc(QPainter &p, QPointF at, int radius, const QColor &ring, int number, int fontSize)
{
    p.setPen(QPen(ring, 2));
    p.setBrush(QColor("#10121d"));
    p.drawEllipse(at, radius, radius);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(fontSize);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter, QString::number(number));
}

void BoardWidget::_draw_owned_arrows(QPainter &p)
{
    const int sq = m_geo.square;
    // Opening-book study arrows.
    const double ws = std::clamp(int(sq * 0.065), 3, 7);
    for (const BoardArrow &a : m_model->studyArrows()) {
        if (a.from == a.to)
            continue;
        // The darker arrow beneath is 3 pixels wider, so it shows as an edge of 1.5 pixels on
        // either side of the shaft. On 80-pixel squares ws is 80 * 0.065 = 5.2, cut to 5.
        _draw_arrow(p, m_geo.centre(a.from), m_geo.centre(a.to), QColor("#0d2942"), ws + 3, 15, 20, 7);
        _draw_arrow(p, m_geo.centre(a.from), m_geo.centre(a.to), QColor(a.color), ws, 13, 18, 6);
    }
    // Analysis arrows: their own width (else 8, 6, 5, 4 by rank), an outline as opaque as
    // the arrow and a numbered disc.
    static const int widths[4] = {8, 6, 5, 4};
    int i = 0;
    for (const BoardArrow &a : m_model->analysisArrows()) {
        const int w = a.width > 0 ? a.width : widths[std::min(i, 3)];
        // Counted before the skip below, so an arrow that is not drawn still uses up its rank;
        // from the fourth on the default width is 4.
        ++i;
        if (a.from == a.to)
            continue;
        const QPointF f = m_geo.centre(a.from), t = m_geo.centre(a.to);
        const QColor colour(a.color);
        QColor outline("#0b1220");
        outline.setAlpha(colour.alpha());
        const double head = a.width > 0 && a.width < 5 ? 0.7 : 1.0;  // thin arrows get smaller heads
        _draw_arrow(p, f, t, outline, w + 3, 16 * head, 21 * head, 8 * head);
        _draw_arrow(p, f, t, colour, w, 14 * head, 18 * head, 7 * head);
        if (a.number > 0) {
            const QPointF at = f + (t - f) * 0.38;
            QColor rim = colour;
            rim.setAlpha(255);
            p.setPen(QPen(rim, 2));
            p.setBrush(QColor("#0b1220"));
            p.drawEllipse(at, 12, 12);
            QFont font = this->font();
            font.setBold(true);
            font.setPixelSize(11);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(at.x() - 12, at.y() - 12, 24, 24), Qt::AlignCenter, QString::number(a.number));
        }
    }
    // The last move on top of the analysis arrows, so that none hides it: a dark
    // underlay, then the arrow.
    if (m_model->lastFrom() && m_model->lastTo() && *m_model->lastFrom() != *m_model->lastTo()) {
        const QPointF a = m_geo.centre(*m_model->lastFrom()), b = m_geo.centre(*m_model->lastTo());
        _draw_arrow(p, a, b, QColor("#0b2038"), 11, 20, 27, 10);
        _draw_arrow(p, a, b, QColor(m_look.color("move_arrow_fill")), 6, 16, 22, 8);
    }
    // The review's best move.
    const double wr = std::clamp(int(sq * 0.085), 4, 9);
    for (const BoardArrow &a : m_model->reviewArrows()) {
        if (a.from == a.to)
            continue;
        _draw_arrow(p, m_geo.centre(a.from), m_geo.centre(a.to), QColor("#123d35"), wr + 4, 18, 23, 8);
        _draw_arrow(p, m_geo.centre(a.from), m_geo.centre(a.to), QColor(a.color.isEmpty() ? "#40d68a" : a.color), wr, 15, 20, 7);
    }
    // The move badge: a disc at the square's top-right corner.
    if (const auto badge = m_model->badge(); badge && badge->square >= 0 && badge->square < 64) {
        const QPoint tl = m_geo.topLeft(badge->square);
        // An 80-pixel square gives a radius of 16. The centre lies 0.9 * r in from the top and
        // right edges, so the disc reaches 1.6 pixels past both.
        const double r = std::clamp(sq * 0.2, 8.0, 16.0);
        const QPointF at(tl.x() + sq - r * 0.9, tl.y() + r * 0.9);
        p.setPen(QPen(QColor("#10121d"), 2));
        p.setBrush(QColor(badge->color.isEmpty() ? "#5dade2" : badge->color));
        p.drawEllipse(at, r, r);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(std::max(8, int(r)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r), Qt::AlignCenter, badge->text);
    }
}

void BoardWidget::_draw_manual_arrows(QPainter &p)
{
    const int sq = m_geo.square;
    const double w = std::max(4.0, 0.1 * sq);
    const QColor colour(m_look.color("manual_arrow")), under("#10121d");
    QList<QPair<int, int>> arrows = m_model->manualArrows();
    // The preview is appended after the count is taken, so it is drawn like the others but gets no
    // number while it is being pulled.
    const int committed = int(arrows.size());
    if (const auto preview = m_model->arrowPreview())
        arrows.append(*preview);
    for (int i = 0; i < arrows.size(); ++i) {
        const auto [from, to] = arrows.at(i);
        if (from == to)
            continue;
        const QPointF f = m_geo.centre(from), t = m_geo.centre(to);
        _draw_arrow(p, f, t, under, w + 4, 16, 21, 8);
        _draw_arrow(p, f, t, colour, w, 14, 18, 7);
        if (i < committed) {
            const int radius = std::clamp(int(0.15 * sq), 9, 15);
            _draw_number_disc(p, f + (t - f) * 0.38, radius, colour, i + 1, std::max(9, int(0.9 * radius)));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Animation

void BoardWidget::animate_piece_move(int from, int to, QChar letter, std::function<void()> done)
{
    // Ends a running animation first, so its done callback runs before the new one starts and the
    // two do not overlap.
    finish_animation();
    // Without a letter, the piece now on the target square is used, so the move must already be
    // made in the model. A caller can pass a letter to fly a different picture from the one that
    // ends up there.
    if (letter.isNull())
        letter = _piece_letter(to);
    const AnimationTiming timing = animationTiming(m_look.moveSpeed);
    const bool pieceThere = !m_model->board().position().empty(Square(to));
    // With animation switched off, no picture or an empty target there is nothing to show, yet
    // done still runs, at once and before this call returns; callers must be ready for that.
    if (timing.duration == 0 || m_pieces.value(letter).isNull() || !pieceThere) {
        if (done)
            done();
        return;
    }
    m_anim = Animation{};
    m_anim.active = true;
    m_anim.from = from;
    m_anim.to = to;
    m_anim.letter = letter;
    m_anim.timing = timing;
    m_anim.done = std::move(done);
    m_model->setAnimating(true);
    _animation_tick();  // the first step at once
}

// Advances one step per timer. With 4 steps the ticks draw the piece at 1/4, 2/4, 3/4 and 4/4 of
// the way and the fifth ends the animation, so the last frame stays up for one interval.
void BoardWidget::_animation_tick()
{
    if (!m_anim.active)
        return;
    // This timer has fired; with its id cleared, finish_animation does not try to cancel a spent
    // one.
    m_anim.timer = 0;
    if (m_anim.step >= m_anim.timing.steps) {
        finish_animation();
        return;
    }
    ++m_anim.step;
    update();
    m_anim.timer = m_clock->single_shot(m_anim.timing.interval, [this] { _animation_tick(); });
}

void BoardWidget::finish_animation()
{
    if (!m_anim.active)
        return;
    if (m_anim.timer)
        m_clock->cancel(m_anim.timer);
    // done is moved out and the state reset before it is called, so that it can start the next
    // animation without having it wiped afterwards. The model's animating flag is also lowered by
    // then.
    auto done = std::move(m_anim.done);
    m_anim = Animation{};
    m_model->setAnimating(false);
    update();
    if (done)
        done();
}

// ---------------------------------------------------------------------------------------
// Mouse

void BoardWidget::mousePressEvent(QMouseEvent *e)
{
    m_keyboardInUse = false;
    // The hit test depends on the orientation, so this and the other mouse handlers read the flag
    // afresh from the model and do not rely on what the last paint set.
    m_geo.flipped = m_model->flipped();
    const QPoint pos = e->position().toPoint();
    const auto square = m_geo.squareAtPoint(pos);
    if (!m_input)
        return;
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_pressPoint = m_dragPoint = pos;
        m_input->left_press(square);
        if (!square)
            emit frameClicked();
    } else if (e->button() == Qt::RightButton) {
        m_input->right_press(square);
    }
    update();
}

void BoardWidget::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_input)
        return;
    m_geo.flipped = m_model->flipped();
    const QPoint pos = e->position().toPoint();
    if ((e->buttons() & Qt::LeftButton) && m_leftDown && m_input->drag_source()) {
        m_dragPoint = pos;
        if (!m_input->dragging()) {
            const QPoint d = pos - m_pressPoint;
            // A movement of 5 pixels along either axis turns the press into a drag, so a slightly
            // shaky click stays a click: an offset of (3, 4) is not enough, (0, 5) is.
            if (std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5)
                m_input->drag_started();
        }
        if (m_input->dragging())
            update();
    }
    if (e->buttons() & Qt::RightButton)
        m_input->right_move(m_geo.squareAtPoint(pos));
}

void BoardWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_input)
        return;
    m_geo.flipped = m_model->flipped();
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_leftDown = false;
        // Drops may land up to two pixels beyond the edge.
        m_input->left_release(m_geo.squareAtPoint(pos, m_input->dragging() ? 2 : 0));
        update();
    } else if (e->button() == Qt::RightButton) {
        m_input->right_release(m_geo.squareAtPoint(pos));
    }
}

// Qt sends a double click in place of the second press, so the press state is set here too and a
// drag can start from it. The right button is treated as an ordinary press, which keeps quick
// right clicks from being lost.
void BoardWidget::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (!m_input)
        return;
    m_geo.flipped = m_model->flipped();
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_pressPoint = m_dragPoint = pos;
        m_input->left_double_click(m_geo.squareAtPoint(pos));
    } else if (e->button() == Qt::RightButton) {
        m_input->right_press(m_geo.squareAtPoint(pos));
    }
    update();
}

void BoardWidget::openPromotionDialog(Color side, std::function<void(PieceType)> done)
{
    auto *dialog = new PromotionDialog(side, [this](QChar letter) { return pieceImage(letter); }, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer comes later through chosen, so openPromotionDialog returns before a piece is
    // picked. With this as the connection's context, done is not called once the board is gone.
    connect(dialog, &PromotionDialog::chosen, this, [done = std::move(done)](PieceType piece) {
        if (done)
            done(piece);
    });
    // Centred on the main window.
    const QRect w = window()->frameGeometry();
    dialog->move(w.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    dialog->open();
}

PieceType BoardWidget::askPromotion(Color side)
{
    return PromotionDialog::ask(side, [this](QChar letter) { return pieceImage(letter); }, this);
}

// ---------------------------------------------------------------------------------------
// Evaluation bar

EvaluationBar::EvaluationBar(BoardModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("evaluationBar"));
    setProperty("zelNoTheme", true);
    setAccessibleName(T("evaluation_bar_name"));
    setFixedWidth(18);
    connect(m_model, &BoardModel::changed, this, qOverload<>(&QWidget::update));
}

void EvaluationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBar(p);
}

void EvaluationBar::paintBar(QPainter &p)
{
    const QRect r = rect();
    const auto value = m_model->evaluation();
    // Two cases give the grey bar: an evaluation that is not allowed, and one with neither value
    // nor text. The dash is drawn just in the second.
    if (!m_model->evaluationAllowed() || (!value && m_model->evaluationText().isEmpty())) {
        p.fillRect(r, QColor("#343442"));
        p.setPen(QColor("#505066"));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (m_model->evaluationAllowed()) {
            QFont f = font();
            f.setBold(true);
            f.setPointSize(12);
            p.setFont(f);
            p.setPen(QColor("#bfc4d8"));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("—"));
        }
        return;
    }
    // share is the light part, at the bottom. On a 400-pixel bar a share of 0.75 puts the split at
    // 400 * 0.25 = 100, so 100 dark pixels lie above 300 light ones. A text without a value splits
    // the bar in the middle.
    const double share = value ? BoardModel::evaluationShare(*value) : 0.5;
    const int split = int(std::lround(r.height() * (1.0 - share)));
    p.fillRect(QRect(0, 0, r.width(), split), QColor("#16161d"));
    p.fillRect(QRect(0, split, r.width(), r.height() - split), QColor("#e9e8df"));
    p.fillRect(QRect(0, split - 1, r.width(), 2), QColor("#e94560"));
    const QString text = BoardModel::evaluationLabel(value, m_model->evaluationText());
    QFont f = font();
    f.setBold(true);
    f.setPointSize(m_rotated ? 9 : 7);
    p.setFont(f);
    p.setPen(QColor("#3b82f6"));
    if (m_rotated) {
        p.save();
        // After a quarter turn about the centre, the bar's height becomes the room for the text's
        // length, so the rectangle has its sides swapped and starts at minus half of each.
        p.translate(r.center());
        p.rotate(-90);
        p.drawText(QRect(-r.height() / 2, -r.width() / 2, r.height(), r.width()), Qt::AlignCenter, text);
        p.restore();
    } else {
        p.drawText(r, Qt::AlignCenter, text);
    }
}

// ---------------------------------------------------------------------------------------
// Board area

BoardArea::BoardArea(BoardWidget *board, EvaluationBar *bar, ClockSource *clock, QWidget *parent)
    : QWidget(parent), m_board(board), m_bar(bar), m_clock(clock)
{
    setObjectName(QStringLiteral("boardArea"));
    m_board->setParent(this);
    m_bar->setParent(this);
    setMinimumSize(160, 160);
}

BoardArea::~BoardArea()
{
    if (m_fitTimer)
        m_clock->cancel(m_fitTimer);
}

void BoardArea::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Resizing by hand sends a stream of events; each one restarts the 16 ms wait, so the costly
    // rebuild of the pieces happens when the stream pauses.
    if (m_fitTimer)
        m_clock->cancel(m_fitTimer);
    m_fitTimer = m_clock->single_shot(16, [this] {
        m_fitTimer = 0;
        update_board_size();
    });
}

void BoardArea::update_board_size()
{
    // If no fit is found the board keeps its old size; the layout below therefore goes by the size
    // the board really has.
    m_board->fitToArea(size());
    const int total = m_board->geometryInfo().total();
    m_bar->setFixedSize(18, total);
    // The bar and the canvas side by side, centred in the area.
    const int gap = 6;
    // A board of 560 in an area of 700x600 gives w = 18 + 6 + 560 = 584, so x = 58, y = 20 and the
    // board starts at x = 82. If the area is too small, max() pins the top left corner at 0.
    const int w = 18 + gap + total;
    const int x = std::max(0, (width() - w) / 2), y = std::max(0, (height() - total) / 2);
    m_bar->move(x, y);
    m_board->move(x + 18 + gap, y);
    m_bar->update();
}
