// The program's competitions as a person meets them, on a 1600x1000 X display with the
// real engine: a rated game against a personality changes the player's rating, history
// and statistics and the personality file's "Elo" line (nothing else in the file); a
// preset tournament is created from its window, its computer games simulated, the
// player's game played on the board, and after a restart the event continues from the
// window. The HTML report is read back in headless Chromium (a participant named like a
// script tag shows as text). A watched game is stopped through the stop window with a
// draw. With ZEL_SCREENSHOT_DIR set, screenshots of the hub, the tournament form, the
// running event, the stop window, the match window and the report are saved there.

#include "waitfor.h"
#include "competitions_fixture.h"

#include "widgets/competitionservices.h"
#include "widgets/competitionwindows.h"
#include "widgets/customtournamentservices.h"
#include "widgets/customtournamentwindow.h"
#include "widgets/uitext.h"
#include "widgets/gameresultdialog.h"
#include "widgets/tournamentview.h"
#include "app/zelchessgui.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An unset variable gives an empty string, which switches the screenshots off.
QString shotDir()
{
    return qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
}

// A null widget is accepted and ignored. A failed save is merely logged, because a missing picture
// is no reason to fail the test.
void shot(QWidget *w, const QString &name)
{
    if (shotDir().isEmpty() || !w)
        return;
    QDir().mkpath(shotDir());
    // Gives pending paint events time to reach the screen, since the grab below copies what is
    // displayed there.
    QTest::qWait(150);
    const QString file = shotDir() + "/" + name + ".png";
    // The whole screen area of the window and its dialogs, as a person sees it.
    QScreen *screen = w->screen();
    const QRect r = w->frameGeometry();
    // Without a screen, or when the platform returns a null pixmap for the screen area, the widget
    // is rendered by itself instead; other windows lying over it are then absent from the picture.
    QPixmap p = screen ? screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()) : w->grab();
    if (p.isNull())
        p = w->grab();
    qInfo("screenshot %s: %s", qPrintable(file), p.save(file, "PNG") ? "saved" : "FAILED");
}

// topLevelWidgets() returns a list by value, so closing a dialog inside the loop does not disturb
// the iteration.
void closeResultDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<GameResultDialog *>(w); d && d->isVisible())
            d->close();
}

// The text has single quotes only, so it fits between the double quotes of a "Name" line without
// ending the value early.
const char *kHostile = "<script>document.title='pwned'</script>Evil";

}  // namespace

// One slot holds the whole story because each step builds on the ratings, history and event left
// by the step before it.
class TstCompetitionsXvfb : public QObject {
    Q_OBJECT
private slots:
    void ratedGameAndTournament();
};

