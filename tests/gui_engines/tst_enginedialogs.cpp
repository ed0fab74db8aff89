// The registry's dialogs, offscreen (or under Xvfb): the editor probing an engine on a
// worker, the configuration dialog with probed options, the settings tab's search and
// the opponent picker's filters. Screenshots go to "screenshots" beside the test (or to
// ZEL_SCREENSHOT_DIR).
#include "engines/externalengineclients.h"
#include "widgets/externalenginedialogs.h"
#include "widgets/externalenginestab.h"
#include "widgets/opponentpicker.h"
#include "widgets/uitext.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// An environment variable that is unset or set to an empty string both lead to the folder beside
// the test binary.
QString shotDir()
{
    QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + "/screenshots";
    // Saving an image does not create missing folders, so the path is made here; mkpath also
    // succeeds when it already exists.
    QDir().mkpath(dir);
    return dir;
}

// A failed QVERIFY here marks the running test as failed but returns only from this helper, so the
// calling test carries on.
void shoot(QWidget *w, const QString &name)
{
    w->show();
    // Lets pending show and layout events run before the widget is grabbed.
    QCoreApplication::processEvents();
    QVERIFY(w->grab().save(shotDir() + "/" + name + ".png"));
}

// Returns an empty string when the engine is not executable at this path; the tests that need a
// real engine skip themselves on that.
QString wbEngine()
{
    return QFileInfo("/usr/games/fairymax").isExecutable() ? QStringLiteral("/usr/games/fairymax") : QString();
}

}  // namespace

// Qt Test runs the private slots as test functions in declaration order, with initTestCase() once
// before them. Each test builds its own registry and widgets, so the tests share only the
// environment and the language catalogue set up there.
class TstEngineDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editorProbesOnWorker();
    void saveWaitsForTheProbe_data();
    void saveWaitsForTheProbe();
    void configurationDialogClampsAndSaves();
    void tabSearch();
    void opponentPicker();

private:
    // As a member it outlives every test, and the folder is removed when the test object is
    // destroyed.
    QTemporaryDir m_dataHome;
};

void TstEngineDialogs::initTestCase()
{
    // Must be set before a test looks up its data folder, so that lookups through this variable
    // land in the temporary folder and not in the user's own.
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
    LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
}

void TstEngineDialogs::editorProbesOnWorker()
{
    const QString engine = wbEngine();
    if (engine.isEmpty())
        QSKIP("fairymax is not installed");
    QTemporaryDir dir;
    ExternalEngineRegistry reg(dir.filePath(ExternalEngines::FileName));
    Settings settings;
    ExternalEngineEditor editor(reg, nullptr, settings, nullptr, ZEL_SOURCE_DIR "/data/assets/flags", dir.path(), {},
                                nullptr);
    QLineEdit *path = nullptr;
    // The field is found by its translated accessible name, so changing that label in the widget
    // also breaks this lookup.
    for (QLineEdit *e : editor.findChildren<QLineEdit *>())
        if (e->accessibleName() == T("engine_path"))
            path = e;
    QVERIFY(path);
    path->setText(engine);
    // The spy has to exist before the probe starts, as it records only signals emitted after its
    // creation.
    QSignalSpy done(&editor, &ExternalEngineEditor::probeFinished);
    editor.probe(true);
    // Keeps the event loop running while it waits, which lets the worker's result reach the
    // editor.
    QTRY_VERIFY_WITH_TIMEOUT(done.size() == 1, 30000);
    QCOMPARE(editor.status(), T("protocol") + ": WB2");
    shoot(&editor, "external_engine_editor");
    QVERIFY(reg.entries().empty());  // nothing is written before "save"
}

// Qt Test calls this slot to fill the table for saveWaitsForTheProbe(), which then runs once per
// row.
void TstEngineDialogs::saveWaitsForTheProbe_data()
{
    // A program that never answers holds the probe through both time-outs (seconds), a
    // missing file ends it at once.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("cancel");
    // The sleep lasts 12 seconds and prints nothing, so the probe is still busy when the test
    // checks the locked state and cancels.
    QTest::newRow("silent program, cancelled") << QString("/bin/sleep") << QString("12") << true;
    QTest::newRow("missing program, probe ends") << QString("/nonexistent/engine") << QString() << false;
}

