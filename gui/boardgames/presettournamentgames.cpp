/*
 * Ties the game on the main board to its pairing in the preset event. begin() sets m_pending,
 * applyEventSettings() then gives the board the event's clock and rules, and complete() records
 * the result, while drop() leaves the pairing unplayed. The player's rating changes and record are
 * held beside m_pending and cleared with it, so that one game's ratings do not reach the next.
 * savedCopies() and restoreSaved() carry the pending game through a saved game.
 */
#include "presettournamentgames.h"

#include "game/gamecontroller.h"
#include "rules/chessboard.h"

#include <algorithm>

Chess960Config eventChess960Config(const TournamentState &state)
{
    Chess960Config c;
    if (!state.chess960)
        return c;
    // A valid stored FEN wins over the index, which otherwise supplies the position; index 959 is
    // still accepted, 960 is dropped. With neither usable, c goes back disabled even though the
    // event has Chess960 on.
    std::optional<int> index = state.chess960_index;
    if (index && (*index < 0 || *index > 959))
        index.reset();
    QString fen = state.chess960_fen.trimmed();
    if (!fen.isEmpty() && !ChessBoard::fromFen(fen, true))
        fen.clear();
    if (fen.isEmpty() && index)
        fen = ChessBoard::chess960Fen(*index);
    if (fen.isEmpty())
        return c;
    c.enabled = true;
    c.index = index;
    c.fen = fen;
    return c;
}

QString tournamentStopResult(TournamentStopChoice choice)
{
    switch (choice) {
    case TournamentStopChoice::WhiteWins: return QStringLiteral("1-0");
    case TournamentStopChoice::BlackWins: return QStringLiteral("0-1");
    case TournamentStopChoice::Draw: return QStringLiteral("1/2-1/2");
    case TournamentStopChoice::NoResult: break;
    }
    // Empty means that there is nothing to adjudicate; applyStopChoice() tests for it.
    return {};
}

void PresetTournamentGames::begin(PairingRef ref, bool player)
{
    m_pending = Pending{ref, player};
    m_playerChanges.reset();
    m_playerRecord.reset();
}

void PresetTournamentGames::drop()
{
    m_pending.reset();
    m_playerChanges.reset();
    m_playerRecord.reset();
}

void PresetTournamentGames::applyEventSettings(GameController &game) const
{
    if (!m_tournament.hasState())
        return;
    const TournamentState &s = m_tournament.state();
    GameClock &gc = game.clock();
    // Values that are too low are raised first: 0 minutes plays as 60000 ms, an increment of -2 as
    // 0.
    gc.choose_simple_control(qint64(std::max(1, s.minutes)) * 60000, qint64(std::max(0, s.increment)) * 1000);
    // One Chess960 position for every game of the event.
    const Chess960Config c = _event_chess960_config(game);
    game.set_chess960(c.enabled);
    game.use_chess960_start(c.enabled, c.index, c.fen);
    // The event's clock rules (kept in the state since its creation).
    game.set_continue_after_time(s.continue_after_time);
    gc.set_turn_tolerance_ms(s.turn_tolerance_ms);
}

Chess960Config PresetTournamentGames::_event_chess960_config(const GameController &game) const
{
    // The event's fixed position needs a pending pairing, so begin() has to come before
    // applyEventSettings(). Otherwise the board keeps its own Chess960 switch, without a fixed
    // index or FEN.
    if (m_pending && m_tournament.hasState())
        return eventChess960Config(m_tournament.state());
    Chess960Config free;
    free.enabled = game.state().chess960_enabled;
    return free;
}

std::optional<PresetTournamentGames::Completion> PresetTournamentGames::complete(const QString &result)
{
    if (!m_pending)
        return std::nullopt;
    Completion done;
    done.ref = m_pending->ref;
    done.player = m_pending->player;
    // Copied out because the members are emptied before recording: a second call for the same game
    // then finds nothing pending and cannot record it twice.
    const std::optional<RatingChanges> changes = m_playerChanges;
    const std::optional<QJsonObject> record = m_playerRecord;
    m_pending.reset();
    m_playerChanges.reset();
    m_playerRecord.reset();
    if (!m_tournament.hasState())
        return done;
    // The rating record goes in only along with its changes; a game without the player passes the
    // result alone.
    done.recorded = done.player ? m_tournament.recordGame(done.ref, result, changes, changes ? record : std::nullopt)
                                : m_tournament.recordGame(done.ref, result);
    if (done.player && done.recorded && changes)
        done.shown = *changes;
    // Without the player, the changes are read back from the pairing after recordGame(). A
    // participant going from 1500 to 1508 is shown as 1500, 1508 and 8.
    if (!done.player)
        if (const TournamentPairing *p = m_tournament.pairing(done.ref); p && !p->rating_delta.isEmpty())
            for (auto it = p->rating_after.cbegin(); it != p->rating_after.cend(); ++it)
                done.shown.insert(it.key(), {p->rating_before.value(it.key()), it.value(), p->rating_delta.value(it.key())});
    return done;
}

bool PresetTournamentGames::stopNeedsChoice(const GameController &game) const
{
    return watching() && game.state().game_mode == QLatin1String("personality_match") && game.state().game_active && !game.state().game_finished;
}

bool PresetTournamentGames::applyStopChoice(GameController &game, TournamentStopChoice choice)
{
    const QString result = tournamentStopResult(choice);
    bool recorded = false;
    if (!result.isEmpty() && stopNeedsChoice(game)) {
        // Copied first, since complete() clears m_pending while adjudicate_game() handles the
        // result. Whether the result was recorded is then read from the pairing itself.
        const PairingRef ref = m_pending->ref;
        game.adjudicate_game(result);  // the result handling completes the pending game
        const TournamentPairing *p = m_tournament.hasState() ? m_tournament.pairing(ref) : nullptr;
        recorded = p && p->finished();
    }
    if (watching())
        drop();  // no result: the pairing stays unplayed
    game.stop_match(true);
    return recorded;
}

