#pragma once
// A running or finished tournament at a glance: the event's name and line, the standings
// (position, federation, player, CSR with its 95 % interval, points, Sonneborn-Berger,
// performance), the crosstable and the rounds with their pairings, one below the other in
// one scrolling area (each table as tall as its rows). Read-only; the owner calls setState
// after every change.

#include "competitions/tournamentreports.h"
#include "competitions/tournamentstate.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QPlainTextEdit;
class QTableWidget;

// "Round 2 of 5", "Stopped · Round 2 of 5" or "Completed" in the interface language.
QString roundStatusText(const RoundProgress &progress);

class TournamentView : public QWidget {
    Q_OBJECT
public:
    explicit TournamentView(QWidget *parent = nullptr);

    // ratedGames: rated games behind a participant's rating (empty: no interval shown).
    // stopped: the event was stopped with games left (the line says so).
    void setState(const TournamentState &state, std::function<int(const QString &)> ratedGames = {},
                  bool stopped = false);
    // The name and line above the tables (off where the owner shows its own).
    void setHeadingShown(bool shown);

    QTableWidget *standingsTable() const { return m_standings; }
    QTableWidget *crosstable() const { return m_cross; }
    QPlainTextEdit *roundsText() const { return m_rounds; }
    QString headline() const;
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QLabel *m_title, *m_line;
    QTableWidget *m_standings, *m_cross;
    QPlainTextEdit *m_rounds;
    QScrollArea *m_scroll;
};
