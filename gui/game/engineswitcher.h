#pragma once
// Switching the playing and the analysis engine of a GameSession between the own engine
// and registered ones.

#include "engines/engineclient.h"
#include "engines/externalengines.h"

#include <functional>
#include <memory>

class BoundedLogQueue;
class EngineHost;
class GameSession;

// Swaps the playing and the analysis engine of a session between the own engine and
// registered ones. Failures leave the previous state.
class EngineSwitcher {
public:
    struct Context {
        GameSession *session = nullptr;
        ExternalEngineRegistry *registry = nullptr;
        EngineHost *host = nullptr;
        BoundedLogQueue *logQueue = nullptr;
        QString ownEnginePath;
        QString personalityFolder;
        EngineClient::GuiCallback onEngineMove;               // playing engine's answers
        EngineClient::AnalysisCallback onEngineAnalysis;      // playing engine's telemetry
        EngineClient::AnalysisCallback onAnalysisEngineUpdate;
        // Own engine started as the playing engine (identity, own options, personality).
        std::function<void(EngineClient *)> ownPlayingStarted;
        // Own engine started as the analysis engine (own options with talk off).
        std::function<void(EngineClient *)> ownAnalysisStarted;
        // A start that can block; tests replace it (default: client->start()).
        std::function<bool(EngineClient *)> startClient;
        // Optional: the own engine's client is kept rather than destroyed when a
        // registered engine replaces it (parkOwn receives it, stopped), and comes back
        // through takeParkedOwn (nullptr when none is kept: a new client is made).
        // Whoever holds a pointer to the own clients keeps a valid one.
        std::function<void(std::unique_ptr<EngineClient>, bool analysis)> parkOwn;
        std::function<std::unique_ptr<EngineClient>(bool analysis)> takeParkedOwn;
    };
    explicit EngineSwitcher(Context ctx) : m_ctx(std::move(ctx)) {}

    // id empty = the own engine. The session's settings record the choice.
    bool replace_primary_engine(const QString &id);
    // Returns whether an analysis engine is available afterwards; non-UCI entries count as the own engine.
    bool set_analysis_engine(const QString &id);
    // Drops an entry: the opponent falls back to the own engine, an analysis engine on it
    // is replaced by the own one; the registry and settings are saved.
    bool remove_engine(const QString &id);
    // Pushes an entry's configuration to every live client running its path.
    void push_configuration(const ExternalEngineEntry &entry);

private:
    bool _start(EngineClient *c);
    std::unique_ptr<EngineClient> _ownClient(bool analysis);
    Context m_ctx;
};