std::optional<QPair<QString, QString>> PresetTournamentGames::eventAndRound() const
{
    if (!m_pending || !m_tournament.hasState())
        return std::nullopt;
    const TournamentState &s = m_tournament.state();
    // current_round counts from 0, so the first round is written as "1".
    return QPair<QString, QString>(s.name.isEmpty() ? QStringLiteral("Tournament") : s.name,
                                   QString::number(s.current_round + 1));
}

std::optional<ArchiveTournament> PresetTournamentGames::archiveTournament() const
{
    // A watched game between engines yields no archive data; only the player's own game does.
    if (!m_pending || !m_pending->player || !m_tournament.hasState())
        return std::nullopt;
    const TournamentState &s = m_tournament.state();
    ArchiveTournament t;
    t.name = s.name.isEmpty() ? QStringLiteral("Tournament") : s.name;
    t.format = s.format;
    t.round = s.current_round + 1;
    if (s.hasCareer()) {
        const QJsonObject career = s.extra.value(QLatin1String("career")).toObject();
        t.career = true;
        // Tries the first key, then the older one. Going through a variant turns a numeric id such
        // as 42 into "42", where toString() on the JSON value itself would give an empty text.
        auto text = [&career](const char *key, const char *older) {
            const QString v = career.value(QLatin1String(key)).toVariant().toString();
            return v.isEmpty() ? career.value(QLatin1String(older)).toVariant().toString() : v;
        };
        t.careerEventId = text("id", "event_id");
        t.careerDivision = career.value(QLatin1String("division_name")).toString();
        if (t.careerDivision.isEmpty())
            t.careerDivision = career.value(QLatin1String("division")).toVariant().toString();
        t.careerEventType = text("type", "event_type");
        if (t.careerEventType.isEmpty())
            t.careerEventType = QStringLiteral("official");
        t.careerSeason = career.value(QLatin1String("season")).toInt();
    }
    return t;
}

PresetTournamentGames::SavedCopies PresetTournamentGames::savedCopies() const
{
    SavedCopies c;
    if (!m_pending || !m_tournament.hasState())
        return c;
    const TournamentPairing *p = m_tournament.pairing(m_pending->ref);
    if (!p)
        return c;
    c.kind = QStringLiteral("preset");
    c.state = m_tournament.state().toJson();
    // The names are stored beside round and index so that restoreSaved() can tell whether that
    // place still holds the same pairing.
    c.pending = QJsonObject{{QStringLiteral("kind"), m_pending->player ? QStringLiteral("player") : QStringLiteral("observe")},
                            {QStringLiteral("round"), m_pending->ref.round},
                            {QStringLiteral("index"), m_pending->ref.index},
                            {QStringLiteral("white"), p->white},
                            {QStringLiteral("black"), p->black.value_or(QString())}};
    return c;
}

bool PresetTournamentGames::restoreSaved(const QJsonObject &stateJson, const QJsonObject &pendingJson, RatingStore &ratings,
                                         QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    std::optional<TournamentState> state = TournamentState::fromJson(stateJson);
    if (!state)
        return refuse(QStringLiteral("Invalid tournament state"));
    // A missing or non-integer value becomes -1, which the range check below refuses.
    const PairingRef ref{pendingJson.value(QLatin1String("round")).toInt(-1), pendingJson.value(QLatin1String("index")).toInt(-1)};
    const bool player = pendingJson.value(QLatin1String("kind")).toString() == QLatin1String("player");
    // The pairing must be the saved one and still unplayed, or the game would count twice.
    auto check = [&](const TournamentState &st) -> QString {
        // The bounds come first, as the next lines index into rounds. A bye has no game to
        // restore, and the saved kind has to agree with whether the player takes part.
        if (ref.round < 0 || ref.round >= st.rounds.size() || ref.index < 0 || ref.index >= st.rounds[ref.round].size())
            return QStringLiteral("Invalid tournament pairing");
        const TournamentPairing &p = st.rounds[ref.round][ref.index];
        if (p.bye || !p.black || p.white != pendingJson.value(QLatin1String("white")).toString()
            || *p.black != pendingJson.value(QLatin1String("black")).toString() || player != p.involves(HUMAN_PARTICIPANT_ID))
            return QStringLiteral("Invalid tournament pairing");
        if (p.finished() || !st.active)
            return QStringLiteral("Tournament game already played");
        return {};
    };
    // The checks on the copy and on the event in place both run before anything is changed, so a
    // refusal leaves the current event and pending game as they were.
    if (const QString why = check(*state); !why.isEmpty())
        return refuse(why);
    // The same event still on disk keeps its own state (its rating history and any result
    // recorded since the save); only another event is replaced by the copy.
    if (m_tournament.hasState() && !state->event_id.isEmpty() && m_tournament.state().event_id == state->event_id) {
        // A result recorded after the save shows only in the event in place; the copy still has
        // the pairing open.
        if (const QString why = check(m_tournament.state()); !why.isEmpty())
            return refuse(why);
        begin(ref, player);
        return true;
    }
    // The copies carry no ratings: every player takes the current one.
    for (TournamentPlayer &pl : state->players)
        pl.rating = ratings._participant_rating(pl.id);
    // The event is put in place and saved before begin() makes the pairing pending, since
    // complete() looks the pairing up in m_tournament.
    m_tournament.setState(std::move(*state));
    m_tournament.save();
    m_tournament.writeReports();
    begin(ref, player);
    return true;
}
