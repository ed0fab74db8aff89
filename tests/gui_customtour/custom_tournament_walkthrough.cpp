// A custom tournament as a person meets it, through the program's windows on an X display
// with the real engines: stockfish, toga2 and fairymax registered beside two personalities.
// A gauntlet at 1+0 is composed in the form (the engines ticked), every game watched on the
// board to the end; then a Swiss of the same five is stopped during a game by closing the
// program (the question answered yes), the program reopened and the event resumed to its
// end; last, a round robin of twelve shows its standings and crosstable in the second
// theme. Minutes of real play: not a CTest test. Run it with
//   ZEL_SCREENSHOT_DIR=<folder> xvfb-run -a -s "-screen 0 1600x1000x24" custom_tournament_walkthrough
// Screenshots of the hub, the form, watched games, standings and the end go to the folder.

#include "waitfor.h"
#include "../gui_competitions/competitions_fixture.h"

#include "engines/externalengines.h"
#include "widgets/competitionservices.h"
#include "widgets/competitionwindows.h"
#include "widgets/customtournamentservices.h"
#include "widgets/customtournamentwindow.h"
#include "widgets/tournamentview.h"
#include "widgets/uitext.h"
#include "app/zelchessgui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs two sessions of the program one after the other in a single process, driving them by clicks
// and polling their state. main() first builds a temporary resource folder and an engine registry,
// then creates the main window twice with the same options. The shared base folder is what carries
// the stopped Swiss from the first session to the second, so it must outlive both. The helpers
// find widgets, fill the form, watch games and save pictures. A failed check is logged and
// remembered while the walk goes on; only a window that doesn't appear ends it early.
QString shotDir()
{
    return qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
}

void shot(QWidget *w, const QString &name)
{
    // Without the folder variable pictures are skipped, and so is their delay; the walk itself
    // runs the same.
    if (shotDir().isEmpty() || !w)
        return;
    QDir().mkpath(shotDir());
    // Runs the event loop for a moment so that a window just opened or restyled is laid out and
    // painted before it is grabbed.
    QTest::qWait(200);
    const QString file = shotDir() + "/" + name + ".png";
    QScreen *screen = w->screen();
    const QRect r = w->frameGeometry();
    // Window id 0 grabs from the whole screen, so the picture includes the frame and whatever lies
    // over the window. If that yields nothing, the widget is rendered on its own, without its
    // frame.
    QPixmap p = screen ? screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()) : w->grab();
    if (p.isNull())
        p = w->grab();
    // A picture that can't be saved is only logged; it doesn't make the walk fail.
    qInfo("screenshot %s: %s", qPrintable(file), p.save(file, "PNG") ? "saved" : "FAILED");
}

template <class W>
W *byAccessibleName(QWidget *root, const QString &name)
{
    // Accessible names are compared with translated text, so callers pass T(key) and the search
    // works in any interface language. The first match wins, and null means there is none.
    for (W *w : root->findChildren<W *>())
        if (w->accessibleName() == name)
            return w;
    return nullptr;
}

QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    // Hidden buttons are passed over, so a button with the same text that isn't on show can't be
    // clicked by mistake.
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

const QStringList kPeople{"Velmar", "Bartolo"};
// These must equal the id_name values main() registers, because fillForm() finds the participants
// by the names in their labels.
const QStringList kEngines{"Stockfish", "Toga II", "Fairy-Max"};

