// The main window's live analysis and review (AnalysisServices) over a real game
// controller, real panels and board model, scripted engines and the fake clock.
#include "widgets/analysisservices.h"
#include "widgets/analysispanel.h"
#include "gametestsupport.h"
#include "widgets/panels.h"
#include "persistence/pgnreader.h"
#include "persistence/pgnwriter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Scores are given from the side to move's view, as an engine reports them. The same number
// therefore means opposite things by turn: cp(200) with Black to move is -200 for White. An empty
// pv leaves the key out instead of storing an empty value.
AnalysisInfo cp(int sideToMoveCp, const QString &pv = {}, int depth = 12)
{
    AnalysisInfo i{{"score_type", "cp"}, {"score_val", QString::number(sideToMoveCp)}, {"depth", QString::number(depth)}};
    if (!pv.isEmpty())
        i.insert("pv", pv);
    return i;
}

// Compared as a whole string with the FENs the engine is asked about, so the castling rights and
// both counters have to match too, not just the placement.
const QString kStart = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

// The game fixture plus the main window's panels and the services under test.
struct Rig {
    // Members are destroyed in reverse order. The fixture stands first because the services hold
    // pointers into its game, board model, clock and settings.
    GameFixture f;
    QWidget window;
    ControlsPanel controls;
    InformationPanel info;
    // Texts handed to showTalk, oldest first. The tests read the last one as the message the user
    // sees.
    QStringList talk;
    // One entry for each onMoveClassified call: ply, symbol and colour. Clearing calls land here
    // too, with ply 0, so the first reviewed move can sit at index 1.
    QList<std::tuple<int, QString, QString>> classified;
    // Declared last so that it is destroyed first, while the game, panels and window it was given
    // still exist.
    std::unique_ptr<AnalysisServices> services;

    // The panels must exist before connectPanels, and the context must be filled before the
    // services are built from it. The classification callback is set last, so calls made during
    // the set-up are not recorded. The lambdas capture this, so the rig has to stay at the address
    // where it was constructed.
    Rig()
    {
        controls = buildControlsPanel(&window);
        info = buildInformationPanel(&window, QString(), false);
        AnalysisServicesContext ctx;
        ctx.window = &window;
        ctx.game = f.game.get();
        ctx.board = &f.model;
        ctx.clock = &f.clock;
        ctx.analysisEngine = f.analysis;
        ctx.settings = &f.session->settings();
        ctx.showTalk = [this](const QString &t) { talk << t; };
        services = std::make_unique<AnalysisServices>(ctx);
        services->installInto(f.game->hooks());
        services->connectPanels(controls, info);
        services->onMoveClassified = [this](int ply, const QString &s, const QString &c) { classified << std::make_tuple(ply, s, c); };
    }
    // Adds the comparison result as 0 or 1, so requests of other kinds count nothing. Tests
    // compare the difference from an earlier count rather than a fixed total.
    int analysisRequests() const
    {
        int n = 0;
        for (const auto &r : f.analysis->requests())
            n += r.kind == ScriptedEngineClient::Request::Analysis;
        return n;
    }
    // Walks the request list from its end, so the newest analysis request wins. Returns an empty
    // string if none was made, which no FEN comparison can match.
    QString lastAnalysisFen() const
    {
        for (auto it = f.analysis->requests().rbegin(); it != f.analysis->requests().rend(); ++it)
            if (it->kind == ScriptedEngineClient::Request::Analysis)
                return it->fen;
        return {};
    }
    // Node-limited review: each position is answered by the responder at once.
    void useNodeReview()
    {
        ReviewTiming t;
        t.nodes = 1000;
        t.pause_ms = 0;
        services->setReviewTiming(t);
        // Replies are chosen by position, so the review gets the same scores in whatever order it
        // asks.
        f.analysis->setResponder([](const ScriptedEngineClient::Request &r) -> std::optional<ScriptedEngineClient::Reply> {
            const QString placement = r.fen.section(' ', 0, 0);
            // Start: White +0.30 with e4. After 1.f3: Black +1.00 (White lost 130: a mistake).
            if (r.fen == kStart)
                return ScriptedEngineClient::Reply{QString("e2e4"), cp(30, "e2e4 e7e5 g1f3"), 10, {}};
            if (placement == "rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR")
                return ScriptedEngineClient::Reply{QString("d7d5"), cp(100, "d7d5 e2e4 e7e5"), 10, {}};
            // For the later positions the sign follows the turn: -100 with White to move and +100
            // with Black to move both mean -1.00 for White. That equals the score after 1.f3, so
            // the moves after it neither gain nor lose, and 1.f3 remains the one mistake.
            return ScriptedEngineClient::Reply{std::nullopt, cp(r.fen.section(' ', 1, 1) == "w" ? -100 : 100), 10, {}};
        });
    }
    // Moves the fake clock in steps of 10 ms and stops as soon as the review ends. The default
    // allows 2000 steps, so a review that never finishes ends the loop and is caught by the
    // caller's own check instead of hanging the test.
    void runClock(int maxMs = 20000)
    {
        for (int i = 0; i < maxMs / 10 && services->review()->isActive(); ++i)
            f.clock.advance(10);
    }
    // 1.f3 e5 2.g4 Qh4# between two people.
    void playFoolsMate()
    {
        // With two people at the board the test can play both colours itself; in a game against
        // the engine, Black's moves would come from the scripted replies.
        f.game->on_mode_changed("human_vs_human");
        for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"})
            QVERIFY(f.play(QString::fromLatin1(m)));
        QVERIFY(f.game->state().game_finished);
    }
};

}  // namespace

