/*
 * Steps a preset tournament from category choice to the end, one game at a time. run() and each
 * recorded game ask _schedule() for a zero-delay timer; _step() then picks the next computer
 * pairing, hands it to the game player, and the callback records the result before scheduling
 * again. When only the player's own game is open, the flow idles until playerGameFinished()
 * records it. m_running says whether to go on, m_gameRunning keeps a second game from starting.
 */
#include "tournamentflow.h"

#include "base/clocksource.h"

void SimulatedGamePlayer::play(const TournamentState &, PairingRef ref, Done done)
{
    m_timer = m_clock.single_shot(m_delay, [this, ref, done] {
        // Cleared before done runs, since done may lead to another play() or abort(), which must
        // not see the spent timer.
        m_timer = 0;
        done(m_tournament.simulatedResult(ref), QStringLiteral("simulated"));
    });
}

void SimulatedGamePlayer::abort()
{
    if (m_timer)
        m_clock.cancel(m_timer);
    m_timer = 0;
}

PresetTournamentFlow::PresetTournamentFlow(PresetTournament &tournament, ClockSource &clock, QObject *parent)
    : QObject(parent), m_tournament(tournament), m_clock(clock)
{
}

void PresetTournamentFlow::_setStage(Stage s)
{
    if (m_stage == s)
        return;
    m_stage = s;
    emit stageChanged(s);
    if (s == Stage::Finished)
        emit finished();
}

void PresetTournamentFlow::begin()
{
    if (!m_tournament.hasState()) {
        _setStage(Stage::ChoosingCategory);
        return;
    }
    _setStage(m_tournament.finished() ? Stage::Finished : Stage::Playing);
}

void PresetTournamentFlow::chooseCategory(int category)
{
    m_options.category = std::clamp(category, 0, 9);
    // The player takes one of the seats, so 8 participants including the player need 7 candidates.
    const int needed = m_options.participants - (m_options.includePlayer ? 1 : 0);
    m_candidates = m_tournament.categoryCandidates(m_options.category, needed);
    _setStage(Stage::ChoosingParticipants);
}

bool PresetTournamentFlow::chooseParticipants(const QStringList &ids)
{
    if (m_stage != Stage::ChoosingParticipants)
        return false;
    PresetTournament::CreateOptions o = m_options;
    o.candidates = ids.isEmpty() ? m_candidates : ids;
    // An explicit list sets the field size: 7 ids plus the player make 8. The work is done on a
    // copy, so a failed creation leaves m_options as it was.
    if (!ids.isEmpty())
        o.participants = int(ids.size()) + (o.includePlayer ? 1 : 0);
    if (!m_tournament.create_tournament(o))
        return false;
    _setStage(Stage::Playing);
    return true;
}

void PresetTournamentFlow::run()
{
    if (m_stage != Stage::Playing && m_stage != Stage::WaitingForPlayer)
        return;
    m_running = true;
    _schedule();
}

void PresetTournamentFlow::stop()
{
    m_running = false;
    if (m_timer)
        m_clock.cancel(m_timer);
    m_timer = 0;
    if (m_gameRunning && m_player)
        m_player->abort();
    m_gameRunning = false;
}

void PresetTournamentFlow::_schedule()
{
    // At most one step is pending, however many callers ask for one.
    if (!m_timer)
        m_timer = m_clock.single_shot(0, [this] {
            m_timer = 0;
            _step();
        });
}

void PresetTournamentFlow::_step()
{
    if (!m_running || m_gameRunning)
        return;
    if (m_tournament.finished()) {
        m_running = false;
        _setStage(Stage::Finished);
        return;
    }
    const auto ref = m_tournament.nextComputerPairing();
    if (!ref) {
        // m_running stays true here, which lets playerGameFinished() resume the computer games
        // without another run().
        if (m_tournament.nextPlayerPairing())
            _setStage(Stage::WaitingForPlayer);
        return;
    }
    _setStage(Stage::Playing);
    if (!m_player)
        return;
    m_gameRunning = true;
    emit gameStarted(ref->round, ref->index);
    m_player->play(m_tournament.state(), *ref, [this, r = *ref](const QString &result, const QString &termination) {
        m_gameRunning = false;
        if (!m_tournament.recordGame(r, result)) {
            // An unusable result leaves the pairing unplayed; stop rather than replay it forever.
            m_running = false;
            return;
        }
        emit gameFinished(r.round, r.index, result, termination);
        _schedule();
    });
}

bool PresetTournamentFlow::playerGameFinished(const QString &result, const std::optional<RatingChanges> &changes)
{
    const auto ref = m_tournament.nextPlayerPairing();
    if (!ref || !m_tournament.recordGame(*ref, result, changes))
        return false;
    if (m_tournament.finished())
        _setStage(Stage::Finished);
    else
        _setStage(Stage::Playing);
    if (m_running)
        _schedule();
    return true;
}
