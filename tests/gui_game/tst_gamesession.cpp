// The session: profile switches keep both profiles as they were; engines stop together.

#include "scriptedengineclient.h"
#include "base/clocksource.h"
#include "game/gamesession.h"
#include "base/jsonfile.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestGameSession : public QObject {
    Q_OBJECT
private slots:
    void switchingProfileLeavesBothProfilesAsTheyWere()
    {
        QTemporaryDir dir;
        FakeClockSource clock;
        const QString settingsFile = dir.path() + "/zel_settings.json";
        QString anna, bruno;
        {
            GameSession s(dir.path(), settingsFile, clock);
            s.load({});
            anna = s.profiles().create_player_profile("Anna", "Italy", false);
            s.settings().player_elo = 1500;
            QVERIFY(s.save_settings());
            bruno = s.profiles().create_player_profile("Bruno", "France", false);
            s.settings().player_elo = 1300;
            QVERIFY(s.save_settings());
            QCOMPARE(s.settings().active_profile_id, bruno);

            QVERIFY(s.switch_profile(anna));
            QCOMPARE(s.settings().player_name, QStringLiteral("Anna"));
            QCOMPARE(s.settings().player_elo, 1500);
            // The restart's shutdown saves again: it must write Anna's own data.
            QVERIFY(s.save_settings());
        }
        GameSession again(dir.path(), settingsFile, clock);
        again.load({});
        QCOMPARE(again.settings().active_profile_id, anna);
        QCOMPARE(again.settings().player_name, QStringLiteral("Anna"));
        QCOMPARE(again.settings().player_country, QStringLiteral("Italy"));
        QCOMPARE(again.settings().player_elo, 1500);
        QVERIFY(again.switch_profile(bruno));
        QCOMPARE(again.settings().player_name, QStringLiteral("Bruno"));
        QCOMPARE(again.settings().player_country, QStringLiteral("France"));
        QCOMPARE(again.settings().player_elo, 1300);
        QVERIFY(!again.switch_profile("nobody"));
    }

    void personalityGoesOnlyToTheOwnEngine()
    {
        QTemporaryDir dir;
        FakeClockSource clock;
        GameSession s(dir.path(), dir.path() + "/zel_settings.json", clock);
        auto own = std::make_unique<ScriptedEngineClient>(&clock);
        auto ext = std::make_unique<ScriptedEngineClient>(&clock, "Other");
        ext->setOwnEngine(false);
        own->start();
        ext->start();
        s.send_personality(own.get(), "Velmar");
        s.send_personality(ext.get(), "Velmar");
        QCOMPARE(own->optionValue("Personality"), QStringLiteral("Velmar"));
        QVERIFY(ext->optionValue("Personality").isEmpty());
        s.apply_engine_settings(ext.get());
        QVERIFY(ext->optionValue("Talk").isEmpty());
        QCOMPARE(ext->optionValue("Hash"), QString::number(s.settings().hash));
        // No tablebase folder set: nothing is pushed; a stored one reaches the engine with its depth.
        QVERIFY(own->optionValue("SyzygyPath").isEmpty());
        s.settings().tablebase_path = QStringLiteral(" /data/syzygy ");
        s.settings().syzygy_probe_depth = 7;
        s.apply_engine_settings(own.get());
        QCOMPARE(own->optionValue("SyzygyPath"), QStringLiteral("/data/syzygy"));
        QCOMPARE(own->optionValue("SyzygyProbeDepth"), QStringLiteral("7"));
        auto *ownPtr = own.get();
        s.setPlaying(std::move(own));
        s.setSecond(std::move(ext));
        s.stop_engines();
        QVERIFY(!ownPtr->isRunning());
    }
};

QTEST_GUILESS_MAIN(TestGameSession)
#include "tst_gamesession.moc"
