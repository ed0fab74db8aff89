#pragma once
// The custom engine tournament window: without an event, the form that composes one
// (name, format, time control, games per pairing, pause, the player's place, the
// participants); with one, its status: standings, crosstable and rounds, the next
// pairing, the countdown to the next automatic game and the commands (stop, resume,
// play my game, new, cancel, close). It only shows and asks: the owner acts.

#include "competitions/customtournament.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TournamentView;

struct CustomTournamentCandidate {
    QString id, name, rating;
    bool external = false;
    QString protocol, author;  // external engines
};

class CustomTournamentWindow : public QDialog {
    Q_OBJECT
public:
    explicit CustomTournamentWindow(QWidget *parent = nullptr);

    // The form: the catalogue to choose from and the defaults.
    void showForm(const QList<CustomTournamentCandidate> &candidates, const QString &defaultFolder, int pauseSeconds);
    // The status of an event; remaining > 0 shows the countdown.
    // computerGame: a computer pairing's game runs (it can be stopped with a result).
    void showStatus(const CustomTournamentState &state, int remaining, bool gameRunning, bool computerGame = false);
    QPushButton *stopGameButton() const { return m_stopGame; }
    void setCountdown(int remaining);

    // What the form holds (for create).
    CustomTournament::CreateOptions formOptions() const;
    QStringList checkedIds() const;
    // The check box of the participants list's row (null past the end).
    QCheckBox *participantBox(int row) const;
    bool playerJoins() const;
    bool formIsShown() const;
    TournamentView *view() const { return m_view; }

    // Asked when the Rated box is switched on (a refusal leaves it off).
    std::function<bool()> confirmRated;
    // The ⚙ button of an external engine's row.
    std::function<void(const QString &participantId)> configureEngine;

signals:
    void createRequested();
    void stopRequested();
    void stopGameRequested();
    void resumeRequested();
    void playMyGameRequested();
    void newRequested();
    void cancelRequested();

private:
    void _buildForm();
    void _buildStatus();
    void _refilter();
    void _updateSummary();

    QStackedWidget *m_stack = nullptr;
    // form
    QLineEdit *m_name = nullptr, *m_search = nullptr, *m_folder = nullptr;
    QComboBox *m_format = nullptr, *m_timeMode = nullptr, *m_games = nullptr, *m_kind = nullptr;
    QSpinBox *m_minutes = nullptr, *m_increment = nullptr, *m_moves = nullptr, *m_pause = nullptr;
    QCheckBox *m_join = nullptr, *m_rated = nullptr, *m_chess960 = nullptr;
    QListWidget *m_list = nullptr;
    std::array<QCheckBox *, 6> m_ranges{};
    QLabel *m_summary = nullptr;
    QList<CustomTournamentCandidate> m_candidates;
    QSet<QString> m_checked;
    // status
    QLabel *m_title = nullptr, *m_line = nullptr, *m_next = nullptr, *m_countdown = nullptr, *m_phase = nullptr;
    TournamentView *m_view = nullptr;
    QPushButton *m_stop = nullptr, *m_stopGame = nullptr, *m_resume = nullptr, *m_play = nullptr, *m_new = nullptr, *m_cancel = nullptr;
};
