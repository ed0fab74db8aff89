// Whole games through the game controller between the own engine and a Debian peer
// engine (WinBoard fairymax, UCI stockfish), run to their end at a short time control:
// the peer's client is made from a registry entry as the program makes it, plays Black
// in an automatic match, and every end is one the rules give (never an engine failure).

#include "../gui_game/gametestsupport.h"

#include "engines/enginemanager.h"
#include "engines/externalengineclients.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

class TestPeerGame : public QObject {
    Q_OBJECT
private slots:
    void gameAgainstPeer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("protocol");
        QTest::newRow("fairymax (WinBoard)") << "/usr/games/fairymax" << "" << "WB2";
        QTest::newRow("stockfish (UCI)") << "/usr/games/stockfish" << "" << "UCI";
    }
    void gameAgainstPeer()
    {
        QFETCH(QString, path);
        QFETCH(QString, parameters);
        QFETCH(QString, protocol);
        const QString stage = QString::fromUtf8(ZEL_STAGE_DIR);
        const QString ownPath = stage + "/engines/ZEL_26.7/ZEL_26.7";
        const QString personalities = stage + "/engines/ZEL_26.7/personality";
        if (!QFileInfo(path).isExecutable())
            QSKIP(qPrintable(path + " is not installed"));
        if (!QFileInfo(ownPath).isExecutable())
            QSKIP("the own engine is not staged");

        QTemporaryDir dir;
        SystemClockSource clock;
        GameSession session(dir.path(), dir.path() + "/zel_settings.json", clock);
        session.settings().clock_turn_tolerance_ms = 0;
        session.settings().threads = 1;
        session.settings().hash = 16;
        auto own = std::make_unique<EngineManager>(ownPath, personalities, nullptr);
        EngineClient *white = own.get();
        session.setPlaying(std::move(own));
        QVERIFY(white->start());
        session.apply_engine_settings(white);

        ExternalEngineEntry entry;
        entry.id = "ext_peer";
        entry.path = path;
        entry.command_line_parameters = parameters;
        entry.protocol = protocol;
        auto peer = new_external_engine_manager(entry, nullptr, nullptr, {}, {}, "Match UCI");
        EngineClient *black = peer.get();
        QVERIFY2(black->start(), "the peer engine did not start");
        configure_external_engine(black, &entry, session.settings());
        session.setSecond(std::move(peer));

        BoardModel model;
        RecordingView view;
        GameController game(session, model, view, personalities);
        QStringList archived;
        game.hooks().archive_game.listen([&](const FinishedGame &g) { archived << g.result + ' ' + g.termination; });
        game.clock().choose_simple_control(20000, 200);  // 20 s + 0.2 s a side
        game.clock().reset_for_new_game();
        game.start_match_game("ZEL_26.7_Tavrel", "ext:" + entry.id);
        QVERIFY(game.state().game_active);

        QElapsedTimer wall;
        wall.start();
        while (!game.state().game_finished && wall.elapsed() < 150000)
            QTest::qWait(20);
        QVERIFY2(game.state().game_finished, "the game did not end in time");
        QCOMPARE(archived.size(), 1);
        QVERIFY2(!archived.first().contains("engine failure"), qPrintable(archived.first()));
        QVERIFY(game.state().move_history.size() >= 2);
        // Both engines' thinking came with their moves (the peer's as WinBoard or UCI telemetry).
        QVERIFY(game.state().move_uci_info.size() >= 2);
        qInfo("%s: %lld plies, %s", qPrintable(black->engine_id_name()), qlonglong(game.state().move_history.size()),
              qPrintable(archived.first()));
        session.stop_engines();
    }
};

QTEST_GUILESS_MAIN(TestPeerGame)
#include "tst_peergame.moc"