class TstAnalysisServices : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The catalogues are read from the source tree, and many checks
    // below compare exact interface texts.
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    }
    void liveAnalysisDrawsOnBoardAndBox();
    void analysisPanelShowsTheEnginesLines();
    void liveAnalysisRefusals_data();
    void liveAnalysisRefusals();
    void liveClassificationThroughMoveHook();
    void reviewOfFinishedGame();
    void cancelledReviewKeepsRecordsAndUnlocks_data();
    void cancelledReviewKeepsRecordsAndUnlocks();
    void newContextClearsEverything();
    void restoreFromLoadedGame();
    void matchInformationFromTheMover();
};

void TstAnalysisServices::analysisPanelShowsTheEnginesLines()
{
    Rig rig;
    UciOption multipv;
    multipv.name = "MultiPV";
    multipv.type = "spin";
    // The engine offers MultiPV before the panel is connected. The line count of 3 is chosen
    // before Live is pressed, and the check after the click expects the running analysis to have
    // passed it on.
    rig.f.analysis->setOptions({multipv});
    auto *panel = new AnalysisPanelWidget(&rig.window);
    rig.services->connectAnalysisPanel(panel);
    panel->lineCountBox()->setValue(3);
    // Black is to move at move 6, so each line label has to begin with "6...". Black may still
    // castle short, which makes e8g8 read as O-O.
    const QString fen = "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQR1K1 b kq - 5 6";
    QVERIFY(rig.f.game->activate_setup_position(fen));
    rig.controls.liveButton->click();
    QVERIFY(rig.services->live()->isAnalyzing());
    QCOMPARE(rig.f.analysis->optionValue("MultiPV"), QString("3"));
    // Black to move: the engine's +0.30 is -0.30 for White. Lines come as the client merges them.
    AnalysisInfo snapshot;
    // The three lines are merged into one snapshot. Only the first carries seldepth and tbhits,
    // and those are the values the figures text is checked for: 15/24 and TB 2.
    for (const char *line : {"info depth 15 seldepth 24 multipv 1 score cp 30 nodes 500000 nps 1000000 tbhits 2 pv b7b5 a4b3 d7d6",
                             "info depth 15 multipv 2 score cp 12 pv e8g8 c2c3", "info depth 15 multipv 3 score mate 4 pv f6e4"})
        mergeInfoLine(snapshot, parseInfoLine(QString::fromLatin1(line)));
    rig.f.analysis->emitAnalysis(snapshot);
    rig.f.clock.advance(200);
    QCOMPARE(panel->lineLabel(0)->accessibleName(), QString("-0.30 6... b5 7. Bb3 d6"));
    QCOMPARE(panel->lineLabel(1)->accessibleName(), QString("-0.12 6... O-O 7. c3"));
    // Mates change sign like centipawns: Black, to move, mates in 4, so White's view is #-4.
    QCOMPARE(panel->lineLabel(2)->accessibleName(), QString("#-4 6... Nxe4"));
    QVERIFY(panel->figuresText().contains("15/24") && panel->figuresText().contains("TB 2"));
    // The bar and the arrows keep following the best line.
    QCOMPARE(rig.f.model.evaluation(), std::optional<int>(-30));
    // File and rank count from 0, so (1, 4) is b5, the target of the first line's b7b5.
    QCOMPARE(rig.f.model.analysisArrows().value(0).to, makeSquare(1, 4));

    // Copying a line; adding it needs a game in edit mode.
    emit panel->copyRequested(1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("-0.12 6... O-O 7. c3"));
    QStringList added;
    // Stands in for the game's editor: it keeps the moves and reports success. The services must
    // pass the whole line in UCI form, not the SAN text shown in the panel.
    rig.services->addVariation = [&added](const QStringList &uci) {
        added = uci;
        return true;
    };
    emit panel->addVariationRequested(0);
    QCOMPARE(added, QStringList({"b7b5", "a4b3", "d7d6"}));

    // Stepping into the line: the board shows the position after 7.Bb3 and analysis follows.
    emit panel->moveClicked(0, 1);
    QVERIFY(rig.f.model.board().fen().startsWith("r1bqk2r/2ppbppp/p1n2n2/1p2p3/4P3/1B3N2/PPPP1PPP/RNBQR1K1 b kq"));
    QCOMPARE(rig.lastAnalysisFen(), rig.f.model.board().fen());
    // The old line started from the position before 6...b5 and no longer fits the board, so its
    // label must be hidden or blank until the engine reports on the new position.
    QVERIFY(!panel->lineLabel(0)->isVisible() || panel->lineLabel(0)->text().isEmpty());

    // Fewer lines: the engine is asked again; off: one line and an empty panel.
    panel->lineCountBox()->setValue(1);
    QCOMPARE(rig.f.analysis->optionValue("MultiPV"), QString("1"));
    rig.controls.liveButton->click();
    QVERIFY(!rig.services->live()->isAnalyzing());
    QVERIFY(rig.services->analysisLines().lines().isEmpty());
}

