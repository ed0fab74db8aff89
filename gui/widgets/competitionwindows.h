#pragma once
// The preset tournament window (the creation form, or the running event with its standings,
// crosstable and rounds and the buttons that move it on) and the personality match window
// (two sides chosen from the participant catalogue, time control, rated and Chess960).
// Both only show and ask; CompetitionServices does the work.

#include "competitions/presettournament.h"
#include "boardgames/presettournamentgames.h"
#include "competitions/ratings.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class TournamentView;

// "Only 3 participants are rated 1001–1300: the nearest ratings complete the field (850–1600)."
QString fieldShortOfRangeText(const FieldChoice &field, int low, int high);

class PresetTournamentWindow : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<bool(const PresetTournament::CreateOptions &)> create;
        std::function<void()> simulate, observe, playMine, newTournament, openReport;
        std::function<void()> careerProgress;  // a career event's progress window (none: no button)
        std::function<bool()> confirmRated;  // asked when the rated box is switched on
    };
    PresetTournamentWindow(PresetTournament &tournament, RatingStore &ratings, Actions actions, QWidget *parent);

    // The form without an event, the event otherwise.
    void refresh();
    bool showsForm() const;
    // The form's choices as creation options (the player's name is filled by the owner).
    PresetTournament::CreateOptions formOptions() const;

    TournamentView *view() const { return m_view; }
    QComboBox *categoryBox() const { return m_category; }
    QComboBox *formatBox() const { return m_format; }
    QComboBox *participantsBox() const { return m_participants; }
    QComboBox *gamesBox() const { return m_games; }
    QComboBox *timeBox() const { return m_time; }
    QCheckBox *ratedBox() const { return m_rated; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *simulateButton() const { return m_simulate; }
    QPushButton *observeButton() const { return m_observe; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *reportButton() const { return m_report; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *careerButton() const { return m_career; }
    // Below the form's choices: says so when the category's range cannot fill the field.
    QLabel *fieldNote() const { return m_fieldNote; }

private:
    QWidget *buildForm();
    void _updateFieldNote();
    QWidget *buildEvent();

    PresetTournament &m_tournament;
    RatingStore &m_ratings;
    Actions m_actions;
    QStackedWidget *m_pages = nullptr;
    QComboBox *m_category = nullptr, *m_format = nullptr, *m_participants = nullptr, *m_games = nullptr,
              *m_time = nullptr;
    QCheckBox *m_rated = nullptr, *m_chess960 = nullptr;
    QPushButton *m_create = nullptr;
    TournamentView *m_view = nullptr;
    QLabel *m_status = nullptr, *m_fieldNote = nullptr;
    QPushButton *m_simulate = nullptr, *m_observe = nullptr, *m_play = nullptr, *m_report = nullptr,
                *m_new = nullptr, *m_close = nullptr, *m_career = nullptr;
};

// The question when a watched tournament game is stopped: White wins, Black wins, a draw
// (the game ends by adjudication with that result) or no result (the pairing stays
// unplayed). Closing the window keeps the game running.
class TournamentStopDialog : public QDialog {
    Q_OBJECT
public:
    explicit TournamentStopDialog(QWidget *parent);
    QPushButton *choiceButton(TournamentStopChoice choice) const { return m_buttons[int(choice)]; }

signals:
    void chosen(TournamentStopChoice choice);

private:
    QPushButton *m_buttons[4] = {};
};

// The participants a match window lists: type filter, search text, rating ranges, order.
struct MatchListFilter {
    enum Type { All, Personalities, Engines } type = All;
    QString search;
    bool ranges[6] = {true, true, true, true, true, true};
    bool byRating = true;
};
// The rating ranges of the six boxes: 500-1000, 1001-1500, 1500-2000, 2001-2500, 2501-3000, >3000.
extern const int MATCH_RATING_RANGES[6][2];
// Identifiers that pass the filter, in the chosen order. A participant whose rating is
// unknown or zero passes every range choice and sorts as 0 by rating.
QStringList filterMatchParticipants(const ParticipantCatalogue &catalogue, const MatchListFilter &filter);

class PersonalityMatchDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        QString white, black;
        int minutes = 10, increment = 0;
        bool rated = false, chess960 = false;
    };
    // confirmRated(white, black, starting): asked when the rated box is ticked and again at
    // the start of a rated match (false: the match is not rated, the box is cleared).
    using ConfirmRated = std::function<bool(const QString &, const QString &, bool)>;
    PersonalityMatchDialog(const ParticipantCatalogue &catalogue, const QString &flagsDir, const Choice &initial,
                           ConfirmRated confirmRated, QWidget *parent);
    ~PersonalityMatchDialog() override;

    Choice choice() const;
    // The side whose participant a click in the list sets (0 White, 1 Black).
    void setActiveSide(int side);
    int activeSide() const { return m_active; }
    void chooseParticipant(const QString &id);
    QStringList listed() const { return m_listed; }
    QListWidget *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *typeBox() const { return m_type; }
    QComboBox *sortBox() const { return m_sort; }
    QCheckBox *rangeBox(int i) const { return m_ranges[i]; }
    QLineEdit *minutesField() const { return m_minutes; }
    QLineEdit *incrementField() const { return m_increment; }
    QCheckBox *ratedBox() const { return m_rated; }
    QPushButton *startButton() const { return m_start; }
    // Re-reads the filter widgets and fills the list (the search does this 150 ms after typing).
    void renderList();

signals:
    // Valid times only; the window closes after it.
    void startRequested(const PersonalityMatchDialog::Choice &choice);

private:
    void _refreshSides();
    QString _sideText(int side) const;

    const ParticipantCatalogue &m_catalogue;
    QString m_flagsDir;
    ConfirmRated m_confirmRated;
    QString m_ids[2];
    int m_active = 0;
    QStringList m_listed;
    QPushButton *m_sides[2] = {nullptr, nullptr};
    QLineEdit *m_search = nullptr;
    QTimer *m_searchTimer = nullptr;
    QComboBox *m_type = nullptr, *m_sort = nullptr;
    QCheckBox *m_ranges[6] = {};
    QListWidget *m_list = nullptr;
    QLineEdit *m_minutes = nullptr, *m_increment = nullptr;
    QCheckBox *m_rated = nullptr, *m_chess960 = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_counts = nullptr;
};
