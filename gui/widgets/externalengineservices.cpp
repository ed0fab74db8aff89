/*
 * Connects the registry of external engines and the opponent logic to the windows that show and
 * edit them. Requests come in as signals or callbacks from the settings tabs, the opponent's plate
 * and the mode box; most open a dialog, and its accepted result goes to ExternalOpponents. Changes
 * travel back through that object's signals to the labels and to the callbacks in the context. The
 * widgets are kept as guarded pointers, because a window can be closed and deleted while this
 * object lives on, so they are tested before use.
 */
#include "externalengineservices.h"

#include "enginesettingstab.h"

#include "externalenginedialogs.h"
#include "externalenginestab.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"
#include "opponentpicker.h"
#include "settingswindow.h"
#include "uitext.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

// Members are initialised in declaration order, so m_ctx has already taken over ctx when the
// registry's path and log callback read from it. The body must use m_ctx, since ctx has been moved
// from. The log callback keeps a raw session pointer, so the session has to outlive the registry.
ExternalEngineServices::ExternalEngineServices(ExternalEngineContext ctx, QObject *parent)
    : QObject(parent),
      m_ctx(std::move(ctx)),
      m_registry(m_ctx.paths.baseDir + QStringLiteral("/external_uci_engines.json"),
                 [session = m_ctx.session](const QString &line) { session->log(line); })
{
    // The registry is filled before ExternalOpponents receives its address. It is also declared
    // before m_opponents, hence destroyed after it, and the pointer stays valid for the opponents'
    // whole life.
    m_registry.load();
    ExternalOpponents::Context c;
    c.session = m_ctx.session;
    c.game = m_ctx.game;
    c.registry = &m_registry;
    c.host = m_ctx.host;
    c.logQueue = m_ctx.logQueue;
    c.ownEnginePath = m_ctx.ownEnginePath;
    c.personalityDir = m_ctx.paths.personalityDir();
    c.onPlayingAnalysis = m_ctx.onPlayingAnalysis;
    c.onAnalysisUpdate = m_ctx.onAnalysisUpdate;
    c.onMatchAnalysis = m_ctx.onMatchAnalysis;
    m_opponents = std::make_unique<ExternalOpponents>(c);
    // The stored choices are applied later by apply_stored_choices(), when these connections
    // exist, so an engine change signalled then reaches the labels and the view.
    connect(m_opponents.get(), &ExternalOpponents::analysisEngineChanged, this, &ExternalEngineServices::_analysisChanged);
    connect(m_opponents.get(), &ExternalOpponents::opponentChanged, this, [this] {
        if (m_ctx.refreshView)
            m_ctx.refreshView();
    });
}

ExternalEngineServices::~ExternalEngineServices() = default;

QString ExternalEngineServices::_tr(const char *key) const
{
    return T(key);
}

// Does not make the dialog visible: it runs the two optional hooks, theme first, and the caller
// follows with open().
void ExternalEngineServices::_show(QWidget *dialog)
{
    if (m_ctx.themeDialog)
        m_ctx.themeDialog(dialog);
    if (m_ctx.notifyOpened)
        m_ctx.notifyOpened(dialog);
}

void ExternalEngineServices::apply_stored_choices()
{
    m_opponents->apply_stored_choices();
}

void ExternalEngineServices::_analysisChanged(EngineClient *client)
{
    if (m_ctx.analysisEngineChanged)
        m_ctx.analysisEngineChanged(client);
    // The name comes from m_opponents, not from client, so the header label and both settings tabs
    // show the same text.
    const QString name = m_opponents->analysis_engine_name();
    if (m_analysisLabel) {  // a narrow header: the short label, the whole name as tip
        m_analysisLabel->setText(ExternalEngines::analysisShortLabel(name));
        m_analysisLabel->setToolTip(name);
    }
    if (m_tab)
        m_tab->setAnalysisEngineName(name);
    if (m_engineTab)
        m_engineTab->setAnalysisEngineName(name);
}