void TstAnalysisServices::liveAnalysisDrawsOnBoardAndBox()
{
    Rig rig;
    // Live needs something to analyse; without a set-up position the click would be refused, as
    // the first row of the refusals table shows.
    QVERIFY(rig.f.game->activate_setup_position(kStart));
    rig.controls.liveButton->click();
    QVERIFY(rig.services->live()->isAnalyzing());
    QCOMPARE(rig.lastAnalysisFen(), kStart);
    QCOMPARE(rig.controls.liveButton->text(), QString("Stop"));
    QCOMPARE(rig.controls.pv->text(), QString("Calculating..."));

    rig.f.analysis->emitAnalysis(cp(35, "e2e4 e7e5 g1f3 b8c6 f1b5"));
    const QList<BoardArrow> arrows = rig.f.model.analysisArrows();
    // The line has five moves but four arrows are drawn, numbered from 1 in playing order. No
    // clock step is needed here because no game is running and the update is applied at once.
    QCOMPARE(arrows.size(), 4);
    QCOMPARE(arrows[0].number, 1);
    QCOMPARE(squareName(arrows[0].from) + squareName(arrows[0].to), QString("e2e4"));
    QCOMPARE(rig.f.model.evaluation(), std::optional<int>(35));
    QVERIFY(rig.f.model.evaluationAllowed());

    // The playing engine's information fills the box.
    rig.services->onPlayingEngineUpdate(
        {{"depth", "9"}, {"score_type", "cp"}, {"score_val", "-120"}, {"nodes", "5000"}, {"nps", "100000"}, {"pv", "d2d4 d7d5"}});
    QCOMPARE(rig.controls.depth->text(), QString("9"));
    // White is to move, so -120 keeps its sign and is shown in pawns as -1.20.
    QCOMPARE(rig.controls.score->text(), QString("-1.20"));
    QCOMPARE(rig.controls.nodes->text(), QString("5000"));
    QCOMPARE(rig.controls.pv->text(), QString("PV: d2d4 d7d5"));

    // The box's toggle hides the values.
    rig.controls.infoToggleButton->click();
    QCOMPARE(rig.controls.pv->text(), QString("Engine information hidden"));
    QCOMPARE(rig.controls.infoToggleButton->text(), QString("◉"));
    // The second click brings back depth 9 without a new engine update, so hiding the values must
    // not discard them.
    rig.controls.infoToggleButton->click();
    QCOMPARE(rig.controls.depth->text(), QString("9"));

    // A new shown position restarts the analysis there; off clears the arrows.
    const int before = rig.analysisRequests();
    ChessBoard b;
    b.pushSan("d4");
    rig.f.model.setBoard(b);
    QCOMPARE(rig.analysisRequests(), before + 1);
    QCOMPARE(rig.lastAnalysisFen(), b.fen());
    rig.f.model.setBoard(b);  // the same position: no second start
    QCOMPARE(rig.analysisRequests(), before + 1);
    rig.controls.liveButton->click();
    QVERIFY(!rig.services->live()->isAnalyzing());
    QVERIFY(rig.f.model.analysisArrows().isEmpty());
    QCOMPARE(rig.controls.liveButton->text(), QString("Live"));
}

