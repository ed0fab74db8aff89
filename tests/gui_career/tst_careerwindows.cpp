// The career's windows over a state (leagues, the current one highlighted, trophies,
// history newest first) and the main window's career flow: the warning, a new career at
// CSR 500, the introduction, the event, its result and the next event; the profile tab's
// buttons.

#include "competitions/career.h"
#include "fakeclocksource.h"
#include "game/gamesession.h"
#include "widgets/careerservices.h"
#include "widgets/careerwindows.h"
#include "widgets/settingswindow.h"
#include "widgets/uitext.h"

#include "../gui_competitions/competitions_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The lambda captures nothing and looks the key up in the shared catalogue when it is called, so
// the texts are found only once initTestCase has loaded the languages.
CareerTr texts()
{
    return [](const QString &key, const TrValues &v) { return LanguageCatalog::instance().tr("en", key, v); };
}

// Builds one entry of the career history. The id is derived from the date, so two records in one
// state need different dates to have different ids. The league is fixed at "Novice League"
// whatever the name says.
QJsonObject historyRecord(const QString &name, const QString &date, int rank, const QString &outcome, bool trophy)
{
    QJsonObject h{{"id", "career-" + date}, {"name", name},          {"date", date + "T10:00:00"},
                  {"type", "official"},    {"division", "Novice League"}, {"season", 1},
                  {"format", "Round Robin"}, {"time_control", "30+0"}, {"rank", rank},
                  {"outcome", outcome}};
    // Without a trophy the key is left out altogether, not set to null.
    if (trophy)
        h.insert("trophy", QJsonObject{{"piece", "wq"}, {"event_type", "official"}});
    return h;
}

// The visible modal dialogs other than the given ones.
QList<QDialog *> dialogs()
{
    QList<QDialog *> out;
    // Qt lists hidden top-level windows too, so the visibility test is what keeps a dialog that
    // was accepted or rejected, but not yet deleted, from being found again.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            out << d;
    return out;
}

// Returns the first visible match, or null when there is none, so a QVERIFY on the result doubles
// as the check that the window is open. Callers pass the translated title.
QDialog *dialogTitled(const QString &title)
{
    for (QDialog *d : dialogs())
        if (d->windowTitle() == title)
            return d;
    return nullptr;
}

}  // namespace

class TstCareerWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void progressWindow();
    void careerFlowInTheMainWindow();
};

void TstCareerWindows::initTestCase()
{
    // The catalogues go into the shared instance that texts() reads, so this runs once for both
    // tests. An empty result means that every language loaded.
    QVERIFY(LanguageCatalog::instance().load_external_language_catalogues(ZEL_SOURCE_DIR "/data/assets/languages").isEmpty());
    UiText::setLanguage("en");
}