void TstCompetitionsXvfb::ratedGameAndTournament()
{
    const QString stage = QString::fromUtf8(ZEL_STAGE_DIR);
    if (!QFileInfo(stage + "/engines/ZEL_26.7/ZEL_26.7").isExecutable())
        QSKIP("ZEL_26.7 is not staged in this build");
    // A private resource folder: the assets and the engine linked, personalities copied
    // (they get rewritten). Exactly five personalities in the Beginner range 500-800.
    QTemporaryDir res, base;
    const QString engineDir = res.filePath("engines/ZEL_26.7");
    const QString personality = engineDir + "/personality";
    QVERIFY(QDir().mkpath(personality));
    QVERIFY(QFile::link(stage + "/assets", res.filePath("assets")));
    QVERIFY(QFile::link(stage + "/engines/ZEL_26.7/ZEL_26.7", engineDir + "/ZEL_26.7"));
    QFile::link(stage + "/engines/ZEL_26.7/personality/books", personality + "/books");
    QMap<QString, QByteArray> original;
    for (const QString id : {"Velmar", "Bartolo", "Kiko", "ZEL_26.7_Tavrel"}) {
        original[id] = readFile(stage + "/engines/ZEL_26.7/personality/" + id + ".epr");
        QVERIFY(!original[id].isEmpty());
        writeFile(personality + "/" + id + ".epr", original[id]);
    }
    const QByteArray kiko = original["Kiko"];
    auto renamed = [&](const QByteArray &name, int elo) {
        QByteArray t = kiko;
        const int n = t.indexOf("\nName");
        t.replace(n + 1, t.indexOf('\n', n + 1) - n - 1, "Name = \"" + name + "\"");
        const int e = t.indexOf("\nElo");
        t.replace(e + 1, t.indexOf('\n', e + 1) - e - 1, "Elo = " + QByteArray::number(elo));
        return t;
    };
    writeFile(personality + "/Evil.epr", renamed(kHostile, 700));
    writeFile(personality + "/Pia.epr", renamed("Pia", 650));
    writeFile(personality + "/Quin.epr", renamed("Quin", 750));
    // A calibration table that moves no level: the windows show each personality's
    // calibrated strength, and the games play as they would without it.
    writeFile(personality + "/level_calibration.txt", "date = 2027-01-03\ntime control = 10+0.1\nlevel 2850 = 2850 0 0\n");

    LaunchOptions options;
    options.baseDir = base.path();
    options.resourceDir = res.path();
    options.player = QStringLiteral("Ada");
    {
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 20000));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GameController *game = window.game();
        CompetitionServices *competitions = window.competitions();
        QVERIFY(game && competitions);
        QVERIFY(window.engine_mgr()->isRunning());
        Settings &settings = window.session()->settings();
        settings.personality_dynamic_rating_enabled = true;

        // ---- a rated game against Velmar: one move each, then the player resigns.
        game->on_personality_changed("Velmar");
        QVERIFY(game->on_rated_changed(true));
        game->start_new_game();
        QVERIFY(game->execute_uci("e2e4", false));
        QVERIFY(waitFor([&] { return game->state().move_history.size() == 2; }, 30000));
        game->resign_game();
        QCOMPARE(game->state().last_game_result, QStringLiteral("0-1"));
        QCOMPARE(settings.player_elo, 1186);  // 1200 against 1250, lost: -14
        QCOMPARE(settings.player_history.size(), 1);
        QCOMPARE(get_player_stats(settings.player_history).losses, 1);
        // The profile's own rating moves; the shipped file stays as it was.
        QCOMPARE(readFile(personality + "/Velmar.epr"), original["Velmar"]);
        QCOMPARE(storedRating(window.session()->personalityRatings().file(), "Velmar"), 1264);
        shot(&window, "rated_game_result");
        closeResultDialogs();

        // ---- the tournament hub and the preset tournament form.
        competitions->open_tournament_hub();
        QVERIFY(waitFor([&] { return competitions->hubWindow() && competitions->hubWindow()->isVisible(); }, 5000));
        shot(competitions->hubWindow(), "tournament_hub");
        {
            // The hub's entries, in order; the custom engine tournament opens its window.
            QStringList entries;
            for (QPushButton *b : competitions->hubWindow()->findChildren<QPushButton *>())
                entries << b->objectName();
            QCOMPARE(entries, (QStringList{"classicTournament", "personalityMatch", "customEngineTournament", "careerMode", "closeHub"}));
            auto *custom = competitions->hubWindow()->findChild<QPushButton *>("customEngineTournament");
            QCOMPARE(custom->text(), T("custom_engine_tournament"));
            custom->click();
            QVERIFY(waitFor([&] { return !competitions->hubWindow(); }, 5000));
            CustomTournamentWindow *cw = window.customTournament()->window();
            QVERIFY(cw && cw->isVisible() && cw->formIsShown());
            cw->close();
            QVERIFY(waitFor([&] { return !window.customTournament()->window(); }, 5000));
            competitions->open_tournament_hub();
            QVERIFY(waitFor([&] { return competitions->hubWindow() && competitions->hubWindow()->isVisible(); }, 5000));
        }
        competitions->hubWindow()->findChild<QPushButton *>("classicTournament")->click();
        QVERIFY(waitFor([&] { return competitions->tournamentWindow() && competitions->tournamentWindow()->isVisible(); }, 5000));
        auto *tw = qobject_cast<PresetTournamentWindow *>(competitions->tournamentWindow());
        QVERIFY(tw->showsForm());
        tw->participantsBox()->setCurrentIndex(0);  // 6
        tw->timeBox()->setCurrentIndex(0);          // 5+0
        shot(tw, "tournament_form");
        tw->createButton()->click();
        QVERIFY(!tw->showsForm());
        PresetTournament &t = competitions->tournament();
        QCOMPARE(t.state().players.size(), 6);
        QVERIFY(t.state().player("Evil"));

        // ---- round 1: simulated, then the player's game on the board (one move, resigned).
        tw->simulateButton()->click();
        QVERIFY(tw->playButton()->isVisible());
        shot(tw, "tournament_standings_round1");
        tw->playButton()->click();
        QVERIFY(game->state().game_active);
        QVERIFY(game->state().tournament_controls_locked);
        auto tournamentButton = [&] {
            for (QPushButton *b : window.findChildren<QPushButton *>())
                if (b->text().endsWith(QStringLiteral(" Tournament")) && b->text().startsWith(QChar(0x265B)))
                    return b;
            return static_cast<QPushButton *>(nullptr);
        };
        QVERIFY(tournamentButton());
        QVERIFY(!tournamentButton()->isEnabled());
        if (game->state().human_side == QLatin1String("white")) {
            QVERIFY(game->execute_uci("d2d4", false));
            QVERIFY(waitFor([&] { return game->state().move_history.size() == 2; }, 30000));
        } else {
            QVERIFY(waitFor([&] { return game->state().move_history.size() == 1; }, 30000));
        }
        shot(&window, "tournament_player_game");
        game->resign_game();
        closeResultDialogs();
        QVERIFY(waitFor([&] { return competitions->tournamentWindow() && competitions->tournamentWindow()->isVisible(); }, 5000));
        QCOMPARE(t.state().current_round, 1);
        QVERIFY(!game->state().tournament_controls_locked);
        QVERIFY(tournamentButton()->isEnabled());
        QCOMPARE(settings.player_history.size(), 2);
        tw = qobject_cast<PresetTournamentWindow *>(competitions->tournamentWindow());
        shot(tw, "tournament_standings_round2");
        tw->view()->crosstable()->setFocus();
        shot(tw->view()->crosstable(), "tournament_crosstable");

        // ---- a watched game of round 2 stopped through the stop window with a draw.
        const PairingRef watched = *t.nextComputerPairing();
        tw->observeButton()->click();
        QVERIFY(waitFor([&] { return game->state().move_history.size() >= 2; }, 30000));
        game->handle_primary_action();
        QVERIFY(waitFor([&] { return competitions->stopWindow() && competitions->stopWindow()->isVisible(); }, 5000));
        QVERIFY(game->state().game_active && !game->state().game_finished);  // the window asks first
        shot(competitions->stopWindow(), "tournament_stop_window");
        qobject_cast<TournamentStopDialog *>(competitions->stopWindow())->choiceButton(TournamentStopChoice::Draw)->click();
        QVERIFY(waitFor([&] { return t.pairing(watched)->finished(); }, 5000));
        QCOMPARE(*t.pairing(watched)->result, QStringLiteral("1/2-1/2"));
        QCOMPARE(game->state().last_game_termination, QStringLiteral("adjudication"));
        QVERIFY(waitFor([&] { return competitions->tournamentWindow() && competitions->tournamentWindow()->isVisible(); }, 5000));
        tw = qobject_cast<PresetTournamentWindow *>(competitions->tournamentWindow());

        // ---- the match window.
        tw->close();
        QTest::qWait(50);
        competitions->open_personality_match();
        QVERIFY(waitFor([&] { return competitions->matchWindow() && competitions->matchWindow()->isVisible(); }, 5000));
        auto *mw = qobject_cast<PersonalityMatchDialog *>(competitions->matchWindow());
        QVERIFY(mw->listed().size() >= 7);
        shot(mw, "match_window");
        mw->close();
        window.close();
    }
    qInfo("first run closed");

    // ---- after a restart the event continues from the window.
    {
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        QVERIFY(waitFor([&] { return window.isVisible(); }, 20000));
        CompetitionServices *competitions = window.competitions();
        competitions->open_tournament();
        QVERIFY(waitFor([&] { return competitions->tournamentWindow() && competitions->tournamentWindow()->isVisible(); }, 5000));
        auto *tw = qobject_cast<PresetTournamentWindow *>(competitions->tournamentWindow());
        QVERIFY(!tw->showsForm());
        PresetTournament &t = competitions->tournament();
        QCOMPARE(t.state().current_round, 1);
        QVERIFY(tw->simulateButton()->isEnabled());
        tw->simulateButton()->click();
        QVERIFY(!t.nextComputerPairing());
        QCOMPARE(window.session()->settings().player_elo, t.state().player(HUMAN_PARTICIPANT_ID)->rating);
        // The standings table lists the hostile name literally.
        bool literal = false;
        for (int r = 0; r < tw->view()->standingsTable()->rowCount(); ++r)
            for (int c = 0; c < tw->view()->standingsTable()->columnCount(); ++c)
                if (auto *item = tw->view()->standingsTable()->item(r, c))
                    literal = literal || item->text().contains(QString::fromUtf8(kHostile));
        QVERIFY(literal);

        // ---- the HTML report in headless Chromium.
        const QString html = t.state().html_report_file;
        QVERIFY(QFileInfo::exists(html));
        const QString chromium = QStandardPaths::findExecutable("chromium");
        if (chromium.isEmpty()) {
            qWarning("chromium not installed: the HTML report is not checked in a browser");
        } else {
            QTemporaryDir profile;
            const QStringList common{"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-extensions",
                                     "--no-first-run", "--disable-background-networking",
                                     "--user-data-dir=" + profile.path()};
            QProcess p;
            p.start(chromium, common + QStringList{"--dump-dom", QUrl::fromLocalFile(html).toString()});
            QVERIFY(p.waitForFinished(90000));
            const QString dom = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY2(dom.contains("<table"), qPrintable(dom.left(400)));
            QVERIFY(dom.contains("Standings") && dom.contains("Crosstable") && dom.contains("Games and results"));
            QVERIFY(dom.contains("&lt;script&gt;document.title='pwned'&lt;/script&gt;Evil"));
            QVERIFY(!dom.contains("<script>document.title"));  // no element was made of it
            QVERIFY(!dom.contains("<title>pwned"));
            QVERIFY(dom.contains("Ada"));
            if (!shotDir().isEmpty()) {
                QProcess s;
                s.start(chromium, common + QStringList{"--window-size=1200,1400",
                                                       "--screenshot=" + shotDir() + "/tournament_report_chromium.png",
                                                       QUrl::fromLocalFile(html).toString()});
                QVERIFY(s.waitForFinished(90000));
            }
        }
        tw->close();
        window.close();
        qInfo("second run closing");
    }
}

QTEST_MAIN(TstCompetitionsXvfb)
#include "tst_competitions_xvfb.moc"
