/*
 * Connects the tournament event, its automatic flow and the window. _load builds the event from
 * its JSON state file, then the launcher and the flow, and links the flow's signals to the log and
 * the window. open() creates the window on demand and turns its requests into calls on the flow or
 * the event. _show picks the page from the event's state: the status if there is one, otherwise
 * the form, which _create turns into an event. The callbacks in the context may be empty and are
 * tested before use, but the clock must be set.
 */
#include "customtournamentservices.h"

#include "customtournamentwindow.h"
#include "uitext.h"

#include "game/clocksource.h"

#include <QDir>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QWidget>

CustomTournamentServices::CustomTournamentServices(CustomTournamentContext ctx, QObject *parent)
    : QObject(parent), m_ctx(std::move(ctx))
{
    _load();
}

CustomTournamentServices::~CustomTournamentServices()
{
    // The signals are cut before the launcher goes, so nothing the flow emits during teardown
    // reaches the lambdas that use this half-destroyed object.
    if (m_flow)
        m_flow->disconnect(this);
    m_launcher.reset();
}

void CustomTournamentServices::_load()
{
    const QString db = m_ctx.databaseFolder ? m_ctx.databaseFolder() : QString();
    auto log = [this](const QString &l) {
        if (m_ctx.log)
            m_ctx.log(l);
    };
    m_event = std::make_unique<CustomTournament>(QDir(db).filePath(QStringLiteral("custom_tournament_state.json")), log);
    // A state found running was interrupted: loading marks it stopped; it waits for resume.
    if (m_event->load() && m_event->state().runtime_state == CustomPhase::Stopped)
        m_event->save();
    m_catalogue.load_personalities(m_ctx.personalityFolder);
    if (!m_ctx.registryFile.isEmpty())
        m_catalogue.load_external_engines(m_ctx.registryFile);
    m_launcher = std::make_unique<EngineGameLauncher>(m_catalogue, m_ctx.ownEnginePath);
    // The flow is built on *m_event, so the event must exist first; the member order in the header
    // also destroys the flow before the event.
    m_flow = std::make_unique<CustomTournamentFlow>(*m_event, *m_ctx.clock);
    m_flow->setLauncher(m_launcher.get());
    connect(m_flow.get(), &CustomTournamentFlow::traced, this, [this](const QString &l) {
        if (m_ctx.log)
            m_ctx.log(l);
    });
    // A hidden or closed window is not redrawn; open() calls _show itself, so it catches up then.
    connect(m_flow.get(), &CustomTournamentFlow::changed, this, [this] {
        if (m_window && m_window->isVisible())
            _show();
    });
    connect(m_flow.get(), &CustomTournamentFlow::countdown, this, [this](int remaining) {
        if (m_window)
            m_window->setCountdown(remaining);
    });
    // The player's turn brings the window up even if it was closed, since open() builds a new one
    // when needed.
    connect(m_flow.get(), &CustomTournamentFlow::playerGameDue, this, [this] { open(); });
}

void CustomTournamentServices::installShortcut()
{
    if (!m_ctx.window)
        return;
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")), m_ctx.window);
    connect(shortcut, &QShortcut::activated, this, &CustomTournamentServices::open);
}

void CustomTournamentServices::open()
{
    // The window deletes itself on close and the QPointer then turns null, so the next open()
    // builds and connects a fresh one.
    if (!m_window) {
        m_window = new CustomTournamentWindow(m_ctx.window);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &CustomTournamentWindow::createRequested, this, &CustomTournamentServices::_create);
        connect(m_window, &CustomTournamentWindow::stopRequested, this, [this] { m_flow->stopEvent(); });
        // Resume has two meanings: a stopped event is restarted, while an event that is still
        // active goes on with resumeNow.
        connect(m_window, &CustomTournamentWindow::resumeRequested, this, [this] {
            if (m_event->hasState() && m_event->state().stopped)
                m_flow->resumeEvent();
            else
                m_flow->resumeNow();
        });
        connect(m_window, &CustomTournamentWindow::playMyGameRequested, this, [this] {
            QMessageBox::information(m_window, T("custom_engine_tournament"), T("custom_tournament_player_game_wait"));
        });
        // The window offers this button once the event is neither active nor stopped, so the event
        // is cleared directly, without the flow.
        connect(m_window, &CustomTournamentWindow::newRequested, this, [this] {
            m_event->cancel();
            _show();
        });
        connect(m_window, &CustomTournamentWindow::cancelRequested, this, [this] {
            m_flow->cancelEvent();
            _show();
        });
        if (m_ctx.themeDialog)
            m_ctx.themeDialog(m_window);
    }
    _show();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CustomTournamentServices::_show()
{
    if (!m_window)
        return;
    if (m_event->hasState()) {
        m_window->showStatus(m_event->state(), m_flow->remainingSeconds(), m_flow->gameRunning());
        return;
    }
    if (m_event->damaged())
        QMessageBox::warning(m_window, T("custom_engine_tournament"),
                             T("custom_tournament_state_damaged", {{"file", m_event->stateFile()}, {"error", m_event->damageText()}}));
    QList<CustomTournamentCandidate> candidates;
    // Personalities are read again whenever the form is filled; the external engines are read in
    // _load.
    m_catalogue.load_personalities(m_ctx.personalityFolder);
    for (const QString &id : m_catalogue.match_participant_ids()) {
        const ParticipantInfo info = m_catalogue.match_participant_info(id);
        candidates << CustomTournamentCandidate{id, info.name, info.elo, info.external};
    }
    m_window->showForm(candidates, m_ctx.tournamentsFolder ? m_ctx.tournamentsFolder() : QString(),
                       m_ctx.pauseSeconds ? m_ctx.pauseSeconds() : 60);
}

void CustomTournamentServices::_create()
{
    CustomTournament::CreateOptions o = m_window->formOptions();
    // The pause is remembered before the event is created, so it is kept even if creation fails
    // below.
    if (m_ctx.rememberPause)
        m_ctx.rememberPause(std::clamp(o.pauseSeconds, 10, 240));
    // The player goes in ahead of the ticked participants.
    if (m_window->playerJoins())
        o.players << CustomTournament::Player{HUMAN_PARTICIPANT_ID, m_ctx.playerName ? m_ctx.playerName() : QStringLiteral("Player"),
                                              m_ctx.playerRating ? m_ctx.playerRating() : CSR_DEFAULT_RATING, true, false, {}};
    for (const QString &id : m_window->checkedIds()) {
        const ParticipantInfo info = m_catalogue.match_participant_info(id);
        bool ok = false;
        // The catalogue holds ratings as text: " 1850 " gives 1850, while an empty or non-numeric
        // text gives CSR_DEFAULT_RATING.
        const int rating = info.elo.trimmed().toInt(&ok);
        o.players << CustomTournament::Player{id, info.name, ok ? rating : CSR_DEFAULT_RATING, false, info.external,
                                              info.country};
    }
    // A damaged state file must be set aside first; if that fails, no event is created.
    if (m_event->damaged() && !m_event->setDamagedFileAside())
        return;
    // On failure _show is not called, because showForm would clear the ticks; the user can correct
    // the form and try again.
    if (!m_event->create(o)) {
        QMessageBox::warning(m_window, T("custom_engine_tournament"), T("custom_tournament_create_failed"));
        return;
    }
    _show();
    // The join box keeps its state behind the status page, so it still answers for the event just
    // created. With the player in, no game is started from here.
    if (!m_window->playerJoins())
        m_ctx.clock->single_shot(250, [this] { m_flow->startNextGame(); });
}

CustomTournamentWindow *CustomTournamentServices::window() const
{
    return m_window;
}
