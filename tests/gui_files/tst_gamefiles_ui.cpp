// The games-on-disk flows as the main window runs them, on the widgets (offscreen) over a
// controller with scripted engines and a fake clock: a collection opens its window and a
// chosen game loads; the keys and a click in the move list step through it with the
// clocks of its comments; a saved PGN reads back the same; a saved game round-trips and a
// damaged one is refused; a finished game lands in the archive and loads from its window.

#include "database/explorermodel.h"
#include "database/gametablemodel.h"
#include "analysis/reviewlogic.h"
#include "gametestsupport.h"
#include "persistence/gamearchive.h"
#include "persistence/languagecatalog.h"
#include "persistence/pgnreader.h"
#include "widgets/analysisservices.h"
#include "widgets/bookservices.h"
#include "widgets/bookwidgets.h"
#include "widgets/gamefilesservices.h"
#include "widgets/panels.h"
#include "widgets/settingswindow.h"
#include "widgets/uitext.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// Three games that differ in what the tests count and filter: results 1-0, 1/2-1/2 and 0-1, first
// moves e4, d4 and f3. Just the second has clock comments, a rating (White's alone) and a
// Termination, so the clock, plate and termination checks use row 1. Changing a move, a name or a
// result here shifts the expected counts further down.
const char *kCollection = R"([Event "First"]
[Site "?"]
[Date "2024.01.01"]
[Round "1"]
[White "Anna"]
[Black "Bruno"]
[Result "1-0"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0

[Event "Second"]
[Date "2024.01.02"]
[White "Carla"]
[Black "Dario"]
[WhiteElo "2100"]
[Result "1/2-1/2"]
[Termination "Draw agreed"]

1. d4 {[%clk 0:09:58]} d5 {[%clk 0:09:57]} 2. c4 {[%clk 0:09:50] Queen's gambit} e6 {[%clk 0:09:40]} 1/2-1/2

[Event "Third"]
[White "Elena"]
[Black "Fabio"]
[Result "0-1"]

1. f3 e5 2. g4 Qh4# 0-1
)";

// QVERIFY in a helper leaves the helper alone by default: a file that can't be opened marks the
// test as failed, but the calling test still runs on with the file missing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The local QFile flushes and closes when the function returns, so a caller can load the path
    // straight away. WriteOnly truncates, which lets a test reuse one path for several contents.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The window's side of the feature, with the dialogs' answers supplied by the test. Members are
// destroyed in reverse order: the services go before the panel, the window and the fixture whose
// pointers they were given, so fx has to stay first and files after window and info.
struct Ui {
    GameFixture fx;
    QWidget window;
    InformationPanel info;
    std::unique_ptr<GameFilesServices> files;
    // Messages the services would show, oldest first. Tests look at the last one, so a check has
    // to come right after the action it belongs to.
    QStringList talk;
    // The answers of the two file choosers. The callbacks read them when they are called, so a
    // test sets the path just before the click that asks for it.
    QString openPath, savePath;
    // Also read at the time of the call, so it may be set after construction. It is what a saved
    // game carries as its profile_id, and what a file's own id is checked against when loading.
    QString profile;

    // The context is filled completely before the services are made from it, and the panel is
    // built before connectPanels wires its buttons and move list.
    Ui()
    {
        auto *v = new QVBoxLayout(&window);
        info = buildInformationPanel(&window, QString(), true);
        v->addWidget(info.widget);
        GameFilesContext ctx;
        ctx.window = &window;
        ctx.game = fx.game.get();
        ctx.model = &fx.model;
        ctx.clock = &fx.clock;
        ctx.assetsDir = QString::fromUtf8(ZEL_SOURCE_DIR) + QStringLiteral("/data/assets");
        // The three folders lie under the fixture's own directory, so the archive of one test
        // isn't found by the next. Saved games sit inside the PGN folder.
        ctx.dataPaths = [this] {
            UserDataPaths p;
            p.database = fx.dir.filePath(QStringLiteral("zeldb"));
            p.pgn = fx.dir.filePath(QStringLiteral("pgn"));
            p.savedGames = fx.dir.filePath(QStringLiteral("pgn/savedgames"));
            return p;
        };
        ctx.activeProfile = [this] { return profile; };
        ctx.showTalk = [this](const QString &t) { talk << t; };
        ctx.chooseOpenFile = [this](QWidget *, const QString &, const QString &, const QString &) { return openPath; };
        ctx.chooseSaveFile = [this](QWidget *, const QString &, const QString &, const QString &) { return savePath; };
        // A fixed time, 14 December 2026 at 21:30:05, so that the archive test can look for "2026"
        // and "21:30" in the date column.
        ctx.now = [] { return QDateTime(QDate(2026, 12, 14), QTime(21, 30, 5)); };
        files = std::make_unique<GameFilesServices>(ctx);
        // The fixture has already put its own callbacks in these hooks. Installing has to keep
        // them running: the archive test expects the fixture's "0-1 checkmate" entry as well as
        // the record in the file.
        files->installInto(fx.game->hooks());
        files->connectPanels(info);
        window.resize(400, 900);
    }
    bool play(const QString &uci) { return fx.play(uci); }
    QString moveListText() const { return info.moveList->toPlainText(); }
    QString fen() const { return fx.model.board().fen(); }
};

// The expected position, worked out on a separate board from the moves in UCI form, so a test
// compares the shown board with the rules and not with a FEN typed by hand. A given start must be
// a valid FEN, because the parsed board is dereferenced without a check.
QString fenAfter(const QStringList &uci, const QString &start = QString())
{
    ChessBoard b = start.isEmpty() ? ChessBoard() : *ChessBoard::fromFen(start);
    for (const QString &m : uci)
        b.pushUci(m);
    return b.fen();
}

// The hand on the board: a click on the piece, then one on its square.
void clickMove(BoardInput &input, int from, int to)
{
    // Squares count from a1 = 0, eight to a rank: e2 is 4 + 8 * 1 = 12 and e4 is 4 + 8 * 3 = 28.
    // Press and release come in pairs on the same square, which makes two clicks and not a drag.
    input.left_press(from);
    input.left_release(from);
    input.left_press(to);
    input.left_release(to);
}

// The games-on-disk feature with the book feature (study board, opening study) and live
// analysis, connected as the main window connects them.
struct StudyRig : Ui {
    ControlsPanel controls;
    std::unique_ptr<BookServices> books;
    // The callbacks given to the book services and the browsing capture this and look through
    // these pointers when called, so they follow whatever the services hold at that moment.
    std::unique_ptr<AnalysisServices> analysis;
    // It takes pointers to the model and the controller of the base class. That works in a member
    // initializer because the Ui part is fully built before the members of StudyRig.
    BoardInput input{&fx.model, fx.game.get()};

    StudyRig()
    {
        // Three lines of play make the book: from the start e2e4 is its one move, after e2e4 there
        // are two replies (e7e5 and c7c5), and after e2e4 e7e5 one move (g1f3). The candidate
        // button counts in the study test, 2 and then 1, come from here.
        const QString bookPath = fx.dir.filePath(QStringLiteral("mine.zbk"));
        QFile book(bookPath);
        if (book.open(QIODevice::WriteOnly))
            book.write("e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e5 g1f3\n");
        // Closed before the book services exist, so the lines are on disk by the time the book is
        // read.
        book.close();
        fx.session->settings().gui_book_file = bookPath;
        // The compact list is set here because the study tests compare its text, with a variation
        // in parentheses on the line of its pair.
        fx.session->settings().pgn_fixed_format = false;
        fx.game->setBoardInput(&input);
        controls = buildControlsPanel(&window);
        AnalysisServicesContext actx;
        actx.window = &window;
        actx.game = fx.game.get();
        actx.board = &fx.model;
        actx.clock = &fx.clock;
        actx.analysisEngine = fx.analysis;
        actx.settings = &fx.session->settings();
        // Analysis comes before the books: the book context asks analysis->live() whether it is
        // running and switches it off when a study begins.
        analysis = std::make_unique<AnalysisServices>(actx);
        analysis->installInto(fx.game->hooks());
        analysis->connectPanels(controls, info);
        BookContext bctx;
        bctx.window = &window;
        bctx.settings = &fx.session->settings();
        bctx.paths.resourceDir = QStringLiteral(ZEL_SOURCE_DIR "/data");
        bctx.paths.baseDir = fx.dir.path();
        bctx.liveAnalysisOn = [this] { return analysis->live()->isAnalyzing(); };
        // Live analysis offers a toggle and no setter, so the wanted state is compared first.
        // Without that, a request to switch off an analysis that is already off would start it.
        bctx.setLiveAnalysis = [this](bool on) {
            if (analysis->live()->isAnalyzing() != on)
                analysis->live()->toggle_analysis();
        };
        books = std::make_unique<BookServices>(bctx);
        // This joins the study to the same controller, board and clock as the games on disk, and
        // to the study button in the controls.
        books->attachGame(*fx.game, fx.model, fx.clock, controls);
        // With these three the browsing can treat the study's tree as its game: which tree to
        // list, which node is shown, and where to send a click or a navigation step. The study
        // test steps through the tree with the ordinary navigation buttons this way.
        files->browsing().study.game = [this] { return books->studyGame(); };
        files->browsing().study.shown = [this] { return books->study().shown(); };
        files->browsing().study.select = [this](const PgnNode *node) { return books->study_select(node); };
        // A move made or chosen in the study happens outside the file services, so they are told
        // to write the move list again; otherwise the list would keep the previous position's
        // text.
        QObject::connect(books.get(), &BookServices::studyShown, files.get(), &GameFilesServices::update_moves_text);
        // Gives the analysis the loaded game in place, without a copy, or null when nothing is
        // loaded. The pointer belongs to the browser and is asked for afresh, because loading or
        // leaving a game replaces what it points to.
        analysis->shownPgnGame = [this]() -> const PgnGame * {
            return files->browser().hasGame() ? &files->browser().game() : nullptr;
        };
    }
    // The destructor body runs before the members go, while the controller in the base class
    // outlives them. Clearing the pointer here keeps the controller from holding a destroyed
    // input.
    ~StudyRig() { fx.game->setBoardInput(nullptr); }
    // Reads the scripted engine's request log from the newest entry back and passes over requests
    // of another kind, so the answer is the last position sent for analysis. It is empty when none
    // was sent.
    QString lastAnalysisFen() const
    {
        for (auto it = fx.analysis->requests().rbegin(); it != fx.analysis->requests().rend(); ++it)
            if (it->kind == ScriptedEngineClient::Request::Analysis)
                return it->fen;
        return {};
    }
};
}  // namespace

