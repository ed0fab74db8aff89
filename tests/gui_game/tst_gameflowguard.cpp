// The questions before resigning, draw offers and leaving a running game, on the fake
// clock: a confirmed leave ends the game as a resignation that the archive and the
// ratings receive, a refused one changes nothing, and a double click resigns nothing.

#include "gametestsupport.h"

#include "game/gameflowguard.h"

#include <QTest>

namespace {
using Step = GameFlowGuard::Step;

// A fixture whose ratings part counts the records it is given.
struct GuardFixture : GameFixture {
    // The base part is built first, so game, view and the fake clock exist before the guard takes
    // them; the guard has to stay in this derived part.
    GameFlowGuard guard{*game, view, clock};
    // Gets one entry such as "0-1 resignation" per call of the hook below, so a game recorded
    // twice would show as two entries.
    QStringList recorded;
    GuardFixture()
    {
        // This hook takes one owner and refuses a second, so the fixture claims it before a test
        // starts a game. The owner stands in for the ratings part and answers with a small object
        // instead of no value.
        game->hooks().record_finished_game.own([this](const FinishedGame &g) -> std::optional<QJsonObject> {
            recorded << g.result + QLatin1Char(' ') + g.termination;
            return QJsonObject{{"result", g.result}};
        });
    }
    QString text(const char *key) const
    {
        return LanguageCatalog::instance().tr(session->settings().language, QString::fromLatin1(key),
                                              {{QStringLiteral("opponent"), game->plate(Side::Black).name}});
    }
    void startRated()
    {
        QVERIFY(game->on_rated_changed(true));
        // The engine gets no reply to give, so no move of its own can change or end the game while
        // a test works on the guard's questions.
        engine->setResponder([](const ScriptedEngineClient::Request &) { return std::nullopt; });
        game->start_new_game();
        QVERIFY(game->game_running());
    }
};
}  // namespace