// The talk column holds the last message shown, and an empty text means that none may appear. The
// rated game is refused without a message through showTalk. The on column tells whether analysis
// runs after the click.
void TstAnalysisServices::liveAnalysisRefusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("talk");
    QTest::addColumn<bool>("on");
    QTest::newRow("nothing to analyse") << "empty" << "Live analysis is available for a loaded game, a finished game or a set-up position." << false;
    QTest::newRow("rated game running") << "rated" << "" << false;
    QTest::newRow("no analysis engine") << "dead" << "The analysis engine is not available." << false;
    QTest::newRow("finished rated game: becomes unrated") << "finished" << "" << true;
}

void TstAnalysisServices::liveAnalysisRefusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, talk);
    QFETCH(bool, on);
    Rig rig;
    // The "empty" row has no branch: a fresh rig with no game and no position is already that
    // case.
    if (situation == "rated") {
        QVERIFY(rig.f.game->on_rated_changed(true));
        // Rated is switched on before the start so that the game itself runs as rated, and one
        // move is played to have it under way.
        rig.f.game->start_new_game();
        QVERIFY(rig.f.play("e2e4"));
    } else if (situation == "dead") {
        // A position is set up first, so the refusal can come only from the crashed engine and not
        // from having nothing to analyse.
        QVERIFY(rig.f.game->activate_setup_position(kStart));
        rig.f.analysis->crash();
    } else if (situation == "finished") {
        QVERIFY(rig.f.game->on_rated_changed(true));
        rig.playFoolsMate();
        rig.f.game->set_rated_game(true);  // two people never play rated: force the flag
    }
    rig.controls.liveButton->click();
    QCOMPARE(rig.services->live()->isAnalyzing(), on);
    // last() must not be called on an empty list, so no message is compared as an empty string.
    QCOMPARE(rig.talk.isEmpty() ? QString() : rig.talk.last(), talk);
    // Analysis is allowed here at a price: switching it on must take the rated flag off the
    // finished game.
    if (situation == "finished")
        QVERIFY(!rig.f.game->state().rated_game);
}

void TstAnalysisServices::liveClassificationThroughMoveHook()
{
    Rig rig;
    rig.f.game->on_mode_changed("human_vs_human");
    QVERIFY(rig.f.game->activate_setup_position(kStart));
    rig.classified.clear();  // the new context's clearing call
    rig.controls.liveButton->click();
    // This is the score before the move. Without it there would be nothing to measure 1.f3
    // against, and its first move e2e4 later becomes the stored best move.
    rig.f.analysis->emitAnalysis(cp(30, "e2e4 e7e5"));  // outside a game: at once
    QVERIFY(rig.f.play("f2f3"));
    // The game now runs: analysis restarted on the new position, updates are buffered.
    QCOMPARE(rig.lastAnalysisFen().section(' ', 0, 0), QString("rnbqkbnr/pppppppp/8/8/8/5P2/PPPPP1PP/RNBQKBNR"));
    rig.f.clock.advance(200);
    rig.f.analysis->emitAnalysis(cp(200, "e7e5 g2g4", 14));  // Black to move: White -200
    // While a game runs, an update is held back for the buffer time. Nothing may be classified
    // before that time has passed on the fake clock.
    QVERIFY(rig.classified.isEmpty());
    rig.f.clock.advance(LIVE_ANALYSIS_BUFFER_MS);
    QCOMPARE(rig.classified.size(), 1);
    // White goes from +30 to -200, a loss of 230 centipawns, which is classed as a blunder. The
    // badge then sits on f3, the square the pawn moved to.
    QCOMPARE(rig.classified[0], std::make_tuple(1, QString("??"), review_text_color("review_blunder")));
    QVERIFY(rig.f.model.badge());
    QCOMPARE(rig.f.model.badge()->text, QString("??"));
    QCOMPARE(squareName(rig.f.model.badge()->square), QString("f3"));
    QCOMPARE(rig.f.model.evaluation(), std::optional<int>(-200));
    QVERIFY(rig.controls.summaryButton->isEnabled());
    // The live record goes into the saved game's comments.
    PgnGame g;
    // A game built by hand with the single move 1.f3, matching the live record of ply 1, so the
    // comment must end up on that move.
    g.root()->addVariation(*ChessBoard().parseUci("f2f3"));
    rig.services->annotateForExport(g);
    QVERIFY(g.mainLine()[0]->comment.contains("[%zelclass review_blunder]"));
    QVERIFY(g.mainLine()[0]->comment.contains("[%zelbest e2e4]"));
}