// Fills the form: name, format, 1+0 fixed, pause 10 s, unrated, the given participants.
bool fillForm(CustomTournamentWindow *w, const QString &name, const QString &formatKey, const QStringList &names)
{
    // The window can also show a running event's status; there is nothing to fill then, and the
    // caller's check fails.
    if (!w || !w->formIsShown())
        return false;
    byAccessibleName<QLineEdit>(w, T("tournament_name"))->setText(name);
    QComboBox *format = byAccessibleName<QComboBox>(w, T("format"));
    // The combo box is searched by its visible text, so the key is translated first.
    format->setCurrentIndex(format->findText(T(formatKey.toUtf8().constData())));
    QComboBox *mode = byAccessibleName<QComboBox>(w, T("time_control"));
    mode->setCurrentIndex(mode->findText(T("time_control_fixed")));
    const auto times = w->findChildren<QSpinBox *>();
    // Three spin boxes share one accessible name. The loop stops at the first, the minutes, and
    // leaves the other two at the form's own values.
    for (QSpinBox *s : times)
        if (s->accessibleName() == T("minutes_increment_moves")) {
            s->setValue(1);  // minutes (the first of the three)
            break;
        }
    byAccessibleName<QSpinBox>(w, T("tournament_pause_seconds"))->setValue(10);
    // The rated box may be absent, in which case there is nothing to switch off.
    if (QCheckBox *rated = byAccessibleName<QCheckBox>(w, T("rated_tournament")); rated && rated->isChecked())
        rated->setChecked(false);
    int ticked = 0;
    // Ends at the first row for which participantBox() returns null.
    for (int row = 0; QCheckBox *box = w->participantBox(row); ++row) {
        const QString label = box->accessibleName();
        bool wanted = false;
        // The spaces around the name make it match as a whole: "Pip" is found in " Pip  " but not
        // in " Pippo  ". A change to the label's spacing would leave nobody ticked.
        for (const QString &n : names)
            wanted = wanted || label.contains(QStringLiteral(" ") + n + QStringLiteral("  "));
        // Clicks only where the state differs, which also unticks boxes that the form had ticked
        // beforehand. The point near the left edge hits the indicator, as the box may be much
        // wider than its text.
        if (wanted != box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        // Counts the state after the click, so a click that had no effect shows up in the total.
        ticked += box->isChecked() ? 1 : 0;
    }
    // The registered engines stand below the personalities: the list shows them.
    if (auto *list = w->findChild<QListWidget *>())
        for (int row = 0; row < list->count(); ++row)
            if (w->participantBox(row)->isChecked() && w->participantBox(row)->accessibleName().startsWith(QChar(0x2699))) {
                // Centring the first ticked engine is enough for the picture; the ticks themselves
                // don't depend on scrolling.
                list->scrollToItem(list->item(row), QAbstractItemView::PositionAtCenter);
                break;
            }
    qInfo("form: %d participants ticked", ticked);
    // A misspelt or unlisted name leaves the count short: five names with four boxes ticked
    // returns false.
    return ticked == names.size();
}

// Watches the event's games on the board until it ends (or the predicate stops it).
bool watch(ZELChessGUI &window, const QString &prefix, int timeoutMs, const std::function<bool()> &stopWhen = {})
{
    CustomTournamentServices *ct = window.customTournament();
    GameController *game = window.game();
    QElapsedTimer t;
    t.start();
    int shots = 0;
    // Starts below zero so that the state with no games recorded is logged too.
    int lastGames = -1;
    while (t.elapsed() < timeoutMs) {
        const CustomTournamentState &s = ct->event().state();
        if (ct->event().finished())
            return true;
        // Returns the same true as a finished event, so a caller that passes a predicate has to
        // check for itself which of the two happened.
        if (stopWhen && stopWhen())
            return true;
        const int games = int(s.recorded_matches.size());
        if (games != lastGames) {
            qInfo("%s: %d games recorded, phase %s", qPrintable(prefix), games, qPrintable(s.runtime_state));
            lastGames = games;
        }
        // At most three pictures, each after 16 recorded moves. With nothing recorded, the second
        // must wait for one finished game and the third for two. An event resumed with one game
        // recorded can take its first two pictures in successive passes.
        if (ct->watchingBoardGame() && game->state().move_history.size() >= 16 && shots <= games && shots < 3) {
            shot(&window, QStringLiteral("%1_watched_game_%2").arg(prefix).arg(++shots));
        }
        // The games run in this thread's event loop; without this wait they would stand still
        // while the loop polls.
        QTest::qWait(250);
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString stage = QString::fromUtf8(ZEL_STAGE_DIR);
    if (!QFileInfo(stage + "/engines/ZEL_26.7/ZEL_26.7").isExecutable()) {
        qWarning("ZEL_26.7 is not staged in this build");
        return 1;
    }
    // Both folders are removed when main() returns. The resource folder stands in for the
    // installation, and the base folder keeps what the program writes.
    QTemporaryDir res, base;
    const QString engineDir = res.filePath("engines/ZEL_26.7");
    const QString personality = engineDir + "/personality";
    // Creates the engine folder as well, which the links below need to exist.
    QDir().mkpath(personality);
    QFile::link(stage + "/assets", res.filePath("assets"));
    QFile::link(stage + "/engines/ZEL_26.7/ZEL_26.7", engineDir + "/ZEL_26.7");
    QFile::link(stage + "/engines/ZEL_26.7/personality/books", personality + "/books");
    // The personality files are copied, not linked, so a change to them stays in the temporary
    // folder and never reaches the stage.
    for (const QFileInfo &f : QDir(stage + "/engines/ZEL_26.7/personality").entryInfoList({"*.epr", "*.txt"}, QDir::Files))
        QFile::copy(f.absoluteFilePath(), personality + "/" + f.fileName());
    {
        // The registry is written and gone before the first window is made, in the same base
        // folder that the window is given.
        ExternalEngineRegistry reg(QDir(base.path()).filePath(ExternalEngines::FileName));
        // Path, name, protocol and rating. Fairy-Max speaks WB2, so the events mix two engine
        // protocols.
        const std::tuple<const char *, const char *, const char *, const char *> engines[] = {
            {"/usr/games/stockfish", "Stockfish", "UCI", "3000"},
            {"/usr/games/toga2", "Toga II", "UCI", "2600"},
            {"/usr/games/fairymax", "Fairy-Max", "WB2", "1900"}};
        for (const auto &[path, name, protocol, elo] : engines) {
            ExternalEngineEntry e;
            e.path = path;
            e.id_name = name;
            e.protocol = protocol;
            e.elo = elo;
            e.author = QStringLiteral("Debian package");
            reg.upsert(e);
        }
        if (!reg.save())
            return 2;
    }
    LaunchOptions options;
    options.baseDir = base.path();
    options.resourceDir = res.path();
    options.player = QStringLiteral("Ada");  // a new profile: this is its first session
    bool ok = true;
    // Folds each result into ok and hands it back, so a caller can leave early where going on
    // would be pointless.
    auto check = [&ok](bool condition, const char *what) {
        qInfo("%s: %s", condition ? "ok  " : "FAIL", what);
        ok = ok && condition;
        return condition;
    };
    // Five participants; the game counts checked below follow from this number.
    const QStringList everyone = kEngines + kPeople;
    QString swissStopped;
    {
        QElapsedTimer launch;
        launch.start();
        ZELChessGUI window(options, launch);
        if (!check(waitFor([&] { return window.isVisible(); }, 20000), "the program shows its window"))
            return 3;
        window.move(0, 0);  // the whole window on the 1600x1000 screen for the pictures
        window.resize(1580, 960);
        CompetitionServices *competitions = window.competitions();
        CustomTournamentServices *ct = window.customTournament();

        // ---- the hub and the custom tournament's form.
        competitions->open_tournament_hub();
        check(waitFor([&] { return competitions->hubWindow() && competitions->hubWindow()->isVisible(); }, 5000), "the hub opens");
        shot(competitions->hubWindow(), "hub_dark");
        // Found by object name, which stays the same in every language, unlike the button's text.
        competitions->hubWindow()->findChild<QPushButton *>("customEngineTournament")->click();
        check(waitFor([&] { return ct->window() && ct->window()->isVisible(); }, 5000), "the custom entry opens the form");
        CustomTournamentWindow *w = ct->window();
        check(fillForm(w, "Walk Gauntlet", "tournament_format_gauntlet", everyone), "three engines and two personalities ticked");
        shot(w, "form_engines_ticked_dark");
        buttonWithText(w, T("custom_create_tournament"))->click();
        // Checked without a wait: click() returns after the connected handlers have run, and the
        // event is expected to exist by then.
        check(ct->event().hasState() && ct->event().state().base.players.size() == 5, "the gauntlet of five is made");

        // ---- every game watched on the board to the end.
        check(waitFor([&] { return ct->watchingBoardGame(); }, 10000), "the first game starts on the board");
        // One minute from the form is 60000 ms on the clock. Games between external engines run in
        // the same mode as those between personalities.
        check(window.game()->state().game_mode == "personality_match" && window.game()->clock().base_white_time_ms() == 60000,
              "a match with the event's 1+0 clock");
        // At 1+0 a game takes two minutes at most, so four games need about eight plus the
        // ten-second pauses; twenty leaves room for slow starts.
        check(watch(window, "gauntlet", 20 * 60000), "the gauntlet plays to its end");
        // In a gauntlet one player meets each of the others once: five players, four games.
        check(ct->event().state().recorded_matches.size() == 4, "four games recorded");
        check(waitFor([&] { return ct->window() && ct->window()->isVisible(); }, 15000), "the event's window after the last game");
        shot(ct->window(), "gauntlet_completed_dark");

        // ---- a Swiss of the same five, stopped by closing the program during a game.
        buttonWithText(ct->window(), T("new_tournament"))->click();
        w = ct->window();
        check(fillForm(w, "Walk Swiss", "tournament_format_swiss", everyone), "the Swiss form filled");
        buttonWithText(w, T("custom_create_tournament"))->click();
        check(ct->event().hasState() && ct->event().state().base.format == "Swiss", "the Swiss is made");
        // Stops in the middle of a later game: at least one result is recorded and the current
        // game has ten moves. The return value is ignored because a timeout and a finished event
        // both show in the check that follows.
        watch(window, "swiss", 10 * 60000, [&] {
            return ct->event().state().recorded_matches.size() >= 1 && ct->watchingBoardGame()
                   && window.game()->state().move_history.size() >= 10;
        });
        check(ct->watchingBoardGame(), "the second Swiss game runs on the board");
        shot(&window, "swiss_watched_game_dark");
        // Read before closing, since quitting drops the running game. The second session compares
        // this key with its next pairing.
        swissStopped = ct->flow().pendingPairing().valid() ? ct->event().pairing(ct->flow().pendingPairing())->key : QString();
        // Has to be set before confirmQuit(), which doesn't return until its question is answered.
        // The timer fires inside the message box's own event loop, takes the picture and presses
        // Yes.
        QTimer::singleShot(300, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shot(box, "close_question_dark");
                box->button(QMessageBox::Yes)->click();
            }
        });
        check(ct->confirmQuit(), "closing asks, and yes closes");
        // Closing gives the unfinished game no result; it will be played again.
        check(ct->event().state().stopped && !ct->watchingBoardGame(), "the event stopped, the game dropped");
        // The block's end then destroys the window, so the two sessions never exist side by side.
        window.close();
    }
    qInfo("first session closed; the Swiss stopped at %s", qPrintable(swissStopped));

    // ---- the program again, in the light theme: the Swiss waits, stopped, and resumes.
    {
        QElapsedTimer launch;
        launch.start();
        // The same options as before, so this session reads the base folder the first one left
        // behind.
        ZELChessGUI window(options, launch);
        if (!check(waitFor([&] { return window.isVisible(); }, 20000), "the program shows its window again"))
            return 4;
        window.move(0, 0);  // the whole window on the 1600x1000 screen for the pictures
        window.resize(1580, 960);
        // The setting alone changes nothing on screen; the call below applies it to the open
        // window.
        window.session()->settings().interface_theme = QStringLiteral("cream");
        window.apply_interface_theme(&window, false);
        CustomTournamentServices *ct = window.customTournament();
        check(ct->event().hasState() && ct->event().state().base.name == "Walk Swiss", "the Swiss is found after the restart");
        // A restart doesn't set the event going by itself; it takes the resume button further
        // down.
        check(ct->event().state().runtime_state == CustomPhase::Stopped, "it waits, stopped");
        // Equal keys show that the dropped game is offered again rather than skipped or replaced
        // by another pairing.
        check(ct->event().pairing(ct->event().currentMatch())->key == swissStopped, "the dropped game is the next one");
        window.competitions()->open_tournament_hub();
        waitFor([&] { return window.competitions()->hubWindow() && window.competitions()->hubWindow()->isVisible(); }, 5000);
        shot(window.competitions()->hubWindow(), "hub_light");
        window.competitions()->hubWindow()->findChild<QPushButton *>("customEngineTournament")->click();
        check(waitFor([&] { return ct->window() && ct->window()->isVisible(); }, 5000), "the status window opens");
        shot(ct->window(), "swiss_stopped_light");
        buttonWithText(ct->window(), T("resume_tournament"))->click();
        check(waitFor([&] { return ct->watchingBoardGame(); }, 10000), "resumed on the board");
        // With one game recorded before the stop, five remain: ten minutes of clock time at most,
        // well within the limit.
        check(watch(window, "swiss_resumed", 25 * 60000), "the Swiss plays to its end");
        // Five players make two games a round with one sitting out, so six games are three rounds.
        check(ct->event().state().recorded_matches.size() == 6, "six games recorded");
        check(waitFor([&] { return ct->window() && ct->window()->isVisible(); }, 15000), "the event's window after the last game");
        shot(ct->window(), "swiss_completed_light");

        // ---- twelve players: standings and crosstable in one scroll area, in both themes.
        buttonWithText(ct->window(), T("new_tournament"))->click();
        CustomTournamentWindow *w = ct->window();
        byAccessibleName<QComboBox>(w, T("participants"))->setCurrentIndex(0);
        // The five from before plus seven more personalities make the twelve.
        QStringList twelve = everyone;
        for (const char *p : {"Kiko", "Pip", "Greta", "Hugo", "Sofia", "Viktor", "Magda"})
            twelve << QString::fromLatin1(p);
        check(fillForm(w, "Walk Twelve", "tournament_format_round_robin", twelve), "twelve participants ticked");
        shot(w, "form_twelve_light");
        buttonWithText(w, T("custom_create_tournament"))->click();
        check(waitFor([&] { return ct->watchingBoardGame(); }, 10000), "the first of the twelve's games on the board");
        // The result is not checked: after a minute the walk goes on, and only the picture would
        // show fewer moves.
        waitFor([&] { return window.game()->state().move_history.size() >= 12; }, 60000);
        shot(&window, "twelve_watched_game_light");
        // Unlike quitting, this way of stopping asks for a result, so the game is recorded instead
        // of dropped.
        ct->stopRunningGame();
        waitFor([&] { return ct->stopWindow() && ct->stopWindow()->isVisible(); }, 5000);
        shot(ct->stopWindow(), "stop_window_light");
        if (auto *stop = qobject_cast<TournamentStopDialog *>(ct->stopWindow()))
            stop->choiceButton(TournamentStopChoice::Draw)->click();
        check(waitFor([&] { return !ct->watchingBoardGame() && ct->event().state().recorded_matches.size() == 1; }, 10000),
              "the stopped game recorded with the chosen result");
        ct->open();
        w = ct->window();
        w->resize(920, 590);
        shot(w, "twelve_standings_light");
        // The crosstable shares a scroll area with the standings, so it is brought into view
        // first; otherwise this picture could repeat the last one.
        w->view()->scrollArea()->ensureWidgetVisible(w->view()->crosstable(), 0, 0);
        shot(w, "twelve_crosstable_light");
        window.session()->settings().interface_theme = QStringLiteral("graphite");
        window.apply_interface_theme(&window, false);
        // Closed and opened again so that the pictures show a window opened under the new theme.
        // The pointer is fetched anew, as the old window need not outlive its closing.
        w->close();
        QTest::qWait(100);
        ct->open();
        w = ct->window();
        w->resize(920, 590);
        shot(w, "twelve_standings_dark");
        w->view()->scrollArea()->ensureWidgetVisible(w->view()->crosstable(), 0, 0);
        shot(w, "twelve_crosstable_dark");
        // A full round robin of twelve would be 12 * 11 / 2 = 66 games; one is enough for the
        // tables, so the event is cancelled.
        buttonWithText(w, T("cancel_tournament"))->click();
        window.close();
    }
    qInfo("walkthrough %s", ok ? "passed" : "FAILED");
    // Codes 1 to 4 mark a walk that ended early; 5 means that it reached the end with at least one
    // failed check.
    return ok ? 0 : 5;
}
