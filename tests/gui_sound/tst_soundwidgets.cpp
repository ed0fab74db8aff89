// The widgets of this area: themed form controls and labels, the protocol log view's 3,000 lines,
// the engine tab's Apply reaching the engines and the settings file, the speech section.
#include "widgets/enginesettingstab.h"
#include "scriptedengineclient.h"
#include "persistence/languagecatalog.h"
#include "persistence/programlog.h"
#include "widgets/panels.h"
#include "widgets/personalitytab.h"
#include "widgets/protocollogwindow.h"
#include "widgets/settingswindow.h"
#include "persistence/interfacethemes.h"
#include "widgets/shellservices.h"
#include "widgets/speechsettingsbox.h"
#include "widgets/systemmonitorwindow.h"
#include "widgets/themepainter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QTextBrowser>
#include <QPushButton>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Qt Test calls these slots one after another, and a slot ending in _data supplies the rows for
// the test that shares its name. The theming tests build bare widgets, register their colours with
// ThemePainter, apply a theme and read the resulting palettes. Others drive windows and tabs
// through their controls, then look at the engines, the settings file or the callbacks behind
// them. The class has no fields, so the tests pass nothing to one another except the language
// catalogue, which is loaded once at the start.
class TestSoundWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // ZEL_SOURCE_DIR is joined to the path by the preprocessor, so the build has to define it
        // as a quoted string.
        LanguageCatalog::instance().load_external_language_catalogues(QStringLiteral(ZEL_SOURCE_DIR "/data/assets/languages"));
    }

    void formControlsFollowTheTheme_data()
    {
        QTest::addColumn<QString>("theme");
        // These two rows also feed whiteTextStaysWhiteOnAFixedDarkBox, which calls this function
        // for its own data.
        for (const QString &k : {QStringLiteral("cream"), QStringLiteral("graphite")})
            QTest::newRow(qPrintable(k)) << k;
    }
    void formControlsFollowTheTheme()
    {
        QFETCH(QString, theme);
        const InterfaceTheme &t = InterfaceThemes::byKey(theme);
        QWidget root;
        ThemePainter::panel(&root, QStringLiteral("#1a1a2e"));
        auto *box = new QCheckBox(QStringLiteral("Ponder"), &root);
        auto *combo = new QComboBox(&root);
        combo->addItem(QStringLiteral("128"));
        ThemePainter::apply(&root, t);
        // The widgets are not shown in this test, so polishing is forced; colours set by a style
        // sheet reach the palette only at that point.
        box->ensurePolished();
        combo->ensurePolished();
        // QColor::name() returns lower-case #rrggbb, so these comparisons also need the theme's
        // strings to be written that way.
        QCOMPARE(box->palette().color(QPalette::WindowText).name(), t.text);
        QCOMPARE(combo->palette().color(QPalette::ButtonText).name(), t.text);
        QCOMPARE(combo->palette().color(QPalette::Button).name(), t.button);
    }

    // Search fields: the placeholder is readable on the field in every theme (a painted
    // text box and a field the theme leaves alone), dimmer than the typed text.
    void placeholdersAreReadable_data()
    {
        QTest::addColumn<QString>("theme");
        for (const QString &k : InterfaceThemes::keys())
            QTest::newRow(qPrintable(k)) << k;
    }
    void placeholdersAreReadable()
    {
        QFETCH(QString, theme);
        const InterfaceTheme &t = InterfaceThemes::byKey(theme);
        // Relative luminance: each sRGB channel is made linear, then weighted by how bright it
        // looks. Black gives 0 and white 1. Alpha is ignored, so callers must pass opaque colours.
        auto luminance = [](const QColor &c) {
            auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        // The ratio puts the lighter colour on top, so argument order does not matter. It runs
        // from 1 for equal colours to 21 for white on black, (1 + 0.05) / (0 + 0.05).
        auto contrast = [&](const QColor &a, const QColor &b) {
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        QWidget root;
        ThemePainter::panel(&root, QStringLiteral("#1a1a2e"));
        auto *painted = new QLineEdit(&root);
        ThemePainter::textBox(painted);
        auto *plain = new QLineEdit(&root);
        for (QLineEdit *e : {painted, plain})
            e->setPlaceholderText(QStringLiteral("Search"));
        ThemePainter::apply(&root, t);
        for (QLineEdit *e : {painted, plain}) {
            e->ensurePolished();
            // What the eye sees: a translucent placeholder over the field.
            const QColor raw = e->palette().color(QPalette::PlaceholderText), bg(t.panel);
            const double a = raw.alphaF();
            // Blends each channel by alpha: 1.0 at alpha 0.5 over a field channel of 0.2 gives 0.5
            // + 0.1 = 0.6. An opaque placeholder comes through unchanged.
            const QColor ph = QColor::fromRgbF(raw.redF() * a + bg.redF() * (1 - a), raw.greenF() * a + bg.greenF() * (1 - a),
                                               raw.blueF() * a + bg.blueF() * (1 - a));
            const double onField = contrast(ph, QColor(t.panel));
            QVERIFY2(onField >= 2.5, qPrintable(QString("%1 on %2: %3").arg(ph.name(), t.panel).arg(onField)));
            // The upper bound: the placeholder must contrast strictly less than typed text, or an
            // empty field would look filled in.
            QVERIFY2(contrast(ph, QColor(t.panel)) < contrast(QColor(t.text), QColor(t.panel)),
                     qPrintable(QString("%1 %2 %3 alpha %4").arg(e == painted ? "painted" : "plain", ph.name(), t.text).arg(ph.alpha())));
        }
    }

    // The main window's "★ Rated" box is never narrower than its text, however the
    // column is squeezed or stretched, with the symbol font the window gives it.
    void ratedBoxKeepsItsText()
    {
        QWidget column;
        const ControlsPanel cp = buildControlsPanel(&column);
        auto *v = new QVBoxLayout(&column);
        v->addWidget(cp.widget);
        ThemePainter::apply(&column, InterfaceThemes::byKey(QStringLiteral("graphite")));
        // The fonts must be in place before anything is measured, because the size hint compared
        // below depends on them.
        ThemePainter::assignGlyphFonts(&column, {});
        column.show();
        // The first width is the narrowest the column itself asks for, the last far wider than it
        // needs, so both squeezing and stretching are covered.
        for (int width : {column.minimumSizeHint().width(), 420, 1900}) {
            column.resize(width, 900);
            // Lets pending layout work run, so that the width read next belongs to the new size.
            QCoreApplication::processEvents();
            QVERIFY2(cp.rated->width() >= cp.rated->sizeHint().width(),
                     qPrintable(QString("%1: %2 < %3").arg(width).arg(cp.rated->width()).arg(cp.rated->sizeHint().width())));
        }
    }

    void whiteTextStaysWhiteOnAFixedDarkBox_data() { formControlsFollowTheTheme_data(); }
    void whiteTextStaysWhiteOnAFixedDarkBox()
    {
        QFETCH(QString, theme);
        const InterfaceTheme &t = InterfaceThemes::byKey(theme);
        QWidget root;
        ThemePainter::panel(&root, QStringLiteral("#1a1a2e"));
        auto *onPanel = new QLabel(QStringLiteral("Mode"), &root);
        ThemePainter::label(onPanel, QStringLiteral("#ffffff"));
        auto *box = new QWidget(&root);  // an information box that keeps its colour in every theme
        ThemePainter::panel(box, QStringLiteral("#0d0d1a"));
        auto *inBox = new QLabel(QStringLiteral("Depth:"), box);
        ThemePainter::label(inBox, QStringLiteral("#ffffff"));
        ThemePainter::apply(&root, t);
        onPanel->ensurePolished();
        inBox->ensurePolished();
        // Both labels were registered with the same white, so the difference must come from what
        // they sit on: the themed panel turns its label into the theme's text colour, the fixed
        // box leaves white alone.
        QCOMPARE(onPanel->palette().color(QPalette::WindowText).name(), t.text);
        QCOMPARE(inBox->palette().color(QPalette::WindowText).name(), QStringLiteral("#ffffff"));
    }

    void logViewKeepsTheLast3000Lines()
    {
        ProtocolLogWindow w(nullptr);
        QStringList lines;
        for (int i = 1; i <= 3500; ++i)
            lines << QStringLiteral("line %1").arg(i);
        w.appendLines(lines);
        QCOMPARE(w.lineCount(), 3000);
        QVERIFY(w.text().startsWith(QLatin1String("line 501\n")));
        QVERIFY(w.text().endsWith(QLatin1String("line 3500")));
    }

    void engineTabApplyReachesEnginesAndSurvivesRestart()
    {
        QTemporaryDir dir;
        Settings settings;
        SettingsStore store(dir.filePath(QStringLiteral("zel_settings.json")));
        ScriptedEngineClient own, external;
        own.setOwnEngine(true);
        external.setOwnEngine(false);
        // Starting a scripted client launches no process; it marks the client as running.
        QVERIFY(own.start());
        QVERIFY(external.start());
        QStringList log;
        QWidget window;
        ShellContext ctx;
        ctx.window = &window;
        ctx.settings = &settings;
        ctx.paths.resourceDir = QStringLiteral(ZEL_SOURCE_DIR "/data");
        ctx.paths.baseDir = dir.path();
        // The callbacks capture locals by reference. Those locals are declared before services and
        // the window, and so are destroyed after them.
        ctx.save = [&] { store.save(settings, {}); };
        ctx.engines = [&] { return QList<EngineClient *>{&own, &external}; };
        ctx.log = [&](const QString &l) { log << l; };
        ShellServices services(ctx);

        SettingsWindow w(settings, nullptr);
        services.attachSettingsWindow(&w);
        EngineSettingsTab *tab = w.engineTab();
        QVERIFY(tab);
        // The boxes are picked by their position among the tab's children, so adding or moving a
        // combo box there changes which setting an index below refers to.
        auto combos = tab->findChildren<QComboBox *>();
        combos.at(0)->setCurrentIndex(combos.at(0)->findData(4));    // threads
        combos.at(1)->setCurrentIndex(combos.at(1)->findData(256));  // hash
        // Free text counts only in an editable box; in a fixed list setCurrentText would ignore
        // text that matches no entry. The -40 typed here must end as -15.0 in the settings.
        combos.at(2)->setCurrentText(QStringLiteral("-40"));         // threshold: clamped
        combos.at(3)->setCurrentText(QStringLiteral("many"));        // unreadable: 3
        tab->findChild<QPushButton *>(QStringLiteral("applyEngineOptions"))->click();

        QCOMPARE(own.optionValue(QStringLiteral("Threads")), QStringLiteral("4"));
        QCOMPARE(own.optionValue(QStringLiteral("Hash")), QStringLiteral("256"));
        QCOMPARE(own.optionValue(QStringLiteral("Show PV")), QStringLiteral("true"));
        QCOMPARE(external.optionValue(QStringLiteral("Hash")), QStringLiteral("256"));
        // optionValue() gives an empty string for a name that was not set.
        QVERIFY(external.optionValue(QStringLiteral("Show PV")).isEmpty());  // only the own engine has it
        QCOMPARE(settings.engine_resign_threshold, -15.0);
        QCOMPARE(settings.engine_resign_after_moves, 3);

        // Loading into a fresh object proves that the values came from the file and not from the
        // settings still in memory.
        Settings reread;
        store.load(reread, SettingsContext(), {});
        QCOMPARE(reread.threads, 4);
        QCOMPARE(reread.hash, 256);

        tab->findChild<QPushButton *>(QStringLiteral("clearHashButton"))->click();
        // commands() holds raw lines given to send_command(), not options set by name and value,
        // so the button has to send this exact line.
        QVERIFY(own.commands().contains(QStringLiteral("setoption name Clear Hash")));

        // The speech section sits in the interface tab.
        QVERIFY(w.interfaceTab()->findChild<SpeechSettingsBox *>());
    }

    void systemMonitorListsThisProgram()
    {
        SystemMonitorWindow w(1000, nullptr);
        QVERIFY(w.rowCount() >= 1);
    }

    // The status strip and the system monitor read one monitor: after two samples the
    // strip has real figures (not "---%"), the same rows as the window's table.
    void statusStripAndMonitorShareTheirFigures()
    {
        ProcessLoadMonitor load;
        QCOMPARE(load.cpuText(), QStringLiteral("CPU: ---%"));
        load.sample();
        QCOMPARE(load.cpuText(), QStringLiteral("CPU: ---%"));  // one sample measures nothing yet
        // Busy until the system has counted some CPU time of ours (at most two seconds).
        QElapsedTimer busy;
        busy.start();
        // The baseline is taken after the first sample, so the two extra ticks waited for fall
        // between the two samples being compared.
        const qint64 ticks = ProcessStats::sample(ProcessStats::ownPid()).cpuTicks;
        // Volatile keeps the compiler from removing the busy loop, whose result is not used.
        volatile double x = 0;
        while (ProcessStats::sample(ProcessStats::ownPid()).cpuTicks < ticks + 2 && busy.elapsed() < 2000)
            for (int i = 0; i < 100000; ++i)
                x = x + 1;
        load.sample();
        QVERIFY(load.hasCpuFigures());
        QVERIFY(QRegularExpression("^CPU: \\d+%$").match(load.cpuText()).hasMatch());
        QVERIFY(QRegularExpression("^RAM: \\d+ MB$").match(load.ramText()).hasMatch());
        QVERIFY(load.totalCpuPercent() > 0);
        // This window is built on the existing monitor, so its rows and the strip's texts come
        // from the same samples.
        SystemMonitorWindow w(load, nullptr);
        QCOMPARE(w.rowCount(), int(load.rows().size()));
        load.sample();
        // No event loop runs between the sample and this check, so a refresh left in the event
        // queue would come too late.
        QCOMPARE(w.rowCount(), int(load.rows().size()));  // the window follows every sample
    }

    // The personality tab lists the folder's files, shows the description in the chosen
    // language (English when there is no Italian one), follows a rescan and refuses a
    // choice while the selectors are locked.
    void personalityTabListsDescribesAndChooses()
    {
        QTemporaryDir dir;
        // QVERIFY inside the lambda leaves only the lambda, not the test. The file is flushed and
        // closed when f goes out of scope, before the tab reads it.
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile f(dir.path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // The two files differ on purpose: one has a section header, quotes and an Italian
        // description, the other bare keys and a single description, which exercises the fallback.
        write("Alda.epr", "[INFO]\nName = \"Alda\"\nElo = 1400\nDescription = A calm player\nDescription_IT = Una giocatrice calma\n");
        write("Bruno.epr", "Name = Bruno\nElo = 1800\nDescription = Sharp\n");
        QString current = "Alda", chosen;
        bool unlocked = true;
        PersonalityTab::Context ctx;
        ctx.personalityDir = dir.path();
        ctx.language = "it";
        ctx.current = [&] { return current; };
        ctx.canChoose = [&] { return unlocked; };
        // Updates current as well, so the tab sees the new opponent when it asks again; chosen
        // stays empty until the first call.
        ctx.choose = [&](const QString &id) { chosen = id; current = id; };
        PersonalityTab tab(ctx);
        QCOMPARE(tab.list()->count(), 2);
        QCOMPARE(tab.list()->currentRow(), 0);
        QCOMPARE(tab.descriptionText(), QStringLiteral("Una giocatrice calma"));
        QVERIFY(!tab.chooseButton()->isEnabled());  // already the opponent
        tab.list()->setCurrentRow(1);
        QCOMPARE(tab.descriptionText(), QStringLiteral("Sharp"));
        unlocked = false;
        // Selecting row 1 again would change nothing and emit no signal, so the selection goes
        // away and back to make the tab look at the lock anew.
        tab.list()->setCurrentRow(0);
        tab.list()->setCurrentRow(1);
        QVERIFY(!tab.chooseButton()->isEnabled());
        // click() does nothing on a disabled button, so chosen must still be empty.
        tab.chooseButton()->click();
        QVERIFY(chosen.isEmpty());
        unlocked = true;
        tab.list()->setCurrentRow(0);
        tab.list()->setCurrentRow(1);
        tab.chooseButton()->click();
        QCOMPARE(chosen, QStringLiteral("Bruno"));
        write("Carla.epr", "Name = Carla\n");
        tab.reload();
        QCOMPARE(tab.list()->count(), 3);
        // A rescan must keep the selection by identity, held in the item's UserRole data. Carla,
        // with no rating or description, is listed all the same.
        QCOMPARE(tab.list()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("Bruno"));
    }
};

// Creates the application object and runs the slots. The moc output is included afterwards because
// a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSoundWidgets)
#include "tst_soundwidgets.moc"