// ---------------------------------------------------------------- main window

void ExternalEngineServices::connectPanels(std::function<void()> &opponentPlateClicked, QComboBox *modeBox,
                                           QLabel *analysisEngineLabel)
{
    // Replaces whatever callback the caller's variable held. The lambda keeps a raw this and must
    // not be called once this object is gone.
    opponentPlateClicked = [this] { open_opponent_picker(); };
    m_analysisLabel = analysisEngineLabel;
    // Qt runs slots in the order they were connected, so the selector's own handler comes first
    // only if it was connected before connectPanels() is called. The zero timer opens the picker
    // from the event loop, after the slots of this activation have returned.
    if (modeBox)
        connect(modeBox, &QComboBox::activated, this, [this, modeBox](int i) {
            // The selector's own handler ran first; the opponent mode then asks who the
            // opponent is.
            if (m_opponents->mode_chosen(modeBox->itemData(i).toString()))
                QTimer::singleShot(0, this, &ExternalEngineServices::open_opponent_picker);
        });
    // With no stored analysis engine the label keeps the text it already has.
    if (m_analysisLabel && !m_ctx.session->settings().analysis_external_engine_id.isEmpty()) {
        m_analysisLabel->setText(ExternalEngines::analysisShortLabel(m_opponents->analysis_engine_name()));
        m_analysisLabel->setToolTip(m_opponents->analysis_engine_name());
    }
}

// Null when no picker is open: the picker deletes itself on closing, which clears the guarded
// pointer.
OpponentPicker *ExternalEngineServices::openPicker() const
{
    return m_picker.data();
}