// Builds the window straight from a hand-made state, without a session or a file, so each expected
// text can be traced to a field set here.
void TstCareerWindows::progressWindow()
{
    CareerState s;
    s.active = true;
    // Both indexes count from zero: league 2 is the third row, Intermediate League, and stage 1 is
    // the second of IV, III, II, I, that is Division III.
    s.division_index = 2;
    s.official_stage = 1;
    s.season = 3;
    // Records are appended oldest first, as a career does; the window has to reverse them.
    s.history.append(historyRecord("Novice League - Division IV 1", "2026-01-02", 1, "promotion", true));
    // "mystery" has no translated message, which exercises the fallback to the raw outcome.
    s.history.append(historyRecord("Novice League - Division III 2", "2026-01-05", 7, "mystery", false));
    const QString assets = ZEL_SOURCE_DIR "/data/assets";
    CareerProgressWindow w({s, 1333, assets, "cardinal", texts()});
    QCOMPARE(w.size(), QSize(1040, 650));
    QCOMPARE(w.minimumSize(), QSize(860, 560));
    QCOMPARE(w.windowTitle(), T("career_progress"));
    QCOMPARE(w.summary()->text(), T("career_progress_summary", {{"division", "Intermediate League"}, {"season", "3"}, {"csr", "1333"}}));
    QCOMPARE(w.divisionRows().size(), 10);
    for (int d = 0; d < 10; ++d)
        QCOMPARE(w.divisionRows()[d]->property("current").toBool(), d == 2);
    // The current league lists its other stages only.
    const QString current = w.divisionRows()[2]->findChildren<QLabel *>().last()->text();
    QVERIFY(current.contains("1. Division IV") && !current.contains("Division III") && current.contains("4. Division I"));
    QCOMPARE(w.trophyCards().size(), 1);
    QVERIFY(!w.trophyCards()[0]->findChildren<QLabel *>().first()->pixmap().isNull());  // the set's white queen
    const QString history = w.historyText()->toPlainText();
    QVERIFY(history.indexOf("Division III 2") < history.indexOf("Division IV 1"));  // newest first
    QVERIFY(history.contains("Rank 7 · mystery"));                                  // no message: the outcome itself
    QVERIFY(history.contains("Rank 1 · " + T("career_outcome_promotion")));
    QVERIFY(history.startsWith("2026-01-05  Novice League\nNovice League - Division III 2 · Round Robin · 30+0\n"));
    // Badges come from the piece font.
    const QSize badge = careerDivisionBadge(9, 38, assets + "/fonts/Clip.ttf").size();  // fitted into 38 x 38
    QVERIFY(badge.width() <= 38 && badge.height() <= 38 && std::max(badge.width(), badge.height()) == 38);
    // An unreadable font gives a null image instead of a badge drawn in some other font.
    QVERIFY(careerDivisionBadge(0, 31, "/nonexistent.ttf").isNull());

    // A default state is a career that was never started: the summary and the history change to
    // their own messages, and no league may be highlighted.
    CareerProgressWindow none({CareerState(), 500, assets, "cardinal", texts()});
    QCOMPARE(none.summary()->text(), T("career_not_started"));
    for (QFrame *row : none.divisionRows())
        QVERIFY(!row->property("current").toBool());
    QCOMPARE(none.historyText()->toPlainText(), T("career_no_events"));
    QVERIFY(none.trophyCards().isEmpty());
}

