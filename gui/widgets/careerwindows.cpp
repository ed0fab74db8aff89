/*
 * Builds the career's modal dialogs and the small pictures they show from data handed in by the
 * caller. The progress window lays out its labels, league rows, trophy cards and history once, in
 * its constructor, so a changed career needs a new window. The three make functions return a
 * dialog that is not yet shown and report the player's choice as accepted or rejected. Pictures
 * share one path: a glyph or file is loaded, cropped to its visible pixels and scaled to fit, and
 * a null picture means that it could not be made.
 */
#include "careerwindows.h"

#include "game/boardassets.h"
#include "themepainter.h"
#include "uitext.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Registers a font file with the application on first use and remembers its family name. A failed
// load is remembered too, as an empty name, so the file is tried once and callers test for an
// empty family.
QString fontFamily(const QString &file)
{
    static QHash<QString, QString> families;
    if (!families.contains(file)) {
        const int id = QFontDatabase::addApplicationFont(file);
        // addApplicationFont answers -1 on failure. The list is then empty and value(0) below
        // yields an empty string instead of reading out of range.
        const QStringList f = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        families.insert(file, f.value(0));
    }
    return families.value(file);
}

// The visible part of an image (alpha above zero), or a null image when nothing shows.
QImage cropVisible(const QImage &src)
{
    // The fixed 32-bit format is what allows a scan line to be read as QRgb values below, whatever
    // format the source had.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    // The bounds start inside out, so the first visible pixel sets all four. If no pixel is
    // visible, right stays -1, which is the test after the loops.
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {};
    // Both edges are inclusive, hence the +1: visible columns 3 to 7 make a width of 5.
    return img.copy(left, top, right - left + 1, bottom - top + 1);
}

// Scales so that the longer side reaches the given size and the proportions stay: a 30 × 60 image
// fitted into 54 becomes 27 × 54. The result can therefore be narrower or lower than the square. A
// null image gives a null pixmap.
QPixmap fitInto(const QImage &img, int size)
{
    if (img.isNull())
        return {};
    return QPixmap::fromImage(img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Draws one character in the middle of a transparent canvas and returns just its visible part, so
// the font's own margins do not affect the later scaling.
QImage glyphImage(const QString &family, QChar glyph, int points, const QColor &colour)
{
    QFont font(family);
    font.setPointSize(points);
    // The canvas is in pixels but the font in points, so the side leaves room for the larger pixel
    // size: 60 points get 128 pixels, while at 96 dpi the font is 80 pixels high.
    const int side = points * 2 + 8;
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(canvas.rect(), Qt::AlignCenter, QString(glyph));
    // Painting has to end before the canvas is read for cropping.
    p.end();
    return cropVisible(canvas);
}

// A themed label owned by its parent. Word wrap lets a long translation grow downwards instead of
// widening the window.
QLabel *text(const QString &t, QWidget *parent, const QString &colour = QStringLiteral("#ffffff"), int size = 0,
             bool bold = false)
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    ThemePainter::label(l, colour, size, bold);
    return l;
}

// A themed push button owned by its parent, with its caption repeated as the accessible name.
QPushButton *button(const QString &t, QWidget *parent, const QString &bg = QStringLiteral("#2a2a4e"))
{
    auto *b = new QPushButton(t, parent);
    b->setAccessibleName(t);
    b->setMinimumHeight(34);
    ThemePainter::button(b, bg, QStringLiteral("#e94560"));
    return b;
}

// Looks a message up, or returns the key itself when no lookup function was given. In that case
// the values are dropped, so the windows can still be built without translations.
QString trOr(const CareerTr &tr, const char *key, const TrValues &values = {})
{
    return tr ? tr(QString::fromLatin1(key), values) : QString::fromLatin1(key);
}

}  // namespace

// Picks the letter of the league's piece and draws it with the given font. The letters stand in
// league order, two leagues each for the first four pieces: index 0 and 1 give P, 8 gives Q and 9
// gives K. The index must stay within these ten, as the string's terminating zero follows them.
QPixmap careerDivisionBadge(int division, int size, const QString &clipFontFile)
{
    static const char pieces[] = "PPNNBBRRQK";
    const QString family = fontFamily(clipFontFile);
    if (family.isEmpty())
        return {};
    const QChar glyph = QLatin1Char(pieces[careerDivisionIn(division)]);
    // The glyph is drawn at a generous size and then fitted, which keeps its edges smooth. Size 38
    // is drawn at 68 points and size 31 at 55, while small badges never go below 34 points.
    return fitInto(glyphImage(family, glyph, std::max(34, int(1.8 * size)), QColor("#c95833")), size);
}

