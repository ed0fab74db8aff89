#pragma once
// The main window's services around the game: sounds and speech, the protocol log view,
// the settings window's engine and speech settings, the about box, the help page, the
// system monitor, the update check and screenshots. The window creates one instance at
// start-up and reaches all of this through it.

#include "game/gameannouncer.h"
#include "game/gamehooks.h"
#include "shell/processload.h"
#include "protocollogwindow.h"
#include "persistence/settings.h"
#include "shell/apppaths.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class EngineClient;
class ProgramLog;
class QtSoundBackend;
class SettingsWindow;
class SystemClockSource;
class QWidget;

struct ShellContext {
    QWidget *window = nullptr;  // parent of the dialogs
    Settings *settings = nullptr;
    AppPaths paths;
    ProgramLog *programLog = nullptr;
    std::function<void()> save;
    std::function<QList<EngineClient *>()> engines;  // the engine clients (running or not)
    std::function<void(const QString &)> log;
    std::function<void(const QString &)> showTalk;  // replaces the talk panel's text
    std::function<void(QWidget *)> themeDialog;     // applies the interface theme to a dialog
    std::function<void(QWidget *)> notifyOpened;    // "notify" sound on open and close, centring
    std::function<QString()> analysisEngineName;
};

class ShellServices : public QObject {
    Q_OBJECT
public:
    explicit ShellServices(ShellContext ctx, QObject *parent = nullptr);
    ~ShellServices() override;

    // The game's sounds and speech (gui/game, headless): the program's audio output and
    // espeak-ng behind it.
    GameAnnouncer &announcer() { return *m_announcer; }
    SoundManager &sound() { return m_announcer->sound(); }
    SpeechManager &speech() { return m_announcer->speech(); }
    void play(const QString &name) { m_announcer->play(name); }
    void speak(const QString &text) { m_announcer->speak(text); }
    void play_start_sequence() { m_announcer->play_start_sequence(); }
    void announce_move(const ChessBoard &before, ChessMove move) { m_announcer->announce_move(before, move); }
    void announce_result(const QString &result, const QString &termination, bool playerWon, bool playerLost)
    {
        m_announcer->announce_result(result, termination, playerWon, playerLost);
    }
    // Listens to the game controller's sound and speech events.
    void installInto(GameHooks &hooks) { m_announcer->installInto(hooks); }

    // Adds the engine tab's and the speech box's wiring to a settings window.
    void attachSettingsWindow(SettingsWindow *w);
    // Connects the main window's periphery buttons (about, help, update, screenshot) and
    // the status strip (system monitor), found by object name below root.
    void connectPanels(QWidget *root);

    void open_protocol_log();
    void open_about();
    void open_system_monitor();
    void open_help();
    void check_for_updates();
    // Saves target as PNG at path; false (logged) on failure.
    bool save_screenshot(QWidget *target, const QString &path);
    ProtocolLogWindow *protocolLogWindow() const { return m_logWindow; }

    // Stops the speech process (shutdown).
    void shutdown();

private:
    void _applyEngineOptions(const struct EngineTabValues &v);
    void _screenshotMenu(QWidget *anchor);
    void _showDialog(QWidget *dialog);

    ShellContext m_ctx;
    std::unique_ptr<SystemClockSource> m_clock;
    QtSoundBackend *m_backend = nullptr;
    std::unique_ptr<GameAnnouncer> m_announcer;
    ProcessLoadMonitor m_load;  // the status strip's and the system monitor's figures
    QPointer<ProtocolLogWindow> m_logWindow;
    QStringList m_logBacklog;  // the latest lines, shown when the view opens
};