void ExternalEngineServices::open_opponent_picker()
{
    // A second request while a picker is still open is dropped, so two pickers never compete over
    // the opponent.
    if (!m_opponents->picker_allowed() || m_picker)
        return;
    auto *picker = new OpponentPicker(opponentRows(m_ctx.paths.personalityDir(), m_registry, &m_ctx.session->personalityRatings()),
                                      m_opponents->current_opponent(), m_ctx.game->state().rated_game,
                                      m_ctx.paths.flagsDir(), m_ctx.window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker = picker;
    connect(picker, &OpponentPicker::chosen, this, [this, picker](const QString &id, bool rated) {
        if (m_opponents->choose_opponent(id, rated)) {
            picker->accept();
            return;
        }
        // The window stays open: the previous opponent still plays.
        QMessageBox::warning(picker, _tr("choose_opponent"), _tr("opponent_switch_failed"));
    });
    _show(picker);
    picker->open();
}

// ---------------------------------------------------------------- settings window

void ExternalEngineServices::attachSettingsWindow(SettingsWindow *w)
{
    Settings &s = m_ctx.session->settings();
    auto *tab = new ExternalEnginesTab(m_registry, m_ctx.paths.flagsDir(), s.external_engines_dynamic_rating_enabled,
                                       m_opponents->analysis_engine_name(), nullptr);
    tab->setObjectName(QStringLiteral("externalEnginesTab"));
    w->setPage("settings_tab_external", tab);
    // Only the tab attached last is tracked here; attaching another settings window replaces the
    // pointer.
    m_tab = tab;
    // An empty id stands for a new entry.
    connect(tab, &ExternalEnginesTab::addRequested, this, [this] { _openEditor({}); });
    connect(tab, &ExternalEnginesTab::editRequested, this, &ExternalEngineServices::_openEditor);
    // A default argument does not apply through a member function pointer, so a lambda supplies
    // the call to _configure() without an owner.
    connect(tab, &ExternalEnginesTab::configureRequested, this, [this](const QString &id) { _configure(id); });
    connect(tab, &ExternalEnginesTab::removeRequested, this, &ExternalEngineServices::_remove);
    connect(tab, &ExternalEnginesTab::dynamicRatingChanged, this, [this](bool on) {
        m_ctx.session->settings().external_engines_dynamic_rating_enabled = on;
        m_ctx.session->save_settings();
    });
    connect(tab, &ExternalEnginesTab::changeAnalysisEngineRequested, this, &ExternalEngineServices::_chooseAnalysisEngine);
    // The Engine tab's button opens the same picker.
    if (EngineSettingsTab *engineTab = w->engineTab()) {
        m_engineTab = engineTab;
        engineTab->setAnalysisEngineName(m_opponents->analysis_engine_name());
        connect(engineTab, &EngineSettingsTab::changeAnalysisEngineRequested, this,
                &ExternalEngineServices::_chooseAnalysisEngine);
    }
}

void ExternalEngineServices::_openEditor(const QString &id)
{
    QWidget *owner = m_tab ? m_tab->window() : m_ctx.window;
    // A null entry tells the editor to create one. An id that is given but no longer registered
    // opens nothing.
    const ExternalEngineEntry *entry = id.isEmpty() ? nullptr : m_registry.get(id);
    if (!id.isEmpty() && !entry)
        return;
    auto *editor = new ExternalEngineEditor(m_registry, entry, m_ctx.session->settings(), m_ctx.logQueue,
                                            m_ctx.paths.flagsDir(), m_ctx.paths.resourceDir + QStringLiteral("/engines"),
                                            [this] { m_ctx.session->save_settings(); }, owner);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // The editor is still alive while it emits accepted, so its saved id can be read. The list is
    // rebuilt before the selection, because a newly added engine has no row until then.
    connect(editor, &QDialog::accepted, this, [this, editor] {
        const QString saved = editor->savedId();
        if (m_tab) {
            m_tab->refresh();
            m_tab->select(saved);
        }
        // A running client of this engine takes the new settings; plates follow the name.
        m_opponents->push_configuration(saved);
        if (m_ctx.refreshView)
            m_ctx.refreshView();
    });
    _show(editor);
    editor->open();
}

void ExternalEngineServices::_configure(const QString &id, QWidget *ownerIn)
{
    const ExternalEngineEntry *entry = m_registry.get(id);
    if (!entry)
        return;
    // An explicit owner wins, then the settings window if its tab exists, then the main window.
    QWidget *owner = ownerIn ? ownerIn : m_tab ? m_tab->window() : m_ctx.window;
    // The callback holds the id and not the entry pointer, so storing the result does not depend
    // on the entry still being at the same address. The tab is rebuilt only when
    // store_configuration() reports success.
    open_external_engine_configuration(
        *entry, owner, m_ctx.session->settings(), m_ctx.logQueue,
        [this, id](QJsonObject options, QString name, QString protocol) {
            if (m_opponents->store_configuration(id, options, name, protocol) && m_tab)
                m_tab->refresh();
        });
}

void ExternalEngineServices::_remove(const QString &id)
{
    const ExternalEngineEntry *entry = m_registry.get(id);
    if (!entry)
        return;
    QWidget *owner = m_tab ? m_tab->window() : m_ctx.window;
    const QString label = ExternalEngines::catalogueLabel(*entry, false);
    if (QMessageBox::question(owner, _tr("remove_engine"), T("remove_engine_question", {{"name", label}}))
        != QMessageBox::Yes)
        return;
    // The entry pointer must not be used from here on, as the engine it describes is being
    // removed.
    m_opponents->remove_engine(id);
    if (m_tab)
        m_tab->refresh();
    if (m_ctx.refreshView)
        m_ctx.refreshView();
}

void ExternalEngineServices::_chooseAnalysisEngine()
{
    QWidget *owner = m_tab ? m_tab->window() : m_ctx.window;
    auto *picker = new AnalysisEnginePicker(m_registry, m_ctx.session->settings().analysis_external_engine_id, owner);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // No label is touched here: when the engine is replaced, the new name arrives through
    // _analysisChanged().
    connect(picker, &QDialog::accepted, this, [this, picker] { m_opponents->choose_analysis_engine(picker->chosenId()); });
    _show(picker);
    picker->open();
}
