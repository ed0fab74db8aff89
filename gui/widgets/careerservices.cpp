/*
 * Runs career mode in the interface: it builds the Career object with the catalogue, ratings and
 * tournament it depends on, and turns the results of its calls into dialogs. Objects supplied in
 * the context are used as they are; the others are created here from the active profile. The usual
 * path goes from open_career_mode through the question to _begin_new_career, then
 * _start_career_event, the introduction and the event view. When the tournament completes, its
 * handler reaches _complete_career_event, whose result dialog starts the next event. Dialogs do
 * not block, so each next step hangs on an accepted signal.
 */
#include "careerservices.h"

#include "careerwindows.h"
#include "game/gamesession.h"
#include "settingswindow.h"
#include "themepainter.h"
#include "tournamentview.h"
#include "uitext.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// The session in ctx must not be null, since _attach uses it straight away. The catalogue, ratings
// and tournament may be null, and _attach then makes its own.
CareerServices::CareerServices(CareerContext ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx))
{
    _attach();
    // The career's file follows the active profile (read on the next load_career_state).
    connect(m_ctx.session, &GameSession::profileChanged, this, [this] { _attach(); });
}

// Works from the bottom up: the ratings refer to the catalogue, the tournament to both, and the
// career to all three. The own catalogue and ratings are created once and updated on later calls,
// so references to them stay valid; the own tournament and the career are new each time.
void CareerServices::_attach()
{
    // Built on every load: the profile (and with it the database folder) may have changed.
    Settings &settings = m_ctx.session->settings();
    // The own tournament is about to be replaced, so its handler is removed first and it can no
    // longer report a completion to this object.
    if (m_tournament && m_ownTournament)
        m_tournament->onCompleted = nullptr;
    m_catalogue = m_ctx.catalogue;
    if (!m_catalogue) {
        if (!m_ownCatalogue)
            m_ownCatalogue = std::make_unique<ParticipantCatalogue>();
        m_ownCatalogue->setPersonalityRatings(&m_ctx.session->personalityRatings());
        m_ownCatalogue->load_personalities(m_ctx.paths.personalityDir());
        m_catalogue = m_ownCatalogue.get();
    }
    m_ratings = m_ctx.ratings;
    if (!m_ratings) {
        if (!m_ownRatings)
            m_ownRatings = std::make_unique<RatingStore>(*m_catalogue, m_ctx.log);
        m_ownRatings->setPlayerElo(settings.player_elo);
        m_ownRatings->setPersonalityDynamicRating(settings.personality_dynamic_rating_enabled);
        m_ownRatings->setExternalDynamicRating(settings.external_engines_dynamic_rating_enabled);
        // The settings are looked up when the rating changes, not captured here, so the value goes
        // to the settings in force at that moment.
        m_ownRatings->setPlayerEloSink([this](int elo) {
            m_ctx.session->settings().player_elo = elo;
            m_ctx.session->save_settings();
        });
        m_ratings = m_ownRatings.get();
    }
    m_tournament = m_ctx.tournament;
    if (!m_tournament) {
        const QString db = _database();
        // This destroys the tournament the previous career was built on, so m_career must be
        // rebuilt below before anything uses it.
        m_ownTournament = std::make_unique<PresetTournament>(
            *m_catalogue, *m_ratings,
            TournamentPaths{db + QStringLiteral("/tournament_state.json"), db + QStringLiteral("/tournament_history.jsonl"),
                            m_ctx.session->profiles().paths().tournaments},
            m_ctx.log);
        m_ownTournament->load(settings.player_country);
        m_tournament = m_ownTournament.get();
    }
    m_career = std::make_unique<Career>(*m_catalogue, *m_ratings, *m_tournament,
                                        _database() + QStringLiteral("/career_state.json"), m_ctx.log, _tr());
    m_career->setOtherTournamentStateFiles({_database() + QStringLiteral("/custom_tournament_state.json")});
    // A shared tournament gets the handler once; wrapping it on each call would chain the handler
    // to itself, and after three calls one completion would be processed three times. An own
    // tournament is a new object each time and needs the handler again, with no earlier one to
    // keep.
    if (!m_chained || m_ownTournament) {
        auto previous = m_ownTournament ? std::function<void(const TournamentState &)>() : m_tournament->onCompleted;
        // The tournament may outlive this object (when it is shared): the handler checks first.
        m_tournament->onCompleted = [previous, self = QPointer<CareerServices>(this)](const TournamentState &t) {
            if (previous)
                previous(t);
            // Completions of tournaments outside the career pass through without effect. The
            // handler goes through self, so it reaches the current m_career even after a rebuild.
            if (self && t.hasCareer())
                self->_complete_career_event(t);
        };
        m_chained = true;
    }
}

