// The custom tournament window: the form's summary follows the choices; the status shows
// the standings, the next pairing, the countdown and the commands of the phase.
// With ZEL_SHOT_DIR set (under xvfb-run) it also saves pictures of both.

#include "widgets/customtournamentwindow.h"
#include "widgets/tournamentview.h"

#include "persistence/languagecatalog.h"
#include "persistence/interfacethemes.h"
#include "widgets/themepainter.h"

#include "widgets/uitext.h"

#include <QAccessible>
#include <QApplication>
#include <QStyleOptionButton>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

// Drives a real CustomTournamentWindow through its two faces, the entry form and the status page,
// and checks what its widgets show. The form tests hand candidates to showForm, tick rows through
// participantBox and read the choice back with checkedIds and formOptions. The status tests create
// a CustomTournament in a temporary folder, record results with commitGame and hand its state to
// showStatus. Every test loads the language catalogues before it builds its window, because the
// captions it compares come from that shared catalogue. Apart from that each test makes its own
// window and data, so one can run without the others.
class TstCustomTournamentWindow : public QObject {
    Q_OBJECT
private slots:
    void formSummaryAndStatus();
    void formRangesRatedAndConfiguration();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row of
    // that table. The two names must change together, or QFETCH finds no column to read.
    void participantsOfEveryKindCanBeTicked_data();
    void participantsOfEveryKindCanBeTicked();
    void statusLineSaysWhereTheEventStands_data();
    void statusLineSaysWhereTheEventStands();
    void twelvePlayersInOneScrollArea();
};

namespace {

// An event of n personalities rated 1000 + 100 i, created in dir.
CustomTournament::CreateOptions eventOf(int n, const QString &format, const QString &folder)
{
    CustomTournament::CreateOptions o;
    o.name = QStringLiteral("Status Cup");
    o.format = format;
    o.outputFolder = folder;
    // One minute without increment is what the status line tests expect to read as "1+0".
    o.timeControl.minutes = 1;
    o.timeControl.increment = 0;
    for (int i = 0; i < n; ++i)
        o.players << CustomTournament::Player{QStringLiteral("P%1").arg(i), QStringLiteral("Player %1").arg(i), 1000 + 100 * i,
                                              false, false, "Italy"};
    return o;
}

// Finds the line by how it begins, as the label is not looked up by an object name. A test with a
// third format needs its prefix added here. When no label matches, the result is an empty string,
// so the caller's comparison fails with a readable message.
QString statusLine(CustomTournamentWindow &w)
{
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->text().startsWith(QLatin1String("Gauntlet")) || l->text().startsWith(QLatin1String("Round Robin")))
            return l->text();
    return {};
}

}  // namespace

