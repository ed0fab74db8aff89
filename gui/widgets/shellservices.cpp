/*
 * Gives the main window its services outside the game itself: sound and speech, logs, dialogs,
 * help and screenshots. It reaches the window, settings and engines through the ShellContext it is
 * given, and reports results through that context's log and talk callbacks. The window wires its
 * buttons and status strip with connectPanels, and attachSettingsWindow does the same for a
 * settings window, whose changes are written to the settings and saved or passed to the announcer.
 * One load monitor feeds both the status strip and the system monitor window.
 */
#include "shellservices.h"

#include "aboutdialog.h"
#include "enginesettingstab.h"
#include "engines/engineclient.h"
#include "base/clocksource.h"
#include "game/enginesettings.h"
#include "persistence/languagecatalog.h"
#include "persistence/programlog.h"
#include "platform/desktop.h"
#include "protocollogwindow.h"
#include "qtsoundbackend.h"
#include "settingswindow.h"
#include "shell/periphery.h"
#include "speechsettingsbox.h"
#include "systemmonitorwindow.h"
#include "uitext.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {
// Clicking the status strip opens the system monitor.
class ClickFilter : public QObject {
public:
    ClickFilter(std::function<void()> fn, QObject *parent) : QObject(parent), m_fn(std::move(fn)) {}
    // Reacts to the release of any mouse button, then passes the event on so the watched widget
    // still handles it.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            m_fn();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_fn;
};
}  // namespace

// The context is moved into m_ctx, so the body must read m_ctx and not ctx. Settings must not be
// null, as it is dereferenced here.
ShellServices::ShellServices(ShellContext ctx, QObject *parent)
    : QObject(parent), m_ctx(std::move(ctx)), m_clock(std::make_unique<SystemClockSource>())
{
    m_backend = new QtSoundBackend(this);
    // The announcer is built on the clock and the backend, so both must exist first. They also
    // outlive it: m_clock is declared before m_announcer and so is destroyed after it, and the
    // backend is a child object deleted later by the QObject base.
    m_announcer = std::make_unique<GameAnnouncer>(*m_ctx.settings, m_ctx.paths.assetsDir() + QStringLiteral("/sounds"),
                                                  m_backend, *m_clock, createSystemSpeechProcess(), m_ctx.save, m_ctx.log);
    // Drained lines go straight to the log window while one is open and into the backlog
    // otherwise.
    if (m_ctx.programLog)
        connect(m_ctx.programLog, &ProgramLog::linesDrained, this, [this](const QStringList &lines) {
            if (m_logWindow) {
                m_logWindow->appendLines(lines);
                return;
            }
            m_logBacklog += lines;
            // Drops the oldest lines first: five lines over the limit means the first five go.
            // This bounds memory when the window is not opened.
            if (m_logBacklog.size() > ProtocolLogWindow::kMaxLines)
                m_logBacklog.erase(m_logBacklog.begin(), m_logBacklog.end() - ProtocolLogWindow::kMaxLines);
        });
    if (m_ctx.window) {
        auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), m_ctx.window);
        connect(shortcut, &QShortcut::activated, this, &ShellServices::open_protocol_log);
    }
}

ShellServices::~ShellServices()
{
    shutdown();
}

// May run twice, since the destructor calls it again after an explicit shutdown.
void ShellServices::shutdown()
{
    if (m_announcer)
        m_announcer->shutdown();
}

// ---------------------------------------------------------------- settings window

void ShellServices::_applyEngineOptions(const EngineTabValues &v)
{
    // The text returned by applyToEngines goes to the log, and saving comes afterwards so that
    // settings written by that call are included. The log, save and engines callbacks are called
    // without a check, here and elsewhere, and must be set; calling an empty std::function throws.
    m_ctx.log(EngineSettings::applyToEngines(*m_ctx.settings, v, m_ctx.engines()));
    m_ctx.save();
    if (m_ctx.showTalk)
        m_ctx.showTalk(T("engine_options_applied"));
}