void TstAnalysisServices::reviewOfFinishedGame()
{
    Rig rig;
    rig.useNodeReview();
    rig.playFoolsMate();
    QVERIFY(rig.controls.reviewButton->isEnabled());
    QVERIFY(rig.controls.primaryButton->isEnabled());
    rig.controls.reviewButton->click();
    QVERIFY(rig.services->review()->isActive());
    QVERIFY(rig.services->progressWindow());
    // The review takes over the window: New game and Live are locked as long as it runs, and the
    // checks after runClock expect them to be released again.
    QVERIFY(rig.services->windowLocked());
    QVERIFY(!rig.controls.primaryButton->isEnabled());
    QVERIFY(!rig.controls.liveButton->isEnabled());
    rig.runClock();
    QVERIFY(!rig.services->review()->isActive());
    QVERIFY(!rig.services->progressWindow());
    QVERIFY(!rig.services->windowLocked());
    QVERIFY(rig.controls.primaryButton->isEnabled());
    QCOMPARE(rig.talk.last(), QString("Review finished."));

    const ReviewRecords records = rig.services->review()->records();
    // One record for each half-move, keyed by ply from 1: 1.f3 is 1, 1...e5 is 2, 2.g4 is 3 and
    // 2...Qh4# is 4.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.value(1).tag, QString("review_mistake"));
    QCOMPARE(records.value(4).tag, QString("review_best"));  // the mate
    QCOMPARE(rig.classified.size(), 5);                     // a clearing call, then four classes
    QCOMPARE(rig.classified[1], std::make_tuple(1, QString("?"), review_text_color("review_mistake")));
    QCOMPARE(rig.services->moveLabel(1).text, QString(" ? Mistake"));
    QCOMPARE(rig.services->moveLabel(1).hint, QString(" (best was e4)"));
    // The tooltip shows the engine's line from before the move in SAN: e2e4 e7e5 g1f3 becomes e4
    // e5 Nf3.
    QVERIFY(rig.services->moveTooltip(1).contains("e4 e5 Nf3"));
    // A ply beyond the end of the game has no record and must give an empty label, not an error.
    QVERIFY(rig.services->moveLabel(9).text.isEmpty());
    QVERIFY(rig.services->summaryWindow());
    QVERIFY(rig.services->summaryWindow()->isVisible());
    QVERIFY(rig.controls.summaryButton->isEnabled());
    // Back on the game: the mating move's badge.
    QCOMPARE(rig.f.model.board().fen(), rig.f.game->board().fen());
    QVERIFY(rig.f.model.badge());
    QCOMPARE(rig.f.model.badge()->text, QString("!"));

    // The reviewed game: comments, the better line beside 1.f3 and the refutation beside 1...e5.
    const std::optional<PgnGame> g = rig.services->reviewedGame();
    QVERIFY(g);
    const auto line = g->mainLine();
    QVERIFY(line[0]->comment.contains("[%eval -1.00] [%zelclass review_mistake]"));
    QVERIFY(line[0]->comment.contains("[%zelbest e2e4]"));
    // Variation 0 is the move played and variation 1 the added line. At the root that is f3 and
    // then e4; after 1.f3 it is e5 and then d5, the reply the responder gives there.
    QCOMPARE(int(g->root()->variations().size()), 2);
    QCOMPARE(g->board(g->root()).san(g->root()->variations()[1]->move), QString("e4"));
    QCOMPARE(int(line[0]->variations().size()), 2);
    QCOMPARE(g->board(line[0]).san(line[0]->variations()[1]->move), QString("d5"));
    const QString text = pgn::writeGame(*g);
    QVERIFY2(text.contains("1. f3 {") && text.contains("( 1. e4 e5 2. Nf3 )") && text.contains("( 1... d5 2. e4 e5 )"),
             qPrintable(text));
    // Written twice: nothing doubles.
    PgnGame again = *g;
    // The copy already carries the comments and side lines, so a second pass has to recognise them
    // for the written text to stay identical.
    rig.services->annotateForExport(again);
    QCOMPARE(pgn::writeGame(again), text);
}