class TestGameFlowGuard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages"); }
    void leavingARunningRatedGameAsksAndRecordsIt()
    {
        const std::pair<Step, const char *> steps[] = {{Step::NewGame, "new game"},
                                                       {Step::LoadPgn, "PGN load"},
                                                       {Step::LoadSavedGame, "saved-game load"},
                                                       {Step::ModeChange, "mode change"},
                                                       {Step::Quit, "quit"}};
        for (const auto &[step, name] : steps) {
            for (const bool yes : {true, false}) {
                // Each pair of step and answer gets its own game, since a "yes" ends it and the
                // lists of questions and records keep what was added.
                GuardFixture f;
                f.startRated();
                f.view.answerYes = yes;
                const bool goOn = f.guard.confirm(step);
                const QString where = QStringLiteral("%1, answer %2").arg(QString::fromLatin1(name), yes ? "yes" : "no");
                QVERIFY2(f.view.questions == QStringList{f.text("confirm_leave_rated")}, qPrintable(where));
                QVERIFY2(goOn == yes, qPrintable(where));
                // The guard itself ends the game on a "yes"; the caller learns from the returned
                // value that it may go on with its step.
                QVERIFY2(f.game->game_running() == !yes, qPrintable(where));
                // Confirmed: the person resigned; archive and ratings have the game once.
                const QStringList expected = yes ? QStringList{"0-1 resignation"} : QStringList{};
                // The person has White, so giving up scores 0-1. Both lists must match whole,
                // which catches a missing entry as well as a second one.
                QVERIFY2(f.archived == expected, qPrintable(where));
                QVERIFY2(f.recorded == expected, qPrintable(where));
            }
        }
    }

    void noQuestionWithoutARunningGameOrWhenSwitchedOff()
    {
        GuardFixture idle;
        QVERIFY(idle.guard.confirm(Step::LoadPgn));
        QVERIFY(idle.view.questions.isEmpty());
        QVERIFY(idle.archived.isEmpty());

        GuardFixture finished;
        finished.startRated();
        // Resigns on the game directly, past the guard. The confirm that follows finds no running
        // game, so it lets the step through and adds no second record.
        finished.game->resign_game();
        QVERIFY(finished.guard.confirm(Step::NewGame));
        QVERIFY(finished.view.questions.isEmpty());
        QCOMPARE(finished.recorded.size(), 1);  // once, by the resignation itself

        // Switched off, a leave still ends the game as a recorded resignation.
        GuardFixture off;
        off.session->settings().confirm_game_actions = false;
        off.startRated();
        QVERIFY(off.guard.confirm(Step::Quit));
        QVERIFY(off.view.questions.isEmpty());
        QCOMPARE(off.recorded, QStringList{"0-1 resignation"});
    }

    void dontAskAgainTurnsTheQuestionsOff()
    {
        GuardFixture f;
        f.startRated();
        f.view.answerYes = false;
        // The tick stays set for both questions below; just the answer changes, which shows that
        // the tick counts together with a "yes".
        f.view.tickDontAskAgain = true;
        QVERIFY(!f.guard.confirm(Step::Resign));
        QVERIFY(f.session->settings().confirm_game_actions);  // a "no" keeps asking
        f.view.answerYes = true;
        QVERIFY(f.guard.confirm(Step::Resign));
        QVERIFY(!f.session->settings().confirm_game_actions);
        QVERIFY(!f.guard.question(Step::NewGame));
    }

    void aDoubleClickResignsNothing()
    {
        GuardFixture f;
        QVERIFY(f.game->on_rated_changed(true));
        f.engine->setResponder([](const ScriptedEngineClient::Request &) { return std::nullopt; });
        f.view.answerYes = true;
        QVERIFY(f.guard.primary_click());  // a new game
        QVERIFY(f.game->game_running());
        // Only 400 ms after the click that started the game, the next one is dropped: it returns
        // false and asks nothing, so the button's new meaning, Resign, cannot take effect by a
        // double click.
        f.clock.advance(400);
        QVERIFY(!f.guard.primary_click());  // the second click of a double click
        QVERIFY(f.game->game_running());
        QVERIFY(f.view.questions.isEmpty());
        QVERIFY(f.recorded.isEmpty());

        // Later a click on Resign asks first; "no" keeps the game, "yes" resigns it.
        f.clock.advance(200);
        f.view.answerYes = false;
        // This click comes 600 ms after the first and 200 ms after the dropped one. It is asked
        // about, so a dropped click does not start the waiting time anew.
        QVERIFY(!f.guard.primary_click());
        QVERIFY(f.game->game_running());
        f.clock.advance(GameFlowGuard::kDoubleClickMs);
        f.view.answerYes = true;
        QVERIFY(f.guard.primary_click());
        QCOMPARE(f.view.questions, (QStringList{f.text("confirm_resign"), f.text("confirm_resign")}));
        QCOMPARE(f.recorded, QStringList{"0-1 resignation"});
    }

    void ctrlNLeavesTheRunningGameForANewOne()
    {
        GuardFixture f;
        f.startRated();
        f.play("e2e4");
        f.view.answerYes = true;
        QVERIFY(f.guard.new_game());
        QCOMPARE(f.recorded, QStringList{"0-1 resignation"});
        QVERIFY(f.game->game_running());
        // e2e4 was played in the old game, so an empty history shows that a new game is running
        // and not the old one.
        QVERIFY(f.game->state().move_history.isEmpty());

        // A tournament's game is not left this way: the tournament starts its own games.
        GuardFixture t;
        t.startRated();
        t.game->set_tournament_game(true, false);
        t.game->set_tournament_controls_locked(true);
        t.view.answerYes = true;
        // The view would say "yes", so the refusal comes from the tournament lock and not from the
        // person, who is not asked.
        QVERIFY(!t.guard.new_game());
        QVERIFY(t.view.questions.isEmpty());
        QVERIFY(t.game->game_running());
        QVERIFY(t.recorded.isEmpty());
    }

    void theFenErrorIsInTheInterfaceLanguageAndGoesAfterAValidFen()
    {
        const std::pair<const char *, const char *> rows[] = {{"en", "Invalid FEN position."},
                                                              {"it", "Posizione FEN non valida."}};
        for (const auto &[language, error] : rows) {
            GameFixture g;
            g.session->settings().language = QString::fromLatin1(language);
            QVERIFY(!g.game->load_fen_from_entry("not a fen"));
            QCOMPARE(g.view.talk.last(), QString::fromUtf8(error));
            QVERIFY(g.game->load_fen_from_entry("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
            QCOMPARE(g.view.talk.last(), LanguageCatalog::instance().tr(g.session->settings().language, "fen_position_loaded"));
            // Were the key itself returned for a missing text, both sides of the comparison above
            // would be equal; this line rules that out.
            QVERIFY(g.view.talk.last() != QLatin1String("fen_position_loaded"));
        }
    }

    void aDrawOfferAgainstTheEngineIsAskedOnce()
    {
        // The engine sees itself lost (-4.00): it takes the person's offer.
        GuardFixture f;
        const AnalysisInfo lost{{"score_type", "cp"}, {"score_val", "-400"}, {"depth", "10"}};
        f.engine->setResponder([lost](const ScriptedEngineClient::Request &) {
            return std::optional(ScriptedEngineClient::Reply{QStringLiteral("e7e5"), lost, 0, {}});
        });
        f.game->start_new_game();
        QVERIFY(f.play("e2e4"));
        // The reply has a delay of 0, so it is delivered here without moving the clock, and the
        // score of -400 reaches the game before the draw is offered.
        f.clock.run_due();
        QVERIFY(f.game->draw_offer_enabled());
        f.view.answerYes = false;
        f.guard.offer_draw();  // the person thinks better of it
        QVERIFY(f.game->game_running());
        f.view.answerYes = true;
        f.guard.offer_draw();
        QCOMPARE(f.view.questions, (QStringList{f.text("confirm_draw_offer"), f.text("confirm_draw_offer")}));
        QCOMPARE(f.archived, QStringList{"1/2-1/2 draw agreement"});

        GuardFixture two;
        two.game->on_mode_changed("human_vs_human");
        two.game->start_new_game();
        two.view.answerYes = true;
        two.guard.offer_draw();  // the other player is asked to accept, no confirmation first
        // With two people one question does both jobs: the "yes" is the acceptance and ends the
        // game at once.
        QCOMPARE(two.view.questions.size(), 1);
        QVERIFY(!two.game->game_running());
        QCOMPARE(two.archived, QStringList{"1/2-1/2 draw agreement"});
    }
};

QTEST_GUILESS_MAIN(TestGameFlowGuard)
#include "tst_gameflowguard.moc"
