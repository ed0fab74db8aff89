// The main board's own clock kept around a competition game (FreePlayClock): each kind of
// free-play control comes back as the settings keep it, with the Chess960 start, the
// rated flag and the clock rules; the first kept control wins; a restored saved game
// comes back to the settings' control. Real game controller, fake clock.
#include "boardgames/freeplayclock.h"
#include "gametestsupport.h"

#include <QtTest>

class TstFreePlayClock : public QObject {
    Q_OBJECT
private slots:
    void backAfterACompetitionGame_data();
    void backAfterACompetitionGame();
    void firstKeptWinsAndSettingsControl();
};

void TstFreePlayClock::backAfterACompetitionGame_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("gameMode");
    QTest::addColumn<bool>("ratedSetting");
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("increment");
    QTest::addColumn<qint64>("delay");
    QTest::addColumn<bool>("rated");
    // base, increment, delay -1: the phases, as the settings keep them.
    QTest::newRow("simple 5+3, rated against the engine") << "simple" << "human_vs_zel" << true << qint64(300'000)
                                                         << qint64(3'000) << qint64(0) << true;
    QTest::newRow("simple, two people: never rated") << "simple" << "human_vs_human" << true << qint64(300'000)
                                                    << qint64(3'000) << qint64(0) << false;
    QTest::newRow("simple delay 10 min, 2 s") << "delay" << "human_vs_zel" << false << qint64(600'000) << qint64(0)
                                              << qint64(2'000) << false;
    QTest::newRow("Bronstein 10 min, 2 s") << "bronstein" << "human_vs_zel" << true << qint64(600'000) << qint64(0)
                                           << qint64(2'000) << true;
    QTest::newRow("hourglass 3 min") << "hourglass" << "human_vs_zel" << false << qint64(180'000) << qint64(0)
                                     << qint64(0) << false;
    QTest::newRow("phases") << "phases" << "human_vs_zel" << false << qint64(-1) << qint64(-1) << qint64(-1)
                            << false;
}

void TstFreePlayClock::backAfterACompetitionGame()
{
    QFETCH(QString, mode);
    QFETCH(QString, gameMode);
    QFETCH(bool, ratedSetting);
    QFETCH(qint64, base);
    QFETCH(qint64, increment);
    QFETCH(qint64, delay);
    QFETCH(bool, rated);
    GameFixture f;
    Settings &s = f.session->settings();
    s.rated_game = ratedSetting;
    s.base_delay_ms = delay;
    s.continue_after_time = false;
    s.clock_turn_tolerance_ms = 400;
    GameClock &gc = f.game->clock();
    if (mode == "simple")
        gc.choose_simple_control(base, increment);
    else if (mode == "phases")
        gc.set_phased_time_control(*phasesFromJson(s.time_control_phases));
    else
        gc.set_delay_time_control(mode, int(base / 60000), int(delay / 1000));
    const std::array<TimePhase, 3> phases = gc.time_control_phases();
    const qint64 keptBase = gc.base_white_time_ms();
    f.game->on_mode_changed(gameMode);
    f.game->set_chess960(false);
    s.rated_game = ratedSetting;  // the mode change writes its own

    FreePlayClock kept;
    QVERIFY(!kept.kept());
    kept.remember(*f.game);
    QVERIFY(kept.kept());
    // The competition game's own control and rules.
    gc.choose_simple_control(60'000, 1'000);
    gc.set_turn_tolerance_ms(0);
    f.game->set_chess960(true);
    f.game->set_rated_game(true);
    f.game->set_continue_after_time(true);

    kept.restore(*f.game, s);
    QVERIFY(!kept.kept());
    QCOMPARE(gc.time_control_mode(), mode);
    QCOMPARE(gc.base_white_time_ms(), keptBase);
    if (mode == "phases") {
        QVERIFY(gc.time_control_phases() == phases);
    } else {
        QCOMPARE(gc.base_increment_ms(), increment);
        QCOMPARE(gc.delay_ms(), delay);
    }
    QVERIFY(!f.game->state().chess960_enabled);
    QCOMPARE(f.game->state().rated_game, rated);
    QVERIFY(!f.game->state().continue_after_time);
    QCOMPARE(gc.clock_turn_tolerance_ms(), 400);
    // Once only: a second restore changes nothing.
    gc.choose_simple_control(60'000, 1'000);
    kept.restore(*f.game, s);
    QCOMPARE(gc.base_white_time_ms(), qint64(60'000));
}

void TstFreePlayClock::firstKeptWinsAndSettingsControl()
{
    GameFixture f;
    Settings &s = f.session->settings();
    GameClock &gc = f.game->clock();
    gc.choose_simple_control(300'000, 2'000);
    FreePlayClock kept;
    kept.remember(*f.game);
    // The next game of the same event does not replace the board's own control.
    gc.choose_simple_control(60'000, 0);
    kept.remember(*f.game);
    kept.restore(*f.game, s);
    QCOMPARE(gc.base_white_time_ms(), qint64(300'000));
    QCOMPARE(gc.base_increment_ms(), qint64(2'000));
    // A restored saved game: the board comes back to the settings' control, not the one
    // the saved game brought.
    s.time_control_mode = "simple";
    s.base_white_time_ms = 900'000;
    s.base_increment_ms = 10'000;
    s.chess960_enabled = true;
    gc.choose_simple_control(60'000, 0);
    kept.remember(*f.game);
    kept.rememberSettings(s);
    kept.restore(*f.game, s);
    QCOMPARE(gc.base_white_time_ms(), qint64(900'000));
    QCOMPARE(gc.base_increment_ms(), qint64(10'000));
    QVERIFY(f.game->state().chess960_enabled);
}

QTEST_GUILESS_MAIN(TstFreePlayClock)
#include "tst_freeplayclock.moc"
