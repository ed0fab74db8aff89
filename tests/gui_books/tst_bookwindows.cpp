// The book windows on the offscreen platform: the converter window on a small Polyglot
// book and on bad files, the books tab's values, and the opening study's flow through
// BookServices on a real game controller (fake clock).

#include "../gui_game/gametestsupport.h"
#include "widgets/bookservices.h"
#include "widgets/bookwidgets.h"
#include "widgets/settingswindow.h"
#include "widgets/uitext.h"
#include "persistence/usernotices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {
// Ends in a slash because the converter rows append bare file names to it.
const QString kData = QStringLiteral(ZEL_SOURCE_DIR "/tests/data/polyglot/");

// Joins a game fixture, a three-line book in a temporary folder and a BookServices that holds
// pointers into both. Since books is declared after f, window and dir, it is destroyed before
// them. The tests rely on the counts in the file: e4 occurs in three lines, e5 in two, c5 in one,
// and Nf3 once after e5.
struct StudyFixture {
    GameFixture f;
    QWidget window;
    QTemporaryDir dir;
    int saves = 0;
    std::unique_ptr<BookServices> books;
    QPushButton studyButton, newGameButton;

    StudyFixture()
    {
        const QString path = dir.path() + QStringLiteral("/mine.zbk");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e5 g1f3\n");
        // Flushes the buffered lines to disk, so that a later read by path finds the whole book.
        file.close();
        f.session->settings().gui_book_file = path;
        BookContext ctx;
        ctx.window = &window;
        ctx.settings = &f.session->settings();
        ctx.paths.resourceDir = QStringLiteral(ZEL_SOURCE_DIR "/data");
        ctx.paths.baseDir = dir.path();
        // Counts the requests to save instead of writing settings, so a test can tell how often a
        // change was stored.
        ctx.save = [this] { ++saves; };
        books = std::make_unique<BookServices>(ctx);
        // The struct is local to the constructor, but the buttons it points to are members and
        // live as long as the fixture.
        ControlsPanel controls;
        controls.studyButton = &studyButton;
        controls.primaryButton = &newGameButton;
        books->attachGame(*f.game, f.model, f.clock, controls);
    }
    // Needs a started study, because the study window is used without a null check. The list is
    // empty once the position has no continuation in the book.
    QStringList buttonTexts() const
    {
        QStringList t;
        for (QPushButton *b : books->studyWindow()->candidateButtons())
            t << b->text();
        return t;
    }
};
}  // namespace

class TestBookWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here keeps QTest from running the tests of this class, whose expected texts
        // partly come from T().
        const QStringList problems = LanguageCatalog::instance().load_external_language_catalogues(
            QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    // The start-up read runs on a worker and hands the book over; one that cannot be used
    // is switched off (and saved) with a notice for the user.
    void startupReadInTheBackground_data()
    {
        QTest::addColumn<QString>("file");  // empty: the fixture's good book
        QTest::newRow("good book") << QString();
        QTest::newRow("a device that never ends") << QStringLiteral("/dev/zero");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/book.zbk");
    }
    void startupReadInTheBackground()
    {
        QFETCH(QString, file);
        UserNotices::instance().clear();
        StudyFixture s;
        if (!file.isEmpty())
            s.f.session->settings().gui_book_file = file;
        // Switched on first, so that finding it off afterwards proves that the failed read changed
        // it.
        s.f.session->settings().gui_book_enabled = true;
        QSignalSpy loaded(s.books.get(), &BookServices::bookLoaded);
        s.books->load_gui_book_in_background();
        // wait() counts only signals that arrive after it starts. The result must therefore come
        // through the event loop, not during the call above.
        QVERIFY(loaded.wait(5000));
        const bool ok = loaded.first().at(1).toBool();
        // Success is expected just for the row that keeps the fixture's own book.
        QCOMPARE(ok, file.isEmpty());
        QCOMPARE(s.books->book().isLoaded(), ok);
        QCOMPARE(s.f.session->settings().gui_book_enabled, ok);
        QCOMPARE(s.saves, ok ? 0 : 1);
        QCOMPARE(UserNotices::instance().all().size(), ok ? 0 : 1);
        if (!ok)
            QCOMPARE(UserNotices::instance().all().first().key, QStringLiteral("book_switched_off"));
    }

    void converterWindowRunsAndReportsErrors_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");  // text in the status line
        QTest::newRow("small book") << kData + "gnuchess-smallbook.bin" << true << "1089";
        QTest::newRow("missing file") << kData + "no-such-book.bin" << false << "not found";
        QTest::newRow("not a book") << QStringLiteral(ZEL_SOURCE_DIR "/README.md") << false << "";
        QTest::newRow("start position absent") << kData + "lasker-trap.bin" << false << "";
    }
    void converterWindowRunsAndReportsErrors()
    {
        QFETCH(QString, input);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        BookConverterWindow w(dir.path(), nullptr);
        // The window proposes an output file in the folder it was given, which keeps the result
        // inside the temporary folder.
        QCOMPARE(w.outputField()->text(), dir.path() + "/converted.zbk");
        w.inputField()->setText(input);
        QSignalSpy done(&w, &BookConverterWindow::finishedRun);
        QSignalSpy converted(&w, &BookConverterWindow::converted);
        w.convertButton()->click();
        // This check and the next need the click to return before the result is handled: the
        // button stays locked while the conversion runs, and is free again after finishedRun.
        QVERIFY(!w.convertButton()->isEnabled());
        QCOMPARE(w.statusLabel()->text(), T("calculation"));
        QVERIFY(done.wait(60000));
        QCOMPARE(done.first().first().toBool(), ok);
        QVERIFY(w.convertButton()->isEnabled());
        // finishedRun comes after success and failure alike, while converted is emitted once and
        // only for a usable result.
        QCOMPARE(converted.size(), ok ? 1 : 0);
        QVERIFY(w.statusLabel()->text().contains(expected));
        QVERIFY(w.statusLabel()->styleSheet().contains(ok ? "#43d17a" : "#e94560"));
        if (ok) {
            QFile out(dir.path() + "/converted.zbk");
            QVERIFY(out.open(QIODevice::ReadOnly));
            QVERIFY(out.readLine().startsWith("# ZEL 26.7 Opening Book"));
        }
    }

    void emptyFieldsAreRefusedWithoutRunning()
    {
        BookConverterWindow w(QStringLiteral("/tmp"), nullptr);
        w.convertButton()->click();
        // Checked straight after the click with no event loop in between, so the refusal has to
        // happen within the click itself.
        QVERIFY(!w.running());
        QVERIFY(w.statusLabel()->text().startsWith(T("book_conversion_error", {{"error", ""}})));
    }

    void booksTabStoresParsedValues()
    {
        StudyFixture s;
        SettingsWindow w(s.f.session->settings(), nullptr);
        // Must come before the signals below, since BookServices is what stores the values the tab
        // reports.
        s.books->attachSettingsWindow(&w);
        auto *tab = w.findChild<BooksSettingsTab *>();
        QVERIFY(tab);
        QVERIFY(tab->pathField()->text().endsWith("mine.zbk"));
        Settings &st = s.f.session->settings();
        struct Row { const char *depth, *variety; int wantDepth, wantVariety; };
        // The order of rows matters: text that is no number leaves the stored value alone, so the
        // second row still expects 20 and 30 from the first. Numbers out of range are clamped,
        // depth to 1 to 80 and variety to 0 to 100: 200 becomes 80, -5 becomes 0, 0 becomes 1 and
        // 150 becomes 100.
        const Row rows[] = {{"20", "30", 20, 30}, {"abc", "x", 20, 30}, {"200", "-5", 80, 0}, {"0", "150", 1, 100}};
        for (const Row &r : rows) {
            emit tab->depthTyped(QString::fromLatin1(r.depth));
            emit tab->varietyTyped(QString::fromLatin1(r.variety));
            QCOMPARE(st.gui_book_depth, r.wantDepth);
            QCOMPARE(st.gui_book_variety, r.wantVariety);
        }
        // Flips the box, and the next line expects the setting to be on, so the test depends on it
        // starting off.
        tab->enabledBox()->setChecked(!st.gui_book_enabled);
        QVERIFY(st.gui_book_enabled);
        // Four rows with two signals each give eight saves, and the box gives the ninth. Further
        // saves are allowed.
        QVERIFY(s.saves >= 9);
        // Nothing waits here, so ticking the box must have read the book before setChecked
        // returned.
        QVERIFY(s.books->book().isLoaded());
        // The study button applies the tab and starts the study.
        tab->depthBox()->setCurrentText("12");
        // The last row left the depth at 1, so finding 12 afterwards shows that the new value was
        // applied.
        tab->studyButton()->click();
        QCOMPARE(st.gui_book_depth, 12);
        QVERIFY(s.books->book_study_active());
    }

    void openingStudyFlow()
    {
        StudyFixture s;
        // The test loads no book beforehand; the candidates must be there as soon as this call
        // returns.
        QVERIFY(s.books->start_opening_book_study());
        QVERIFY(s.f.game->state().study_board_active);
        QVERIFY(s.f.game->state().study_edit_mode);
        QVERIFY(s.books->studyWindow());
        QCOMPARE(s.buttonTexts(), QStringList{"e4   (3)"});
        QCOMPARE(s.f.model.studyArrows().size(), 1);
        // During the study this button serves as the exit, so it stays usable while the new game
        // button is locked.
        QVERIFY(s.studyButton.isEnabled());
        QCOMPARE(s.studyButton.text(), QStringLiteral("📕 ") + T("exit_study"));
        QVERIFY(!s.newGameButton.isEnabled());
        QCOMPARE(s.books->study().game().header("Event"), QStringLiteral("ZEL Opening Book Study"));

        // A candidate button plays the move on the study board.
        s.books->studyWindow()->candidateButtons().first()->click();
        QCOMPARE(s.f.model.board().fen(), ChessBoard::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")->fen());
        // After e4 two lines go on with e5 and one with c5. The extra parentheses keep the macro
        // from splitting the braced list at its comma.
        QCOMPARE(s.buttonTexts(), (QStringList{"e5   (2)", "c5   (1)"}));
        QCOMPARE(s.f.model.studyArrows().size(), 2);
        QCOMPARE(s.books->studyWindow()->depthLabel()->text(), T("opening_study_depth") + ": 1 / 16");

        // A move on the board goes to the study, not to a game.
        const ChessBoard b = s.f.model.board();
        s.f.game->commit_move(*b.parseUci("e7e5"), false);
        QVERIFY(s.f.game->state().move_history.isEmpty());
        QVERIFY(!s.f.game->state().game_active);
        QCOMPARE(s.books->study().history(), (QStringList{"e2e4", "e7e5"}));
        // Of the two lines with e4 e5, one ends there and the other continues with Nf3, hence a
        // single candidate with count 1.
        QCOMPARE(s.buttonTexts(), QStringList{"Nf3   (1)"});
        QVERIFY(s.books->studyWindow()->openingLabel()->text().startsWith("ECO "));

        // Out of book, then back and to the start.
        s.f.game->commit_move(*s.f.model.board().parseUci("b1c3"), false);
        QVERIFY(s.buttonTexts().isEmpty());
        QCOMPARE(s.books->studyWindow()->statusLabel()->text(), T("opening_study_out_of_book"));
        QVERIFY(s.f.model.studyArrows().isEmpty());
        s.books->study_back();
        QCOMPARE(s.buttonTexts(), QStringList{"Nf3   (1)"});
        s.books->study_reset();
        QCOMPARE(s.buttonTexts(), QStringList{"e4   (3)"});

        // Closing the window ends the book study; the study board stays.
        s.books->studyWindow()->close();
        QVERIFY(!s.books->book_study_active());
        QVERIFY(s.f.model.studyArrows().isEmpty());
        QVERIFY(s.f.game->state().study_board_active);
        // Going back and resetting move only the current position; the moves played stay in the
        // game tree, with e4 as the one branch at the root. The game also remains readable after
        // the window is closed.
        QCOMPARE(s.books->study().game().root()->variations().size(), size_t(1));

        // The study button leaves the study board.
        s.studyButton.click();
        QVERIFY(!s.f.game->state().study_board_active);
        QVERIFY(!s.f.game->state().setup_position_active);
        QCOMPARE(s.f.model.board().fen(), ChessBoard().fen());
        QCOMPARE(s.studyButton.text(), QStringLiteral("📖 ") + T("study_board"));
        QVERIFY(s.newGameButton.isEnabled());
        // Games work again; during a game the study cannot start.
        s.f.game->start_new_game();
        // The move gets a game under way, which is the condition under which the study must refuse
        // to start.
        QVERIFY(s.f.play("e2e4"));
        QVERIFY(!s.books->start_opening_book_study());
    }

    void studyBoardFromTheCurrentPosition()
    {
        StudyFixture s;
        QVERIFY(s.f.game->activate_setup_position("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
        // With no study open, the button starts one from the position on the board, which the FEN
        // header then records. The same button leaves it at the end of the test.
        s.studyButton.click();
        QVERIFY(s.f.game->state().study_board_active);
        QVERIFY(s.books->study().active());
        QCOMPARE(s.books->study().game().header("FEN"), QStringLiteral("4k3/P7/8/8/8/8/8/4K3 w - - 0 1"));
        // A promotion asks for the piece first, then the study takes the move.
        BoardInput input(&s.f.model, s.f.game.get());
        s.f.game->setBoardInput(&input);
        s.f.view.promotionPiece = 4;  // rook
        // Squares count from a1 as 0, eight to a rank: a7 is 6 * 8 + 0 = 48 and a8 is 7 * 8 + 0 =
        // 56. The pawn is moved by two clicks, first on its square and then on the target, not by
        // dragging.
        input.left_press(48);
        input.left_release(48);
        input.left_press(56);
        input.left_release(56);
        QCOMPARE(s.f.view.promotionsAsked, 1);
        // The final r is the rook chosen above, so the answer to the question reached the study's
        // move.
        QCOMPARE(s.books->study().history(), QStringList{"a7a8r"});
        QVERIFY(s.f.game->state().move_history.isEmpty());
        s.studyButton.click();
        // The controller holds a plain pointer to the local input, which is destroyed before the
        // fixture, so it is detached first.
        s.f.game->setBoardInput(nullptr);
        QVERIFY(!s.f.game->state().study_board_active);
    }
};

QTEST_MAIN(TestBookWindows)
#include "tst_bookwindows.moc"
