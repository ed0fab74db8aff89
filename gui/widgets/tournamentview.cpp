#include "tournamentview.h"
#include "uitext.h"

#include "competitions/pairing.h"
#include "competitions/standings.h"
#include "competitions/tournamentreports.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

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
    m_standings = makeTable(T("tournament_standings_name"), this);
    m_cross = makeTable(T("tournament_crosstable_name"), this);
    m_rounds = new QPlainTextEdit(this);
    m_rounds->setReadOnly(true);
    m_rounds->setAccessibleName(T("tournament_rounds_name"));
    m_rounds->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_title);
    layout->addWidget(m_line);
    layout->addWidget(m_standings, 3);
    layout->addWidget(m_cross, 2);
    layout->addWidget(m_rounds, 2);
}

QString TournamentView::headline() const
{
    return m_title->text() + QLatin1Char('\n') + m_line->text();
}

void TournamentView::setState(const TournamentState &s, std::function<int(const QString &)> ratedGames)
{
    m_title->setText(s.name);
    QString line = QStringLiteral("%1 \u00B7 %2 \u00B7 %3+%4").arg(s.format, s.category).arg(s.minutes).arg(s.increment);
    if (s.chess960)
        line += QStringLiteral(" \u00B7 Chess960");
    line += QStringLiteral(" \u00B7 ") + (s.active ? T("tournament_round_of", {{QStringLiteral("round"), QString::number(s.current_round + 1)},
                                                                                       {QStringLiteral("rounds"), QString::number(s.round_limit)}})
                                                   : T("tournament_completed"));
    m_line->setText(line);

    const QList<TournamentPlayer> standings = _state_standings(s);
    m_standings->clear();
    m_standings->setColumnCount(7);
    m_standings->setHorizontalHeaderLabels({"#", "FED", T("tournament_player"), "CSR", T("tournament_points"), "SB", T("tournament_perf")});
    m_standings->setRowCount(int(standings.size()));
    for (int i = 0; i < standings.size(); ++i) {
        const TournamentPlayer &p = standings[i];
        QString csr = QString::number(p.rating);
        if (ratedGames && !p.human)
            csr += QStringLiteral(" \u00B1%1 (%2)").arg(ratingInterval95(ratedGames(p.id))).arg(ratedGames(p.id));
        const auto perf = tournamentPerformance(s, p.id);
        m_standings->setItem(i, 0, cell(QString::number(i + 1)));
        m_standings->setItem(i, 1, cell(_tournament_country_code(p.country), Qt::AlignCenter));
        m_standings->setItem(i, 2, cell(p.name, Qt::AlignLeft | Qt::AlignVCenter));
        m_standings->setItem(i, 3, cell(csr));
        m_standings->setItem(i, 4, cell(QString::number(p.points, 'f', 1)));
        m_standings->setItem(i, 5, cell(QString::number(_state_sonneborn_berger(s, p.id), 'f', 2)));
        m_standings->setItem(i, 6, cell(perf ? QString::number(*perf) : QStringLiteral("-")));
    }
    m_standings->resizeColumnsToContents();
    m_standings->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    const Crosstable ct = _tournament_crosstable(s);
    const int n = int(ct.standings.size());
    m_cross->clear();
    m_cross->setColumnCount(n + 2);
    QStringList heads{"#", T("tournament_player")};
    for (int i = 0; i < n; ++i)
        heads << QStringLiteral("%1 %2").arg(i + 1).arg(ct.standings[i].name.left(3));
    m_cross->setHorizontalHeaderLabels(heads);
    m_cross->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        m_cross->setItem(i, 0, cell(QString::number(i + 1)));
        m_cross->setItem(i, 1, cell(ct.standings[i].name, Qt::AlignLeft | Qt::AlignVCenter));
        for (int j = 0; j < n; ++j)
            m_cross->setItem(i, j + 2, cell(ct.cells[i][j], Qt::AlignCenter));
    }
    m_cross->resizeColumnsToContents();

    QStringList rounds;
    for (int r = 0; r < s.rounds.size(); ++r) {
        rounds << T("tournament_round", {{QStringLiteral("round"), QString::number(r + 1)}})
                      + (s.active && r == s.current_round ? QStringLiteral("  < ") + T("tournament_current_round") : QString());
        for (const TournamentPairing &p : s.rounds[r]) {
            auto side = [&](const std::optional<QString> &id) {
                if (!id)
                    return QStringLiteral("BYE");
                const TournamentPlayer *pl = s.player(*id);
                return QStringLiteral("%1 (%2)").arg((pl ? pl->name : *id).left(14), pairingRatingText(s, p, *id));
            };
            const QString result = p.bye ? QStringLiteral("BYE") : p.result.value_or(T("tournament_scheduled"));
            rounds << QStringLiteral("  ") + side(p.white).leftJustified(22) + QStringLiteral(" - ")
                          + side(p.black).leftJustified(22) + QLatin1Char(' ') + result;
        }
    }
    m_rounds->setPlainText(rounds.join(QLatin1Char('\n')));
}
