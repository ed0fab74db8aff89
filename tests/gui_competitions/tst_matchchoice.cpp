// The personality match window's choice on the main board (matchchoice): the first offer
// (the board's last computer pairing, else the window's last start; an unknown participant
// is the current personality; the time within its range) and whether a match may start.
// Real game controller and personalities, scripted engines.
#include "boardgames/matchchoice.h"
#include "competitions/participants.h"
#include "gametestsupport.h"

#include <QtTest>

namespace {
// ZEL_SOURCE_DIR is filled in at compile time, so the tests read the personalities from the source
// tree, which must still be there when they run.
const QString kPersonalities = QString::fromUtf8(ZEL_SOURCE_DIR) + "/data/engines/ZEL_26.7/personality";
}

// Qt Test runs initial and mayStart once for each row of their _data slot. Each run builds its own
// GameFixture, so settings and board state from one row can't leak into the next.
class TstMatchChoice : public QObject {
    Q_OBJECT
private slots:
    void initial_data();
    void initial();
    void theBoardsLastPairingFirst();
    void mayStart_data();
    void mayStart();
};

void TstMatchChoice::initial_data()
{
    QTest::addColumn<QString>("white");
    QTest::addColumn<QString>("black");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("increment");
    QTest::addColumn<QString>("offeredWhite");
    QTest::addColumn<QString>("offeredBlack");
    QTest::addColumn<int>("offeredMinutes");
    QTest::addColumn<int>("offeredIncrement");
    QTest::newRow("the window's last start") << "Amara" << "Bogdan" << 15 << 10 << "Amara" << "Bogdan" << 15 << 10;
    // Neither "Gone" nor the empty name is found in the catalogue, so both sides become Aurora,
    // while 5+0 is in range and stays as it is.
    QTest::newRow("unknown participants: the current one") << "Gone" << "" << 5 << 0 << "Aurora" << "Aurora" << 5 << 0;
    // Minutes are raised from 0 to 1 and the increment from -5 to 0; the known names are kept.
    QTest::newRow("too short, no negative increment") << "Amara" << "Bogdan" << 0 << -5 << "Amara" << "Bogdan" << 1 << 0;
    // Both values are cut to their upper limits: 500 minutes to 180, 4000 to 3600 for the
    // increment.
    QTest::newRow("too long") << "Amara" << "Bogdan" << 500 << 4000 << "Amara" << "Bogdan" << 180 << 3600;
}

void TstMatchChoice::initial()
{
    QFETCH(QString, white);
    QFETCH(QString, black);
    QFETCH(int, minutes);
    QFETCH(int, increment);
    QFETCH(QString, offeredWhite);
    QFETCH(QString, offeredBlack);
    QFETCH(int, offeredMinutes);
    QFETCH(int, offeredIncrement);
    GameFixture f;
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(kPersonalities);
    Settings &s = f.session->settings();
    // No row stores Aurora as a participant, so seeing it in the offer proves the fallback was
    // taken.
    s.current_personality = "Aurora";
    s.last_match_settings = {white, black, minutes, increment, true, true};
    const LastMatchSettings offer = matchchoice::initial(catalogue, s, *f.game);
    QCOMPARE(offer.white, offeredWhite);
    QCOMPARE(offer.black, offeredBlack);
    QCOMPARE(offer.minutes, offeredMinutes);
    QCOMPARE(offer.increment, offeredIncrement);
    // Both flags were stored as true and must survive in every row, even where names or times were
    // replaced.
    QVERIFY(offer.dynamic_rating);
    QVERIFY(offer.chess960);
}

void TstMatchChoice::theBoardsLastPairingFirst()
{
    GameFixture f;
    ParticipantCatalogue catalogue;
    catalogue.load_personalities(kPersonalities);
    Settings &s = f.session->settings();
    // The stored pair differs from the pair started below, so the offer shows which source it came
    // from.
    s.last_match_settings.white = "Amara";
    s.last_match_settings.black = "Bogdan";
    f.game->start_match_game("Bartolo", "Akosua");
    // Checks that the board really holds the pairing first; if not, the test stops here instead of
    // blaming the offer.
    QCOMPARE(f.game->state().match_personalities[0], QString("Bartolo"));
    const LastMatchSettings offer = matchchoice::initial(catalogue, s, *f.game);
    QCOMPARE(offer.white, QString("Bartolo"));
    QCOMPARE(offer.black, QString("Akosua"));
}

void TstMatchChoice::mayStart_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("black");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("increment");
    QTest::addColumn<bool>("starts");
    QTest::newRow("a good choice") << false << "Bogdan" << 10 << 5 << true;
    // The limits are inclusive: 180 and 3600 pass here, while 181 and 3601 are refused below.
    QTest::newRow("the limits") << false << "Bogdan" << 180 << 3600 << true;
    QTest::newRow("the other limits") << false << "Bogdan" << 1 << 0 << true;
    // Same choice as the first row, so only the pending flag can cause the refusal.
    QTest::newRow("a tournament game waits") << true << "Bogdan" << 10 << 5 << false;
    QTest::newRow("no opponent") << false << "" << 10 << 5 << false;
    // Out-of-range times are refused here, not adjusted as in the first offer, where 0 minutes
    // becomes 1.
    QTest::newRow("no minutes") << false << "Bogdan" << 0 << 5 << false;
    QTest::newRow("over three hours") << false << "Bogdan" << 181 << 5 << false;
    QTest::newRow("negative increment") << false << "Bogdan" << 10 << -1 << false;
    QTest::newRow("increment over an hour") << false << "Bogdan" << 10 << 3601 << false;
}

void TstMatchChoice::mayStart()
{
    QFETCH(bool, pending);
    QFETCH(QString, black);
    QFETCH(int, minutes);
    QFETCH(int, increment);
    QFETCH(bool, starts);
    GameFixture f;
    // White is fixed, so the result depends only on the row's own values.
    QCOMPARE(matchchoice::mayStart(*f.game, pending, {"Amara", black, minutes, increment, false, false}), starts);
}

QTEST_GUILESS_MAIN(TstMatchChoice)
#include "tst_matchchoice.moc"
