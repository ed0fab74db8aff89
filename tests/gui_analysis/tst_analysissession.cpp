// Live analysis and review around the main board without a widget (AnalysisSession):
// when a review may start, the order of its signals, where the board goes afterwards,
// the automatic review waiting for the result window, the analysis lines' pace and the
// records written into saved games. Real game controller, scripted engines, fake clock.
#include "analysis/analysissession.h"
#include "gametestsupport.h"
#include "persistence/pgnwriter.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

AnalysisInfo cp(int sideToMoveCp, const QString &pv = {}, int depth = 12)
{
    AnalysisInfo i{{"score_type", "cp"}, {"score_val", QString::number(sideToMoveCp)}, {"depth", QString::number(depth)}};
    if (!pv.isEmpty())
        i.insert("pv", pv);
    return i;
}

const QString kStart = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

struct Rig {
    GameFixture f;
    QStringList talk, events;
    std::unique_ptr<AnalysisSession> session;

    Rig()
    {
        AnalysisSessionContext ctx;
        ctx.game = f.game.get();
        ctx.board = &f.model;
        ctx.clock = &f.clock;
        ctx.analysisEngine = f.analysis;
        ctx.settings = &f.session->settings();
        ctx.showTalk = [this](const QString &t) { talk << t; };
        session = std::make_unique<AnalysisSession>(ctx);
        session->installInto(f.game->hooks());
        // What a window would hear, in order; the board's position when the review ends.
        QObject::connect(session.get(), &AnalysisSession::reviewStarted, [this](int total) {
            events << QStringLiteral("started %1").arg(total);
        });
        QObject::connect(session.get(), &AnalysisSession::reviewStopped, [this] { events << "stopped"; });
        QObject::connect(session.get(), &AnalysisSession::reviewEnded, [this](bool summary) {
            events << QStringLiteral("ended %1 %2").arg(summary ? "summary" : "stay",
                                                        f.model.board().fen() == f.game->board().fen() ? "game" : "review");
        });
        // Node-limited review answered at once: 1.f3 is a mistake (the engine wanted e4).
        ReviewTiming t;
        t.nodes = 1000;
        t.pause_ms = 0;
        session->setReviewTiming(t);
        f.analysis->setResponder([](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
            if (r.nodes <= 0)  // only the review's node-limited searches
                return std::nullopt;
            if (r.fen == kStart)
                return ScriptedEngineClient::Reply{QString("e2e4"), cp(30, "e2e4 e7e5 g1f3"), 10, {}};
            return ScriptedEngineClient::Reply{std::nullopt, cp(r.fen.section(' ', 1, 1) == "w" ? -100 : 100), 10, {}};
        });
    }
    void runClock()
    {
        for (int i = 0; i < 2000 && session->review()->isActive(); ++i)
            f.clock.advance(10);
    }
    void playFoolsMate()
    {
        f.game->on_mode_changed("human_vs_human");
        for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"})
            QVERIFY(f.play(QString::fromLatin1(m)));
        QVERIFY(f.game->state().game_finished);
    }
};

}  // namespace

class TstAnalysisSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    }
    void reviewMayStart_data();
    void reviewMayStart();
    void reviewSignalsAndTheBoardAfterwards();
    void automaticReviewWaitsForTheResultWindow();
    void analysisLinesKeepTheirPace();
};

void TstAnalysisSession::reviewMayStart_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("finished game") << "finished" << true;
    QTest::newRow("no game yet") << "none" << false;
    QTest::newRow("game running") << "running" << false;
    QTest::newRow("analysis engine stopped") << "engine stopped" << false;
}

void TstAnalysisSession::reviewMayStart()
{
    QFETCH(QString, situation);
    QFETCH(bool, allowed);
    Rig rig;
    if (situation == "running") {
        rig.f.game->on_mode_changed("human_vs_human");
        QVERIFY(rig.f.play("e2e4"));
    } else if (situation != "none") {
        rig.playFoolsMate();
    }
    if (situation == "engine stopped")
        rig.f.analysis->stop();
    QCOMPARE(rig.session->reviewAllowed(), allowed);
    QCOMPARE(rig.session->startReview(), allowed);
    QCOMPARE(rig.session->review()->isActive(), allowed);
    QCOMPARE(rig.events, allowed ? QStringList{"started 4"} : QStringList{});
}