void TstEngineDialogs::saveWaitsForTheProbe()
{
    QFETCH(QString, program);
    QFETCH(QString, parameters);
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    ExternalEngineRegistry reg(dir.filePath(ExternalEngines::FileName));
    Settings settings;
    ExternalEngineEditor editor(reg, nullptr, settings, nullptr, ZEL_SOURCE_DIR "/data/assets/flags", dir.path(), {},
                                nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    for (QLineEdit *e : editor.findChildren<QLineEdit *>()) {
        if (e->accessibleName() == T("engine_path"))
            e->setText(program);
        if (e->accessibleName() == T("command_line_parameters"))
            e->setText(parameters);
    }
    QPushButton *save = editor.saveButton();
    QVERIFY(save && save->isEnabled());
    QVERIFY(!editor.cancelProbeButton()->isVisible());
    QSignalSpy done(&editor, &ExternalEngineEditor::probeFinished);
    editor.probe(false);
    QVERIFY(editor.probing());
    QVERIFY(!save->isEnabled());
    QVERIFY(editor.cancelProbeButton()->isVisible());
    QCOMPARE(editor.status(), T("engine_probe_running"));
    // Neither the button nor Enter saves while the probe runs.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(&editor, Qt::Key_Return);
    // A save that got through would show in one of three places: a closed dialog, a registry entry
    // or a saved id.
    QVERIFY(editor.isVisible());
    QVERIFY(reg.entries().empty());
    QVERIFY(editor.savedId().isEmpty());
    if (cancel) {
        QTest::mouseClick(editor.cancelProbeButton(), Qt::LeftButton);
        QVERIFY(!editor.probing());
        QCOMPARE(editor.status(), T("engine_probe_cancelled"));
        // Runs the event loop for 200 ms, so that a late answer would have a chance to show up in
        // the spy before the count is checked.
        QTest::qWait(200);
        QCOMPARE(done.size(), 0);  // the forgotten probe's answer never arrives
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(done.size() == 1, 20000);
        // Only the start of the status is compared, so more text may follow the translated
        // message.
        QCOMPARE(editor.status().left(T("protocol_not_detected").size()), T("protocol_not_detected"));
    }
    QVERIFY(save->isEnabled());
    QVERIFY(!editor.cancelProbeButton()->isVisible());
    // Saving works again after either outcome, even though no protocol was found, and adds exactly
    // one entry.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(int(reg.entries().size()), 1);
    QVERIFY(!editor.savedId().isEmpty());
}

void TstEngineDialogs::configurationDialogClampsAndSaves()
{
    const QString engine = wbEngine();
    if (engine.isEmpty())
        QSKIP("fairymax is not installed");
    // This probe returns its result directly, so no signal or waiting is needed before the dialog
    // is built from it.
    const EngineProbeResult probe = probe_external_engine_details(engine, {}, nullptr, 3.0);
    QVERIFY(probe.found());
    ExternalEngineEntry entry;
    entry.path = engine;
    entry.protocol = probe.protocol;
    entry.uci_options = QJsonObject{{"Resign Threshold", "900"}};
    EngineConfigurationDialog dialog(entry, probe, Settings(), nullptr, nullptr);
    QLineEdit *threshold = nullptr;
    for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
        if (e->accessibleName() == "Resign Threshold")
            threshold = e;
    QVERIFY(threshold);
    QCOMPARE(threshold->text(), QString("900"));
    threshold->setText("99999");
    const QJsonObject values = dialog.values();
    // The stored 900 is shown unchanged, but the typed 99999 comes back from values() as 1200.
    // "Resign" is present too, although the entry stored no value for it.
    QCOMPARE(values.value("Resign Threshold").toString(), QString("1200"));
    QCOMPARE(values.value("Resign").toString(), QString("false"));
    QVERIFY(!values.contains("Clear Hash"));
    shoot(&dialog, "engine_configuration");
}

void TstEngineDialogs::tabSearch()
{
    QTemporaryDir dir;
    ExternalEngineRegistry reg(dir.filePath(ExternalEngines::FileName));
    ExternalEngineEntry a, b;
    a.path = "/usr/games/stockfish";
    a.id_name = "Stockfish 15.1";
    a.author = "the Stockfish developers";
    a.elo = "3500";
    b.path = "/usr/games/fairymax";
    b.id_name = "Fairy-Max 5.0b";
    b.protocol = "WB2";
    b.country = "Netherlands";
    const QString ida = reg.upsert(a), idb = reg.upsert(b);
    ExternalEnginesTab tab(reg, ZEL_SOURCE_DIR "/data/assets/flags", false, "ZEL 26.7", nullptr);
    tab.resize(900, 600);
    // Stockfish comes before Fairy-Max, so the list is not sorted by name or path; it matches the
    // order of the upsert() calls.
    QCOMPARE(tab.shownIds(), QStringList({ida, idb}));
    // The search ignores case and looks beyond the name: "wb2" matches the protocol of the second
    // entry, and "3500" below matches the rating of the first.
    tab.setSearchText("wb2");
    QCOMPARE(tab.shownIds(), QStringList({idb}));
    tab.setSearchText("3500");
    QCOMPARE(tab.shownIds(), QStringList({ida}));
    tab.setSearchText("");
    tab.select(idb);
    QCOMPARE(tab.selectedId(), idb);
    shoot(&tab, "external_engines_tab");
}

void TstEngineDialogs::opponentPicker()
{
    // The rows are deliberately out of order, with two ratings of 1500 and one missing, so that
    // sorting and its tie-break are both exercised.
    std::vector<OpponentRow> rows = {
        {"Velmar", "Velmar", 1250, "Italy", {}, {}},       {"Borin", "Borin", 1500, "Italy", {}, {}},
        {"ext:sf", "Stockfish 15.1", 3500, "Norway", "the Stockfish developers", "UCI"},
        {"ext:fm", "Fairy-Max 5.0b", 2000, "Netherlands", {}, "WB2"}, {"ext:x", "Unrated", std::nullopt, "", {}, "UCI"},
        {"Ada", "Ada", 1500, "Italy", {}, {}}};
    OpponentPicker picker(rows, "ext:fm", false, ZEL_SOURCE_DIR "/data/assets/flags", nullptr);
    QCOMPARE(picker.selectedId(), QString("ext:fm"));
    // Rating ascending, missing last, then name.
    QCOMPARE(picker.shownIds(), QStringList({"Velmar", "Ada", "Borin", "ext:fm", "ext:sf", "ext:x"}));
    picker.setKind(OpponentKind::Engines);
    QCOMPARE(picker.shownIds(), QStringList({"ext:fm", "ext:sf", "ext:x"}));
    picker.setKind(OpponentKind::All);
    picker.setSearchText("fair");
    QCOMPARE(picker.shownIds(), QStringList({"ext:fm"}));
    picker.setSearchText("");
    shoot(&picker, "opponent_picker");
    QSignalSpy chosen(&picker, &OpponentPicker::chosen);
    for (QPushButton *b : picker.findChildren<QPushButton *>())
        if (b->text() == T("choose_opponent"))
            b->click();
    // The preselected engine stayed in the list through each filter change above, and it is the id
    // that the signal carries.
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0][0].toString(), QString("ext:fm"));

    // A rating of 1500 sits in both 1001-1500 and 1500-2000.
    std::array<bool, OpponentRangeCount> only{};
    only[1] = true;
    // Three personalities fit 1001-1500: Velmar at 1250, and Borin and Ada at 1500.
    QCOMPARE(filterOpponents(rows, {}, OpponentKind::Personalities, only).size(), std::size_t(3));
    only = {};
    only[2] = true;
    // Borin and Ada count again in 1500-2000. Fairy-Max at 2000 also fits the range but is an
    // engine, so the kind filter drops it.
    QCOMPARE(filterOpponents(rows, {}, OpponentKind::Personalities, only).size(), std::size_t(2));
    // The last two ranges do not share their border: 3000 belongs to index 4 only, and index 5
    // starts above it.
    QVERIFY(ratingInRange(3001, 5) && !ratingInRange(3000, 5) && ratingInRange(3000, 4));
}

// Widgets need a QApplication, which this macro creates before running the tests. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstEngineDialogs)
#include "tst_enginedialogs.moc"
