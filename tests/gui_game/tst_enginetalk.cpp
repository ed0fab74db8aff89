// Whose words an engine's talk message is (enginetalk::speaker): not shown with talk off,
// from no sender or from the own analysis engine; the playing engine speaks as the
// participant on its plate; any other engine under its own name, or the own engine's when
// it reports none. Real game controller, scripted engines.
#include "game/enginetalk.h"
#include "gametestsupport.h"

#include <QtTest>

class TstEngineTalk : public QObject {
    Q_OBJECT
private slots:
    void speaker_data();
    void speaker();
};

void TstEngineTalk::speaker_data()
{
    QTest::addColumn<QString>("sender");  // "playing", "analysis", "other", "nameless", "none"
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("talk");
    QTest::addColumn<QString>("shown");   // "-": not shown; "plate": the engine's plate name
    QTest::newRow("talk off") << "playing" << "human_vs_zel" << false << "-";
    QTest::newRow("no sender") << "none" << "human_vs_zel" << true << "-";
    QTest::newRow("the own analysis engine") << "analysis" << "human_vs_zel" << true << "-";
    QTest::newRow("against the person: the opponent's plate") << "playing" << "human_vs_zel" << true << "plate";
    QTest::newRow("two people: its own name") << "playing" << "human_vs_human" << true << "ZEL 26.7";
    QTest::newRow("another engine: its own name") << "other" << "human_vs_zel" << true << "Peer 1.0";
    QTest::newRow("a nameless engine: the own engine's name") << "nameless" << "human_vs_zel" << true << "ZEL own";
}

void TstEngineTalk::speaker()
{
    QFETCH(QString, sender);
    QFETCH(QString, mode);
    QFETCH(bool, talk);
    QFETCH(QString, shown);
    GameFixture f;
    f.session->settings().talk_enabled = talk;
    f.game->on_mode_changed(mode);
    ScriptedEngineClient other(&f.clock, "Peer 1.0"), nameless(&f.clock, "");
    const EngineClient *from = sender == "playing"    ? f.session->playing()
                               : sender == "analysis" ? f.session->analysis()
                               : sender == "other"    ? static_cast<const EngineClient *>(&other)
                               : sender == "nameless" ? static_cast<const EngineClient *>(&nameless)
                                                      : nullptr;
    if (shown == "plate") {
        const Side engineSide = f.game->person_side() == Side::White ? Side::Black : Side::White;
        shown = f.game->plate(engineSide).name;
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown != "ZEL 26.7");  // the personality's name, not the program's
    }
    const std::optional<QString> name =
        enginetalk::speaker(*f.session, *f.game, from, f.session->analysis(), "ZEL own");
    QCOMPARE(name.value_or("-"), shown);
}

QTEST_GUILESS_MAIN(TstEngineTalk)
#include "tst_enginetalk.moc"