CareerServices::~CareerServices() = default;

QString CareerServices::_database() const { return m_ctx.session->profiles().paths().database; }

CareerTr CareerServices::_tr() const
{
    // The language is read at each call, so texts made after a language change use the new one.
    return [](const QString &key, const TrValues &values) {
        return LanguageCatalog::instance().tr(UiText::language(), key, values);
    };
}

QWidget *CareerServices::progressWindow() const { return m_progress; }

// Common way to show a window: it returns at once and the window deletes itself when closed.
// Signals should be connected before the call, and the answer arrives through them.
void CareerServices::_show(QWidget *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_ctx.prepareDialog)
        m_ctx.prepareDialog(dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CareerServices::load_career_state()
{
    // Rebuilds the career so that its files come from the current profile's folder.
    _attach();
    const Settings &s = m_ctx.session->settings();
    m_career->setPlayer(s.player_name.isEmpty() ? QStringLiteral("Player") : s.player_name, s.player_country);
    const Career::LoadStatus status = m_career->load_career_state();
    QString notice;
    if (status == Career::LoadStatus::Damaged)
        notice = T("career_state_damaged", {{"reason", m_career->damagedReason()}});
    else if (m_career->applyLeagueNamingRevision())
        notice = T("career_league_names_updated");
    if (!notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice] {
            auto *box = new QMessageBox(QMessageBox::Information, T("career_mode"), notice, QMessageBox::NoButton,
                                        m_ctx.window);
            box->addButton(T("ok"), QMessageBox::AcceptRole);
            _show(box);
        });
    emit careerChanged();
}

bool CareerServices::save_career_state() { return m_career->save_career_state(); }

void CareerServices::open_career_mode()
{
    if (m_career->active()) {
        _start_career_event();
        return;
    }
    QDialog *d = makeCareerQuestion(QSize(540, 310), T("career_warning_title"), T("career_warning_message"),
                                    T("career_decline"), T("career_confirm"), m_ctx.window);
    // This must come before the connection below. Both react to accepted in connection order, so
    // the chosen season length is stored before _begin_new_career leads to _start_career_event,
    // which reads it.
    _addShortSeasonChoice(d);
    connect(d, &QDialog::accepted, this, [this] { _begin_new_career(); });
    _show(d);
}

void CareerServices::_addShortSeasonChoice(QDialog *question)
{
    // Above the buttons: the first season's length, kept in the settings when confirmed.
    auto *layout = qobject_cast<QVBoxLayout *>(question->layout());
    // With another kind of layout the question is shown without this choice, and the stored
    // setting applies.
    if (!layout)
        return;
    auto *box = new QCheckBox(T("career_short_first_season"), question);
    box->setObjectName(QStringLiteral("shortFirstSeason"));
    box->setAccessibleName(box->text());
    box->setStyleSheet(QStringLiteral("QCheckBox { color: #e8e8f0; }"));
    box->setChecked(m_ctx.session->settings().career_short_first_season);
    // Position 2 relies on makeCareerQuestion placing exactly two items ahead of its buttons.
    layout->insertWidget(2, box);
    connect(question, &QDialog::accepted, this, [this, box] {
        m_ctx.session->settings().career_short_first_season = box->isChecked();
        m_ctx.session->save_settings();
    });
}

