// A real game reviewed by the real engine: every move classified, accuracy for both
// sides, the comment commands written and read back with the same classes, and two
// node-limited reviews (one thread, cleared hash) that agree move for move.
#include "analysis/gamereview.h"
#include "analysis/reviewlogic.h"
#include "engines/enginemanager.h"
#include "base/clocksource.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The path is built by joining adjacent string literals, so the build must define ZEL_STAGE_DIR
// and ZEL_SOURCE_DIR as quoted strings.
const QString kEngine = QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/ZEL_26.7");
const QString kGameFile = QStringLiteral(ZEL_SOURCE_DIR "/tests/data/analysis/lichess_db-sample-eval-clk.pgn");

// The main line of a one-game file without variations, as SAN with each move's comment.
// (Enough for this fixture; games in general go through the PGN reader.)
struct GameText {
    // Parallel lists: index i holds ply i + 1, and a move without a comment keeps an empty string
    // so the indexes stay aligned.
    QStringList san, comments;
};
// A file that can't be opened gives an empty GameText, which initTestCase then reports as 0 moves
// instead of 26.
GameText readFixture(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // MultilineOption lets ^ and $ match at each line, so every tag line goes; left in, the tags'
    // words would be read as moves.
    text.remove(QRegularExpression(QStringLiteral("^\\[.*\\]\\s*$"), QRegularExpression::MultilineOption));
    GameText g;
    // The brace alternative comes first, so a comment with spaces is taken whole into group 1 and
    // not split into words by group 2.
    static const QRegularExpression token(QStringLiteral("\\{([^}]*)\\}|(\\S+)"));
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // An empty comment captures nothing in group 1, hence the test on the whole token. Text
        // before the first move has no move to belong to and is dropped.
        if (m.capturedLength(1) || m.captured(0) == QLatin1String("{}")) {
            if (!g.comments.isEmpty())
                g.comments.last() = m.captured(1).trimmed();
            continue;
        }
        QString word = m.captured(2);
        // Only a move number standing alone, such as "12." or "12...", is skipped, so the fixture
        // needs a space between number and move.
        if (word.contains(QRegularExpression(QStringLiteral("^\\d+\\.+$"))) || word == "1-0" || word == "0-1"
            || word == "1/2-1/2" || word == "*")
            continue;
        word.remove(QRegularExpression(QStringLiteral("[?!]+$")));
        g.san << word;
        g.comments << QString();
    }
    return g;
}

// SAN can only be read against the current position, so the board is played along. One unreadable
// move empties the whole result, and the callers' size checks catch that.
QStringList toUci(const QStringList &san)
{
    QStringList out;
    ChessBoard b;
    for (const QString &s : san) {
        const auto m = b.parseSan(s);
        if (!m)
            return {};
        out << b.uci(*m);
        b.push(*m);
    }
    return out;
}

// The callbacks capture this, so an Engine must stay where it was built. review is declared last
// because it takes pointers to the other two, and it is therefore destroyed first.
struct Engine {
    EngineManager mgr{kEngine, QStringLiteral(ZEL_STAGE_DIR "/engines/ZEL_26.7/personality"), nullptr};
    SystemClockSource clock;
    GameReview review{&clock, &mgr};
    Engine()
    {
        mgr.setAnalysisCallback([this](AnalysisInfo i) { review.handle_analysis_update(i); });
        mgr.setGuiCallback([this](int job, std::optional<QString> m, AnalysisInfo i) {
            review.handle_search_result(job, m, i);
        });
    }
    // Returns true only for exactly one finished signal and no failed signal. The spies exist
    // before start(), so a signal sent during start() is counted too. When waitMs runs out the
    // review is still active and the result is false.
    bool run(std::vector<ReviewPosition> list, ReviewTiming t, int waitMs)
    {
        QSignalSpy finished(&review, &GameReview::finished);
        QSignalSpy failed(&review, &GameReview::failed);
        if (!review.start(std::move(list), t))
            return false;
        QElapsedTimer waited;
        waited.start();
        // The wait runs the event loop in slices of 200 ms, so an end by failure, which sends no
        // finished signal, is also noticed soon.
        while (review.isActive() && waited.elapsed() < waitMs)
            finished.wait(200);
        return finished.count() == 1 && failed.isEmpty();
    }
};

void printSummary(const char *title, const ReviewRecords &r)
{
    const SideSummary w = summarize_side(r, zel::WHITE), b = summarize_side(r, zel::BLACK);
    QStringList line;
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        line << QStringLiteral("%1:%2(%3)").arg(it.key()).arg(it->icon).arg(it->loss);
    qInfo().noquote() << title << QStringLiteral("white %1%  black %2%").arg(w.accuracy, 0, 'f', 1).arg(b.accuracy, 0, 'f', 1);
    qInfo().noquote() << line.join(QLatin1Char(' '));
}

}  // namespace

class TstEngineReview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nodeLimitedReviewIsComplete();
    void timedReviewOfTheOpening();
};

void TstEngineReview::initTestCase()
{
    // A skip in initTestCase skips the other tests of the class as well.
    if (!QFile::exists(kEngine))
        QSKIP("the engine is not built");
    const GameText g = readFixture(kGameFile);
    // 26 plies are 13 moves for each side; the expected counts below rest on this.
    QCOMPARE(g.san.size(), 26);
    QCOMPARE(toUci(g.san).size(), 26);
}