void TstAnalysisServices::cancelledReviewKeepsRecordsAndUnlocks_data()
{
    QTest::addColumn<bool>("crash");
    QTest::addColumn<QString>("talk");
    QTest::newRow("progress window closed") << false << "Review stopped. The moves reviewed so far are kept.";
    QTest::newRow("engine died") << true
                                 << "The analysis engine stopped; the review ended. The moves reviewed so far are kept.";
}

void TstAnalysisServices::cancelledReviewKeepsRecordsAndUnlocks()
{
    QFETCH(bool, crash);
    QFETCH(QString, talk);
    Rig rig;
    rig.useNodeReview();
    rig.playFoolsMate();
    // Unlocking has to restore the state from before the review. If it simply enabled everything,
    // this box would come back on.
    rig.controls.chess960->setEnabled(false);  // disabled before: stays disabled
    rig.services->startReview();
    rig.f.clock.advance(25);  // two positions answered (before and after the first move)
    if (crash)
        rig.f.analysis->crash();
    else
        rig.services->progressWindow()->reject();  // closing the progress window cancels
    QVERIFY(!rig.services->review()->isActive());
    QVERIFY(!rig.services->progressWindow());
    // A move is judged from the positions before and after it, so two answered positions give one
    // record, the one for 1.f3.
    QCOMPARE(rig.services->review()->records().size(), 1);
    QVERIFY(rig.controls.primaryButton->isEnabled());
    QVERIFY(!rig.controls.chess960->isEnabled());
    QCOMPARE(rig.talk.last(), talk);
    QCOMPARE(rig.controls.reviewButton->text(), QString("Review"));
    // A review that was cut short keeps its records but does not open the summary.
    QVERIFY(!rig.services->summaryWindow());
}

void TstAnalysisServices::newContextClearsEverything()
{
    Rig rig;
    rig.useNodeReview();
    rig.f.session->settings().auto_analyze_finished_human_games = true;
    // Person (White) against the engine, mated in two: the automatic review starts once
    // the result is shown.
    QStringList replies{"e7e5", "d8h4"};
    rig.f.engine->setResponder([&replies](const ScriptedEngineClient::Request &) -> std::optional<ScriptedEngineClient::Reply> {
        return ScriptedEngineClient::Reply{replies.takeFirst(), {}, 0, {}};
    });
    rig.f.game->start_new_game();
    QVERIFY(rig.f.play("f2f3"));
    // Gives the engine's reply time to arrive, so that it is White's turn again before the next
    // move is played.
    rig.f.clock.advance(100);
    QVERIFY(rig.f.play("g2g4"));
    rig.f.clock.advance(100);
    QVERIFY(rig.f.game->state().game_finished);
    QVERIFY(rig.services->review()->records().isEmpty());
    // Up to 300 ms in small steps, twice the expected wait. The loop stops at the start of the
    // review, so the check after it still sees it active.
    for (int i = 0; i < 30 && !rig.services->review()->isActive(); ++i)
        rig.f.clock.advance(10);  // the start waits 150 ms after the result
    QVERIFY(rig.services->review()->isActive());
    rig.runClock();
    QCOMPARE(rig.services->review()->records().size(), 4);

    rig.classified.clear();
    rig.f.game->start_new_game();
    QVERIFY(rig.services->review()->records().isEmpty());
    QVERIFY(!rig.services->reviewedGame());
    // A new game makes exactly one call, with ply 0, which tells the listener to drop the classes
    // shown so far.
    QCOMPARE(rig.classified.size(), 1);
    QCOMPARE(std::get<0>(rig.classified[0]), 0);
    QVERIFY(!rig.f.model.badge());
    QVERIFY(rig.f.model.reviewArrows().isEmpty());
    QVERIFY(!rig.controls.summaryButton->isEnabled());
    // QTRY_VERIFY keeps processing events while it waits, so a window that is deleted later
    // through the event loop passes as well.
    QTRY_VERIFY(!rig.services->summaryWindow());
}