void TstCustomTournamentWindow::formSummaryAndStatus()
{
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir dir;
    const QString shots = qEnvironmentVariable("ZEL_SHOT_DIR");
    CustomTournamentWindow w;
    if (!shots.isEmpty())
        ThemePainter::apply(&w, InterfaceThemes::byKey(QString()));  // the default dark theme for the pictures
    // The third row is an external engine, which brings a protocol and an author; the last
    // argument is the pause in seconds that the form starts with.
    w.showForm({{"Velmar", "Velmar", "2200", false, {}, {}},
                {"Pip", "Pip", "900", false, {}, {}},
                {"ext:glaurung", "Glaurung", "2300", true, "UCI", "?"}},
               dir.path(), 60);
    w.show();
    auto *list = w.findChild<QListWidget *>();
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    for (int i = 0; i < list->count(); ++i)
        w.participantBox(i)->setChecked(true);
    // The ids come back in the order of the rows, so the comparison fixes the order as well as the
    // choice.
    QCOMPARE(w.checkedIds(), (QStringList{"Velmar", "Pip", "ext:glaurung"}));
    const auto labels = w.findChildren<QLabel *>();
    // Looks through all labels for the text, so the summary may move within the form without
    // breaking the test.
    const bool summaryShown = std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text().contains("3 games"); });
    QVERIFY(summaryShown);  // round robin of three, one game per pairing
    if (!shots.isEmpty())
        w.grab().save(shots + "/custom_tournament_form.png");

    CustomTournament t(dir.filePath("state.json"));
    // Starts from what the form would deliver and overrides the name, the format and the folder;
    // settings not set here, such as the pause, stay as the form gave them.
    CustomTournament::CreateOptions o = w.formOptions();
    o.name = QStringLiteral("Autumn Engines");
    o.format = FORMAT_SWISS;
    o.outputFolder = dir.path();
    // The first element alone spells out std::tuple: it fixes the element type, and the plain
    // braces after it convert to that type. The names are const char pointers there, hence the
    // QString around id before startsWith.
    for (const auto &[id, name, rating] : {std::tuple{"Velmar", "Velmar", 2200}, {"Pip", "Pip", 900},
                                           {"ext:glaurung", "Glaurung", 2300}, {"Greta", "Greta", 1700},
                                           {"Hugo", "Hugo", 1400}, {"Sofia", "Sofia", 1900}})
        o.players << CustomTournament::Player{id, name, rating, false, QString(id).startsWith("ext:"), "Italy"};
    QVERIFY(t.create(o));
    // A copy taken before the first commit, so index 1 still means the second pairing of the
    // original list. Six players make three pairings in a Swiss round; two are committed, which
    // leaves one game open and the status with a next pairing to show.
    const auto first = t.playablePairings();
    t.commitGame(first[0], "1-0", "[Event \"x\"]\n\n1-0\n", "[Event \"x\"]\n\n1-0\n");
    t.commitGame(first[1], "1/2-1/2", "[Event \"x\"]\n\n1/2-1/2\n", "[Event \"x\"]\n\n1/2-1/2\n");
    // The phase is changed on a copy of the state, so the page can be shown in a phase the
    // tournament itself has not entered. The object t stays as commitGame left it.
    CustomTournamentState s = t.state();
    s.runtime_state = CustomPhase::WaitingNextGame;
    w.showStatus(s, 42, false);
    QVERIFY(!w.formIsShown());
    auto *countdown = w.findChild<QLabel *>("customTournamentCountdown");
    // isVisible() is true only when the parents are shown too, which is why the window was shown
    // before the status checks.
    QVERIFY(countdown && countdown->isVisible());
    QVERIFY(countdown->text().contains("42"));
    QCOMPARE(w.view()->standingsTable()->rowCount(), 6);
    // Gives the visibility of the first button with this caption. A caption that no button carries
    // counts as not visible, so the negative checks below hold both for a hidden button and for
    // one that was not created.
    auto visible = [&](const char *text) {
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->text() == QLatin1String(text))
                return b->isVisible();
        return false;
    };
    QVERIFY(visible("Stop"));
    QVERIFY(visible("Resume"));
    QVERIFY(!visible("New tournament"));
    QVERIFY(!visible("Play my game"));
    if (!shots.isEmpty()) {
        // The new size reaches the layout through events, so they are processed before the picture
        // is taken.
        w.resize(1000, 760);
        QApplication::processEvents();
        w.grab().save(shots + "/custom_tournament_countdown.png");
    }
    // Zero has to hide the label, not just show "0".
    w.setCountdown(0);
    QVERIFY(!countdown->isVisible());
    // A computer game runs: it can be stopped (the stop window asks for its result).
    QVERIFY(!w.stopGameButton()->isVisible());
    // The spy must be connected before the click, as it records only signals sent after its
    // construction.
    QSignalSpy stopGame(&w, &CustomTournamentWindow::stopGameRequested);
    s.runtime_state = CustomPhase::Playing;
    // This call and the one after the click differ only in the fourth argument. The phase is
    // Playing in both, so it is that argument, not the phase, which decides whether the button is
    // offered.
    w.showStatus(s, 0, true, true);
    QVERIFY(w.stopGameButton()->isVisible());
    QCOMPARE(w.stopGameButton()->text(), QString("Stop match"));
    w.stopGameButton()->click();
    QCOMPARE(stopGame.count(), 1);
    w.showStatus(s, 0, true, false);  // the player's own game: stopped on the board
    QVERIFY(!w.stopGameButton()->isVisible());
}