// Call this once for each settings window, because a second call would add another speech box and
// duplicate the connections.
void ShellServices::attachSettingsWindow(SettingsWindow *w)
{
    Settings &s = *m_ctx.settings;
    if (EngineSettingsTab *tab = w->engineTab()) {
        connect(tab, &EngineSettingsTab::applyRequested, this, &ShellServices::_applyEngineOptions);
        // These options are stored and saved as soon as they change, without waiting for the apply
        // button.
        connect(tab, &EngineSettingsTab::autoReviewChanged, this, [this](bool on, int phaseMs) {
            m_ctx.settings->auto_analyze_finished_human_games = on;
            m_ctx.settings->game_review_phase_ms = phaseMs;
            m_ctx.save();
        });
        connect(tab, &EngineSettingsTab::quickReviewChanged, this, [this](bool quick) {
            m_ctx.settings->game_review_quick = quick;
            m_ctx.save();
        });
        connect(tab, &EngineSettingsTab::tablebaseChanged, this, [this](const QString &path, int depth) {
            // The engine list goes along with the new path and depth, and the save follows the
            // call that receives the settings.
            EngineSettings::setTablebase(*m_ctx.settings, path, depth, m_ctx.engines());
            m_ctx.save();
        });
        connect(tab, &EngineSettingsTab::clearHashRequested, this, [this] {
            for (EngineClient *c : m_ctx.engines())
                EngineSettings::sendClearHash(c);
            if (m_ctx.showTalk)
                m_ctx.showTalk(T("hash_cleared"));
        });
        connect(tab, &EngineSettingsTab::liveAnalysisChanged, this, [this](bool on) {
            m_ctx.settings->enable_nonhuman_match_live_analysis = on;
            m_ctx.save();
        });
        connect(tab, &EngineSettingsTab::protocolLogRequested, this, &ShellServices::open_protocol_log);
        tab->setAnalysisEngineName(m_ctx.analysisEngineName ? m_ctx.analysisEngineName() : QString());
    }
    SpeechSettingsBox *box = nullptr;
    // The box is added only if the page has a box layout. The static_cast below relies on this
    // check.
    if (QWidget *page = w->interfaceTab(); page && qobject_cast<QBoxLayout *>(page->layout())) {
        box = new SpeechSettingsBox(
            s, [this](const QString &l, const QString &g) { return m_announcer->speech().voice_availability(l, g); }, page);
        auto *layout = static_cast<QBoxLayout *>(page->layout());
        // With five items the box goes in at index 4, before the last one. An empty layout would
        // give -1, which max raises to 0.
        layout->insertWidget(std::max(0, layout->count() - 1), box);  // above the closing stretch
    }
    if (box) {
        // The announcer is created once in the constructor and not replaced, so the handlers can
        // hold the plain pointer.
        GameAnnouncer *a = m_announcer.get();
        connect(box, &SpeechSettingsBox::soundChanged, this, [a](bool on) { a->setSound(on); });
        connect(box, &SpeechSettingsBox::announcementsChanged, this, [a](bool on) { a->setAnnouncements(on); });
        connect(box, &SpeechSettingsBox::rateChanged, this, [a](int rate) { a->setRate(rate); });
        connect(box, &SpeechSettingsBox::pauseChanged, this, [a](int ms) { a->setPause(ms); });
        connect(box, &SpeechSettingsBox::voiceChanged, this,
                [a](const QString &lang, const QString &gender) { a->setVoice(lang, gender); });
    }
}

// ---------------------------------------------------------------- periphery

void ShellServices::_showDialog(QWidget *dialog)
{
    // The dialog deletes itself when closed, so callers must not keep a plain pointer to it. Theme
    // and notification run before show(), so the dialog is styled by the time it appears.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_ctx.themeDialog)
        m_ctx.themeDialog(dialog);
    if (m_ctx.notifyOpened)
        m_ctx.notifyOpened(dialog);
    dialog->show();
    dialog->raise();
}

void ShellServices::open_protocol_log()
{
    // m_logWindow is a QPointer and turns null when the closed window is deleted, so a set pointer
    // means there is a window to bring forward.
    if (m_logWindow) {
        m_logWindow->raise();
        m_logWindow->activateWindow();
        return;
    }
    m_logWindow = new ProtocolLogWindow(m_ctx.window);
    // The new window takes over the backlog, which is then emptied. It fills again only once the
    // window is gone.
    m_logWindow->appendLines(m_logBacklog);
    m_logBacklog.clear();
    _showDialog(m_logWindow);
}

void ShellServices::open_about()
{
    QString engine;
    const QList<EngineClient *> engines = m_ctx.engines();
    // Falls back to a fixed text when there are no engines, the first entry is null or it has no
    // name yet.
    if (!engines.isEmpty() && engines.first() && !engines.first()->engine_id_name().isEmpty())
        engine = engines.first()->engine_id_name();
    else
        engine = QStringLiteral("ZEL 26.7 Tavrel Tolq");
    _showDialog(new AboutDialog(m_ctx.paths.logosDir() + QStringLiteral("/ZEL_Chess.png"), engine,
                                m_ctx.paths.assetsDir() + QStringLiteral("/licences"), m_ctx.window));
}

void ShellServices::open_system_monitor()
{
    // Opens a new window on every call, unlike the protocol log. Its figures come from m_load,
    // which connectPanels starts.
    _showDialog(new SystemMonitorWindow(m_load, m_ctx.window));
}

