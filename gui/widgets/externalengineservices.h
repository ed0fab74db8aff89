#pragma once
// The main window's flows around registered engines: the registry (read at start-up),
// the settings window's External engines tab with its editor, configuration, removal
// and analysis engine choice, and the opponent picker of games against an engine. The
// logic (swapping engines, the picker's rows) lives in gui_core's ExternalOpponents.

#include "engines/externalengines.h"
#include "game/externalopponents.h"
#include "shell/apppaths.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class BoundedLogQueue;
class EngineHost;
class GameController;
class GameSession;
class OpponentPicker;
class QComboBox;
class QLabel;
class SettingsWindow;
class QWidget;

struct ExternalEngineContext {
    QWidget *window = nullptr;  // parent of the dialogs
    GameSession *session = nullptr;
    GameController *game = nullptr;
    AppPaths paths;
    EngineHost *host = nullptr;
    BoundedLogQueue *logQueue = nullptr;
    QString ownEnginePath;
    EngineClient::AnalysisCallback onPlayingAnalysis;  // telemetry of a registered playing engine
    EngineClient::AnalysisCallback onAnalysisUpdate;   // updates of a registered analysis engine
    std::function<void(QWidget *)> themeDialog;       // applies the interface theme to a dialog
    std::function<void(QWidget *)> notifyOpened;      // "notify" sound on open and close, centring
    std::function<void(EngineClient *)> analysisEngineChanged;  // the analysis client was replaced
    std::function<void()> refreshView;                // plates, title and controls
    EngineClient::AnalysisCallback onMatchAnalysis;   // Black's telemetry when a registered engine plays Black
};

class ExternalEngineServices : public QObject {
    Q_OBJECT
public:
    // Reads the registry ("external_uci_engines.json" in the base folder).
    explicit ExternalEngineServices(ExternalEngineContext ctx, QObject *parent = nullptr);
    ~ExternalEngineServices() override;

    ExternalEngineRegistry &registry() { return m_registry; }
    ExternalOpponents &opponents() { return *m_opponents; }

    // After the settings are read: the stored opponent and analysis engine.
    void apply_stored_choices();
    // Puts the External engines tab into a settings window.
    void attachSettingsWindow(SettingsWindow *w);
    // The opponent's plate and the mode selector open the picker; the label shows the
    // analysis engine's name.
    void connectPanels(std::function<void()> &opponentPlateClicked, QComboBox *modeBox, QLabel *analysisEngineLabel);
    // The opponent picker (only in games against an engine, with no game running).
    void open_opponent_picker();
    OpponentPicker *openPicker() const;
    // The configuration dialog of a registered engine over owner (the custom tournament form).
    void configure_engine(const QString &id, QWidget *owner) { _configure(id, owner); }

private:
    void _openEditor(const QString &id);
    void _configure(const QString &id, QWidget *owner = nullptr);
    void _remove(const QString &id);
    void _chooseAnalysisEngine();
    void _analysisChanged(EngineClient *client);
    void _show(QWidget *dialog);
    QString _tr(const char *key) const;

    ExternalEngineContext m_ctx;
    ExternalEngineRegistry m_registry;
    std::unique_ptr<ExternalOpponents> m_opponents;
    QPointer<class ExternalEnginesTab> m_tab;
    QPointer<class EngineSettingsTab> m_engineTab;  // the Engine tab shows the analysis engine too
    QPointer<OpponentPicker> m_picker;
    QPointer<QLabel> m_analysisLabel;
};
