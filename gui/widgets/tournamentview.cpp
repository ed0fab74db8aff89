/*
 * Shows a tournament state as a heading, a standings table, a crosstable and a plain-text list of
 * rounds. The constructor builds the empty widgets once; setState then refills them from the state
 * it is handed, and no copy of that state is kept. The figures come from the competitions
 * functions, while the code here formats them and sizes each widget to its content. The sizing is
 * essential: the inner scroll bars are switched off, so a widget smaller than its content would
 * hide rows that only the outer scroll area could reach.
 */
#include "tournamentview.h"
#include "uitext.h"

#include "competitions/pairing.h"
#include "competitions/standings.h"
#include "competitions/tournamentreports.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QTableWidget *makeTable(const QString &accessibleName, QWidget *parent)
{
    auto *t = new QTableWidget(parent);
    t->setAccessibleName(accessibleName);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

// A table as tall and wide as its rows and columns: the view's one scroll area scrolls.
void fitTable(QTableWidget *t)
{
    // Row heights must be settled first, because the vertical header's length used below is their
    // sum.
    t->resizeRowsToContents();
    const int frame = 2 * t->frameWidth();
    const int header = t->horizontalHeader()->sizeHint().height();
    // With a frame width of 1, a header of 24 and ten rows of 30 pixels this gives 2 + 24 + 300 +
    // 2 = 328.
    t->setFixedHeight(frame + header + t->verticalHeader()->length() + 2);
    // A minimum rather than a fixed width: the table may grow with the window, and in a narrow one
    // the outer area scrolls sideways. The minimum itself stops at 1400.
    t->setMinimumWidth(std::min(1400, frame + t->horizontalHeader()->length() + 2));
}

// Right alignment is the default because most callers pass numbers; names and codes pass their
// own. The table takes ownership of the item once setItem receives it.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    return item;
}

}  // namespace

TournamentView::TournamentView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(560, 420);
    setStyleSheet(QStringLiteral("TournamentView, QTableWidget, QPlainTextEdit { background: #1a1a2e; color: #e8e8f0; }"
                                 "QLabel { color: #c9c9da; } QHeaderView { background: #1a1a2e; }"
                                 "QHeaderView::section { background: #2a2a4e; color: #e8e8f0; border: 0; padding: 3px; }"
                                 "QTableWidget { gridline-color: #3a3a5e; }"));
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral("color: #e94560; font: bold 22px Arial;"));
    m_line = new QLabel(this);
    layout->addWidget(m_title);
    layout->addWidget(m_line);
    // Standings, crosstable and rounds in one scrolling column: no table scrolls on its own.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tournamentScroll"));
    // The content widget follows the viewport's width but never shrinks below the minimum sizes of
    // the tables, which is what brings up the outer scroll bars.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("tournamentContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_standings = makeTable(T("tournament_standings_name"), content);
    m_cross = makeTable(T("tournament_crosstable_name"), content);
    m_rounds = new QPlainTextEdit(content);
    m_rounds->setReadOnly(true);
    m_rounds->setAccessibleName(T("tournament_rounds_name"));
    m_rounds->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_rounds->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The casts give the braced list a single element type; the two widget classes share only this
    // base for the calls below.
    for (QAbstractScrollArea *a : {static_cast<QAbstractScrollArea *>(m_standings), static_cast<QAbstractScrollArea *>(m_cross),
                                   static_cast<QAbstractScrollArea *>(m_rounds)}) {
        a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    column->addWidget(m_standings);
    column->addWidget(m_cross);
    column->addWidget(m_rounds);
    // The stretch absorbs spare height, so the fixed-height widgets stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);
}

// Completion is tested first, so an event that is both completed and stopped reads as completed,
// without round numbers.
QString roundStatusText(const RoundProgress &progress)
{
    if (progress.completed)
        return T("tournament_completed");
    const QString round = T("tournament_round_of", {{"round", QString::number(progress.round)}, {"rounds", QString::number(progress.rounds)}});
    return progress.stopped ? T("tournament_status_stopped") + QStringLiteral(" \u00B7 ") + round : round;
}

// Hiding the labels leaves their text alone, so headline() still returns the current name and line
// for an owner that shows its own heading.
void TournamentView::setHeadingShown(bool shown)
{
    m_title->setVisible(shown);
    m_line->setVisible(shown);
}

QString TournamentView::headline() const
{
    return m_title->text() + QLatin1Char('\n') + m_line->text();
}