void CareerServices::_begin_new_career()
{
    if (m_ctx.clearCustomTournament)
        m_ctx.clearCustomTournament();
    // The career is started even when no log is set, because the call stands first in the
    // condition. A failed write is only logged, and the new career goes on in memory.
    if (!m_career->_begin_new_career() && m_ctx.log)
        m_ctx.log(QStringLiteral(" Career save error: the new career was not written"));
    // Taken back from the ratings after the start, so the settings hold the same player rating as
    // the rating store.
    m_ctx.session->settings().player_elo = m_ratings->playerElo();
    m_ctx.session->save_settings();
    if (m_ctx.refresh)
        m_ctx.refresh();
    emit careerChanged();
    _start_career_event();
}

void CareerServices::_start_career_event()
{
    const Settings &s = m_ctx.session->settings();
    // Name, country and season length are passed again, because the settings may have changed
    // since the career was loaded.
    m_career->setPlayer(s.player_name.isEmpty() ? QStringLiteral("Player") : s.player_name, s.player_country);
    m_career->shortFirstSeason = s.career_short_first_season;
    switch (m_career->_start_career_event()) {
    case Career::StartStatus::Started:
        emit careerChanged();
        _showIntro();
        break;
    case Career::StartStatus::ShowExisting:
        _showEvent();
        break;
    case Career::StartStatus::Blocked:
    case Career::StartStatus::Failed: {
        // The text follows the tournament's actual state, not the status: a Failed start while a
        // tournament is active also shows the blocked message.
        const bool blocked = m_tournament->hasState() && m_tournament->state().active;
        auto *box = new QMessageBox(QMessageBox::Warning, T("career_mode"),
                                    blocked ? T("career_blocked_by_tournament") : T("career_start_failed"),
                                    QMessageBox::NoButton, m_ctx.window);
        box->addButton(T("ok"), QMessageBox::AcceptRole);
        _show(box);
        break;
    }
    case Career::StartStatus::NoCareer:
        break;
    }
}

void CareerServices::_showIntro()
{
    // Without a current event there is nothing to introduce, and the dereference below needs one.
    if (!m_career->state().current_event)
        return;
    QDialog *d = makeCareerIntroDialog(*m_career->state().current_event, m_ratings->playerElo(), m_ctx.paths.flagsDir(),
                                       _tr(), m_ctx.window);
    connect(d, &QDialog::accepted, this, [this] { _showEvent(); });
    _show(d);
}

void CareerServices::_showEvent()
{
    // The context's own tournament window takes precedence; the dialog below serves when none is
    // provided.
    if (m_ctx.openTournament) {
        m_ctx.openTournament();
        return;
    }
    // A plain view of the event: standings, crosstable and rounds, the computer games of
    // the round simulated on request.
    if (m_eventView) {
        m_eventView->raise();
        return;
    }
    auto *d = new QDialog(m_ctx.window);
    d->setWindowTitle(T("tournament"));
    d->resize(900, 640);
    auto *v = new QVBoxLayout(d);
    auto *view = new TournamentView(d);
    v->addWidget(view, 1);
    auto *row = new QHBoxLayout;
    auto *simulate = new QPushButton(T("career_simulate_games"), d);
    auto *progress = new QPushButton(T("career_progress"), d);
    auto *close = new QPushButton(T("close"), d);
    for (QPushButton *b : {simulate, progress, close}) {
        b->setAccessibleName(b->text());
        row->addWidget(b);
    }
    v->addLayout(row);
    // Reads m_tournament afresh at each call, so it follows a rebuild by _attach. The view and the
    // button are plain pointers owned by the dialog, which is why the connections using this
    // function have the dialog as context and end with it.
    auto refresh = [this, view, simulate] {
        if (!m_tournament->hasState())
            return;
        view->setState(m_tournament->state());
        // The button is on only while a game between computer players is left to simulate.
        simulate->setEnabled(m_tournament->nextComputerPairing().has_value());
    };
    refresh();
    connect(simulate, &QPushButton::clicked, d, [this, refresh] {
        m_tournament->simulate_tournament_round();
        refresh();
    });
    connect(progress, &QPushButton::clicked, this, &CareerServices::open_career_progress);
    connect(close, &QPushButton::clicked, d, &QDialog::close);
    // Keeps an open view up to date when the career changes elsewhere, for example after a
    // restart.
    connect(this, &CareerServices::careerChanged, d, refresh);
    m_eventView = d;
    _show(d);
}