void TstAnalysisSession::reviewSignalsAndTheBoardAfterwards()
{
    Rig rig;
    QList<std::tuple<int, QString>> classified;
    rig.session->onMoveClassified = [&](int ply, const QString &symbol, const QString &) { classified << std::make_tuple(ply, symbol); };
    rig.playFoolsMate();
    QSignalSpy progress(rig.session.get(), &AnalysisSession::reviewProgress);
    QVERIFY(rig.session->startReview());
    rig.runClock();
    // Finished: the windows close first, then the board is back on the game and the
    // summary may open.
    QCOMPARE(rig.events, QStringList({"started 4", "stopped", "ended summary game"}));
    QVERIFY(progress.count() >= 4);
    QCOMPARE(rig.talk.last(), QString("Review finished."));
    QCOMPARE(classified.value(0), std::make_tuple(0, QString()));  // cleared before the first class
    QCOMPARE(classified.value(1), std::make_tuple(1, QString("?")));
    QCOMPARE(rig.session->moveLabel(1).text, QString(" ? Mistake"));
    QVERIFY(rig.f.model.badge());  // the mate's class on the board

    // The records go into a saved game with the same moves, not into another game.
    PgnGame same = *rig.session->reviewedGame();
    PgnGame other;
    QVERIFY(other.playMove(other.root(), *ChessBoard().parseUci("e2e4")));
    const QString otherBefore = pgn::writeGame(other);
    rig.session->annotateForExport(other);
    QCOMPARE(pgn::writeGame(other), otherBefore);
    QVERIFY(pgn::writeGame(same).contains("[%zelclass review_mistake]"));

    // A cancelled review stays on its position and opens no summary.
    rig.events.clear();
    QVERIFY(rig.session->startReview());
    rig.f.clock.advance(10);
    rig.session->cancelReview();
    QCOMPARE(rig.events.value(0), QString("started 4"));
    QCOMPARE(rig.events.value(1), QString("stopped"));
    QVERIFY(rig.events.value(2).startsWith("ended stay"));
    QCOMPARE(rig.talk.last(), QString("Review stopped. The moves reviewed so far are kept."));
}

void TstAnalysisSession::automaticReviewWaitsForTheResultWindow()
{
    Rig rig;
    rig.f.session->settings().auto_analyze_finished_human_games = true;
    QPointer<QObject> resultWindow = new QObject;
    rig.session->openResultWindow = [&]() -> QObject * { return resultWindow; };
    // The person (White) is mated in two by the engine.
    QStringList replies{"e7e5", "d8h4"};
    rig.f.engine->setResponder([&replies](const ScriptedEngineClient::Request &) -> std::optional<ScriptedEngineClient::Reply> {
        return ScriptedEngineClient::Reply{replies.takeFirst(), {}, 0, {}};
    });
    rig.f.game->start_new_game();
    QVERIFY(rig.f.play("f2f3"));
    rig.f.clock.advance(100);
    QVERIFY(rig.f.play("g2g4"));
    rig.f.clock.advance(100);
    QVERIFY(rig.f.game->state().game_finished);
    rig.f.clock.advance(2000);
    QVERIFY(!rig.session->review()->isActive());  // the result window is still open
    delete resultWindow.data();
    rig.f.clock.advance(149);
    QVERIFY(!rig.session->review()->isActive());
    rig.f.clock.advance(1);
    QVERIFY(rig.session->review()->isActive());  // 150 ms after the window closed
    QCOMPARE(rig.events, QStringList{"started 4"});
}

void TstAnalysisSession::analysisLinesKeepTheirPace()
{
    Rig rig;
    UciOption multipv;
    multipv.name = "MultiPV";
    multipv.type = "spin";
    rig.f.analysis->setOptions({multipv});
    QSignalSpy lines(rig.session.get(), &AnalysisSession::linesChanged);
    QVERIFY(rig.f.game->activate_setup_position(kStart));

    // Without a panel the engine gives one line and nobody is told about lines.
    rig.session->live()->toggle_analysis();
    QVERIFY(rig.session->live()->isAnalyzing());
    QCOMPARE(rig.f.analysis->optionValue("MultiPV"), QString("1"));
    rig.f.analysis->emitAnalysis(cp(20, "e2e4 e7e5"));
    QCOMPARE(lines.count(), 0);
    rig.session->live()->toggle_analysis();

    // With one showing three lines: at most one refresh per 120 ms however fast the engine talks.
    rig.session->setLinesShown(true, 3);
    lines.clear();
    rig.session->live()->toggle_analysis();
    QCOMPARE(rig.f.analysis->optionValue("MultiPV"), QString("3"));
    for (int i = 0; i < 12; ++i) {
        rig.f.analysis->emitAnalysis(cp(20 + i, "e2e4 e7e5 g1f3", 10 + i));
        rig.f.clock.advance(20);
    }
    rig.f.clock.advance(200);
    QVERIFY2(lines.count() >= 2 && lines.count() <= 1 + (12 * 20 + 200) / INFO_BOX_THROTTLE_MS + 1,
             qPrintable(QString::number(lines.count())));
    QCOMPARE(rig.session->analysisLines().lines().value(0).depth, 21);  // the last update is shown

    // Stepping into a line moves the board; a game in progress keeps its board.
    rig.session->showLineMove(0, 1);
    QVERIFY(rig.f.model.board().fen().startsWith("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w"));
}

QTEST_MAIN(TstAnalysisSession)
#include "tst_analysissession.moc"
