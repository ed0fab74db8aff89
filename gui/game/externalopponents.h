#pragma once
// Registered engines in the game: the opponent of a game against an engine (a
// personality of the own engine or a registered UCI/WinBoard engine), the analysis
// engine, and the list the opponent picker shows. Swaps go through EngineSwitcher; the
// own engine's clients are kept aside while a registered engine stands in for them, so
// every pointer to them stays valid and they come back with their callbacks.

#include "engines/engineclient.h"
#include "engines/externalengineclients.h"
#include "engineswitcher.h"
#include "engines/externalengines.h"
#include "engines/opponentlist.h"

#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BoundedLogQueue;
class EngineHost;
struct GameHooks;
class GameController;
class GameSession;
class PersonalityRatings;

// Personalities of personalityDir first, then "ext:" + every registered engine.
std::vector<OpponentRow> opponentRows(const QString &personalityDir, const ExternalEngineRegistry &registry,
                                      const PersonalityRatings *ratings = nullptr);

class ExternalOpponents : public QObject {
    Q_OBJECT
public:
    struct Context {
        GameSession *session = nullptr;
        GameController *game = nullptr;
        ExternalEngineRegistry *registry = nullptr;
        EngineHost *host = nullptr;
        BoundedLogQueue *logQueue = nullptr;
        QString ownEnginePath;
        QString personalityDir;
        EngineClient::AnalysisCallback onPlayingAnalysis;  // the playing engine's telemetry
        EngineClient::AnalysisCallback onAnalysisUpdate;   // a registered analysis engine's updates
        EngineClient::AnalysisCallback onMatchAnalysis;    // Black's telemetry in a match
        // A start that can block; tests replace it (default: client->start()).
        std::function<bool(EngineClient *)> startClient;
    };
    explicit ExternalOpponents(Context ctx, QObject *parent = nullptr);
    ~ExternalOpponents() override;

    // The opponent picker may open: mode human_vs_zel, no running game, no study board.
    bool picker_allowed() const;
    // The participant the picker preselects ("ext:" + id or the personality).
    QString current_opponent() const;
    // "ext:ID" switches the playing engine to that entry; a personality name makes it the
    // character of the own engine (switching back to it). Then rated and the mode follow.
    // False (nothing changed) when the switch fails.
    bool choose_opponent(const QString &participantId, bool rated);
    // The opponent of a restored saved game: the registered engine id (an empty id: the
    // own engine, brought back when a registered engine stands in for it). False, with
    // nothing changed, when the entry is gone or the engine cannot start.
    bool start_saved_game_opponent(const QString &id);
    // Fills the controller's start_saved_game_opponent hook.
    void installInto(GameHooks &hooks);
    // The own engine plays again (the mode selector does this on every change, so an
    // automatic match never finds a registered engine in the own engine's place). The
    // mode is left alone. False while a game runs or the study board is active.
    bool use_own_engine();
    // id empty = the own engine. Returns whether an analysis engine is available.
    bool set_analysis_engine(const QString &id);
    // Drops an entry (opponent and analysis engine fall back to the own engine).
    bool remove_engine(const QString &id);
    // Pushes a saved entry's configuration to the live clients running it.
    void push_configuration(const QString &id);
    // The configuration dialog's result for an entry: its options, the engine's own name
    // (kept only when the entry has none) and protocol (when one was found) are stored,
    // saved and pushed to running clients. False when the entry was removed meanwhile.
    bool store_configuration(const QString &id, const QJsonObject &options, const QString &engineName,
                             const QString &protocol);
    // The analysis engine picker's choice: swapped when it can be (logged when not); the
    // names are told again (analysisEngineChanged) even when nothing was swapped.
    void choose_analysis_engine(const QString &id);
    // The mode selector chose mode: every mode starts from the own engine. Returns
    // whether the opponent picker opens (a game against an engine); false when the
    // controller refused the change (a game runs).
    bool mode_chosen(const QString &mode);
    // At start-up, after the settings: a stored opponent is switched to when its entry
    // exists (else forgotten); a stored analysis engine likewise when it is UCI.
    void apply_stored_choices();
    // The analysis engine's display name ("ZEL 26.7 Tavrel Tolq" for the own engine).
    QString analysis_engine_name() const;
    bool analysis_engine_available() const { return m_analysisAvailable; }
    // The controller's opponent fields from the registry (name, rating, country).
    void refresh_opponent_fields();

    // Competition games on the main board. A match between two computer participants:
    // White plays on the primary client (a registered engine for "ext:" participants,
    // else the own engine), Black on the second client (a registered engine's client for
    // "ext:" participants, the own second client kept aside meanwhile). False when an
    // engine cannot start; whatever was swapped already is put back.
    bool prepare_match_engines(const QString &white, const QString &black);
    // The opponent of the player's tournament game: "ext:id" replaces the primary engine,
    // a personality brings the own engine back (and becomes the current personality).
    // False (nothing changed) when the engine cannot start.
    bool prepare_player_opponent(const QString &participantId);
    // After the competition game: the own second client and the opponent chosen before
    // (the own engine or a registered one) come back.
    void restore_after_competition();
    // Display name, rating text and country of a registered participant ("ext:id").
    struct ParticipantFace {
        QString name, rating, country;
    };
    std::optional<ParticipantFace> registered_face(const QString &participantId) const;

signals:
    // The session's analysis client is another object now (hub, live analysis rebind).
    void analysisEngineChanged(EngineClient *client);
    // The opponent changed (the view refreshes plates and title).
    void opponentChanged();

private:
    EngineSwitcher::Context _switcherContext();
    void _ownPlayingStarted(EngineClient *c);
    void _configureVariant(EngineClient *c);

    Context m_ctx;
    std::unique_ptr<EngineSwitcher> m_switcher;
    std::unique_ptr<EngineClient> m_parkedPlaying, m_parkedAnalysis, m_parkedSecond;
    // The opponent before a competition game took the primary client ("" = own engine).
    std::optional<QString> m_opponentBefore;
    bool m_analysisAvailable = true;
};
