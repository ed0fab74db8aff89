#pragma once
// The main board's canvas: paints a BoardModel (theme, pieces, highlights, coordinates,
// arrows, badge, rim) from scratch on every change, turns mouse events into squares for
// BoardInput, flies pieces for move animations on a ClockSource, and keeps the piece
// images cache. BoardArea puts it beside its evaluation bar and fits both to the space
// they get. GUI thread only.

#include "game/boardgeometry.h"
#include "game/boardinput.h"
#include "game/boardkeyboard.h"
#include "base/clocksource.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QWidget>

#include <functional>

class EvaluationBar;

struct Settings;

// How the board looks: the appearance settings, with the asset files already resolved.
struct BoardLook {
    QString assetsDir;           // the installed assets folder (piece files are looked up there)
    QString themeName = QStringLiteral("ZEL Default");
    QString themeImage;          // image file of an image theme; empty for the flat theme
    QString pieceSetName = QStringLiteral("Clip");  // "Clip" is the font set
    QString clipFontFile;        // the "Clip" font file (assets/fonts/Clip.ttf)
    int pieceScalePercent = 90;  // 50..100
    QString moveSpeed = QStringLiteral("Fast");
    QString borderColor = QStringLiteral("#ffffff");
    int borderWidth = 3;         // 0..12, 0 = no rim
    bool showLegalMoves = true;
    QMap<QString, QString> colors;  // highlight colours by key; missing keys use the defaults
    QString coordinateColorOverride;  // empty: the colour of "coordinates"

    QString color(const QString &key) const;
    bool fontSet() const { return pieceSetName.compare(QLatin1String("Clip"), Qt::CaseInsensitive) == 0; }
    // The look the settings ask for, with theme and set found among the installed assets:
    // an unknown theme falls back to "ZEL Default", an unknown set to "Clip".
    static BoardLook fromSettings(const Settings &settings, const QString &assetsDir);
};

class BoardWidget : public QWidget {
    Q_OBJECT
public:
    static const QString FlatThemeName;  // "ZEL Default"
    static const QString FlatLight, FlatDark;

    BoardWidget(BoardModel *model, BoardInput *input, ClockSource *clock, QWidget *parent = nullptr);
    ~BoardWidget() override;

    BoardModel *model() const { return m_model; }
    const BoardLook &look() const { return m_look; }
    // Applies a new look; piece images are rebuilt when the set, the scale or (for
    // "Clip") the theme changed.
    void setLook(const BoardLook &look);
    // Messages about missing theme images and piece files go here.
    void setLogger(std::function<void(const QString &)> log) { m_log = std::move(log); }

    const BoardGeometry &geometryInfo() const { return m_geo; }
    // Sets the square size and margin directly (canvas becomes total x total).
    void setBoardGeometry(int square, int margin);
    // Fits the board to an area of the given size (see fitBoard); true when it changed.
    bool fitToArea(QSize area);

    // The piece image of a letter (K Q R B N P k q r b n p), null when it has none.
    QPixmap pieceImage(QChar letter) const { return m_pieces.value(letter); }
    void generate_piece_icons();
    // Board colours: the theme's rim colour, the automatic coordinate colour, and the
    // light/dark pair of a flat theme (the default pair for an image theme).
    QColor rimColour() const;
    QColor automaticCoordinateColour() const;

    // Flies the piece of `letter` (null: the piece on `to`) from -> to, then runs done (at once when the speed is
    // "Immediate", the piece has no image, or no piece stands on the destination). A
    // running animation is finished first. The flight is kept in squares, so a resize
    // in the middle of it carries on at the new size.
    void animate_piece_move(int from, int to, QChar letter, std::function<void()> done);
    bool animating() const { return m_anim.active; }
    int animationStep() const { return m_anim.step; }
    int animationSteps() const { return m_anim.timing.steps; }
    int animationInterval() const { return m_anim.timing.interval; }
    // Ends a running animation at once (its completion runs).
    void finish_animation();

    // The promotion dialog for the side to move; done receives the chosen piece type.
    // The dialog is window-modal and returns at once.
    void openPromotionDialog(zel::Color side, std::function<void(zel::PieceType)> done);
    // The same dialog, run modally: returns the chosen piece type.
    zel::PieceType askPromotion(zel::Color side);

    // Paints the whole board into an image (for screenshots and the repaint benchmark).
    QImage renderImage();
    void paintBoard(QPainter &p);