// Each test builds its own Ui or StudyRig, with a fresh controller, clock and directory, so the
// order of the tests doesn't matter. The language catalogue is shared, being a single instance
// loaded once before the first of them.
class TestGameFilesUi : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the other slots. Expected texts are partly looked up with T() and
    // partly written out in English, so the catalogues have to be loaded before a message is
    // compared.
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QString::fromUtf8(ZEL_SOURCE_DIR)
                                                                      + QStringLiteral("/data/assets/languages"));
    }

    void collectionOpensItsWindowAndLoadsTheChosenGame()
    {
        Ui ui;
        // The fixed format puts Black's move on a line of its own, which the first move list check
        // below depends on.
        ui.fx.session->settings().pgn_fixed_format = true;
        const QString path = ui.fx.dir.filePath(QStringLiteral("three.pgn"));
        writeFile(path, kCollection);
        QVERIFY(ui.files->load_pgn_path(path));
        auto *picker = qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog());
        QVERIFY(picker);
        QCOMPARE(picker->model()->rowCount(), 3);
        const auto cell = [picker](int row, int column) { return picker->model()->index(row, column).data().toString(); };
        QCOMPARE(cell(1, gamedb::GameTableModel::White), QStringLiteral("Carla"));
        QCOMPARE(cell(1, gamedb::GameTableModel::WhiteElo), QStringLiteral("2100"));
        QCOMPARE(cell(1, gamedb::GameTableModel::Black), QStringLiteral("Dario"));
        QVERIFY(!ui.fx.game->state().pgn_game_shown);  // nothing loaded before the choice
        // Rows count from 0, so this is the second game, the draw between Carla and Dario.
        picker->choose(1);
        QVERIFY(ui.fx.game->state().pgn_game_shown);
        QCOMPARE(ui.files->browser().game().header(QStringLiteral("White")), QStringLiteral("Carla"));
        QCOMPARE(ui.fx.game->plate(Side::White).name, QStringLiteral("♔ Carla"));
        QCOMPARE(ui.fx.game->plate(Side::White).rating, QStringLiteral("2100"));
        QCOMPARE(ui.fx.game->plate(Side::Black).rating, QString());  // no BlackElo: empty in a collection
        // A loaded game opens at its start and not at its last move, so the board has the usual
        // starting position.
        QCOMPARE(ui.fen(), ChessBoard().fen());
        QVERIFY(ui.talk.last().contains(QStringLiteral("three.pgn")));
        // Both formats: fixed puts Black's moves on their own lines; the tail names the termination.
        QVERIFY(ui.moveListText().contains(QStringLiteral("1. d4 {[%clk 0:09:58]}\n   ... d5")));
        QVERIFY(ui.moveListText().endsWith(QStringLiteral("1/2-1/2 {Draw agreed}")));
        ui.fx.session->settings().pgn_fixed_format = false;
        // The setting is a plain field, and writing it doesn't redraw the list. This call writes
        // the text again in the new format.
        ui.files->update_moves_text();
        // Compact: a pair per line, the commands hidden, the words kept.
        QVERIFY2(ui.moveListText().startsWith(QStringLiteral("1. d4 d5\n2. c4 Queen's gambit 2... e6 1/2-1/2 {Draw agreed}")),
                 qPrintable(ui.moveListText()));
        QCOMPARE(ui.files->openingLabel()->text().left(4), QStringLiteral("ECO "));

        // A file with one game loads at once; an empty one says so and changes nothing.
        const QString single = ui.fx.dir.filePath(QStringLiteral("one.pgn"));
        writeFile(single, "1. e4 e5 2. Nf3 *\n");
        QVERIFY(ui.files->load_pgn_path(single));
        // The main line counts half-moves: e4, e5 and Nf3 make 3. The same count after the empty
        // file shows that a refused load leaves the earlier game in place.
        QCOMPARE(ui.files->browser().game().mainLine().size(), size_t(3));
        const QString empty = ui.fx.dir.filePath(QStringLiteral("empty.pgn"));
        writeFile(empty, "just words\n");
        QVERIFY(!ui.files->load_pgn_path(empty));
        QVERIFY(ui.talk.last().startsWith(QStringLiteral("The file does not contain a valid PGN game.")));
        QCOMPARE(ui.files->browser().game().mainLine().size(), size_t(3));
        QVERIFY(!ui.files->load_pgn_path(ui.fx.dir.filePath(QStringLiteral("missing.pgn"))));
    }

    // The fourth game breaks off at 3. Kd5, which the king on e2 can't reach. It still counts as a
    // game with its first four half-moves, so the window lists 4 rows and the fault is reported
    // separately.
    void theCollectionWindowSearchesSortsAndOpensAtAMove()
    {
        Ui ui;
        const QString path = ui.fx.dir.filePath(QStringLiteral("damaged.pgn"));
        // The three games and a fourth cut at its third move.
        writeFile(path, QByteArray(kCollection) + "\n[White \"Gino\"]\n[Black \"Anna\"]\n\n1. e4 e5 2. Ke2 Ke7 3. Kd5 *\n");
        QVERIFY(ui.files->load_pgn_path(path));
        auto *picker = qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog());
        QVERIFY(picker);
        QCOMPARE(picker->model()->rowCount(), 4);
        QVERIFY(ui.talk.last().contains(QStringLiteral("Kd5")));
        // Every row has the same height, the result column is within the window.
        picker->resize(900, 600);
        // Column positions and the viewport's width are meaningful once the window has been laid
        // out, so it is sized, shown and waited for before they are measured.
        picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QCOMPARE(picker->view()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        // The column's left edge in the viewport plus its width is its right edge. If that lies
        // beyond the viewport, the result can't be read without scrolling.
        const int resultRight = picker->view()->columnViewportPosition(gamedb::GameTableModel::Result)
                              + picker->view()->columnWidth(gamedb::GameTableModel::Result);
        QVERIFY(resultRight <= picker->view()->viewport()->width());

        // The damaged game is listed in its report, with its game and move.
        QVERIFY(picker->damagedButton()->isVisibleTo(picker));
        picker->damagedButton()->click();
        QVERIFY(picker->damagedReport());
        const auto *report = picker->damagedReport()->findChild<QPlainTextEdit *>();
        // The report counts games from 1 while the rows count from 0: the game in row 3 is "Game
        // 4".
        QVERIFY(report->toPlainText().contains(QStringLiteral("Game 4 (Gino - Anna)")));
        QVERIFY(report->toPlainText().contains(QStringLiteral("\"Kd5\" at 3.")));
        picker->damagedReport()->close();

        // A player of either colour; the count says how many of all.
        gamedb::GameFilter f;
        // Lower case on purpose: the search ignores case. Anna has White in the first game and
        // Black in the fourth, hence 2 of 4.
        f.player = QStringLiteral("anna");
        picker->searchBar()->setFilter(f);
        QCOMPARE(picker->model()->rowCount(), 2);
        QCOMPARE(picker->countLabel()->text(), QStringLiteral("2 of 4 games"));
        // The keyboard: down to the second match, Enter opens it at the chosen move.
        picker->view()->setFocus();
        // The filtered list holds Anna's first game in row 0 and the Gino game in row 1, so one
        // step down reaches the game the test then expects to open.
        picker->view()->selectRow(0);
        QTest::keyClick(picker->view(), Qt::Key_Down);
        QCOMPARE(picker->view()->currentIndex().row(), 1);
        // The move field names the move about to be played. With 2 the board stands after one full
        // move, e4 e5, which is two half-moves from the start.
        picker->moveField()->setValue(2);
        QTest::keyClick(picker->view(), Qt::Key_Return);
        QVERIFY(ui.fx.game->state().pgn_game_shown);
        QCOMPARE(ui.files->browser().game().header(QStringLiteral("White")), QStringLiteral("Gino"));
        QCOMPARE(ui.fen(), fenAfter({"e2e4", "e7e5"}));  // before White's second move
    }

    // Explorer, board and collection window are checked together: a move chosen in the explorer
    // changes the board, a game count changes the collection's rows, and going back restores the
    // explorer and the board.
    void theExplorerPlaysMovesOnTheBoardAndListsTheirGames()
    {
        Ui ui;
        const QString path = ui.fx.dir.filePath(QStringLiteral("four.pgn"));
        writeFile(path, QByteArray(kCollection) + "\n[White \"Gino\"]\n[Black \"Anna\"]\n\n1. e4 e5 2. Nf3 *\n");
        QVERIFY(ui.files->load_pgn_path(path));
        auto *picker = qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog());
        QVERIFY(picker);
        picker->explorerButton()->click();
        auto *explorer = qobject_cast<OpeningExplorerDialog *>(ui.files->lastExplorer());
        QVERIFY(explorer);
        // Reads the explorer's rows as "move:games" from its first two columns, so the order of
        // the rows is checked along with the numbers.
        const auto moves = [explorer] {
            QStringList out;
            for (int r = 0; r < explorer->view()->model()->rowCount(); ++r)
                out << explorer->view()->model()->index(r, 0).data().toString() + QLatin1Char(':')
                           + explorer->view()->model()->index(r, 1).data().toString();
            return out;
        };
        // The four games begin with e4, d4, f3 and e4. The most frequent move comes first: e4 with
        // 2 games, then the two with 1.
        QCOMPARE(moves(), (QStringList{"e4:2", "d4:1", "f3:1"}));
        // A move plays it in the explorer and on the board.
        explorer->activate(0, gamedb::ExplorerModel::Move);
        // Both games that began with e4 went on with e5, so a single row with 2 games remains
        // after the move.
        QCOMPARE(moves(), (QStringList{"e5:2"}));
        QCOMPARE(explorer->lineLabel()->text(), QStringLiteral("1. e4"));
        QCOMPARE(ui.fen(), fenAfter({"e2e4"}));
        // Its count lists its games in the collection window; "show all" brings the rest back.
        explorer->activate(0, gamedb::ExplorerModel::Games);
        // Row 0 is now e5 and not e4. Its two games are Anna's and Gino's, in file order, so Gino
        // is found in row 1.
        QCOMPARE(picker->model()->rowCount(), 2);
        QCOMPARE(picker->model()->index(1, gamedb::GameTableModel::White).data().toString(), QStringLiteral("Gino"));
        QVERIFY(picker->showAllButton()->isVisibleTo(picker));
        picker->showAllButton()->click();
        QCOMPARE(picker->model()->rowCount(), 4);
        // Back: the start again, on the board too.
        explorer->back();
        QCOMPARE(moves().size(), 3);
        QCOMPARE(ui.fen(), ChessBoard().fen());
    }

    // Pasted text is tried as a position or as games: one game loads at once, several open the
    // collection window, and text that is neither is refused with a message. Empty text is refused
    // too.
    void pastedFenAndPgnGoOnTheBoardAndTheListSavesIntoOneFile()
    {
        Ui ui;
        const QString fen = QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        // The blanks and the newline around the FEN stand for what a copy often brings along; the
        // position has to come out without them.
        QVERIFY(ui.files->paste_game(QStringLiteral("  ") + fen + QStringLiteral("\n")));
        QCOMPARE(ui.fen(), fen);
        QVERIFY(ui.files->paste_game(QStringLiteral("1. e4 e5 2. Nf3 *")));
        QCOMPARE(ui.fen(), ChessBoard().fen());  // a loaded game shows its start
        QCOMPARE(ui.files->browser().game().mainLineUci(), (QStringList{"e2e4", "e7e5", "g1f3"}));
        QVERIFY(!ui.files->paste_game(QStringLiteral("no chess here")));
        QVERIFY(ui.talk.last().contains(QStringLiteral("neither")));
        QVERIFY(!ui.files->paste_game(QString()));
        // Several games open as a collection.
        QVERIFY(ui.files->paste_game(QString::fromUtf8(kCollection)));
        auto *picker = qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog());
        QVERIFY(picker);
        QCOMPARE(picker->model()->rowCount(), 3);
        // The list as shown goes into one file, replaced or appended.
        gamedb::GameFilter f;
        // One of the three games ended 1-0, so the first save writes a single game. What is saved
        // is the filtered list and not the whole collection.
        f.result = QStringLiteral("1-0");
        picker->searchBar()->setFilter(f);
        QCOMPARE(picker->model()->rowCount(), 1);
        ui.savePath = ui.fx.dir.filePath(QStringLiteral("chosen.pgn"));
        picker->saveGamesButton()->click();
        // With the filter cleared, the second save adds three games to the one already there. The
        // file then reads Anna, Anna, Carla, Elena, so index 0 is Anna and index 3 is Elena.
        picker->searchBar()->setFilter(gamedb::GameFilter());
        picker->appendBox()->setChecked(true);
        picker->saveGamesButton()->click();
        QFile saved(ui.savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const PgnReadResult back = pgn::readCollection(saved.readAll());
        QCOMPARE(back.games.size(), size_t(4));  // the one, then all three
        QCOMPARE(back.games[0].header(QStringLiteral("White")), QStringLiteral("Anna"));
        QCOMPARE(back.games[3].header(QStringLiteral("White")), QStringLiteral("Elena"));
        QVERIFY(ui.talk.last().contains(QStringLiteral("chosen.pgn")));
    }

    // The key presses run in one sequence on one game, and each row of the table starts where the
    // previous one ended. Their order can't be changed without working out the expected positions
    // and clocks again.
    void keysAndClicksStepThroughTheGameWithItsClocks()
    {
        Ui ui;
        const QString path = ui.fx.dir.filePath(QStringLiteral("three.pgn"));
        writeFile(path, kCollection);
        ui.files->load_pgn_path(path);
        qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog())->choose(1);
        ui.window.show();
        // Focus and click positions need a window that is really shown, so the test waits for it
        // before setting the focus and reading any text coordinates.
        QVERIFY(QTest::qWaitForWindowExposed(&ui.window));
        ui.window.activateWindow();
        ui.info.moveList->setFocus();
        // A side's clock shows this value until that side has a clock comment on the way to the
        // shown move. The rows at the start of the game expect it for both sides.
        const qint64 base = ui.fx.game->clock().base_white_time_ms();
        struct Step {
            Qt::Key key;
            QStringList moves;
            qint64 white, black;
        };
        // White's 0:09:58 is 9 * 60 + 58 = 598 seconds, or 598000 ms. After d4 Black has no
        // comment yet and keeps the base time. At the end the clocks read 590000 and 580000; one
        // step back drops Black's last comment, so Black returns to 597000 from d5. The last row
        // shows that a step back at the start does nothing.
        const Step steps[] = {
            {Qt::Key_Right, {"d2d4"}, 598000, base},
            {Qt::Key_Right, {"d2d4", "d7d5"}, 598000, 597000},
            {Qt::Key_End, {"d2d4", "d7d5", "c2c4", "e7e6"}, 590000, 580000},
            {Qt::Key_Left, {"d2d4", "d7d5", "c2c4"}, 590000, 597000},
            {Qt::Key_Home, {}, base, base},
            {Qt::Key_Left, {}, base, base},
        };
        for (const Step &s : steps) {
            QTest::keyClick(ui.info.moveList, s.key);
            QCOMPARE(ui.fen(), fenAfter(s.moves));
            QCOMPARE(ui.fx.game->clock().time_ms(Side::White), s.white);
            QCOMPARE(ui.fx.game->clock().time_ms(Side::Black), s.black);
        }
        // The buttons do the same.
        ui.info.navLast->click();
        QCOMPARE(ui.fen(), fenAfter({"d2d4", "d7d5", "c2c4", "e7e6"}));
        // A click on "c4" in the list shows the position after it, highlighted.
        const int at = int(ui.moveListText().indexOf(QStringLiteral("c4")));
        QVERIFY(at > 0);
        QTextCursor c(ui.info.moveList->document());
        // One character into the word, between "c" and "4". A position at the edge could be taken
        // for the neighbouring text.
        c.setPosition(at + 1);
        const QRect r = ui.info.moveList->cursorRect(c);
        // The click goes to the viewport, the child widget that receives a text view's mouse
        // events, and cursorRect gives its coordinates there.
        QTest::mouseClick(ui.info.moveList->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(ui.fen(), fenAfter({"d2d4", "d7d5", "c2c4"}));
        // c4 is file 2 on the fourth rank: 2 + 8 * 3 = 26.
        QCOMPARE(ui.fx.model.lastTo(), std::optional<int>(26));  // c4
        // A text field keeps its keys.
        ui.info.fenField->setFocus();
        // In the field Home moves the text cursor. If the navigation took the key, the board would
        // jump back to the start of the game.
        QTest::keyClick(ui.info.fenField, Qt::Key_Home);
        QCOMPARE(ui.fen(), fenAfter({"d2d4", "d7d5", "c2c4"}));
        // The board is locked while a loaded game is shown.
        QVERIFY(ui.fx.game->board_locked());
    }

    void playbackStepsOnTheClockWithSoundsAndStopsAtTheEnd()
    {
        Ui ui;
        const QString path = ui.fx.dir.filePath(QStringLiteral("mate.pgn"));
        writeFile(path, "1. f3 e5 2. g4 Qh4# 0-1\n");
        ui.files->load_pgn_path(path);
        // One second per step, so the four half-moves take 4000 ms on the fake clock.
        ui.fx.session->settings().pgn_playback_seconds = 1;
        QVERIFY(ui.info.playButton->isEnabled());
        ui.info.playButton->click();
        QCOMPARE(ui.info.playButton->text(), QStringLiteral("■"));
        // Cleared after playback has begun, so the list compared below holds the sounds of the
        // four steps and nothing earlier.
        ui.fx.sounds.clear();
        ui.fx.clock.advance(4000);
        QCOMPARE(ui.fen(), fenAfter({"f2f3", "e7e5", "g2g4", "d8h4"}));
        // Qh4 mates and so gives check, which is why the last sound differs from the other three.
        QCOMPARE(ui.fx.sounds, (QStringList{"move-self", "move-self", "move-self", "move-check"}));
        // The button shows the play sign again without a click: playback ended by itself on
        // reaching the last move.
        QCOMPARE(ui.info.playButton->text(), QStringLiteral("▶"));
        // Any navigation stops it.
        ui.info.playButton->click();  // from the start again: the shown node is the end
        QCOMPARE(ui.fen(), ChessBoard().fen());
        ui.fx.clock.advance(1000);
        ui.info.navFirst->click();
        QCOMPARE(ui.info.playButton->text(), QStringLiteral("▶"));
        // One step had been made when the navigation button was pressed. If a timer were still
        // pending, these three seconds would move the board away from the start.
        ui.fx.clock.advance(3000);
        QCOMPARE(ui.fen(), ChessBoard().fen());
    }

    // Covers three sources of a written PGN: a loaded game with an edited comment, a game played
    // on the board, and a set-up position without moves.
    void savedPgnReadsBackTheSame()
    {
        Ui ui;
        const QString path = ui.fx.dir.filePath(QStringLiteral("three.pgn"));
        writeFile(path, kCollection);
        ui.files->load_pgn_path(path);
        qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog())->choose(1);
        // A comment edited in its window goes into the file.
        ui.info.navForward->click();
        ui.info.commentButton->click();
        auto *comment = qobject_cast<PgnCommentDialog *>(ui.files->lastDialog());
        QVERIFY(comment);
        // The window shows the words only: this comment holds nothing but the clock.
        QCOMPARE(comment->editor()->toPlainText(), QString());
        // The blanks at both ends have to be removed, and the hidden clock command has to survive
        // the edit: the file is expected to hold "[%clk 0:09:58] a solid start".
        comment->editor()->setPlainText(QStringLiteral("  a solid start  "));
        comment->accept();
        // Saving takes two steps: this opens the preview with the text, and the preview's own
        // button asks for the path and writes the file.
        ui.files->save_pgn();
        auto *preview = qobject_cast<PgnPreviewDialog *>(ui.files->lastDialog());
        QVERIFY(preview);
        QVERIFY(preview->textView()->toPlainText().contains(QStringLiteral("[Termination \"Draw agreed\"]")));
        ui.savePath = ui.fx.dir.filePath(QStringLiteral("out/saved"));  // no extension: ".pgn" is added
        // The folder is made before the save button is pressed, so the test covers the added
        // extension and not a missing directory.
        QDir().mkpath(ui.fx.dir.filePath(QStringLiteral("out")));
        preview->saveButton()->click();
        QVERIFY(ui.talk.last().startsWith(QStringLiteral("File saved:\n")));
        PgnReadResult back;
        QString error;
        QVERIFY(pgn::readFile(ui.savePath + QStringLiteral(".pgn"), &back, &error));
        QCOMPARE(back.games.size(), size_t(1));
        const PgnGame &g = back.games.front();
        QCOMPARE(g.mainLineUci(), (QStringList{"d2d4", "d7d5", "c2c4", "e7e6"}));
        QCOMPARE(g.header(QStringLiteral("Result")), QStringLiteral("1/2-1/2"));
        // The chosen game has no Site header of its own; the program's name is written when it is
        // saved.
        QCOMPARE(g.header(QStringLiteral("Site")), QStringLiteral("ZEL Tavrel Chess"));
        QCOMPARE(g.mainLine().front()->comment, QStringLiteral("[%clk 0:09:58] a solid start"));
        QCOMPARE(g.mainLine().at(2)->comment, QStringLiteral("[%clk 0:09:50] Queen's gambit"));

        // A game played on the board: moves, clocks and the time control.
        Ui live;
        live.fx.game->set_game_mode(QStringLiteral("human_vs_human"));
        live.fx.game->start_new_game();
        QVERIFY(live.play(QStringLiteral("e2e4")) && live.play(QStringLiteral("e7e5")));
        QVERIFY(live.moveListText().startsWith(QStringLiteral("1. e4 e5")));  // the compact list by default
        const QString text = live.files->current_pgn_text();
        // Ten minutes without increment is 600+0. The fake clock is never advanced in this game,
        // so both moves carry the full 0:10:00.
        QVERIFY(text.contains(QStringLiteral("[TimeControl \"600+0\"]")));
        QVERIFY2(text.contains(QStringLiteral("1. e4 {[%clk 0:10:00]} 1... e5 {[%clk 0:10:00]} *")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("[Result \"*\"]")));

        // A set-up position is saved with its FEN.
        Ui setup;
        const QString fen = QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        QVERIFY(setup.fx.game->activate_setup_position(fen));
        const QString setupText = setup.files->current_pgn_text();
        QVERIFY2(setupText.contains(QStringLiteral("[FEN \"") + fen + QStringLiteral("\"]")), qPrintable(setupText));
        QVERIFY(setupText.contains(QStringLiteral("[SetUp \"1\"]")));
    }

    // The damaged files are made from a good one, saved first, so each differs from it in one
    // respect. The same good file is loaded at the end, which shows that the refusals left the
    // controller able to load.
    void savedGameRoundTripsAndBadFilesChangeNothing()
    {
        Ui ui;
        // Set before saving, because the id goes into the file. Loading compares it with the
        // profile active at that time.
        ui.profile = QStringLiteral("ada");
        ui.fx.game->set_game_mode(QStringLiteral("human_vs_human"));
        ui.fx.game->start_new_game();
        for (const char *m : {"e2e4", "c7c5", "g1f3"})
            QVERIFY(ui.play(QString::fromLatin1(m)));
        const QString fen = ui.fen();
        ui.info.saveGameButton->click();
        auto *preview = qobject_cast<PgnPreviewDialog *>(ui.files->lastDialog());
        QVERIFY(preview);
        QVERIFY(!preview->textView());  // saved games show no text
        const QString gam = ui.fx.dir.filePath(QStringLiteral("game.gam"));
        QVERIFY(preview->saveTo(gam));
        // Saving holds the clocks of the running game. The game itself is still active, which is
        // why the load that follows is refused.
        QVERIFY(!ui.fx.game->clock().running());

        // Loading is refused while the game runs.
        QVERIFY(!ui.files->load_saved_game_path(gam));
        QCOMPARE(ui.talk.last(), T("load_game_running_warning"));
        ui.fx.game->resign_game();
        QVERIFY(!ui.fx.game->state().game_active);
        // This game is given up without a move. The three moves found after the successful load
        // therefore come from the file and not from the board's last game.
        ui.fx.game->start_new_game();
        ui.fx.game->resign_game();

        // Refused files: a truncated file, another profile's game, a Chess960 index of 2000.
        QFile f(gam);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QJsonObject doc = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(doc.value(QStringLiteral("profile_id")).toString(), QStringLiteral("ada"));
        // QJsonObject copies are independent values: changing one leaves doc as it was, so each
        // bad file carries a single fault.
        QJsonObject other = doc;
        other.insert(QStringLiteral("profile_id"), QStringLiteral("bruno"));
        QJsonObject badIndex = doc;
        // The nested object is a copy as well. It has to be inserted again after the change, or
        // the bad index would never reach the file.
        QJsonObject g = doc.value(QStringLiteral("game")).toObject();
        g.insert(QStringLiteral("chess960"), true);
        // Chess960 has 960 starting positions, so 2000 names none of them. The value is a proper
        // number in proper JSON; it takes a check of its range to refuse it.
        g.insert(QStringLiteral("chess960_index"), 2000);
        badIndex.insert(QStringLiteral("game"), g);
        // An empty expected text means that the message is compared by its beginning alone, since
        // the reason for broken JSON comes from the parser.
        const struct {
            const char *name;
            QByteArray bytes;
            QString expected;
        } bad[] = {
            {"truncated", bytes.left(bytes.size() / 2), QString()},
            {"other profile", QJsonDocument(other).toJson(), T("saved_game_wrong_profile")},
            {"index 2000", QJsonDocument(badIndex).toJson(),
             T("saved_game_error", {{"error", T("saved_game_reason_chess960_index")}})},
        };
        const QString before = ui.fen();
        for (const auto &b : bad) {
            const QString path = ui.fx.dir.filePath(QStringLiteral("bad.gam"));
            writeFile(path, b.bytes);
            QVERIFY2(!ui.files->load_saved_game_path(path), b.name);
            if (!b.expected.isEmpty())
                QCOMPARE(ui.talk.last(), b.expected);
            else
                QVERIFY2(ui.talk.last().startsWith(T("saved_game_error", {{"error", QString()}})), qPrintable(ui.talk.last()));
            // Checked after each file: the position stays as it was and no game becomes active,
            // even when the file could be read partly before it was refused.
            QCOMPARE(ui.fen(), before);
            QVERIFY(!ui.fx.game->state().game_active);
        }

        // The saved game comes back as it was, running, with the person to move... after the engine-free mode's turn.
        QVERIFY(ui.files->load_saved_game_path(gam));
        QCOMPARE(ui.talk.last(), T("saved_game_loaded", {{"filename", QStringLiteral("game.gam")}}));
        QCOMPARE(ui.fen(), fen);
        QCOMPARE(ui.fx.game->state().move_history, (QStringList{"e2e4", "c7c5", "g1f3"}));
        QVERIFY(ui.fx.game->state().game_active);
        QCOMPARE(ui.fx.game->state().game_mode, QStringLiteral("human_vs_human"));
        // White's Nf3 was the last saved move, so it is Black's turn. A legal reply being accepted
        // shows that the game really continues and isn't just displayed.
        QVERIFY(ui.play(QStringLiteral("d7d6")));
    }

    void finishedGameIsArchivedAndLoadsFromTheArchiveWindow()
    {
        Ui ui;
        ui.fx.game->set_game_mode(QStringLiteral("human_vs_human"));
        ui.fx.game->start_new_game();
        for (const char *m : {"f2f3", "e7e5", "g2g4", "d8h4"})
            QVERIFY(ui.play(QString::fromLatin1(m)));
        QVERIFY(ui.fx.game->state().game_finished);
        QCOMPARE(ui.fx.archived, QStringList{QStringLiteral("0-1 checkmate")});  // the earlier hook still runs
        // The archive is opened anew from its path, so the record has to be in the file by the
        // time the mating move returns.
        const GameArchive::ReadResult read = GameArchive(ui.files->archivePath()).readAll();
        QCOMPARE(read.records.size(), size_t(1));
        const QJsonObject r = read.records.front();
        QCOMPARE(r.value(QStringLiteral("result")).toString(), QStringLiteral("0-1"));
        QVERIFY(r.value(QStringLiteral("pgn")).toString().contains(QStringLiteral("2. g4 {[%clk")));
        // The finished game can be browsed at once.
        QVERIFY(ui.moveListText().endsWith(QStringLiteral("0-1 {Checkmate}")));
        // A finished game played on the board isn't a loaded one yet. The first step back takes it
        // over and goes from the mate to the position after 2. g4.
        ui.info.navBack->click();
        QCOMPARE(ui.fen(), fenAfter({"f2f3", "e7e5", "g2g4"}));

        ui.files->open_game_archive();
        auto *archive = qobject_cast<PgnCollectionDialog *>(ui.files->lastDialog());
        QVERIFY(archive);
        // The archive uses the same dialog class as a PGN collection, so the object name is what
        // tells the two windows apart.
        QCOMPARE(archive->objectName(), QStringLiteral("gameArchive"));
        QCOMPARE(archive->model()->rowCount(), 1);
        const auto cell = [archive](int column) { return archive->model()->index(0, column).data().toString(); };
        QCOMPARE(cell(gamedb::GameTableModel::Result), QStringLiteral("0-1"));
        QCOMPARE(cell(gamedb::GameTableModel::Termination), QStringLiteral("Checkmate"));
        QVERIFY(!cell(gamedb::GameTableModel::TimeControl).isEmpty());
        // The date in the interface's form, with its time, never ISO's "T".
        const QString date = cell(gamedb::GameTableModel::Date);
        QVERIFY2(date.contains(QStringLiteral("2026")) && date.contains(QStringLiteral("21:30")) && !date.contains(u'T'),
                 qPrintable(date));
        archive->choose(0);
        QVERIFY(ui.fx.game->state().pgn_game_shown);
        QCOMPARE(ui.files->browser().game().mainLineUci(), (QStringList{"f2f3", "e7e5", "g2g4", "d8h4"}));
    }

    void profileTabOpensTheArchiveAndLiveAnalysisGoesIntoThePgn()
    {
        Ui ui;
        // The window is given as parent and deletes the settings window with it, which happens
        // before the fixture that owns the settings is destroyed.
        auto *settings = new SettingsWindow(ui.fx.session->settings(), &ui.window);
        ui.files->attachSettingsWindow(settings);
        auto *button = settings->findChild<QPushButton *>(QStringLiteral("game_archiveButton"));
        QVERIFY(button && button->isEnabled());
        button->click();
        auto *box = qobject_cast<QMessageBox *>(ui.files->lastDialog());
        QVERIFY(box);  // no archive yet
        QCOMPARE(box->text(), T("archive_empty"));

        ui.fx.game->set_game_mode(QStringLiteral("human_vs_human"));
        ui.fx.game->start_new_game();
        QVERIFY(ui.play(QStringLiteral("e2e4")));
        // Records are keyed by half-move, so key 1 belongs to 1. e4. The class tag of the record
        // has to turn up in the comment of that move when the PGN is written.
        ui.files->liveAnalysisRecords = [] {
            pgn::LiveAnalysisRecord r;
            r.whiteCp = 35;
            r.tag = QStringLiteral("review_best");
            r.bestUci = QStringLiteral("e2e4");
            r.bestSan = QStringLiteral("e4");
            return QMap<int, pgn::LiveAnalysisRecord>{{1, r}};
        };
        QVERIFY(ui.files->current_pgn_text().contains(QStringLiteral("[%zelclass review_best]")));

        // A tournament game: its event and round in the PGN and the archive record.
        ui.files->eventAndRound = [] { return std::optional<QPair<QString, QString>>({QStringLiteral("Spring Cup"), QStringLiteral("3")}); };
        QVERIFY(ui.files->current_pgn_text().contains(QStringLiteral("[Event \"Spring Cup\"]\n[Site \"ZEL Tavrel Chess\"]")));
        QVERIFY(ui.files->current_pgn_text().contains(QStringLiteral("[Round \"3\"]")));
        // The archive record has its own tournament block, filled through a second callback. The
        // round is a number here, while the PGN header takes it as text, so both are set to 3
        // separately.
        ui.files->archiveTournament = [] {
            ArchiveTournament t;
            t.name = QStringLiteral("Spring Cup");
            t.format = QStringLiteral("swiss");
            t.round = 3;
            return std::optional<ArchiveTournament>(t);
        };
        // The record is written when the game ends, so the tournament callbacks had to be in place
        // before the resignation.
        ui.fx.game->resign_game();
        const GameArchive::ReadResult read = GameArchive(ui.files->archivePath()).readAll();
        QCOMPARE(read.records.size(), size_t(1));
        const QJsonObject t = read.records.front().value(QStringLiteral("tournament")).toObject();
        QCOMPARE(t.value(QStringLiteral("name")).toString(), QStringLiteral("Spring Cup"));
        QVERIFY(read.records.front().value(QStringLiteral("pgn")).toString().contains(QStringLiteral("[Round \"3\"]")));
        // A watched tournament game stays out.
        ui.files->skipArchive = [] { return true; };
        ui.fx.game->start_new_game();
        QVERIFY(ui.play(QStringLiteral("d2d4")));
        ui.fx.game->resign_game();
        QCOMPARE(GameArchive(ui.files->archivePath()).readAll().records.size(), size_t(1));
    }

    void reviewClassesOfALoadedGameShowInTheList()
    {
        Ui ui;
        ui.fx.session->settings().pgn_fixed_format = true;
        const QString path = ui.fx.dir.filePath(QStringLiteral("reviewed.pgn"));
        // Half-moves 1 and 3 carry a class and half-move 2 has none. That leaves room to test a
        // badge set from outside on 2 without covering one read from the file.
        writeFile(path, "1. e4 {[%eval 0.30] [%zelclass review_best]} e5 2. Qh5 {[%eval -0.50] [%zelclass review_mistake]} *\n");
        QVERIFY(ui.files->load_pgn_path(path));
        const MoveClass best = review_display_from_tag(QStringLiteral("review_best"));
        const MoveClass mistake = review_display_from_tag(QStringLiteral("review_mistake"));
        QCOMPARE(ui.files->moveList()->plyBadge(1), best.icon);
        QCOMPARE(ui.files->moveList()->plyBadge(3), mistake.icon);
        QVERIFY(ui.moveListText().contains(QStringLiteral("2. Qh5 ") + mistake.icon));
        // Another feature may set a class per ply.
        ui.files->setPlyBadge(2, QStringLiteral("??"), QStringLiteral("#ff0000"));
        QVERIFY(ui.moveListText().contains(QStringLiteral("e5 ??")));
        // An empty symbol takes the badge of that half-move away.
        ui.files->setPlyBadge(2, QString(), QString());
        QVERIFY(!ui.moveListText().contains(QStringLiteral("e5 ??")));
        // A label is what the list shows; the symbol stays for the board.
        ui.files->setPlyBadge(2, QStringLiteral("??"), QStringLiteral("#ff0000"), QStringLiteral("?? Blunder (Nf6)"));
        QVERIFY(ui.moveListText().contains(QStringLiteral("e5 ?? Blunder (Nf6)")));
        QCOMPARE(ui.files->moveList()->plyBadge(2), QStringLiteral("??"));
        // The compact list keeps the coloured mark only, on the line of its pair.
        ui.fx.session->settings().pgn_fixed_format = false;
        ui.files->update_moves_text();
        QVERIFY2(ui.moveListText().startsWith(QStringLiteral("1. e4 ") + best.icon + QStringLiteral(" e5 ??\n2. Qh5 ")
                                              + mistake.icon),
                 qPrintable(ui.moveListText()));
        ui.fx.session->settings().pgn_fixed_format = true;
        ui.files->update_moves_text();
        // Main-line moves get the tooltip the review gives for their ply.
        MoveListView *list = ui.files->moveList();
        list->tooltipFor = [](int ply) { return QStringLiteral("ply %1").arg(ply); };
        QPlainTextEdit *view = list->view();
        view->window()->resize(900, 700);
        // The tooltip is found by a point in the view, so the text has to be laid out in a window
        // that is shown before cursorRect is asked.
        view->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        // The main line starts at index 0 with half-move 1, so index 2 is half-move 3, the one
        // whose tooltip reads "ply 3".
        const PgnNode *qh5 = ui.files->browser().game().mainLine().at(2);
        QTextCursor at(view->document());
        at.setPosition(list->positionOf(qh5) + 1);
        QCOMPARE(list->tooltipAt(view->cursorRect(at).center()), QStringLiteral("ply 3"));
        // Ply 0 without a symbol: the records were cleared, every badge goes.
        ui.files->setPlyBadge(0, QString(), QString());
        QVERIFY(list->plyBadge(1).isEmpty() && list->plyBadge(3).isEmpty());
    }

    void boardBadgeTakesTheColourOfItsClass()
    {
        Ui ui;
        const QString path = ui.fx.dir.filePath(QStringLiteral("classes.pgn"));
        writeFile(path, "1. e4 {[%zelclass review_brilliant]} e5 {[%zelclass review_inaccuracy]} "
                        "2. Qh5 {[%zelclass review_blunder]} Nc6 {[%zelclass review_good]} *\n");
        QVERIFY(ui.files->load_pgn_path(path));
        const std::vector<PgnNode *> line = ui.files->browser().game().mainLine();
        // From the comments' tags, then from the tags another feature reports per ply.
        const QStringList tags = {"review_brilliant", "review_inaccuracy", "review_blunder", "review_good"};
        // The first round has just the tags in the comments. In the second the callback answers
        // for half-move 3 and returns an empty text for the others, which must fall back to their
        // comments: 3 changes from blunder to mistake, while 1, 2 and 4 keep their colours.
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                ui.files->plyClassTag = [](int ply) { return ply == 3 ? QStringLiteral("review_mistake") : QString(); };
            for (int ply = 1; ply <= 4; ++ply) {
                ui.files->select_pgn_node(line[size_t(ply - 1)]);
                const QString tag = round == 1 && ply == 3 ? QStringLiteral("review_mistake") : tags[ply - 1];
                // Checked before the next line looks into the badge, which may be absent.
                QVERIFY2(ui.fx.model.badge(), qPrintable(tag));
                QCOMPARE(ui.fx.model.badge()->color, review_badge_color(tag));
            }
        }
        // The loop compares the badge with the same function that supplies its colour, so a wrong
        // colour table would pass there. These two values pin the table itself.
        QCOMPARE(review_badge_color("review_brilliant"), QStringLiteral("#0d47a1"));
        QCOMPARE(review_badge_color("review_blunder"), QStringLiteral("#e94560"));
    }

    // Follows one loaded game from locked to unlocked and back, then a promotion and a game in
    // progress. The tree grows on the way, so the later variation counts depend on the moves made
    // earlier.
    void lockButtonLetsMovesAddVariationsToTheLoadedGame()
    {
        Ui ui;
        ui.fx.session->settings().pgn_fixed_format = true;
        BoardInput input(&ui.fx.model, ui.fx.game.get());
        ui.fx.game->setBoardInput(&input);
        QPushButton *lock = ui.info.lockButton;
        QVERIFY(!lock->isEnabled());  // no loaded game
        QCOMPARE(lock->text(), QStringLiteral("🔒"));
        const QString path = ui.fx.dir.filePath(QStringLiteral("one.pgn"));
        writeFile(path, "1. e4 e5 2. Nf3 *\n");
        QVERIFY(ui.files->load_pgn_path(path));
        QVERIFY(lock->isEnabled());
        QCOMPARE(lock->property("zelButton").toString(), QStringLiteral("#2a2a4e"));
        QCOMPARE(lock->accessibleName(), T("pgn_edit_locked"));
        // Locked: the board takes no moves.
        clickMove(input, 12, 28);
        QCOMPARE(ui.fen(), ChessBoard().fen());
        QCOMPARE(ui.files->browser().current(), ui.files->browser().game().root());

        lock->click();
        QVERIFY(ui.fx.game->state().study_edit_mode);
        QCOMPARE(lock->text(), QStringLiteral("🔓"));
        QCOMPARE(lock->property("zelButton").toString(), QStringLiteral("#e94560"));
        QCOMPARE(lock->accessibleName(), T("pgn_edit_unlocked"));
        // The main line's own move is followed; hand-drawn marks go with the position.
        ui.fx.model.toggleArrow(12, 28);
        ui.fx.model.toggleMark(20);
        clickMove(input, 12, 28);
        const PgnNode *e4 = ui.files->browser().game().root()->mainContinuation();
        QCOMPARE(ui.files->browser().current(), e4);
        // The move followed is already in the tree, so the root still has its single continuation;
        // a second would mean that the move had been added twice.
        QCOMPARE(ui.files->browser().game().root()->variations().size(), size_t(1));
        QVERIFY(!ui.fx.model.hasManualAnnotations());
        // Another move adds a variation, shown and highlighted, in the list after the move it replaces.
        clickMove(input, 51, 35);  // d7d5
        // The main reply e5 at index 0 and the new d5 at index 1. A variation goes behind the main
        // continuation, which stays first.
        QCOMPARE(e4->variations().size(), size_t(2));
        QCOMPARE(ui.files->browser().current(), e4->variations()[1]);
        QCOMPARE(ui.fen(), fenAfter({"e2e4", "d7d5"}));
        QCOMPARE(ui.fx.model.lastFrom(), std::optional<int>(51));
        QCOMPARE(ui.fx.model.lastTo(), std::optional<int>(35));
        QVERIFY(ui.moveListText().contains(QStringLiteral("   ... e5\n    (1... d5)\n")));
        QVERIFY(ui.moveListText().contains(QStringLiteral("-> 1.e4 1...d5")));  // the path in edit mode
        // The list can also say where a node is written: the text position of a variation's move
        // is the start of "d5" inside the parentheses.
        QCOMPARE(ui.files->moveList()->positionOf(ui.files->browser().current()),
                 int(ui.moveListText().indexOf(QStringLiteral("d5)"))));
        // A study move that continues the variation, whatever the mode selector shows.
        ui.fx.game->on_mode_changed(QStringLiteral("personality_match"));
        clickMove(input, 6, 21);  // g1f3
        QVERIFY(ui.moveListText().contains(QStringLiteral("(1... d5 2. Nf3)")));
        // No game was played: only the loaded game's tree changed; saving writes the variation.
        QVERIFY(ui.fx.game->state().move_history.isEmpty());
        QVERIFY(!ui.fx.game->state().game_active);
        QVERIFY(ui.files->current_pgn_text().contains(QStringLiteral("( 1... d5 2. Nf3 )")));
        PgnReadResult back = pgn::readCollection(ui.files->current_pgn_text().toUtf8());
        QCOMPARE(back.games.size(), size_t(1));
        // Reading the text back shows that the variation was written as one: the main line is
        // still e4 e5 Nf3, and the move e4 has two continuations.
        QCOMPARE(back.games.front().mainLineUci(), (QStringList{"e2e4", "e7e5", "g1f3"}));
        QCOMPARE(back.games.front().root()->mainContinuation()->variations().size(), size_t(2));
        // Locked again: no more moves.
        lock->click();
        QCOMPARE(lock->text(), QStringLiteral("🔒"));
        QVERIFY(ui.fx.game->board_locked());
        ui.fx.game->on_mode_changed(QStringLiteral("human_vs_zel"));

        // A promotion asks for the piece first.
        writeFile(path, "[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. Kd2 *\n");
        QVERIFY(ui.files->load_pgn_path(path));
        QVERIFY(!ui.fx.game->state().study_edit_mode);  // a new game starts locked
        lock->click();
        // The piece the scripted view answers with when it is asked. The path is a7 (48) to a8
        // (56), and the rook on a8 gives check along the back rank, hence "a8=R+".
        ui.fx.view.promotionPiece = 4;  // rook
        clickMove(input, 48, 56);
        QCOMPARE(ui.fx.view.promotionsAsked, 1);
        // The file's own move Kd2 and the promotion are the two continuations of the starting
        // position.
        QCOMPARE(ui.files->browser().game().root()->variations().size(), size_t(2));
        QVERIFY(ui.moveListText().contains(QStringLiteral("(1. a8=R+)")));

        // A game in progress is never a study: the lock is off and moves are game moves.
        ui.fx.game->start_new_game();
        QVERIFY(!lock->isEnabled());
        QVERIFY(!ui.fx.game->toggle_study_edit());
        QVERIFY(ui.play(QStringLiteral("e2e4")));
        QCOMPARE(ui.fx.game->state().move_history, QStringList{"e2e4"});
        // The local input is destroyed before ui, whose controller still points to it, so the
        // pointer is cleared while both exist.
        ui.fx.game->setBoardInput(nullptr);
    }

    // A study board over a loaded game keeps that game as its tree: moves go into it as
    // variations, the set-up mode stays off, and leaving the study board also drops the game.
    void studyBoardOnALoadedGameWithLiveAnalysis()
    {
        StudyRig r;
        const QString path = r.fx.dir.filePath(QStringLiteral("one.pgn"));
        writeFile(path, "1. e4 e5 2. Nf3 Nc6 *\n");
        QVERIFY(r.files->load_pgn_path(path));
        QVERIFY(r.analysis->live()->toggle_analysis());
        QCOMPARE(r.lastAnalysisFen(), ChessBoard().fen());
        // The study button turns the board into a study board on the loaded game.
        QVERIFY(r.controls.studyButton->isEnabled());
        r.controls.studyButton->click();
        QVERIFY(r.fx.game->state().study_board_active);
        QVERIFY(r.fx.game->state().study_edit_mode);
        QVERIFY(r.fx.game->state().pgn_game_shown);
        QVERIFY(!r.fx.game->state().setup_position_active);
        QVERIFY(r.files->browser().hasGame());
        // Entering the study board switches live analysis off, so it has to be started again below
        // before requests can follow the moves.
        QVERIFY(!r.analysis->live()->isAnalyzing());  // analysis and review stopped
        QVERIFY(!r.controls.primaryButton->isEnabled());
        QVERIFY(!r.fx.game->selectors_enabled());
        QCOMPARE(r.controls.studyButton->text(), QStringLiteral("📕 ") + T("exit_study"));
        QVERIFY(!r.info.lockButton->isEnabled());  // edit mode belongs to the study board now
        QCOMPARE(r.info.lockButton->text(), QStringLiteral("🔓"));

        // Live analysis follows navigation and study moves.
        QVERIFY(r.analysis->live()->toggle_analysis());
        r.info.navForward->click();
        QCOMPARE(r.lastAnalysisFen(), fenAfter({"e2e4"}));
        clickMove(r.input, 50, 34);  // c7c5
        QCOMPARE(r.lastAnalysisFen(), fenAfter({"e2e4", "c7c5"}));
        QCOMPARE(r.fen(), fenAfter({"e2e4", "c7c5"}));
        QVERIFY(r.moveListText().startsWith(QStringLiteral("1. e4 e5 (1... c5)\n2. Nf3 Nc6")));
        // One step back from the variation's c5 leads to the move it branches from, 1. e4, and not
        // to the main line's e5.
        r.info.navBack->click();
        QCOMPARE(r.lastAnalysisFen(), fenAfter({"e2e4"}));
        QVERIFY(r.files->current_pgn_text().contains(QStringLiteral("1. e4 e5 ( 1... c5 ) 2. Nf3 Nc6")));
        QVERIFY(r.fx.game->state().move_history.isEmpty());

        // Leaving the study board leaves the game too.
        r.controls.studyButton->click();
        QVERIFY(!r.fx.game->state().study_board_active);
        QVERIFY(!r.files->browser().hasGame());
        QVERIFY(r.controls.primaryButton->isEnabled());
    }

    // Here no game is loaded, so the move list, the navigation buttons and the PGN text all work
    // on the book study's own tree, through the callbacks set in StudyRig.
    void studyTreeOfASetUpPositionInTheMoveList()
    {
        StudyRig r;
        QVERIFY(r.books->start_opening_book_study());
        QVERIFY(r.analysis->live()->toggle_analysis());
        clickMove(r.input, 12, 28);  // e2e4
        clickMove(r.input, 52, 36);  // e7e5
        QCOMPARE(r.moveListText(), QStringLiteral("1. e4 e5 "));
        QCOMPARE(r.lastAnalysisFen(), fenAfter({"e2e4", "e7e5"}));
        // The navigation steps through the study; the book study and the analysis follow.
        r.info.navBack->click();
        QCOMPARE(r.fen(), fenAfter({"e2e4"}));
        QCOMPARE(r.lastAnalysisFen(), fenAfter({"e2e4"}));
        // The depth is that of the shown position: after the step back it is one half-move from
        // the start, although the tree is two deep.
        QCOMPARE(r.books->studyWindow()->depthLabel()->text(), T("opening_study_depth") + ": 1 / 16");
        QCOMPARE(r.books->studyWindow()->candidateButtons().size(), 2);
        clickMove(r.input, 50, 34);  // c7c5: a variation, and its path in edit mode
        QCOMPARE(r.moveListText(), QStringLiteral("1. e4 e5 (1... c5) \n-> 1.e4 1...c5"));
        // The book's line with c7c5 ends there, so it has no further move to offer in this
        // position.
        QCOMPARE(r.books->studyWindow()->statusLabel()->text(), T("opening_study_out_of_book"));
        // A click on a move of the list shows it.
        const PgnNode *e5 = r.books->study().game().root()->mainContinuation()->mainContinuation();
        // Calls the list's signal directly, as a click on the move would, so no laid-out window is
        // needed.
        r.files->moveList()->nodeClicked(e5);
        QCOMPARE(r.books->study().shown(), e5);
        QCOMPARE(r.fen(), fenAfter({"e2e4", "e7e5"}));
        QCOMPARE(r.books->studyWindow()->candidateButtons().size(), 1);  // g1f3
        r.info.navFirst->click();
        QCOMPARE(r.fen(), ChessBoard().fen());
        r.info.navLast->click();
        // The last move means the end of the main line. The variation was added later but isn't
        // where this button leads.
        QCOMPARE(r.books->study().shown(), e5);
        // Saving writes the study with its variation.
        QVERIFY(r.files->current_pgn_text().contains(QStringLiteral("1. e4 e5 ( 1... c5 ) *")));
        // Leaving the study board: the list is empty again.
        r.controls.studyButton->click();
        QVERIFY(!r.fx.game->state().study_board_active);
        QCOMPARE(r.moveListText(), QString());
    }
};

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use. The include
// after it brings in the meta-object code for a Q_OBJECT class declared in a source file, without
// which it wouldn't link.
QTEST_MAIN(TestGameFilesUi)
#include "tst_gamefiles_ui.moc"
