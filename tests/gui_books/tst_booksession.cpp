// The GUI book around the main board without a widget (BookSession): a read at once and
// what it tells, a book that cannot be used switched off once, the typed depth and
// variety, and the opening study's flow over a real game controller (fake clock): what
// the study window would be told, the arrows, and the study ending with a new game.
#include "../gui_game/gametestsupport.h"
#include "game/booksession.h"
#include "persistence/usernotices.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
struct Rig {
    GameFixture f;
    QTemporaryDir dir;
    int saves = 0;
    QStringList told;  // the signals a window would hear, in order
    std::unique_ptr<BookSession> books;

    Rig()
    {
        const QString path = dir.path() + QStringLiteral("/mine.zbk");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e5 g1f3\n");
        file.close();
        f.session->settings().gui_book_file = path;
        f.session->settings().gui_book_enabled = true;
        BookSessionContext ctx;
        ctx.settings = &f.session->settings();
        ctx.paths.resourceDir = QStringLiteral(ZEL_SOURCE_DIR "/data");
        ctx.paths.baseDir = dir.path();
        ctx.save = [this] { ++saves; };
        books = std::make_unique<BookSession>(ctx);
        books->attachGame(*f.game, f.model, f.clock);
        BookSession *b = books.get();
        QObject::connect(b, &BookSession::bookLoading, [this] { told << "loading"; });
        QObject::connect(b, &BookSession::bookLoadDone, [this] { told << "done"; });
        QObject::connect(b, &BookSession::bookLoadFailed, [this](const QString &m) { told << "failed: " + m; });
        QObject::connect(b, &BookSession::openingStudyStarted, [this] { told << "study started"; });
        QObject::connect(b, &BookSession::openingStudyEnded, [this] { told << "study ended"; });
        QObject::connect(b, &BookSession::openingStudyView,
                         [this](const QString &book, const QString &, const StudyBoard::BookView &view) {
                             QStringList moves;
                             for (const StudyBoard::Candidate &c : view.candidates)
                                 moves << c.san + QLatin1Char(' ') + QString::number(c.count);
                             told << book + ": " + moves.join(", ");
                         });
    }
};
}  // namespace

class TstBookSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    }
    void readAtOnce_data();
    void readAtOnce();
    void typedDepthAndVariety_data();
    void typedDepthAndVariety();
    void openingStudyFlow();
};

void TstBookSession::readAtOnce_data()
{
    QTest::addColumn<QString>("file");  // empty: the rig's good book
    QTest::addColumn<bool>("ok");
    QTest::newRow("good book") << QString() << true;
    QTest::newRow("not a regular file") << QStringLiteral("/dev/zero") << false;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/book.zbk") << false;
}

void TstBookSession::readAtOnce()
{
    QFETCH(QString, file);
    QFETCH(bool, ok);
    UserNotices::instance().clear();
    Rig rig;
    if (!file.isEmpty())
        rig.books->set_gui_book_file(file);
    QSignalSpy loaded(rig.books.get(), &BookSession::bookLoaded);
    QCOMPARE(rig.books->load_gui_book(), ok);
    QCOMPARE(rig.told.value(0), QString("loading"));
    QCOMPARE(rig.told.size(), 2);
    if (ok)
        QCOMPARE(rig.told.value(1), QString("done"));
    else
        QVERIFY2(rig.told.value(1).startsWith("failed: ") && rig.told.value(1).size() > 10, qPrintable(rig.told.value(1)));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(rig.f.session->settings().gui_book_enabled, ok);
    QCOMPARE(rig.saves, ok ? 0 : 1);
    QCOMPARE(UserNotices::instance().all().size(), ok ? 0 : 1);
    // The same book is not read again unless forced; a failed one is not switched off twice.
    rig.told.clear();
    QCOMPARE(rig.books->load_gui_book(), ok);
    const QStringList again = ok ? QStringList() : QStringList({"loading", rig.told.value(1)});
    QCOMPARE(rig.told, again);
    QCOMPARE(rig.saves, ok ? 0 : 1);
}

void TstBookSession::typedDepthAndVariety_data()
{
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("variety");
    QTest::addColumn<int>("storedDepth");
    QTest::addColumn<int>("storedVariety");
    QTest::newRow("in range") << "12" << "40" << 12 << 40;
    QTest::newRow("with blanks") << " 7 " << " 3" << 7 << 3;
    QTest::newRow("too large") << "200" << "150" << 80 << 100;
    QTest::newRow("too small") << "0" << "-5" << 1 << 0;
    QTest::newRow("no numbers") << "x" << "" << -1 << -1;  // unchanged
}

void TstBookSession::typedDepthAndVariety()
{
    QFETCH(QString, depth);
    QFETCH(QString, variety);
    QFETCH(int, storedDepth);
    QFETCH(int, storedVariety);
    Rig rig;
    Settings &s = rig.f.session->settings();
    const int depthBefore = s.gui_book_depth, varietyBefore = s.gui_book_variety;
    rig.books->applyDepth(depth);
    rig.books->applyVariety(variety);
    QCOMPARE(s.gui_book_depth, storedDepth < 0 ? depthBefore : storedDepth);
    QCOMPARE(s.gui_book_variety, storedVariety < 0 ? varietyBefore : storedVariety);
}

void TstBookSession::openingStudyFlow()
{
    {
        // Not while a game runs.
        Rig running;
        running.f.game->on_mode_changed("human_vs_human");
        QVERIFY(running.f.play("e2e4"));
        QVERIFY(!running.books->start_opening_book_study());
        QVERIFY(running.told.isEmpty());
    }
    Rig rig;
    QVERIFY(rig.books->start_opening_book_study());
    QVERIFY(rig.f.game->state().study_board_active);
    QCOMPARE(rig.told, QStringList({"loading", "done", "study started", "mine.zbk: e4 3"}));
    QCOMPARE(rig.f.model.studyArrows().size(), 1);
    // A move on the board goes into the study; its continuations are shown.
    rig.told.clear();
    QVERIFY(rig.books->_play_study_move(*ChessBoard().parseUci("e2e4")));
    QCOMPARE(rig.told, QStringList({"mine.zbk: e5 2, c5 1"}));
    QCOMPARE(rig.f.model.studyArrows().size(), 2);
    QCOMPARE(rig.f.model.board().fen(), ChessBoard::fromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")->fen());
    QVERIFY(rig.books->studyGame());
    rig.books->study_back();
    QCOMPARE(rig.f.model.board().fen(), ChessBoard().fen());

    // The controller leaves the study board (a new game): the study ends with it.
    rig.told.clear();
    rig.f.game->leave_study_board();
    QVERIFY(!rig.books->book_study_active());
    QVERIFY(rig.told.contains("study ended"));
    QVERIFY(rig.f.model.studyArrows().isEmpty());
    QVERIFY(!rig.books->studyGame());
}

QTEST_MAIN(TstBookSession)
#include "tst_booksession.moc"
