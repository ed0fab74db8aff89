// The program with registered Debian peer engines, on a 1600x1000 X display: the
// opponent picker lists them, choosing fairymax (WinBoard) and then stockfish (UCI)
// makes each the playing engine, and each answers the person's move on the board; the
// settings window shows them in its External engines tab. With ZEL_SCREENSHOT_DIR set,
// the picker, the games and the tab are saved there as PNG.

#include "waitfor.h"
#include "game/gamesession.h"
#include "widgets/enginesettingstab.h"
#include "widgets/externalenginedialogs.h"
#include "widgets/externalengineservices.h"
#include "widgets/opponentpicker.h"
#include "widgets/settingswindow.h"
#include "widgets/uitext.h"
#include "app/zelchessgui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Does nothing unless the environment variable is set. A picture that cannot be saved is only
// logged as FAILED; it does not fail the test.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + ".png");
    const bool ok = w->grab().save(path, "PNG");
    qInfo("%s %s", ok ? "saved" : "FAILED", qPrintable(path));
}

// Searches all descendants and returns the first button whose text matches exactly, or null if
// there is none, so callers have to check the result.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

// One long test shares a single window for both engines, because switching from one running peer
// to the other is part of what is checked.
class TestExternalXvfb : public QObject {
    Q_OBJECT
private slots:
    void playPeerEnginesChosenInThePicker()
    {
        const QStringList peers{"/usr/games/fairymax", "/usr/games/stockfish"};
        // Both programs are needed, so one missing executable skips the whole test.
        for (const QString &p : peers)
            if (!QFileInfo(p).isExecutable())
                QSKIP(qPrintable(p + " is not installed"));
        // Declared before the window, so it is destroyed after it and the directory still exists
        // while the window shuts down.
        QTemporaryDir base;
        QJsonArray registry;
        registry.append(QJsonObject{{"id", "ext_fairymax"}, {"path", peers[0]}, {"id_name", "Fairy-Max 5.0b"},
                                    {"author", "H.G. Muller"}, {"protocol", "WB2"}, {"elo", "1900"},
                                    {"country", "Netherlands"}});
        registry.append(QJsonObject{{"id", "ext_stockfish"}, {"path", peers[1]}, {"id_name", "Stockfish 15.1"},
                                    {"author", "the Stockfish developers"}, {"protocol", "UCI"}, {"elo", "3500"},
                                    {"country", "Norway"}, {"uci_options", QJsonObject{{"Skill Level", "0"}}}});
        // The registry has to be in the base directory before the window is built, as it is
        // expected to be loaded by then. The explicit close matters: f lives to the end of the
        // test, so its destructor would write out buffered data too late.
        QFile f(base.filePath("external_uci_engines.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(registry).toJson());
        f.close();

        LaunchOptions options;
        options.baseDir = base.path();
        options.resourceDir = QString::fromUtf8(ZEL_STAGE_DIR);
        options.player = QStringLiteral("Ada");
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 15000));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ExternalEngineServices *ext = window.externalEngines();
        QVERIFY(ext);
        QCOMPARE(ext->registry().entries().size(), std::size_t(2));
        GameController *game = window.game();
        game->clock().choose_simple_control(60000, 0);  // a minute a side: the peers answer in seconds
        game->clock().reset_for_new_game();

        // The id is the registry id with "ext:" in front. Despite its name, reply holds no move:
        // it selects the extra checks for the first peer and names the screenshot.
        struct Peer {
            QString search, id, engineName, reply;
        };
        for (const Peer &peer : {Peer{"Fairy", "ext:ext_fairymax", "Fairy-Max", "fairymax"},
                                 Peer{"Stockfish", "ext:ext_stockfish", "Stockfish", "stockfish"}}) {
            ext->open_opponent_picker();
            OpponentPicker *picker = ext->openPicker();
            QVERIFY(picker);
            QVERIFY(QTest::qWaitForWindowExposed(picker));
            QVERIFY(picker->shownIds().contains(peer.id));
            if (peer.reply == "fairymax") {
                shot(picker, "opponent_picker");
                picker->setKind(OpponentKind::Engines);
                // The expected order is ascending: Fairy-Max is registered with 1900 and Stockfish
                // with 3500.
                QCOMPARE(picker->shownIds(), (QStringList{"ext:ext_fairymax", "ext:ext_stockfish"}));  // by rating
                QTest::qWait(100);
                shot(picker, "opponent_picker_engines");
                // The filter is put back so that the search below runs over all opponents, as it
                // does for the second peer.
                picker->setKind(OpponentKind::All);
            }
            picker->setSearchText(peer.search);
            // Typing the search text is enough to select the match; the test does not click a row
            // before pressing the button.
            QCOMPARE(picker->selectedId(), peer.id);
            // The button is looked up by its translated text, so the test does not depend on one
            // interface language.
            QPushButton *choose = buttonWithText(picker, T("choose_opponent"));
            QVERIFY(choose);
            choose->click();
            QVERIFY(waitFor([&] { return !ext->openPicker(); }, 15000));  // closed once the engine runs
            EngineClient *playing = window.session()->playing();
            QVERIFY(playing && playing->isRunning());
            QVERIFY2(playing->engine_id_name().contains(peer.engineName), qPrintable(playing->engine_id_name()));
            // mid(4) removes the "ext:" prefix: "ext:ext_fairymax" becomes "ext_fairymax", the
            // form used by the state and the registry.
            QCOMPARE(game->state().active_external_engine_id, peer.id.mid(4));
            QCOMPARE(game->plate(Side::Black).name, window.externalEngines()->registry().get(peer.id.mid(4))->id_name);

            game->start_new_game();
            QVERIFY(game->execute_uci("e2e4", false));
            // The person's e2e4 is the first entry, so a second one means that the engine's answer
            // was accepted on the board.
            QVERIFY2(waitFor([&] { return game->state().move_history.size() >= 2; }, 30000),
                     qPrintable(peer.engineName + " did not answer"));
            QTest::qWait(300);
            shot(&window, "game_against_" + peer.reply);
            // The game is ended before the next peer is chosen, so the switch does not happen in
            // the middle of play.
            game->resign_game();
            QVERIFY(game->state().game_finished);
            QTest::qWait(100);
            // Closes whatever visible modal window the end of the game brought up, without knowing
            // its class, so that it does not stay in front when the next picker or the settings
            // open.
            for (QWidget *w : QApplication::topLevelWidgets())  // the result dialog
                if (w != &window && w->isVisible() && w->isModal())
                    w->close();
        }

        window.open_settings();
        SettingsWindow *settings = nullptr;
        // The lambda both looks for the window and stores it, so the pointer is set as soon as the
        // wait succeeds. The picker below is found the same way.
        QVERIFY(waitFor([&] { return (settings = window.findChild<SettingsWindow *>()) != nullptr; }, 5000));
        QWidget *tab = settings->findChild<QWidget *>("externalEnginesTab");
        QVERIFY(tab);
        // The Engine tab's "change analysis engine" opens the registry's picker too.
        QVERIFY(settings->engineTab());
        // Emitting the signal stands in for a click, so what is tested is the connection from the
        // tab to the picker, not the button itself.
        emit settings->engineTab()->changeAnalysisEngineRequested();
        AnalysisEnginePicker *picker = nullptr;
        QVERIFY(waitFor([&] { return (picker = settings->findChild<AnalysisEnginePicker *>()) != nullptr; }, 5000));
        picker->reject();
        // indexOf gives -1 when the widget found by name is not itself a tab page, for example
        // when it sits inside another one; the last tab is then shown.
        settings->tabs()->setCurrentIndex(settings->tabs()->indexOf(tab) >= 0 ? settings->tabs()->indexOf(tab)
                                                                              : settings->tabs()->count() - 1);
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QTest::qWait(200);
        shot(settings, "settings_external_tab");
        settings->close();
        window.close();
    }
};

// Real widgets need a full QApplication and a display, unlike tests that start with the guiless
// macro.
QTEST_MAIN(TestExternalXvfb)
#include "tst_external_xvfb.moc"
