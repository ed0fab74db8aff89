// The tournament view over the hand-worked round robin: standings in order with CSR,
// points, SB and performance, the crosstable cells, the rounds, names shown as text; a
// screenshot (offscreen, or under Xvfb) goes to the test's working folder.

#include "widgets/tournamentview.h"

#include "competitions/presettournament.h"
#include "persistence/languagecatalog.h"

#include "competitions_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// Plays the first two rounds of a four-player round robin from a results table, then hands the
// view a copy of the tournament's state and reads back its headline, standings, crosstable and
// rounds text. The personality files come first, then the catalogue, the ratings and the
// tournament, since each is built from the one before.
class TstTournamentView : public QObject {
    Q_OBJECT
private slots:
    void roundRobinOfFour();
};

void TstTournamentView::roundRobinOfFour()
{
    QVERIFY(LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages").isEmpty());
    const QJsonObject table = readTable("rr4.json");
    QTemporaryDir dir;
    writeTablePersonalities(table, dir.filePath("personality"));
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(dir.filePath("personality"));
    RatingStore ratings(catalogue);
    ratings.setPersonalityDynamicRating(true);
    PresetTournament t(catalogue, ratings,
                       {dir.filePath("zeldb/tournament_state.json"), dir.filePath("zeldb/tournament_history.jsonl"),
                        dir.filePath("tournaments")});
    PresetTournament::CreateOptions o;
    o.category = 4;
    o.candidates = {"A", "B", "C", "D"};
    o.participants = 4;
    o.includePlayer = false;
    // Results are looked up by round and board index, so the seating has to stay in the order A,
    // B, C, D; a shuffle would give them to other pairings.
    o.shuffle = false;
    QVERIFY(t.create_tournament(o));
    // Two rounds played: the view of a running event.
    const QJsonArray rounds = table.value("rounds").toArray();
    // Four players meet in three rounds of two games. Stopping after two leaves round 3 current,
    // which the headline and the rounds text are checked for.
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 2; ++i)
            QVERIFY(t.recordGame({r, i}, rounds[r].toArray()[i].toObject().value("result").toString()));
    TournamentState s = t.state();
    // The state is a local copy, so the new name reaches the view but not the tournament.
    s.players[3].name = "<b>Dino</b>";  // shown literally

    TournamentView view;
    view.resize(760, 640);
    view.setState(s, [](const QString &) { return 2; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.headline(), QString("Premier Club Masters\nRound Robin \u00B7 Strong Club \u00B7 10+0 \u00B7 Round 3 of 3"));
    QTableWidget *st = view.standingsTable();
    QCOMPARE(st->rowCount(), 4);
    QCOMPARE(st->item(0, 2)->text(), QString("Alba"));          // 2 points
    QCOMPARE(st->item(0, 4)->text(), QString("2.0"));
    QCOMPARE(st->item(0, 3)->text(), QString("1532 \u00B1394 (2)"));
    QCOMPARE(st->horizontalHeaderItem(5)->text(), QString("SB"));
    QVERIFY(!st->accessibleName().isEmpty());
    QTableWidget *ct = view.crosstable();
    // Two leading columns and one per player make six, so column 2 of row 0 is the leader against
    // himself.
    QCOMPARE(ct->columnCount(), 6);
    QCOMPARE(ct->item(0, 2)->text(), QString("-"));
    QVERIFY(view.roundsText()->toPlainText().contains("Round 3  < current"));
    // Had the name been taken as markup, the plain text would hold Dino without the tags.
    QVERIFY(view.roundsText()->toPlainText().contains("<b>Dino</b>"));
    const QString shot = QDir::current().filePath("tournament_view.png");
    QVERIFY(view.grab().save(shot));
    qInfo("screenshot: %s", qPrintable(shot));
}

QTEST_MAIN(TstTournamentView)
#include "tst_tournamentview.moc"
