/*
 * Runs a real game controller in tests with scripted engines, a fake clock and a view that needs
 * no window. The fixture builds the session on a temporary folder, hands it the engines and then
 * creates the controller on top. A test sets the view's answer fields, plays moves, and reads back
 * the lists that the view and the controller's hooks have filled.
 */
#pragma once
// A recording view and a ready-made session for controller tests.

#include "scriptedengineclient.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"
#include "game/gameview.h"

#include <QTemporaryDir>

#include <deque>
#include <memory>

struct RecordingView : GameView {
    QStringList talk;
    QStringList questions;
    bool answerYes = false;
    bool tickDontAskAgain = false;  // the confirmations' "don't ask again"
    std::vector<GameResultView> results;
    int promotionPiece = 5;
    int promotionsAsked = 0;
    bool holdAnimations = false;
    // Callbacks kept back while holdAnimations is set. The test has to call them itself to let a
    // move finish, and can look at the state in between.
    std::deque<std::function<void()>> heldAnimations;
    QStringList failures;

    void set_talk_text(const QString &t) override { talk << t; }
    bool ask_yes_no(const QString &, const QString &message) override
    {
        questions << message;
        return answerYes;
    }
    bool confirm(const QString &title, const QString &message, bool *dontAskAgain) override
    {
        // The tick is written before the question is answered, and a caller may pass null. The
        // message then goes through ask_yes_no, so both kinds of question land in one list and
        // share answerYes.
        if (dontAskAgain)
            *dontAskAgain = tickDontAskAgain;
        return ask_yes_no(title, message);
    }
    void show_result_dialog(const GameResultView &v, std::function<void()> onClose) override
    {
        // Recorded before the callback runs, so a further result raised from within onClose is
        // listed after this one. The callback runs at once, as if the dialog had been closed
        // straight away.
        results.push_back(v);
        if (onClose)
            onClose();
    }
    void animate_move(int, int, std::function<void()> done) override
    {
        if (holdAnimations)
            heldAnimations.push_back(std::move(done));
        else
            done();
    }
    int choose_promotion(int) override
    {
        ++promotionsAsked;
        return promotionPiece;
    }
    void engine_failed(const QString &m) override { failures << m; }
};

// A session in a temporary folder with scripted engines and a fake clock.
struct GameFixture {
    QTemporaryDir dir;
    FakeClockSource clock;
    std::unique_ptr<GameSession> session;
    // These three do not own their clients: the session does, and they are usable as long as it
    // keeps them.
    ScriptedEngineClient *engine = nullptr;    // playing engine
    ScriptedEngineClient *second = nullptr;    // second engine of matches
    ScriptedEngineClient *analysis = nullptr;
    BoardModel model;
    RecordingView view;
    std::unique_ptr<GameController> game;
    QStringList archived, sounds;
    double nextRandom = 0.9;

    explicit GameFixture(const QString &personalityDir = QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/data/engines/ZEL_26.7/personality"))
    {
        session = std::make_unique<GameSession>(dir.path(), dir.path() + QStringLiteral("/zel_settings.json"), clock);
        auto e = std::make_unique<ScriptedEngineClient>(&clock, QStringLiteral("ZEL 26.7"));
        auto s = std::make_unique<ScriptedEngineClient>(&clock, QStringLiteral("ZEL 26.7 second"));
        auto a = std::make_unique<ScriptedEngineClient>(&clock, QStringLiteral("ZEL 26.7 analysis"));
        // The plain pointers must be taken here, since the unique pointers are null once moved
        // into the session.
        engine = e.get();
        second = s.get();
        analysis = a.get();
        for (ScriptedEngineClient *c : {engine, second, analysis})
            c->start();
        session->setPlaying(std::move(e));
        session->setSecond(std::move(s));
        session->setAnalysis(std::move(a));
        // Without a turn tolerance, fake time counts from the start of a turn, which keeps clock
        // sums in tests simple.
        session->settings().clock_turn_tolerance_ms = 0;
        game = std::make_unique<GameController>(*session, model, view, personalityDir);
        // Reads the field at each call, so a test can change nextRandom between moves. The hooks
        // below hold this as well, so the fixture must stay where it was built.
        game->set_random_source([this] { return nextRandom; });
        game->hooks().archive_game.listen([this](const FinishedGame &g) { archived << g.result + QLatin1Char(' ') + g.termination; });
        game->hooks().play_sound.listen([this](const QString &name) { sounds << name; });
    }

    bool play(const QString &uci) { return game->execute_uci(uci, false); }
};