void ShellServices::open_help()
{
    const QString page = Periphery::helpPage(m_ctx.paths.assetsDir() + QStringLiteral("/help"), m_ctx.settings->language);
    QString error = page.isEmpty() ? QStringLiteral("no help page is installed") : QString();
    // An empty page short-circuits the test, so no program is launched and the error text set
    // above is the one reported.
    if (page.isEmpty() || !Desktop::openWithDefaultProgram(page, &error)) {
        const QString text = T("help_open_failed", {{"error", error}});
        m_ctx.log(QStringLiteral(" [Help] ") + text);
        if (m_ctx.showTalk)
            m_ctx.showTalk(text);
    }
}

void ShellServices::check_for_updates()
{
    // The result of the check serves as a translation key. The temporary Latin-1 bytes live until
    // the end of this statement, long enough for the call to T.
    const QString text = T(Periphery::checkForUpdates().toLatin1().constData());
    m_ctx.log(QStringLiteral(" [Update] ") + text);
    if (m_ctx.showTalk)
        m_ctx.showTalk(text);
}

bool ShellServices::save_screenshot(QWidget *target, const QString &path)
{
    // A missing target or an empty path counts as a failure before anything is grabbed. The format
    // is PNG whatever the file's extension.
    const bool ok = target && !path.isEmpty() && target->grab().save(path, "PNG");
    const QString text = T(ok ? "screenshot_saved" : "screenshot_failed", {{"path", path}});
    m_ctx.log(QStringLiteral(" [Screenshot] ") + text);
    if (m_ctx.showTalk)
        m_ctx.showTalk(text);
    return ok;
}

void ShellServices::_screenshotMenu(QWidget *anchor)
{
    QMenu menu(anchor);
    QAction *board = menu.addAction(T("screenshot_board"));
    QAction *window = menu.addAction(T("screenshot_window"));
    QAction *chosen = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    // Null means the menu was dismissed without a choice.
    if (!chosen)
        return;
    QWidget *target = m_ctx.window;
    // If no widget named boardCanvas is found, the picture falls back to the whole window.
    if (chosen == board)
        if (QWidget *canvas = m_ctx.window->findChild<QWidget *>(QStringLiteral("boardCanvas")))
            target = canvas;
    const QString folder = m_ctx.paths.baseDir + QStringLiteral("/screenshots");
    // Creates the folder before the file dialog opens, so the suggested path points to a place
    // that exists.
    QDir().mkpath(folder);
    const QString suggested = folder + QStringLiteral("/zel_%1.png")
                                           .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString path = QFileDialog::getSaveFileName(m_ctx.window, T("screenshot"), suggested, QStringLiteral("PNG (*.png)"));
    // Cancelling gives an empty path and saves nothing. A name such as "shot" becomes "shot.png",
    // while "shot.PNG" is kept as it is.
    if (!path.isEmpty())
        save_screenshot(target, path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? path : path + ".png");
    Q_UNUSED(window);
}

void ShellServices::connectPanels(QWidget *root)
{
    // Finds a button by its object name and connects it. A name that is not found is skipped
    // silently, so renaming a button in the panel disconnects its action without an error.
    auto hook = [&](const char *name, auto fn) {
        if (auto *b = root->findChild<QPushButton *>(QLatin1String(name)))
            connect(b, &QPushButton::clicked, this, fn);
    };
    hook("aboutButton", [this] { open_about(); });
    hook("helpButton", [this] { open_help(); });
    hook("updateButton", [this] { check_for_updates(); });
    if (auto *b = root->findChild<QPushButton *>(QStringLiteral("screenshotButton")))
        connect(b, &QPushButton::clicked, this, [this, b] { _screenshotMenu(b); });
    if (QWidget *strip = root->findChild<QWidget *>(QStringLiteral("statusStrip"))) {
        strip->setCursor(Qt::PointingHandCursor);
        // The filter is a child of the strip and is deleted with it.
        strip->installEventFilter(new ClickFilter([this] { open_system_monitor(); }, strip));
        // The strip shows the monitor's totals (this program and its engines).
        QPointer<QLabel> cpu = strip->findChild<QLabel *>(QStringLiteral("statusCpu"));
        QPointer<QLabel> ram = strip->findChild<QLabel *>(QStringLiteral("statusRam"));
        // The strip is the connection's context, so updates stop when it is destroyed. The
        // QPointers cover a label that is missing or deleted earlier.
        connect(&m_load, &ProcessLoadMonitor::sampled, strip, [this, cpu, ram] {
            if (cpu)
                cpu->setText(m_load.cpuText());
            if (ram)
                ram->setText(m_load.ramText());
        });
        // Sampling starts only when a strip was found, at the interval the settings hold at this
        // moment.
        m_load.start(m_ctx.settings->system_monitor_refresh_ms);
    }
}
