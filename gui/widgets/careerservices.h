#pragma once
// The main window's career mode: loading and saving the career with the profile, the
// warning before a new career, starting each event as a preset tournament (with its
// introduction), scoring it when the tournament ends (with the result window), the
// progress window, the restart and the statistics reset. The rules live in
// gui/competitions/career and are tested headless there.
//
// The catalogue, rating store and preset tournament are shared with the rest of the
// competitions when the context passes them; otherwise this class keeps its own over the
// same files.

#include "competitions/career.h"
#include "shell/apppaths.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class GameSession;
class QDialog;
class QPushButton;
class QWidget;
class SettingsWindow;
class CareerProgressWindow;

struct CareerContext {
    QWidget *window = nullptr;  // parent of the dialogs
    GameSession *session = nullptr;
    AppPaths paths;
    std::function<void(const QString &)> log;
    std::function<void(QWidget *)> prepareDialog;  // theme and centring
    std::function<void()> refresh;                 // title, plates and layout after a change
    // Shared competition objects (may be null: see the class comment).
    ParticipantCatalogue *catalogue = nullptr;
    RatingStore *ratings = nullptr;
    PresetTournament *tournament = nullptr;
    // Opens the preset tournament window; without one a plain view of the event is shown.
    std::function<void()> openTournament;
    // Drops a pending career game and stops a running match (restart, statistics reset).
    std::function<void()> stopTournamentGame;
    // Forgets the custom tournament held in memory (its file is deleted here) when a career
    // begins or is cancelled.
    std::function<void()> clearCustomTournament;
};

class CareerServices : public QObject {
    Q_OBJECT
public:
    explicit CareerServices(CareerContext ctx, QObject *parent = nullptr);
    ~CareerServices() override;

    // At start-up and after a profile change. A damaged file is reported once the window shows.
    void load_career_state();
    bool save_career_state();
    // From the tournament hub: the warning and a new career, or the next event.
    void open_career_mode();
    // The progress window (also from the profile tab and a career tournament's window).
    void open_career_progress();
    // From the profile tab: the restart question, then a new career.
    void confirm_career_restart();
    // From the statistics reset.
    void cancel_career_for_statistics_reset();
    // Starts (or shows) the next event.
    void _start_career_event();
    // Scores a finished career tournament and, resultDelayMs later, shows the result.
    void _complete_career_event(const TournamentState &state);

    // Enables and connects the profile tab's career buttons of a settings window.
    void attachSettingsWindow(SettingsWindow *w);

    Career &career() { return *m_career; }
    PresetTournament &tournament() { return *m_tournament; }
    RatingStore &ratings() { return *m_ratings; }
    QWidget *progressWindow() const;
    int resultDelayMs = 250;

signals:
    void careerChanged();

private:
    void _attach();
    void _begin_new_career();
    void _addShortSeasonChoice(QDialog *question);
    void _showIntro();
    void _showEvent();
    void _show(QWidget *dialog);
    QString _database() const;
    CareerTr _tr() const;

    CareerContext m_ctx;
    std::unique_ptr<ParticipantCatalogue> m_ownCatalogue;
    std::unique_ptr<RatingStore> m_ownRatings;
    std::unique_ptr<PresetTournament> m_ownTournament;
    ParticipantCatalogue *m_catalogue = nullptr;
    RatingStore *m_ratings = nullptr;
    PresetTournament *m_tournament = nullptr;
    std::unique_ptr<Career> m_career;
    QPointer<CareerProgressWindow> m_progress;
    QPointer<QWidget> m_eventView;
    bool m_chained = false;
};