void CareerServices::_complete_career_event(const TournamentState &state)
{
    const auto done = m_career->_complete_career_event(state);
    // An empty result means that there is no completed career event to report, so nothing is
    // refreshed or shown.
    if (!done)
        return;
    if (m_ctx.refresh)
        m_ctx.refresh();
    emit careerChanged();
    // Copied, because the delayed call runs after this method and its local result are gone.
    const Career::Completion c = *done;
    QTimer::singleShot(resultDelayMs, this, [this, c] {
        QDialog *d = makeCareerResultDialog(c.outcome, c.name, c.rank, _tr(), m_ctx.window);
        connect(d, &QDialog::accepted, this, [this] { _start_career_event(); });
        _show(d);
    });
}

// One progress window at a time: a second request raises the open one, and a new one is built from
// the values at the time of opening.
void CareerServices::open_career_progress()
{
    if (m_progress) {
        m_progress->raise();
        return;
    }
    CareerViewData data{m_career->state(), m_ratings->playerElo(), m_ctx.paths.assetsDir(),
                        m_ctx.session->settings().piece_set, _tr()};
    auto *w = new CareerProgressWindow(data, m_ctx.window);
    connect(w, &CareerProgressWindow::continueRequested, this, &CareerServices::open_career_mode);
    m_progress = w;
    _show(w);
}

void CareerServices::confirm_career_restart()
{
    QDialog *d = makeCareerQuestion(QSize(530, 285), T("career_restart_title"), T("career_restart_message"), T("cancel"),
                                    T("career_restart_confirm"), m_ctx.window);
    _addShortSeasonChoice(d);
    connect(d, &QDialog::accepted, this, [this] {
        // The running game is stopped before _begin_new_career clears the tournament it belongs
        // to.
        if (m_ctx.stopTournamentGame)
            m_ctx.stopTournamentGame();
        _begin_new_career();
    });
    _show(d);
}

void CareerServices::cancel_career_for_statistics_reset()
{
    // Worked out before anything is stopped, since stopping may change the tournament's state and
    // the answer is needed twice. If a tournament outside the career is running and no career is
    // active, it is neither stopped nor cleared.
    const bool careerTournament = m_tournament->hasState() && m_tournament->state().hasCareer();
    if (careerTournament && m_ctx.stopTournamentGame)
        m_ctx.stopTournamentGame();
    if ((careerTournament || m_career->active()) && m_ctx.clearCustomTournament)
        m_ctx.clearCustomTournament();
    m_career->cancel_career_for_statistics_reset();
    if (m_ctx.refresh)
        m_ctx.refresh();
    emit careerChanged();
}

// Finds the buttons by their visible text, so the profile tab must already exist and carry texts
// in the current language; a button with other text is left alone.
void CareerServices::attachSettingsWindow(SettingsWindow *w)
{
    // The profile tab's buttons carry the message texts; the window closes first and the
    // career's own window opens on the main window.
    const QString progress = T("career_progress"), restart = T("career_restart");
    for (QPushButton *b : w->findChildren<QPushButton *>()) {
        if (b->text() != progress && b->text() != restart)
            continue;
        b->setEnabled(true);
        const bool isProgress = b->text() == progress;
        connect(b, &QPushButton::clicked, this, [this, w, isProgress] {
            w->close();
            // Runs on the next pass of the event loop, after the click handler has returned and
            // the settings window has closed.
            QTimer::singleShot(0, this, isProgress ? &CareerServices::open_career_progress
                                                   : &CareerServices::confirm_career_restart);
        });
    }
}