void TstEngineReview::nodeLimitedReviewIsComplete()
{
    const GameText g = readFixture(kGameFile);
    const auto list = build_review_positions(ChessBoard(), toUci(g.san));
    QCOMPARE(int(list.size()), 26);
    Engine e;
    QVERIFY(e.mgr.start());
    // A search on several threads can differ from run to run, which would break the move for move
    // comparison at the end.
    e.mgr.set_option("Threads", "1");
    e.mgr.set_option("Hash", "16");
    ReviewTiming t;
    // A node limit makes the work per search independent of the machine's speed. The 30 s timeout
    // holds for one search, the 180 s given to run() for the whole review.
    t.nodes = 30000;
    t.pause_ms = 0;
    t.clear_hash = true;
    t.search_timeout_ms = 30000;
    QVERIFY(e.run(list, t, 180000));
    // Kept as a copy, because the second run works on the same GameReview and replaces its
    // records.
    const ReviewRecords first = e.review.records();
    QCOMPARE(first.size(), 26);
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        QVERIFY2(is_known_review_tag(it->tag), qPrintable(it->tag));
        QVERIFY(it->evaluation_cp.has_value());
        QVERIFY(it->loss >= 0);
        // Lines are expected only where the move is doubtful and the engine wanted another one.
        // The refutation may be empty, so only its length is checked.
        if (is_doubtful_tag(it->tag) && it->best_move && *it->best_move != it->played_move) {
            QVERIFY(!it->best_line.isEmpty() && it->best_line.size() <= REVIEW_LINE_MAX_MOVES);
            QVERIFY(it->refutation.size() <= REVIEW_LINE_MAX_MOVES);
        }
    }
    const SideSummary w = summarize_side(first, zel::WHITE), b = summarize_side(first, zel::BLACK);
    QCOMPARE(w.moves, 13);
    QCOMPARE(b.moves, 13);
    QVERIFY(w.accuracy >= 0 && w.accuracy <= 100 && b.accuracy >= 0 && b.accuracy <= 100);
    printSummary("first review:", first);

    // The comment commands carry the classes through a save and a load.
    ChessBoard board;
    for (const ReviewPosition &p : list) {
        // Records are keyed by ply from 1 while the comment list counts from 0, hence p.ply - 1
        // below.
        const ReviewRecord &r = first[p.ply];
        QString comment = apply_eval_note(g.comments[p.ply - 1], *r.evaluation_cp, r.tag);
        if (r.best_move && r.best_san)
            comment = apply_best_move_note(comment, *r.best_move, QStringLiteral("Best: %1").arg(*r.best_san));
        const auto back = record_from_comment(comment, board, p.move_uci);
        QVERIFY(back);
        QCOMPARE(back->tag, r.tag);
        QCOMPARE(back->best_move, r.best_move);
        if (!is_mate_score(*r.evaluation_cp))
            QCOMPARE(back->evaluation_cp, r.evaluation_cp);
        QVERIFY(comment.contains("[%clk"));  // the user's part stays
        // Played only after the comment is read back, since record_from_comment gets the board as
        // it stood before the move.
        board.pushUci(p.move_uci);
    }

    // Same engine, same limit, hash cleared again: the same review.
    QVERIFY(e.run(list, t, 180000));
    const ReviewRecords second = e.review.records();
    printSummary("second review:", second);
    QCOMPARE(second.size(), 26);
    for (int ply = 1; ply <= 26; ++ply) {
        QCOMPARE(second[ply].tag, first[ply].tag);
        QCOMPARE(second[ply].loss, first[ply].loss);
        QCOMPARE(second[ply].evaluation_cp, first[ply].evaluation_cp);
        QCOMPARE(second[ply].best_move, first[ply].best_move);
    }
    QCOMPARE(summarize_side(second, zel::WHITE).accuracy, w.accuracy);
    QCOMPARE(summarize_side(second, zel::BLACK).accuracy, b.accuracy);
    e.mgr.stop();
}

void TstEngineReview::timedReviewOfTheOpening()
{
    // The timed form the program uses, on the first six moves at a short time per position.
    const GameText g = readFixture(kGameFile);
    auto list = build_review_positions(ChessBoard(), toUci(g.san).mid(0, 6));
    Engine e;
    QVERIFY(e.mgr.start());
    e.mgr.set_option("Threads", "1");
    ReviewTiming t;
    // Without a node limit the phases run by the clock: 6 moves × 2 phases × (300 + 50) ms is
    // about 4.2 s, well within the 60 s. How far a timed search gets varies, so only the classes'
    // validity is checked.
    t.phase_ms = 300;
    t.pause_ms = 50;
    QVERIFY(e.run(list, t, 60000));
    QCOMPARE(e.review.records().size(), 6);
    for (const ReviewRecord &r : e.review.records())
        QVERIFY(is_known_review_tag(r.tag));
    printSummary("timed review:", e.review.records());
    e.mgr.stop();
}

QTEST_GUILESS_MAIN(TstEngineReview)
#include "tst_enginereview.moc"