// Goes through the form in one pass: the engine's row, the rating filter, the pause and the rated
// box. Both callbacks are replaced by lambdas that count or record the calls, so the test can
// answer the question itself.
void TstCustomTournamentWindow::formRangesRatedAndConfiguration()
{
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    CustomTournamentWindow w;
    int confirmations = 0;
    // Captured by reference: changing it later changes the answer the same callback gives, without
    // a new window.
    bool agree = false;
    w.confirmRated = [&] {
        ++confirmations;
        return agree;
    };
    QStringList configured;
    w.configureEngine = [&](const QString &id) { configured << id; };
    w.showForm({{"Velmar", "Velmar", "2200", false, {}, {}},
                {"Pip", "Pip", "900", false, {}, {}},
                {"Odd", "Odd", "?", false, {}, {}},
                {"ext:glaurung", "Glaurung", "3100", true, "UCI", "Tord Romstad"}},
               QString(), 75);
    w.show();
    auto *list = w.findChild<QListWidget *>();
    QVERIFY(list);
    QCOMPARE(list->count(), 4);
    // The external engine's row names its protocol and author and has its ⚙ button.
    QVERIFY(w.participantBox(3)->text().contains("[UCI]"));
    QVERIFY(w.participantBox(3)->text().contains("Tord Romstad"));
    // Searched by object name in the whole window, so a count of one shows that the three
    // personalities have no such button.
    const auto gears = w.findChildren<QPushButton *>("configureEngine");
    QCOMPARE(gears.size(), 1);
    gears.first()->click();
    QCOMPARE(configured, QStringList{"ext:glaurung"});
    // The six ranges; a rating that is not a number always passes.
    QCheckBox *ranges[6] = {};
    const char *labels[6] = {"500-1000", "1001-1500", "1500-2000", "2001-2500", "2501-3000", "> 3000"};
    // The form has other check boxes as well, the participants' and the rated one, so the ranges
    // are picked out by caption.
    for (QCheckBox *b : w.findChildren<QCheckBox *>())
        for (int i = 0; i < 6; ++i)
            if (b->text() == QLatin1String(labels[i]))
                ranges[i] = b;
    for (QCheckBox *b : ranges) {
        QVERIFY(b);
        QVERIFY(b->isChecked());
    }
    w.participantBox(0)->setChecked(true);       // Velmar
    // Velmar's 2200 lies in 2001-2500 and Glaurung's 3100 above 3000, so these two switches take
    // away exactly two of the four rows.
    ranges[3]->setChecked(false);               // 2001-2500
    ranges[5]->setChecked(false);               // > 3000
    QCOMPARE(list->count(), 2);                 // Pip and Odd
    // Pip's 900 lies in 500-1000. What remains is Odd, whose rating "?" belongs to no range.
    ranges[0]->setChecked(false);
    QCOMPARE(list->count(), 1);                 // Odd
    ranges[3]->setChecked(true);
    QCOMPARE(list->count(), 2);
    // Row numbers count the rows now listed. Velmar is back in front of Odd, so row 0 is his
    // again, and the box is asked for anew after the filter changed.
    QVERIFY(w.participantBox(0)->isChecked());  // the choice survives the filter
    QCOMPARE(w.checkedIds(), QStringList{"Velmar"});
    // The pause comes from the last one used; Rated starts on and asks when switched on.
    QCOMPARE(w.formOptions().pauseSeconds, 75);
    QCheckBox *rated = nullptr;
    for (QCheckBox *b : w.findChildren<QCheckBox *>())
        if (b->text() == T("rated_tournament"))
            rated = b;
    QVERIFY(rated);
    QVERIFY(rated->isChecked());
    QVERIFY(w.formOptions().rated);
    rated->setChecked(false);
    QCOMPARE(confirmations, 0);
    rated->setChecked(true);
    // Switching off asked nothing; switching on asks once.
    QCOMPARE(confirmations, 1);
    QVERIFY(!rated->isChecked());  // refused
    agree = true;
    rated->setChecked(true);
    // The count of 2 also shows that the box falling back after the refusal did not ask a second
    // time.
    QCOMPARE(confirmations, 2);
    QVERIFY(rated->isChecked());
    QVERIFY(w.formOptions().rated);
}

void TstCustomTournamentWindow::participantsOfEveryKindCanBeTicked_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("mouse") << "mouse";
    // Each way is a full run with a new window, and the row's name equals its value, so a failure
    // names the way at once.
    QTest::newRow("space") << "space";
    QTest::newRow("accessibility") << "accessibility";
}