// Accepts just a two-character code starting with a lower-case "w", such as "wn", which becomes
// the letter N. Any other code, an empty one included, gives a null pixmap, and the caller shows a
// substitute.
QPixmap careerTrophyImage(const QString &piece, const QString &assetsDir, const QString &pieceSet)
{
    if (piece.size() != 2 || piece[0] != QLatin1Char('w'))
        return {};
    const QChar letter = piece[1].toUpper();
    // The font set has no picture files, so its trophy is drawn as a glyph. Every other set is
    // read from its piece file.
    if (pieceSet.compare(QLatin1String(BoardAssets::kFontPieceSet), Qt::CaseInsensitive) == 0) {
        const QString family = fontFamily(BoardAssets::clipFontFile(assetsDir));
        if (family.isEmpty())
            return {};
        return fitInto(glyphImage(family, letter, 60, QColor("#f4f1e8")), 54);
    }
    const QString file = BoardAssets::pieceFile(assetsDir, pieceSet, letter);
    if (file.isEmpty())
        return {};
    const QImage img(file);
    // Cropping comes before scaling, so a transparent border in the file does not make the trophy
    // look smaller than the others.
    return img.isNull() ? QPixmap() : fitInto(cropVisible(img), 54);
}

// Writes three lines and a blank one for each event: date and division, then name, format and time
// control, then rank and outcome. The loop runs backwards over the history to put the last entry
// first. Missing fields come out as empty text, and a missing rank as 0.
QString CareerProgressWindow::historyText(const CareerState &state, const CareerTr &tr)
{
    if (state.history.isEmpty())
        return trOr(tr, "career_no_events");
    QStringList out;
    for (qsizetype i = state.history.size() - 1; i >= 0; --i) {
        const QJsonObject h = state.history.at(i).toObject();
        const QString outcome = h.value("outcome").toString();
        QString outcomeText = tr ? tr(QStringLiteral("career_outcome_") + outcome, {}) : outcome;
        // A lookup that returns the key unchanged has no text for this outcome, so the stored
        // outcome word is shown rather than the long key.
        if (outcomeText == QStringLiteral("career_outcome_") + outcome)
            outcomeText = outcome;
        // Ten characters are the length of a yyyy-MM-dd date, so a time of day after it is cut
        // off.
        out << h.value("date").toString().left(10) + QStringLiteral("  ") + h.value("division").toString();
        out << QStringList{h.value("name").toString(), h.value("format").toString(), h.value("time_control").toString()}
                   .join(QStringLiteral(" · "));
        out << trOr(tr, "career_rank") + QLatin1Char(' ') + QString::number(h.value("rank").toInt()) + QStringLiteral(" · ")
                   + outcomeText;
        out << QString();
    }
    return out.join(QLatin1Char('\n'));
}

