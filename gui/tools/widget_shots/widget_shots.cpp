// widget_shots --out DIR [--assets DIR] [--theme KEY] [--language CODE]
// Pictures of every settings tab, the protocol log, the about box, the licence viewer,
// the system monitor and the help page (rendered by Qt's rich text), one PNG each.
#include "persistence/languagecatalog.h"
#include "persistence/settings.h"
#include "persistence/interfacethemes.h"
#include "shell/periphery.h"
#include "widgets/aboutdialog.h"
#include "widgets/enginesettingstab.h"
#include "widgets/protocollogwindow.h"
#include "widgets/personalitytab.h"
#include "widgets/settingswindow.h"
#include "widgets/timesettingstab.h"
#include "widgets/visualsettingstab.h"
#include "widgets/speechsettingsbox.h"
#include "widgets/systemmonitorwindow.h"
#include "widgets/themepainter.h"
#include "widgets/uitext.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTextBrowser>

#include <cstdio>

namespace {
// Both globals are set by main before the first call to shot(), which dereferences g_theme without
// a null check. The icon-only run returns earlier and needs neither.
QString g_out;
const InterfaceTheme *g_theme = nullptr;

// Themes, shows and grabs one top-level widget, then writes it as name.png in g_out. A picture
// that can't be saved is printed as FAILED and the run goes on to the next one. The widget stays
// shown, so main can change it and pass it in again.
void shot(QWidget *w, const QString &name)
{
    ThemePainter::apply(w, *g_theme);
    w->show();
    // Lets the pending show, layout and theme events run first, so that the grab below sees the
    // widget at its settled size.
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    const bool ok = w->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
}
// The desktop icon: a white knight on the panel blue in an accent-red rounded frame.
bool drawIcon(const QString &path)
{
    QImage img(256, 256, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Clearing it to transparent leaves the corners outside
    // the rounded frame see-through.
    img.fill(Qt::transparent);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the edge of the rectangle: with 10 pixels of width and an edge at 8,
    // the stroke runs from 3 to 13 and stays inside the image.
    painter.setPen(QPen(QColor("#e94560"), 10));
    painter.setBrush(QColor("#1a1a2e"));
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QFont knight(QStringLiteral("DejaVu Sans"));
    knight.setPixelSize(170);
    painter.setFont(knight);
    painter.setPen(Qt::white);
    // The box is 220 high, not 256, so the knight is centred at y 110 instead of 128 and leaves
    // room for the label, whose box starts at y 196.
    painter.drawText(QRectF(0, 0, 256, 220), Qt::AlignCenter, QString(QChar(0x265E)));
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(34);
    label.setBold(true);
    painter.setFont(label);
    painter.setPen(QColor("#e94560"));
    painter.drawText(QRectF(0, 196, 256, 44), Qt::AlignCenter, QStringLiteral("ZEL"));
    // Painting has to end before the image is saved, as the painter is still active on it until
    // then.
    painter.end();
    const bool ok = img.save(path, "PNG");
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}
}  // namespace

// The sample time control for both pictures of the time tab. The tolerance is set after the preset
// is applied, so the preset can't overwrite it. With an empty preset list, value(0) yields a
// default-constructed preset.
static TimeControlFields shotTimeFields()
{
    TimeControlFields f;
    TimeControlForm::apply_preset(TimeControlForm::presets().value(0), &f);
    f.tolerance = QStringLiteral("1000");
    return f;
}

int main(int argc, char **argv)
{
    // The application object comes first: fonts and widgets need it, and so does
    // applicationDirPath() in the default of --assets.
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOption({"out", "Output folder.", "dir", "screenshots"});
    p.addOption({"assets", "The assets folder.", "dir", QCoreApplication::applicationDirPath() + "/assets"});
    p.addOption({"theme", "Interface theme key.", "key", "graphite"});
    p.addOption({"language", "Language code.", "code", "en"});
    p.addOption({"icon", "Only draw the 256 x 256 desktop icon into this file.", "file"});
    p.process(app);
    // Handled before the output folder, theme and languages are touched, so this mode creates
    // nothing but the icon. The exit code tells whether the icon was saved.
    if (p.isSet("icon"))
        return drawIcon(p.value("icon")) ? 0 : 1;
    g_out = p.value("out");
    QDir().mkpath(g_out);
    g_theme = &InterfaceThemes::byKey(p.value("theme"));
    const QString assets = p.value("assets");
    // The catalogues are loaded and the language chosen before the first widget is built, so texts
    // looked up in a constructor already come out in that language.
    LanguageCatalog::instance().load_external_language_catalogues(assets + "/languages");
    UiText::setLanguage(p.value("language"));

    // Sample settings filled in by hand. The active profile id has to equal the identifier of the
    // one record in the list.
    Settings s;
    s.interface_theme = g_theme->key;
    s.player_name = QStringLiteral("Anna");
    s.profiles = {ProfileRecord{QStringLiteral("anna"), QStringLiteral("Anna"), QStringLiteral("Italy")}};
    s.active_profile_id = QStringLiteral("anna");
    SettingsWindow settings(s, nullptr);
    if (QWidget *page = settings.interfaceTab(); page && qobject_cast<QBoxLayout *>(page->layout())) {
        auto *box = new SpeechSettingsBox(s, [](const QString &, const QString &) { return QStringLiteral("exact"); }, page);
        auto *layout = static_cast<QBoxLayout *>(page->layout());
        // Inserts the box before the last item of the layout: with five items it goes in at index
        // 4. On an empty layout the index is -1, which Qt takes as append. The static_cast relies
        // on the qobject_cast in the condition above.
        layout->insertWidget(layout->count() - 1, box);
    }
    if (settings.engineTab())
        settings.engineTab()->setAnalysisEngineName(QStringLiteral("ZEL 26.7 Tavrel Tolq"));
    PersonalityTab::Context pc;
    pc.personalityDir = assets + "/../engines/ZEL_26.7/personality";
    pc.flagsDir = assets + "/flags";
    pc.language = p.value("language");
    pc.current = [] { return QStringLiteral("Velmar"); };
    // The three pages are put in before the loop below, so that its pictures show them.
    settings.setPage("settings_tab_personality", new PersonalityTab(pc));
    settings.setPage("settings_tab_time", new TimeSettingsTab(shotTimeFields(), [](const TimeControlFields &) { return true; }));
    settings.setPage("settings_tab_visuals", new VisualSettingsTab(s));
    // These names only label the files and must follow the order of the tabs. Index 0 gives
    // settings_1_personality; a tab past the end of the list gets an empty name, as value()
    // returns an empty string there.
    const QStringList tabNames = {"personality", "time", "profile", "interface", "visuals", "books", "engine", "external"};
    for (int i = 0; i < settings.tabs()->count(); ++i) {
        settings.tabs()->setCurrentIndex(i);
        shot(&settings, QStringLiteral("settings_%1_%2").arg(i + 1).arg(tabNames.value(i)));
    }

    // The time tab with a delay chosen (the simple row's seconds become the delay).
    TimeControlFields delayed = shotTimeFields();
    delayed.simpleKind = QStringLiteral("bronstein");
    delayed.minutes = QStringLiteral("15");
    delayed.increment = QStringLiteral("3");
    settings.setPage("settings_tab_time", new TimeSettingsTab(delayed, [](const TimeControlFields &) { return true; }));
    // The loop left the last tab selected, so the time tab is chosen again. Its index in tabNames
    // is 1, which is why the file is numbered settings_2.
    settings.tabs()->setCurrentIndex(int(tabNames.indexOf(QStringLiteral("time"))));
    shot(&settings, QStringLiteral("settings_2_time_bronstein"));

    ProtocolLogWindow log(nullptr);
    // Fixed lines stand in for a real session, so no engine has to run for this picture.
    log.appendLines({" [Startup] Ready. after 812 ms, RSS 92.4 MiB, playing engine running, analysis engine running",
                     "Game UCI >> uci", "Game UCI << id name ZEL 26.7 Tavrel Tolq", "Game UCI << uciok",
                     "Game UCI >> setoption name Threads value 4", "Game UCI >> setoption name Hash value 256",
                     "Game UCI >> position startpos moves e2e4", "Game UCI >> go wtime 600000 btime 600000",
                     "Game UCI << info depth 12 score cp 31 nodes 181022 nps 905110 pv c7c5 g1f3",
                     "Game UCI << bestmove c7c5 ponder g1f3"});
    shot(&log, QStringLiteral("protocol_log"));

    AboutDialog about(assets + "/logos/ZEL_Chess.png", QStringLiteral("ZEL 26.7 Tavrel Tolq"), assets + "/licences", nullptr);
    shot(&about, QStringLiteral("about"));
    LicenceViewer licences(assets + "/licences", nullptr);
    shot(&licences, QStringLiteral("licences"));
    SystemMonitorWindow monitor(1000, nullptr);
    shot(&monitor, QStringLiteral("system_monitor"));

    QTextBrowser help;
    help.resize(900, 700);
    QFile page(Periphery::helpPage(assets + "/help", p.value("language")));
    // If the page can't be opened, the browser stays empty and is still pictured.
    if (page.open(QIODevice::ReadOnly))
        help.setHtml(QString::fromUtf8(page.readAll()));
    // Has to be set before shot(), which runs ThemePainter::apply on the browser.
    help.setProperty("zelNoTheme", true);
    shot(&help, QStringLiteral("help_page"));
    return 0;
}