void TstAnalysisServices::restoreFromLoadedGame()
{
    Rig rig;
    // Three of the four moves carry a comment and Qh4# has none, which is why three records are
    // expected. The texts cover a complete comment, a class in mixed case and an unknown class
    // with an evaluation in another form.
    const QByteArray pgnText =
        "[Event \"t\"]\n\n1. f3 {[%eval -1.00] [%zelclass review_mistake] [%zelbest e2e4]} e5 "
        "{[%zelclass review_BLUNDER]} 2. g4 {[%eval 1,5] [%zelclass bogus]} Qh4# *\n";
    const PgnReadResult read = pgn::readCollection(pgnText);
    QCOMPARE(int(read.games.size()), 1);
    const PgnGame &g = read.games.front();
    // Both callbacks are set before restoring, because restoring also refreshes the board, and
    // that needs the shown game and ply to pick the badge.
    rig.services->shownPgnGame = [&g] { return &g; };
    rig.services->shownPly = [] { return 1; };
    rig.services->restoreFromPgn(g);
    const ReviewRecords r = rig.services->review()->records();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r.value(1).tag, QString("review_mistake"));
    QCOMPARE(r.value(1).best_move, std::optional<QString>("e2e4"));
    QCOMPARE(r.value(1).evaluation_cp, std::optional<int>(-100));
    QCOMPARE(r.value(2).tag, QString("review_blunder"));
    QCOMPARE(r.value(3).tag, QString("review_good"));       // unknown class
    QCOMPARE(r.value(3).evaluation_cp, std::optional<int>());  // eval with a depth: none
    // One more than the records: the clearing call comes on top of the three restored classes.
    QCOMPARE(rig.classified.size(), 4);
    // The shown move (ply 1) gets its badge and best-move arrow.
    QVERIFY(rig.f.model.badge());
    QCOMPARE(rig.f.model.badge()->text, QString("?"));
    QCOMPARE(rig.f.model.reviewArrows().size(), 1);
    QVERIFY(rig.controls.reviewButton->isEnabled());
}

void TstAnalysisServices::matchInformationFromTheMover()
{
    Rig rig;
    // White (the playing engine) searches and never answers; Black's engine ponders.
    rig.f.engine->setResponder([](const ScriptedEngineClient::Request &) { return std::optional<ScriptedEngineClient::Reply>(); });
    rig.f.game->start_match_game("Velmar", "Pip");
    rig.f.clock.run_due();
    rig.services->onPlayingEngineUpdate({{"depth", "11"}, {"score_type", "cp"}, {"score_val", "25"}, {"pv", "e2e4"}});
    // The playing engine's depth is shown in brackets and the caption names the side to move, here
    // White's Velmar.
    QCOMPARE(rig.controls.depth->text(), QString("(11)"));
    QCOMPARE(rig.controls.depthCaption->text(), QString("Velmar:"));
    // Waits out the box's throttle first. If the depth then still reads (11), Black's update was
    // left out because Black is not to move, and not because it came too soon.
    rig.f.clock.advance(INFO_BOX_THROTTLE_MS);
    rig.services->onMatchEngineUpdate(zel::BLACK, {{"depth", "30"}, {"score_type", "cp"}, {"score_val", "-5"}});
    QCOMPARE(rig.controls.depth->text(), QString("(11)"));
    // The box shows in a match between engines; the clock summary does not.
    QVERIFY(!rig.controls.analysisBox->isHidden());
    QVERIFY(rig.controls.clockSummaryBox->isHidden());
}

QTEST_MAIN(TstAnalysisServices)
#include "tst_analysisservices.moc"