// Reads the view during construction and keeps no reference to it, so the caller may discard it
// afterwards. The members set here serve the accessors and stay owned by the window through Qt's
// parent links.
CareerProgressWindow::CareerProgressWindow(const CareerViewData &view, QWidget *parent) : QDialog(parent)
{
    const CareerTr &tr = view.tr;
    const CareerState &s = view.state;
    setWindowTitle(trOr(tr, "career_progress"));
    setModal(true);
    resize(1040, 650);
    setMinimumSize(860, 560);
    const QString font = BoardAssets::clipFontFile(view.assetsDir);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 14);

    // 1. Summary with the current league's badge.
    auto *top = new QHBoxLayout;
    auto *badge = new QLabel(this);
    badge->setFixedSize(38, 38);
    // Without a career the label stays empty but keeps its fixed size, so the summary does not
    // move.
    if (s.active)
        badge->setPixmap(careerDivisionBadge(s.division(), 38, font));
    top->addWidget(badge);
    m_summary = text(s.active ? trOr(tr, "career_progress_summary",
                                     {{"division", QString::fromUtf8(CAREER_DIVISIONS[s.division()].name)},
                                      {"season", QString::number(s.season)},
                                      {"csr", QString::number(view.csr)}})
                              : trOr(tr, "career_not_started"),
                     this, QStringLiteral("#f5c542"), 16, true);
    m_summary->setObjectName(QStringLiteral("careerSummary"));
    top->addWidget(m_summary, 1);
    v->addLayout(top);

    // 2. Heading and rule.
    v->addWidget(text(trOr(tr, "career_path"), this, QStringLiteral("#e94560"), 15, true));
    v->addWidget(text(trOr(tr, "career_progress_rule"), this, QStringLiteral("#c8c8d8"), 10));

    auto *body = new QHBoxLayout;
    v->addLayout(body, 1);

    // 3. The ten leagues.
    auto *scroll = new QScrollArea(this);
    // Lets the list follow the width of the scroll area, so that its labels wrap instead of
    // running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *lv = new QVBoxLayout(list);
    lv->setSpacing(6);
    for (int d = 0; d < CAREER_DIVISION_COUNT; ++d) {
        const CareerDivision &div = CAREER_DIVISIONS[d];
        // With no active career no row is marked, and the state's division is not consulted.
        const bool current = s.active && d == s.division();
        auto *row = new QFrame(list);
        row->setObjectName(QStringLiteral("careerDivision%1").arg(d));
        row->setProperty("current", current);
        ThemePainter::panel(row, current ? QStringLiteral("#492b35") : QStringLiteral("#26264a"));
        auto *rh = new QHBoxLayout(row);
        auto *b = new QLabel(row);
        b->setFixedSize(31, 31);
        b->setPixmap(careerDivisionBadge(d, 31, font));
        rh->addWidget(b, 0, Qt::AlignTop);
        auto *rv = new QVBoxLayout;
        rv->addWidget(text(QStringLiteral("%1  |  %2–%3 CSR").arg(QString::fromUtf8(div.name)).arg(div.low).arg(div.high),
                           row, QStringLiteral("#ffffff"), 12, true));
        if (current) {
            // Names the running event if there is one. Otherwise it gives the league and the
            // official stage the player stands at. The event is tested for presence before its
            // status is read.
            QString where = s.current_event && s.current_event->value("status").toString() == QLatin1String("active")
                                ? s.current_event->value("name").toString()
                                : QString::fromUtf8(div.name) + QStringLiteral(" - ")
                                      + careerStageName(d, s.official_stage, tr);
            rv->addWidget(text(trOr(tr, "career_player_starts_here") + QStringLiteral("  →  ") + where, row,
                               QStringLiteral("#f5c542"), 11, true));
        }
        const QStringList tiers = careerTiers(d);
        // The player's own stage is left out because the highlighted line above stands for it. The
        // numbers still count all stages: with three of them and official_stage 1, the list shows
        // 1 and 3.
        QStringList stages;
        for (int st = 0; st < tiers.size(); ++st)
            if (!(current && st == s.official_stage))
                stages << QStringLiteral("  %1. %2").arg(st + 1).arg(careerStageName(d, st, tr));
        rv->addWidget(text(stages.join(QLatin1Char('\n')), row, QStringLiteral("#b8b8cc"), 10));
        rh->addLayout(rv, 1);
        lv->addWidget(row);
        m_rows << row;
    }
    // Takes up spare height, so the rows keep their natural size at the top.
    lv->addStretch(1);
    scroll->setWidget(list);
    body->addWidget(scroll, 3);

    // 4. Trophies and history.
    auto *right = new QVBoxLayout;
    right->addWidget(text(trOr(tr, "career_trophy_cabinet"), this, QStringLiteral("#e94560"), 14, true));
    // A history entry counts as won when its "trophy" is an object. The cards keep the order of
    // the history, so they run opposite to the text below them.
    QList<QJsonObject> won;
    for (const QJsonValue &h : s.history)
        if (h.toObject().value("trophy").isObject())
            won << h.toObject();
    if (won.isEmpty()) {
        right->addWidget(text(trOr(tr, "career_no_trophies"), this, QStringLiteral("#c8c8d8"), 11));
    } else {
        auto *strip = new QScrollArea(this);
        strip->setFrameShape(QFrame::NoFrame);
        // The cards are 92 pixels high. The remaining 26 leave room for the horizontal scroll bar
        // that appears when there are many.
        strip->setFixedHeight(118);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *cards = new QWidget(strip);
        auto *ch = new QHBoxLayout(cards);
        ch->setContentsMargins(0, 0, 0, 0);
        for (const QJsonObject &h : won) {
            auto *card = new QFrame(cards);
            card->setFixedSize(104, 92);
            ThemePainter::panel(card, QStringLiteral("#26264a"), QStringLiteral("#f5c542"));
            auto *cv = new QVBoxLayout(card);
            cv->setContentsMargins(4, 4, 4, 4);
            cv->setSpacing(2);
            auto *img = new QLabel(card);
            img->setAlignment(Qt::AlignCenter);
            const QPixmap pm = careerTrophyImage(h.value("trophy").toObject().value("piece").toString(), view.assetsDir,
                                                 view.pieceSet);
            // A trophy whose picture cannot be made still gets a card, with a text symbol in its
            // place.
            if (pm.isNull()) {
                img->setText(QStringLiteral("♜"));
                ThemePainter::label(img, QStringLiteral("#f5c542"), 28, true);
            } else {
                img->setPixmap(pm);
            }
            cv->addWidget(img, 1);
            // The card has room for a short division name only, cut to 15 characters. The name of
            // the event is in the tool tip.
            auto *name = text(h.value("division").toString().left(15), card, QStringLiteral("#ffffff"), 8);
            name->setAlignment(Qt::AlignCenter);
            name->setToolTip(h.value("name").toString());
            cv->addWidget(name);
            ch->addWidget(card);
            m_cards << card;
        }
        ch->addStretch(1);
        // This has to follow the adding of the cards: the strip does not resize its widget, which
        // takes its size from the layout at this moment.
        strip->setWidget(cards);
        right->addWidget(strip);
    }
    m_history = new QPlainTextEdit(this);
    m_history->setObjectName(QStringLiteral("careerHistory"));
    m_history->setReadOnly(true);
    m_history->setAccessibleName(trOr(tr, "career_progress"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    // If the named font is not installed, the hint makes Qt look for another fixed-width one.
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(12);
    m_history->setFont(mono);
    ThemePainter::textBox(m_history);
    m_history->setPlainText(historyText(s, tr));
    right->addWidget(m_history, 1);
    body->addLayout(right, 2);

    // 5. Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = button(trOr(tr, "close"), this);
    m_continue = button(trOr(tr, "career_continue"), this, QStringLiteral("#5a3b80"));
    buttons->addWidget(close);
    buttons->addWidget(m_continue);
    v->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The window is accepted, and so hidden, before the signal goes out. Whatever the receiver
    // opens then does not compete with a modal window still on screen.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        accept();
        emit continueRequested();
    });
    // Enter closes the window, so going on with the career takes a deliberate choice.
    close->setDefault(true);
}