// Every kind of participant, personalities of every range (below 500 too) and registered
// UCI and WinBoard engines with their ⚙ button, is ticked and unticked in the form by a
// click where the box is drawn (whatever widget lies there gets it), by Space and by the
// accessibility toggle action.
void TstCustomTournamentWindow::participantsOfEveryKindCanBeTicked()
{
    QFETCH(QString, way);
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    CustomTournamentWindow w;
    // Ugo's 300 lies below the first range; the next six ratings, 750 to 3200, fall one into each
    // of the six ranges. Both engines are rated 1200 to differ from Rita in kind, not in range.
    const QList<CustomTournamentCandidate> all{{"Ugo", "Ugo", "300", false, {}, {}},     {"Pip", "Pip", "750", false, {}, {}},
                                               {"Rita", "Rita", "1200", false, {}, {}},  {"Sara", "Sara", "1750", false, {}, {}},
                                               {"Velmar", "Velmar", "2200", false, {}, {}}, {"Zeno", "Zeno", "2800", false, {}, {}},
                                               {"Titan", "Titan", "3200", false, {}, {}},
                                               {"ext:stockfish", "Stockfish", "1200", true, "UCI", "?"},
                                               {"ext:fairymax", "Fairy-Max", "1200", true, "WinBoard", "H.G. Muller"}};
    w.showForm(all, QString(), 60);
    w.resize(900, 700);
    w.show();
    // The mouse way works with real positions, so the window has to be on the screen and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *list = w.findChild<QListWidget *>();
    QCOMPARE(list->count(), int(all.size()));  // nobody filtered out, the beginner included
    // QVERIFY and QCOMPARE leave only this lambda when they fail, not the test. The failure is
    // recorded, and the caller goes on to its own check of the box.
    auto toggle = [&](QCheckBox *box) {
        if (way == "mouse") {
            QStyleOptionButton opt;
            opt.initFrom(box);
            const QPoint at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
            const QPoint global = box->mapToGlobal(at);
            // Asks the window which widget is on top at that point. A click sent straight to the
            // box would pass even if another widget covered it.
            QWidget *target = w.childAt(w.mapFromGlobal(global));
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
        } else if (way == "space") {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
        } else {
            // Takes the route of assistive software: the box must report its role and offer the
            // toggle action, which is then carried out without mouse or keyboard.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
            QVERIFY(a && a->actionInterface());
            QVERIFY(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            QCOMPARE(a->role(), QAccessible::CheckBox);
            a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
    };
    QStringList expected;
    for (int row = 0; row < list->count(); ++row) {
        // Indexing the candidates by row relies on the list keeping their order with nothing
        // filtered out, as the count above confirms.
        const CustomTournamentCandidate &c = all[row];
        // A row scrolled out of view cannot be hit by the mouse. Events are processed so that the
        // scrolling is done before positions are computed.
        list->scrollToItem(list->item(row));
        QApplication::processEvents();
        QCheckBox *box = w.participantBox(row);
        QVERIFY2(box, qPrintable(c.id));
        QVERIFY(box->text().contains(c.name));
        const auto gears = list->itemWidget(list->item(row))->findChildren<QPushButton *>("configureEngine");
        QCOMPARE(gears.size(), c.external ? 1 : 0);
        toggle(box);
        QVERIFY2(box->isChecked(), qPrintable(c.id));
        expected << c.id;
        // Compared after every tick, so a click that changes another row fails at the row that
        // caused it.
        QCOMPARE(w.checkedIds(), expected);
    }
    // A second pass over ticked rows, since a box may take the first click and not the one that
    // clears it.
    for (int row = 0; row < list->count(); ++row) {
        list->scrollToItem(list->item(row));
        QApplication::processEvents();
        toggle(w.participantBox(row));
        QVERIFY2(!w.participantBox(row)->isChecked(), qPrintable(all[row].id));
    }
    QVERIFY(w.checkedIds().isEmpty());
}

void TstCustomTournamentWindow::statusLineSaysWhereTheEventStands_data()
{
    QTest::addColumn<int>("played");  // games recorded before the status is shown
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("line");
    // The shared beginning follows from the test's set-up: "Unrated" from its rated = false, "1+0"
    // from eventOf.
    const QString unrated = QStringLiteral("Gauntlet \u00B7 Unrated \u00B7 1+0 \u00B7 ");
    QTest::newRow("running") << 0 << false << unrated + "Round 1 of 1";
    QTest::newRow("stopped with games left") << 1 << true << unrated + "Stopped \u00B7 Round 1 of 1";
    // In a gauntlet of four, one player meets the three others: three games in one round. Three
    // results therefore complete the event, and one leaves two games open.
    QTest::newRow("completed") << 3 << false << unrated + "Completed";
}

void TstCustomTournamentWindow::statusLineSaysWhereTheEventStands()
{
    QFETCH(int, played);
    QFETCH(bool, stop);
    QFETCH(QString, line);
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir dir;
    CustomTournament t(dir.filePath("state.json"));
    CustomTournament::CreateOptions o = eventOf(4, FORMAT_GAUNTLET, dir.path());
    o.rated = false;
    QVERIFY(t.create(o));
    // The list is asked for again at each turn, as a committed pairing is no longer playable.
    // first() needs a list that is not empty, so played must not exceed the three games of the
    // event.
    for (int i = 0; i < played; ++i)
        t.commitGame(t.playablePairings().first(), "1-0", "[Event \"x\"]\n\n1-0\n", "[Event \"x\"]\n\n1-0\n");
    if (stop)
        t.stop();
    CustomTournamentWindow w;
    w.showStatus(t.state(), 0, false);
    QCOMPARE(statusLine(w), line);
    QVERIFY(!w.view()->headline().isEmpty());
    const bool completed = line.endsWith("Completed");
    // The window is not shown in this test, so isVisible() would be false for every button.
    // isVisibleTo() tells whether the button would appear if the window were shown.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == T("new_tournament"))
            QCOMPARE(b->isVisibleTo(&w), completed);
}

void TstCustomTournamentWindow::twelvePlayersInOneScrollArea()
{
    // Standings and crosstable of twelve: every row in one scrolling column at the window's
    // size, no table scrolling on its own.
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    QTemporaryDir dir;
    CustomTournament t(dir.filePath("state.json"));
    QVERIFY(t.create(eventOf(12, FORMAT_ROUND_ROBIN, dir.path())));
    for (int i = 0; i < 8; ++i)
        t.commitGame(t.playablePairings().first(), "1/2-1/2", "[Event \"x\"]\n\n1/2-1/2\n", "[Event \"x\"]\n\n1/2-1/2\n");
    CustomTournamentWindow w;
    // Low enough that the two tables of twelve rows do not fit; the check of the scroll range at
    // the end depends on that.
    w.resize(920, 590);
    w.showStatus(t.state(), 0, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TournamentView *view = w.view();
    QScrollArea *scroll = view->scrollArea();
    QVERIFY(scroll);
    for (QTableWidget *table : {view->standingsTable(), view->crosstable()}) {
        QCOMPARE(table->rowCount(), 12);
        QVERIFY(scroll->widget()->isAncestorOf(table));
        QVERIFY(!table->verticalScrollBar()->isVisible());
        // The last row lies inside the table's own viewport: nothing hidden below it.
        const QRect last = table->visualItemRect(table->item(11, 1));
        QVERIFY2(table->viewport()->rect().contains(last), qPrintable(QStringLiteral("row 12 at %1").arg(last.bottom())));
    }
    QVERIFY(scroll->widget()->isAncestorOf(view->roundsText()));
    QVERIFY(!view->roundsText()->verticalScrollBar()->isVisible());
    // The scroll area reaches the crosstable's last row.
    scroll->ensureWidgetVisible(view->crosstable(), 0, 0);
    // A maximum above zero means the content is taller than the window, so it is the outer area
    // that scrolls.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    const QString shots = qEnvironmentVariable("ZEL_SHOT_DIR");
    if (!shots.isEmpty())
        w.grab().save(shots + "/custom_tournament_twelve.png");
}

// Creates a QApplication, which widgets need. The moc file is included after it because the class
// with Q_OBJECT is declared in this source file.
QTEST_MAIN(TstCustomTournamentWindow)
#include "tst_customtournamentwindow.moc"
