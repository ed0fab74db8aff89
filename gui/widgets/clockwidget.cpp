/*
 * Shows one player's plate as a single row: turn mark, flag, name, rating and captured pieces on
 * the left, a note and the time on the right. It does not count time itself: the owner pushes each
 * new value in through the setters, which store it and update the labels at once. The constructor
 * creates all labels first and then runs the same setters for the starting state. With a selection
 * callback set, a left click on the flag, name or rating calls it.
 */
#include "clockwidget.h"

#include "game/gameclock.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// A label that, narrower than its text, shows the text cut with "…" (the whole text is
// its tool tip) instead of cutting a letter or a piece in half.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel would demand the width of its whole text. Asking for just two ellipses lets the
    // layout squeeze this label when the plate is narrow.
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QChar(0x2026)) * 2, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's own painting, so this label shows plain text only, not pictures or rich
    // text. The stored text is left whole and just the drawn copy is shortened, so the label
    // widens again when there is room.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

// A thin vertical line, 1 × 18 pixels, between two parts of the plate.
QLabel *separator(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(1, 18);
    l->setStyleSheet(QStringLiteral("background:#56567a;"));
    return l;
}
}  // namespace

// Builds the row from left to right. The setter calls at the end need every label to exist, so
// they must stay last.
ClockWidget::ClockWidget(const QString &color, const QString &playerName, QWidget *parent)
    : QFrame(parent), m_color(color), m_name(playerName)
{
    setObjectName(QStringLiteral("clockPlate"));
    setProperty("zelNoTheme", true);
    // The background is tied to the object name, so it does not spread to child widgets. The
    // labels are transparent to let it show through.
    setStyleSheet(QStringLiteral("QFrame#clockPlate { background:#2a2a4e; border-radius:8px; }"
                                 "QLabel { background: transparent; }"));
    setFixedHeight(40);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(10, 4, 10, 4);
    h->setSpacing(8);
    m_mark = new QLabel(QStringLiteral("○"), this);
    m_flag = new QLabel(this);
    m_flag->setFixedSize(24, 20);
    // Any flag picture is stretched to the fixed 24 × 20 label, whatever its proportions.
    m_flag->setScaledContents(true);
    m_nameLabel = new ElidingLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("plateName"));
    m_nameLabel->setStyleSheet(QStringLiteral("color:%1; font-weight:bold;").arg(m_color));
    m_ratingLabel = new QLabel(this);
    m_ratingLabel->setStyleSheet(QStringLiteral("color:#e4d37a;"));
    // Kept as a member, unlike the separator before the rating, because it is hidden together with
    // the captured pieces.
    m_capturedSep = separator(this);
    m_captured = new ElidingLabel(this);
    m_captured->setStyleSheet(QStringLiteral("color:#c7c7d9;"));
    // A narrow plate shortens the name and the captured pieces, never the time.
    m_captured->setObjectName(QStringLiteral("plateCaptured"));
    h->addWidget(m_mark);
    h->addWidget(m_flag);
    h->addWidget(m_nameLabel);
    h->addWidget(separator(this));
    h->addWidget(m_ratingLabel);
    h->addWidget(m_capturedSep);
    h->addWidget(m_captured);
    // Pushes the note and the time to the right edge.
    h->addStretch(1);
    m_note = new QLabel(this);
    m_note->setStyleSheet(QStringLiteral("color:#9fa3c0;"));
    m_note->setVisible(false);
    h->addWidget(m_note);
    auto *timeBox = new QWidget(this);
    // The fixed size keeps the time in place when the arrow appears or disappears at a change of
    // turn.
    timeBox->setFixedSize(140, 30);
    auto *t = new QHBoxLayout(timeBox);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(4);
    m_arrow = new QLabel(QStringLiteral("▶"), timeBox);
    m_arrow->setStyleSheet(QStringLiteral("color:%1;").arg(m_color));
    m_clockSymbol = new QLabel(QStringLiteral("◷"), timeBox);
    m_clockSymbol->setStyleSheet(QStringLiteral("color:%1;").arg(m_color));
    m_time = new QLabel(timeBox);
    // Digits of equal width keep the time from jittering as it counts.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    mono.setPointSize(15);
    m_time->setFont(mono);
    m_time->setStyleSheet(QStringLiteral("color:%1;").arg(m_color));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->addWidget(m_arrow);
    t->addWidget(m_clockSymbol);
    t->addWidget(m_time, 1);
    h->addWidget(timeBox);
    // The name comes first because set_time builds the accessible name from it. Until the owner
    // sends more, the plate shows "?" as rating, no flag, no captured pieces and the initial
    // 300000 ms, which is five minutes.
    update_name(playerName, {}, {}, {}, {});
    set_captured_pieces({});
    set_time(m_remaining);
    set_active(false);
}