// Lays out the welcome, a table of the event's data, an optional note on the field, and the rules.
// The one button accepts, while Escape or closing the window rejects, so the caller can tell the
// two apart. The dialog belongs to the parent.
QDialog *makeCareerIntroDialog(const QJsonObject &event, int csr, const QString &flagsDir, const CareerTr &tr,
                               QWidget *parent)
{
    auto *d = new QDialog(parent);
    d->setModal(true);
    d->setWindowTitle(trOr(tr, "career_welcome_title"));
    d->setFixedSize(620, 535);
    auto *v = new QVBoxLayout(d);
    auto *header = new QHBoxLayout;
    auto *flag = new QLabel(d);
    flag->setFixedSize(76, 76);
    flag->setAlignment(Qt::AlignCenter);
    const QImage pawn(flagsDir + QStringLiteral("/pawn.png"));
    // A missing or unreadable picture is replaced by a pawn character of similar size.
    if (pawn.isNull()) {
        flag->setText(QStringLiteral("♟"));
        ThemePainter::label(flag, QStringLiteral("#f5c542"), 40, true);
    } else {
        flag->setPixmap(QPixmap::fromImage(pawn.scaled(76, 76, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    header->addWidget(flag);
    auto *hv = new QVBoxLayout;
    hv->addWidget(text(trOr(tr, "career_welcome_title"), d, QStringLiteral("#e94560"), 18, true));
    hv->addWidget(text(trOr(tr, "career_welcome_intro"), d));
    header->addLayout(hv, 1);
    v->addLayout(header);

    auto *box = new QFrame(d);
    ThemePainter::panel(box, QStringLiteral("#26264a"));
    auto *grid = new QGridLayout(box);
    // The format decides the last row of the table: a Swiss event shows its number of rounds,
    // computed from the fixed number of participants, and other formats show the games per pair.
    const bool swiss = event.value("format").toString() == FORMAT_SWISS;
    // Pairs of message key and finished value, in display order. Season and games per pair fall
    // back to 1 when the event lacks them. Minutes 5 and increment 3 read "5+3".
    const QList<QPair<const char *, QString>> rows{
        {"career_event_label", event.value("name").toString()},
        {"career_category_label", event.value("division_name").toString()},
        {"career_current_csr", QString::number(csr)},
        {"career_season_label", QString::number(event.value("season").toInt(1))},
        {"career_format_label", event.value("format").toString()},
        {"career_time_label", QStringLiteral("%1+%2").arg(event.value("minutes").toInt()).arg(event.value("increment").toInt())},
        {swiss ? "career_swiss_rounds" : "career_games_label",
         swiss ? QString::number(swissRoundLimit(CAREER_PARTICIPANTS)) : QString::number(event.value("games_per_pair").toInt(1))},
    };
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(text(trOr(tr, rows[i].first), box, QStringLiteral("#c8c8d8")), i, 0);
        grid->addWidget(text(rows[i].second, box, QStringLiteral("#ffffff"), 0, true), i, 1);
    }
    v->addWidget(box);
    // Too few personalities in the league's range: the field reaches beyond it, and says so.
    if (event.contains(QLatin1String("field_in_range"))) {
        // The presence of "field_in_range" alone switches the note on. The four limits are read
        // without a check of their own and would show as 0 if absent.
        const QString note = trOr(tr, "field_short_of_range",
                                  {{"count", QString::number(event.value("field_in_range").toInt())},
                                   {"low", QString::number(event.value("range_low").toInt())},
                                   {"high", QString::number(event.value("range_high").toInt())},
                                   {"from", QString::number(event.value("field_low").toInt())},
                                   {"to", QString::number(event.value("field_high").toInt())}});
        auto *l = text(note, d, QStringLiteral("#f5c542"));
        l->setObjectName(QStringLiteral("careerFieldNote"));
        v->addWidget(l);
    }
    v->addWidget(text(trOr(tr, "career_rules"), d));
    v->addWidget(text(trOr(tr, "career_progress_hint"), d, QStringLiteral("#c8c8d8")));
    v->addStretch(1);
    auto *enter = button(trOr(tr, "career_enter_tournament"), d, QStringLiteral("#e94560"));
    enter->setDefault(true);
    v->addWidget(enter, 0, Qt::AlignRight);
    QObject::connect(enter, &QPushButton::clicked, d, &QDialog::accept);
    return d;
}

// Turns the outcome word into a title. An outcome outside the four listed, an empty one included,
// gets the neutral "career_event_complete". Accepting means going on to the next event, and
// rejecting means just closing.
QDialog *makeCareerResultDialog(const QString &outcome, const QString &name, int rank, const CareerTr &tr,
                                QWidget *parent)
{
    const char *title = outcome == QLatin1String("promotion")             ? "career_promoted"
                        : outcome == QLatin1String("relegation")          ? "career_relegated"
                        : outcome == QLatin1String("first_division_hold") ? "career_first_hold"
                        : outcome == QLatin1String("champion")            ? "career_champion"
                                                                          : "career_event_complete";
    auto *d = new QDialog(parent);
    d->setModal(true);
    d->setWindowTitle(trOr(tr, title));
    d->setFixedSize(500, 260);
    auto *v = new QVBoxLayout(d);
    v->addWidget(text(trOr(tr, title), d, QStringLiteral("#e94560"), 18, true));
    v->addWidget(text(trOr(tr, "career_result_message", {{"name", name}, {"rank", QString::number(rank)}}), d));
    v->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = button(trOr(tr, "close"), d);
    auto *next = button(trOr(tr, "career_next_event"), d, QStringLiteral("#5a3b80"));
    row->addWidget(close);
    row->addWidget(next);
    v->addLayout(row);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(next, &QPushButton::clicked, d, &QDialog::accept);
    return d;
}

// The texts arrive ready for display, so unlike the other dialogs this one does no lookup. Escape
// and closing the window count as refusing.
QDialog *makeCareerQuestion(const QSize &size, const QString &title, const QString &body, const QString &refuse,
                            const QString &confirm, QWidget *parent)
{
    auto *d = new QDialog(parent);
    d->setModal(true);
    d->setWindowTitle(title);
    d->setFixedSize(size);
    auto *v = new QVBoxLayout(d);
    v->addWidget(text(title, d, QStringLiteral("#e94560"), 16, true));
    v->addWidget(text(body, d));
    v->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *no = button(refuse, d);
    auto *yes = button(confirm, d, QStringLiteral("#5a3b80"));
    // Refusing is the default, so a hasty Enter does not start or restart anything.
    no->setDefault(true);
    row->addWidget(no);
    row->addWidget(yes);
    v->addLayout(row);
    QObject::connect(no, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, d, &QDialog::accept);
    return d;
}