    // ---- keyboard and accessibility
    // Typed moves, the square cursor and the reading keys (BoardKeyboard); the board takes
    // the keys while it has the focus. Commands it cannot do itself (draw offer, hint,
    // take back, flip, analysis, play from here, read clock) go to onCommand.
    BoardKeyboard &keyboard() { return m_keys; }
    std::function<void(BoardCommand)> onCommand;
    // Tells the player something: the accessible description of the board changes (screen
    // readers hear it) and onAnnounce receives the text and its kind: a move (the game speaks
    // moves itself), the cursor's square (spoken when speech is on) or an answer to a key
    // (spoken, and shown in the talk panel).
    enum class Told { Move, Cursor, Answer };
    void announce(const QString &text, Told kind = Told::Answer);
    std::function<void(const QString &text, Told kind)> onAnnounce;
    QString lastAnnouncement() const { return m_announcement; }
    // A press on square through the keyboard or the accessibility action (as a click).
    void activateSquare(int square);
    // The accessible name of a square in the interface language ("e4, white pawn").
    QString squareAccessibleName(int square) const;
    // The square's rectangle on the canvas.
    QRect squareRect(int square) const;

signals:
    // A left click on the canvas frame (outside the 8x8 area).
    void frameClicked();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    struct Animation {
        bool active = false;
        int from = 0, to = 0;
        QChar letter;
        int step = 0;
        AnimationTiming timing;
        ClockSource::TimerId timer = 0;
        std::function<void()> done;
    };

    void _animation_tick();
    void _handle(const BoardKeyboard::Outcome &outcome);
    void _cursor_moved();
    const QPixmap &_theme_pixmap();
    void _load_theme();
    QChar _piece_letter(int square) const;
    void _draw_squares(QPainter &p, const QList<QPair<int, int>> &threats);
    void _draw_coordinates(QPainter &p);
    void _draw_arrow(QPainter &p, QPointF from, QPointF to, const QColor &colour, double width, double headLength,
                     double headBack, double headWide, Qt::PenStyle style = Qt::SolidLine, QList<qreal> dashes = {});
    void _draw_number_disc(QPainter &p, QPointF at, int radius, const QColor &ring, int number, int fontSize);
    void _draw_owned_arrows(QPainter &p);
    void _draw_manual_arrows(QPainter &p);
    QList<QPair<int, int>> _threat_pairs() const;

    BoardModel *m_model;
    BoardInput *m_input;
    ClockSource *m_clock;
    BoardLook m_look;
    BoardGeometry m_geo;
    std::function<void(const QString &)> m_log;
    QHash<QChar, QPixmap> m_pieces;
    QString m_clipFamily;
    QString m_themeKey;     // file and square size of the cached theme image
    QPixmap m_themePixmap;  // theme image scaled to the 8x8 area
    QImage m_themeSource;   // the theme file as read; null for the flat theme or a failed one
    QColor m_rim{0x16, 0x21, 0x3e};
    QPoint m_pressPoint, m_dragPoint;
    bool m_leftDown = false;
    Animation m_anim;
    BoardKeyboard m_keys;
    QString m_announcement;
    bool m_keyboardInUse = false;  // the cursor shows once keys are used, until the next click
};

// The evaluation bar left of the board: 18 pixels wide, as tall as the canvas.
class EvaluationBar : public QWidget {
    Q_OBJECT
public:
    explicit EvaluationBar(BoardModel *model, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {18, 480}; }
    void paintBar(QPainter &p);
    // Whether the text is drawn rotated (false paints it upright, size 7).
    void setRotatedText(bool on) { m_rotated = on; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    BoardModel *m_model;
    bool m_rotated = true;
};

// The board's area of the window: the evaluation bar and the canvas, fitted to the
// area's size on resizes (coalesced by a 16 ms timer).
class BoardArea : public QWidget {
    Q_OBJECT
public:
    BoardArea(BoardWidget *board, EvaluationBar *bar, ClockSource *clock, QWidget *parent = nullptr);
    ~BoardArea() override;
    BoardWidget *board() const { return m_board; }
    EvaluationBar *evaluationBar() const { return m_bar; }
    // Fits canvas and bar to the area now.
    void update_board_size();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    BoardWidget *m_board;
    EvaluationBar *m_bar;
    ClockSource *m_clock;
    ClockSource::TimerId m_fitTimer = 0;
};