QString ClockWidget::time_text() const
{
    return m_time->text();
}

void ClockWidget::set_time(qint64 ms)
{
    m_remaining = ms;
    m_time->setText(GameClock::format_clock(ms));
    // Both values go in through one arg call, so a "%2" inside a player's name is not taken for a
    // placeholder.
    setAccessibleName(QStringLiteral("%1 %2").arg(m_name, m_time->text()));
}

// Marks whose turn it is: a filled mark in the plate's colour and a visible arrow, or a hollow
// grey mark without one. It changes the display and the flag behind is_active, not the time.
void ClockWidget::set_active(bool active)
{
    m_active = active;
    m_mark->setText(active ? QStringLiteral("●") : QStringLiteral("○"));
    m_mark->setStyleSheet(QStringLiteral("color:%1;").arg(active ? m_color : QStringLiteral("#6f7488")));
    m_arrow->setVisible(active);
}

// Replaces all the player's details at once, trimmed of outer spaces, so an argument left empty
// clears the earlier value.
void ClockWidget::update_name(const QString &name, const QString &symbol, const QString &rating, const QString &country,
                              const QPixmap &flag)
{
    m_name = name.trimmed();
    m_symbol = symbol.trimmed();
    m_rating = rating.trimmed();
    m_country = country.trimmed();
    // At most 19 characters reach the label, which may shorten them further to fit. The full name
    // stays in the tool tip and in player_name().
    m_nameLabel->setText(m_name.left(19));
    m_nameLabel->setToolTip(m_name);
    m_ratingLabel->setText(QStringLiteral("★ CSR ") + (m_rating.isEmpty() ? QStringLiteral("?") : m_rating));
    m_flag->setPixmap(flag);
    // "pawn" stands for no country: the pawn picture, without a name.
    m_flag->setToolTip(m_country == QLatin1String("pawn") ? QString() : m_country);
    // A hidden flag takes no room in the layout, so the name moves left.
    m_flag->setVisible(!flag.isNull());
}

// With no pieces captured, the label and its separator both disappear, so no stray line is left
// behind.
void ClockWidget::set_captured_pieces(const QString &symbols)
{
    m_captured->setText(symbols);
    m_captured->setToolTip(symbols);
    m_captured->setVisible(!symbols.isEmpty());
    m_capturedSep->setVisible(!symbols.isEmpty());
}

void ClockWidget::set_control_note(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

// An empty function switches selection off again. The pointing hand appears on exactly the three
// labels that mousePressEvent tests.
void ClockWidget::set_selection_callback(std::function<void()> cb)
{
    m_callback = std::move(cb);
    const Qt::CursorShape shape = m_callback ? Qt::PointingHandCursor : Qt::ArrowCursor;
    for (QWidget *w : {static_cast<QWidget *>(m_flag), static_cast<QWidget *>(m_nameLabel),
                       static_cast<QWidget *>(m_ratingLabel)})
        w->setCursor(shape);
}

// The labels do not handle the press themselves, so it reaches the plate with its position in
// plate coordinates. Those match geometry() because the three labels are direct children.
void ClockWidget::mousePressEvent(QMouseEvent *e)
{
    if (m_callback && e->button() == Qt::LeftButton) {
        const QPoint p = e->position().toPoint();
        for (QWidget *w : {static_cast<QWidget *>(m_flag), static_cast<QWidget *>(m_nameLabel),
                           static_cast<QWidget *>(m_ratingLabel)})
            if (w->geometry().contains(p)) {
                m_callback();
                // Leaving here keeps the event accepted, so the click does not travel on to the
                // parent widget.
                return;
            }
    }
    // Other clicks get the default treatment, which passes them on to the parent.
    QFrame::mousePressEvent(e);
}