void TstCareerWindows::careerFlowInTheMainWindow()
{
    QTemporaryDir dir;
    // Three opponents keep the events short.
    const QString personalities = dir.filePath("res/engines/ZEL_26.7/personality");
    for (const auto &[name, elo] : QList<QPair<QString, int>>{{"Ada", 520}, {"Bea", 610}, {"Cleo", 700}})
        writeFile(personalities + "/" + name + ".epr", personalityText(name, elo));
    FakeClockSource clock;
    GameSession session(dir.filePath("base"), dir.filePath("base/zel_settings.json"), clock);
    session.profiles().prepareRootFolders();
    const QString id = session.profiles().create_player_profile("Tester", "Italy", false);
    session.profiles()._activate_profile_storage(id);
    session.settings().player_elo = 1400;
    QWidget window;
    CareerContext ctx;
    ctx.window = &window;
    ctx.session = &session;
    ctx.paths.resourceDir = dir.filePath("res");
    ctx.paths.baseDir = dir.filePath("base");
    int refreshed = 0;
    ctx.refresh = [&refreshed] { ++refreshed; };
    CareerServices career(ctx);
    career.resultDelayMs = 0;
    career.load_career_state();
    QVERIFY(!career.career().active());

    // The warning first; declining changes nothing.
    career.open_career_mode();
    QDialog *warning = dialogTitled(T("career_warning_title"));
    QVERIFY(warning);
    QCOMPARE(warning->size(), QSize(540, 310));
    warning->reject();
    QVERIFY(!career.career().active());
    career.open_career_mode();
    // The shorter first season is chosen on the warning and kept in the settings.
    auto *shorter = dialogTitled(T("career_warning_title"))->findChild<QCheckBox *>("shortFirstSeason");
    QVERIFY(shorter && !shorter->isChecked());
    shorter->setChecked(true);
    dialogTitled(T("career_warning_title"))->accept();
    QVERIFY(career.career().active());
    QVERIFY(session.settings().career_short_first_season);
    QCOMPARE(career.career().state().current_event->value("games_per_pair").toInt(), 1);
    QCOMPARE(session.settings().player_elo, 500);
    QVERIFY(refreshed > 0);
    QVERIFY(QFileInfo::exists(session.profiles().paths().database + "/career_state.json"));

    // The introduction, then the event.
    QDialog *intro = dialogTitled(T("career_welcome_title"));
    QVERIFY(intro);
    QCOMPARE(intro->size(), QSize(620, 535));
    // Three personalities cannot fill a league of twelve: the introduction says how far it reaches.
    auto *fieldNote = intro->findChild<QLabel *>("careerFieldNote");
    QVERIFY(fieldNote);
    QCOMPARE(fieldNote->text(),
             QStringLiteral("Only 3 participants are rated 500–799: the nearest ratings complete the field (520–700)."));
    if (const QString shots = qEnvironmentVariable("ZEL_SHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        intro->grab().save(shots + "/career_intro_field_note.png");
    }
    const QString first = career.career().state().current_event->value("name").toString();
    QVERIFY(first.startsWith("Novice League - Division IV 1"));
    intro->accept();
    QVERIFY(dialogTitled(T("tournament")));
    // Opening career mode again shows the running event instead of starting another.
    career.open_career_mode();
    QCOMPARE(career.tournament().state().name, first);

    // The event is played out; the result window offers the next event. The computer
    // games follow the event's own random seed, so the player must win every game to be
    // first whatever they give: with this seed the player's random numbers all give wins (a
    // draw is 12 % likely at any rating gap).
    std::mt19937_64 rng(6);
    QVERIFY(simulateCareerEventGames(career.tournament(), career.ratings(), 2400, rng) > 0);
    QCOMPARE(career.career().state().history.size(), 1);
    QTRY_VERIFY(dialogTitled(T("career_promoted")));
    QDialog *result = dialogTitled(T("career_promoted"));
    QCOMPARE(result->size(), QSize(500, 260));
    QVERIFY(result->findChildren<QLabel *>().at(1)->text().contains("position 1"));
    result->accept();
    QVERIFY(dialogTitled(T("career_welcome_title")));
    QCOMPARE(career.career().state().current_event->value("type").toString().startsWith("official"), false);

    // The profile tab's buttons are live; progress opens on the main window.
    auto *settings = new SettingsWindow(session.settings(), &window);
    settings->setAttribute(Qt::WA_DeleteOnClose);
    career.attachSettingsWindow(settings);
    QPushButton *progress = nullptr;
    for (QPushButton *b : settings->findChildren<QPushButton *>())
        if (b->text() == T("career_progress"))
            progress = b;
    QVERIFY(progress && progress->isEnabled());
    settings->show();
    progress->click();
    QTRY_VERIFY(career.progressWindow());
    QCOMPARE(career.progressWindow()->findChildren<QPlainTextEdit *>().first()->toPlainText().count(first), 1);

    // A restart begins again at CSR 500 with an empty history.
    session.settings().player_elo = 900;
    career.confirm_career_restart();
    dialogTitled(T("career_restart_title"))->accept();
    QCOMPARE(session.settings().player_elo, 500);
    QVERIFY(career.career().state().history.isEmpty());

    // The statistics reset forgets it and deletes the file.
    career.cancel_career_for_statistics_reset();
    QVERIFY(!career.career().active());
    QVERIFY(!QFileInfo::exists(session.profiles().paths().database + "/career_state.json"));
}

// Widgets need a full QApplication, which this macro creates. The moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstCareerWindows)
#include "tst_careerwindows.moc"
