#pragma once
// The main window's custom engine tournament: the event and its automatic flow, real
// games between computer participants played headless on their own threads, and the
// window with the form, the standings and the countdown. Opened with Ctrl+Shift+T or
// through open(); an event found running at start-up waits, stopped, for resume.

#include "competitions/customtournament.h"
#include "competitions/customtournamentflow.h"
#include "competitions/participants.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ClockSource;
class CustomTournamentWindow;
class QWidget;

struct CustomTournamentContext {
    QWidget *window = nullptr;
    ClockSource *clock = nullptr;
    std::function<QString()> databaseFolder;     // the profile's zeldb folder
    std::function<QString()> tournamentsFolder;  // the profile's tournaments folder
    QString personalityFolder, registryFile, ownEnginePath;
    std::function<QString()> playerName;
    std::function<int()> playerRating;
    std::function<int()> pauseSeconds;            // the last pause used
    std::function<void(int)> rememberPause;
    std::function<void(const QString &)> log;
    std::function<void(QWidget *)> themeDialog;
};

class CustomTournamentServices : public QObject {
    Q_OBJECT
public:
    explicit CustomTournamentServices(CustomTournamentContext ctx, QObject *parent = nullptr);
    ~CustomTournamentServices() override;

    // Ctrl+Shift+T on the main window.
    void installShortcut();
    // open_custom_tournament: the form without an event, else its status.
    void open();
    CustomTournament &event() { return *m_event; }
    CustomTournamentFlow &flow() { return *m_flow; }
    CustomTournamentWindow *window() const;

private:
    void _load();
    void _show();
    void _create();

    CustomTournamentContext m_ctx;
    ParticipantCatalogue m_catalogue;
    std::unique_ptr<CustomTournament> m_event;
    std::unique_ptr<EngineGameLauncher> m_launcher;
    std::unique_ptr<CustomTournamentFlow> m_flow;
    QPointer<CustomTournamentWindow> m_window;
};