// Can be called any number of times. The ratedGames callback is used only during the call; an
// empty one is valid and leaves plain ratings without interval or tooltips.
void TournamentView::setState(const TournamentState &s, std::function<int(const QString &)> ratedGames, bool stopped)
{
    m_title->setText(s.name);
    QStringList parts{s.format};
    if (!s.category.isEmpty())
        parts << s.category;
    // 15 minutes with an increment of 10 reads "15+10".
    parts << QStringLiteral("%1+%2").arg(s.minutes).arg(s.increment);
    if (s.chess960)
        parts << QStringLiteral("Chess960");
    parts << roundStatusText(tournamentRoundProgress(s, stopped));
    m_line->setText(parts.join(QStringLiteral(" \u00B7 ")));

    const QList<TournamentPlayer> standings = _state_standings(s);
    // clear() drops the header items along with the cells but keeps the dimensions, so labels,
    // tooltip and row count are all set again below.
    m_standings->clear();
    m_standings->setColumnCount(7);
    // With the rated games known, the rating column says what its interval and number are.
    m_standings->setHorizontalHeaderLabels({"#", "FED", T("tournament_player"), ratedGames ? T("standings_csr_heading") : "CSR",
                                            T("tournament_points"), "SB", T("tournament_perf")});
    // This has to follow the labels, since setting them is what creates the header item.
    if (ratedGames)
        m_standings->horizontalHeaderItem(3)->setToolTip(T("standings_csr_tip"));
    m_standings->setRowCount(int(standings.size()));
    for (int i = 0; i < standings.size(); ++i) {
        const TournamentPlayer &p = standings[i];
        QString csr = QString::number(p.rating);
        // For a rating of 2400, 120 rated games and an interval of 35, the cell reads "2400 ±35
        // (120)". Human players keep the bare number.
        if (ratedGames && !p.human)
            csr += QStringLiteral(" \u00B1%1 (%2)").arg(ratingInterval95(ratedGames(p.id))).arg(ratedGames(p.id));
        // The performance may be absent, in which case its cell shows a dash.
        const auto perf = tournamentPerformance(s, p.id);
        m_standings->setItem(i, 0, cell(QString::number(i + 1)));
        m_standings->setItem(i, 1, cell(_tournament_country_code(p.country), Qt::AlignCenter));
        m_standings->setItem(i, 2, cell(p.name, Qt::AlignLeft | Qt::AlignVCenter));
        m_standings->setItem(i, 3, cell(csr));
        if (ratedGames && !p.human)
            m_standings->item(i, 3)->setToolTip(T("standings_csr_cell_tip",
                                                  {{"rating", QString::number(p.rating)},
                                                   {"interval", QString::number(ratingInterval95(ratedGames(p.id)))},
                                                   {"games", QString::number(ratedGames(p.id))}}));
        m_standings->setItem(i, 4, cell(QString::number(p.points, 'f', 1)));
        m_standings->setItem(i, 5, cell(QString::number(_state_sonneborn_berger(s, p.id), 'f', 2)));
        m_standings->setItem(i, 6, cell(perf ? QString::number(*perf) : QStringLiteral("-")));
    }
    m_standings->resizeColumnsToContents();
    // The player column takes whatever width the other columns leave over.
    m_standings->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    fitTable(m_standings);

    const Crosstable ct = _tournament_crosstable(s);
    const int n = int(ct.standings.size());
    m_cross->clear();
    // Two leading columns, number and name, precede one column per player: four players need six.
    m_cross->setColumnCount(n + 2);
    QStringList heads{"#", T("tournament_player")};
    // The headings are numbered like the rows, so "2 Vel" above a column is the player of row 2.
    // Names are cut to three characters to keep the columns narrow.
    for (int i = 0; i < n; ++i)
        heads << QStringLiteral("%1 %2").arg(i + 1).arg(ct.standings[i].name.left(3));
    m_cross->setHorizontalHeaderLabels(heads);
    m_cross->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        m_cross->setItem(i, 0, cell(QString::number(i + 1)));
        m_cross->setItem(i, 1, cell(ct.standings[i].name, Qt::AlignLeft | Qt::AlignVCenter));
        // Cells are indexed in standings order both ways, so opponent j lands in column j + 2.
        for (int j = 0; j < n; ++j)
            m_cross->setItem(i, j + 2, cell(ct.cells[i][j], Qt::AlignCenter));
    }
    m_cross->resizeColumnsToContents();
    fitTable(m_cross);

    QStringList rounds;
    // Rounds count from zero in the state and from one on screen: current_round 1 marks "round 2",
    // and only while the tournament is active.
    for (int r = 0; r < s.rounds.size(); ++r) {
        rounds << T("tournament_round", {{QStringLiteral("round"), QString::number(r + 1)}})
                      + (s.active && r == s.current_round ? QStringLiteral("  < ") + T("tournament_current_round") : QString());
        for (const TournamentPairing &p : s.rounds[r]) {
            // An absent id stands for a bye, and an id with no matching player is shown as it is
            // instead of a name.
            auto side = [&](const std::optional<QString> &id) {
                if (!id)
                    return QStringLiteral("BYE");
                const TournamentPlayer *pl = s.player(*id);
                return QStringLiteral("%1 (%2)").arg((pl ? pl->name : *id).left(14), pairingRatingText(s, p, *id));
            };
            // A bye takes precedence over a stored result; a pairing with neither shows the
            // scheduled text.
            const QString result = p.bye ? QStringLiteral("BYE") : p.result.value_or(T("tournament_scheduled"));
            // Names are cut to 14 characters, and the space and parentheses add 3, so rating texts
            // of up to 5 characters fit the 22-character column. Longer ones are not cut but push
            // the rest of the line right. The alignment relies on the fixed-width font.
            rounds << QStringLiteral("  ") + side(p.white).leftJustified(22) + QStringLiteral(" - ")
                          + side(p.black).leftJustified(22) + QLatin1Char(' ') + result;
        }
    }
    m_rounds->setPlainText(rounds.join(QLatin1Char('\n')));
    const QFontMetrics fm(m_rounds->font());
    // One line is added as slack: three rounds of four pairings make 15 lines and get the height
    // of 16, plus frame and document margins.
    m_rounds->setFixedHeight(int(rounds.size() + 1) * fm.lineSpacing() + 2 * m_rounds->frameWidth()
                             + int(2 * m_rounds->document()->documentMargin()) + 4);
    // Lines do not wrap, so the widest one decides the minimum width.
    int widest = 0;
    for (const QString &l : rounds)
        widest = std::max(widest, fm.horizontalAdvance(l));
    m_rounds->setMinimumWidth(std::min(1400, widest + 2 * m_rounds->frameWidth() + int(2 * m_rounds->document()->documentMargin()) + 8));
}
