#pragma once
// A running or finished tournament at a glance: the event's name and line, the standings
// (position, federation, player, CSR with its 95 % interval, points, Sonneborn-Berger,
// performance), the crosstable and the rounds with their pairings. Read-only; the owner
// calls setState after every change.

#include "competitions/tournamentstate.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QTableWidget;

class TournamentView : public QWidget {
    Q_OBJECT
public:
    explicit TournamentView(QWidget *parent = nullptr);

    // ratedGames: rated games behind a participant's rating (empty: no interval shown).
    void setState(const TournamentState &state, std::function<int(const QString &)> ratedGames = {});

    QTableWidget *standingsTable() const { return m_standings; }
    QTableWidget *crosstable() const { return m_cross; }
    QPlainTextEdit *roundsText() const { return m_rounds; }
    QString headline() const;

private:
    QLabel *m_title, *m_line;
    QTableWidget *m_standings, *m_cross;
    QPlainTextEdit *m_rounds;
};
