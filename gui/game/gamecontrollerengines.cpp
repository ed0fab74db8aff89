// The game on the main board: the engines' answers and claims, resignations and draws.
#include "gamecontroller.h"
#include "engines/uciparse.h"
#include "gamecontrollerhelpers.h"

#include "persistence/languagecatalog.h"

#include <algorithm>
#include <cmath>

using namespace controller_detail;

// ---------------------------------------------------------------- engine answers

void GameController::on_engine_move_ready(int job, std::optional<QString> bestMove, const AnalysisInfo &snapshot)
{
    // In a personality match this engine plays White, so its answer moves on to the match handler,
    // which keeps one request id per side instead of the single engine_request_id.
    if (game_mode == QLatin1String("personality_match")) {
        on_match_engine_move_ready(Side::White, job, std::move(bestMove), snapshot);
        return;
    }
    // An answer counts only while its own request is still open. One that belongs to a cancelled
    // or replaced request carries another id and is dropped without touching the game.
    if (job != engine_request_id || !is_engine_thinking)
        return;
    // The request is closed before the answer is handled, so whatever the handling sets in motion
    // finds no request open, and a second delivery of the same job fails the check above.
    engine_request_id = 0;
    is_engine_thinking = false;
    const Side engineSide = side_to_move();
    // The side's player object gets the answer first. When deliver() returns false, nobody there
    // was waiting for it and the controller handles it directly. bestMove is passed without
    // std::move in the deliver call because the fallback still needs it.
    if (!m_sidePlayer[int(engineSide)].engine().deliver(job, bestMove, snapshot))
        _on_engine_answer(engineSide, MoveAnswer{std::move(bestMove), false, std::nullopt, snapshot});
}

// Match counterpart of on_engine_move_ready: the same filter, but with the request id of the given
// side, so that the two engines cannot consume each other's answers.
void GameController::on_match_engine_move_ready(Side side, int job, std::optional<QString> bestMove,
                                                const AnalysisInfo &snapshot)
{
    // Zero marks a side with no open request. It needs its own test, because a stray job 0 would
    // otherwise equal the cleared slot and be accepted.
    if (game_mode != QLatin1String("personality_match") || job == 0 || job != match_request_ids[int(side)])
        return;
    // The slot is released before the game state is looked at, so an answer that arrives after the
    // end is used up without being played.
    match_request_ids[int(side)] = 0;
    if (game_finished || !game_active)
        return;
    if (!m_sidePlayer[int(side)].engine().deliver(job, bestMove, snapshot))
        _on_engine_answer(side, MoveAnswer{std::move(bestMove), false, std::nullopt, snapshot});
}

// Takes answers of both kinds of game and chooses by mode: in a match a bad answer ends the game,
// while against a person the game stays open.
void GameController::_on_engine_answer(Side side, const MoveAnswer &answer)
{
    if (game_mode == QLatin1String("personality_match"))
        _play_match_answer(side, answer);
    else
        _play_engine_answer(side, answer);
}

void GameController::_play_engine_answer(Side engineSide, const MoveAnswer &answer)
{
    const AnalysisInfo &snapshot = answer.info;
    const std::optional<QString> &bestMove = answer.move;
    // An empty snapshot leaves the previous analysis in place, so engine_score_for_offer() can
    // still judge a draw offer by the last known score.
    if (!snapshot.isEmpty()) {
        last_analysis_data = snapshot;
        last_playing_info_color = engineSide;
    }
    // Resignation is decided before the move is even read, so a personality that gives up does not
    // first put its move on the board.
    if (_maybe_personality_resigns(engineSide, snapshot))
        return;
    // An engine without a move may send nothing, an empty text or the word "(none)". All three
    // must be caught here, before the text is dereferenced and parsed.
    if (!bestMove || bestMove->isEmpty() || *bestMove == QLatin1String("(none)")) {
        m_view.set_talk_text(msg("engine_no_move"));
        refresh();
        return;
    }
    const auto m = m_board.parseUci(*bestMove);
    if (!m || !m_board.isLegal(*m)) {
        log(QStringLiteral(" Errore mossa motore: illegal or unreadable move '%1'").arg(*bestMove));
        // As for a crash: the game waits with the clocks stopped; the person is told at
        // once and may restart the engine, resign or start anew.
        m_clock.stop();
        // The playing engine may be absent by now, in which case the notice is built with an empty
        // name.
        const EngineClient *e = m_session.playing();
        m_view.engine_failed(msg("engine_illegal_move_notice", {{QStringLiteral("name"), e ? e->engine_id_name() : QString()},
                                                               {QStringLiteral("move"), *bestMove}})
                             + QLatin1Char('\n') + msg("engine_restart_offer"));
        refresh();
        return;
    }
    // Stored before execute_move() runs, so the analysis belonging to this move is already in
    // place while the move is carried out.
    pending_move_uci_info = snapshot;
    execute_move(*m, true);
    // Executing the move may have ended the game. The draw check therefore tests game_active and
    // game_finished again itself.
    _maybe_auto_draw_offer(snapshot);
    if (EngineClient *e = m_session.playing()) {
        // Only the newest info string is shown as talk; an empty one leaves the current text
        // alone.
        const QStringList talk = e->get_info_strings();
        if (!talk.isEmpty() && !talk.last().isEmpty())
            m_view.set_talk_text(engineTalkText(m_session.settings().language, talk.last()));
    }
}

// Plays one side's answer in a match. Nobody is there to restart an engine or to resign for it, so
// a missing or illegal move loses the game for that side at once.
void GameController::_play_match_answer(Side side, const MoveAnswer &answer)
{
    const AnalysisInfo &snapshot = answer.info;
    const std::optional<QString> &bestMove = answer.move;
    if (_maybe_personality_resigns(side, snapshot))
        return;
    if (!bestMove || bestMove->isEmpty() || *bestMove == QLatin1String("(none)")) {
        log(QStringLiteral(" Errore match: no move from %1").arg(sideName(side)));
        _end_match_engine_failure(side, QStringLiteral("no move"));
        return;
    }
    const auto m = m_board.parseUci(*bestMove);
    // The side is tested along with the move: an answer from the engine that is not on move is
    // treated as illegal, even if the same move would be legal for the side to move.
    if (side != side_to_move() || !m || !m_board.isLegal(*m)) {
        log(QStringLiteral(" Errore match: illegal move '%1' from %2").arg(*bestMove, sideName(side)));
        _end_match_engine_failure(side, QStringLiteral("illegal move"));
        return;
    }
    pending_move_uci_info = snapshot;
    execute_move(*m, true);
}

// Ends a match game as a loss for the failing side. Bad answers, a stopped engine and false claims
// all lead here.
void GameController::_end_match_engine_failure(Side failing, const QString &reason)
{
    // One breakdown can be reported in more than one way, for example as a missing move and then
    // as an ended process. Only the first report ends the game; the later ones must not archive or
    // announce it again.
    if (m_engineFailureHandled || game_finished)
        return;
    m_engineFailureHandled = true;
    log(QStringLiteral(" [Match] engine failure of %1: %2").arg(sideName(failing), reason));
    // resultFor() takes the losing side, so a failure of White gives the result in which Black
    // wins.
    const QString result = resultFor(failing);
    _stop_runner();
    m_clock.stop();
    // The game is marked as over before the archive hook, the result display and the signal run,
    // so code reached from them sees a finished game.
    game_finished = true;
    game_active = false;
    _cancel_engine_activity();
    const FinishedGame g = _finished_game(result, QStringLiteral("engine failure"));
    if (m_hooks.archive_game)
        m_hooks.archive_game(g);
    show_game_result(result, QStringLiteral("resignation"), std::nullopt);
    // Outside a tournament a failure also stops the automatic series. In a tournament the flag
    // stays as it is.
    if (!tournament_game)
        automatic_match_running = false;
    emit gameFinished(result, QStringLiteral("engine failure"));
    refresh();
}

void GameController::on_engine_ended(EngineClient *client, const QString &exitCode)
{
    const QString message = msg("engine_stopped_unexpectedly",
                               {{QStringLiteral("name"), client ? client->engine_id_name() : QString()},
                                {QStringLiteral("code"), exitCode}});
    log(QStringLiteral(" [Engine] ") + message);
    // In a match the client decides who loses: the playing engine stands for White, the second one
    // for Black. The end of another engine is only logged.
    if (game_mode == QLatin1String("personality_match") && game_active && !game_finished) {
        if (client == m_session.playing())
            _end_match_engine_failure(Side::White, QStringLiteral("engine ended"));
        else if (client == m_session.second())
            _end_match_engine_failure(Side::Black, QStringLiteral("engine ended"));
        return;
    }
    // Only an engine that still owes a move holds up the game. Clearing both the flag and the id
    // also makes a late answer fail the check in on_engine_move_ready.
    if (client == m_session.playing() && is_engine_thinking) {
        // The answer will never come: forget it; the game stays as it is.
        is_engine_thinking = false;
        engine_request_id = 0;
        m_clock.stop();
        m_view.engine_failed(message + QLatin1Char('\n') + msg("engine_restart_offer"));
        refresh();
        return;
    }
    // The playing engine ended while it owed no move, so the clocks keep their state and the
    // person only gets the notice. An analysis engine that ends gets no notice here.
    if (client == m_session.playing())
        m_view.engine_failed(message);
}

// ---------------------------------------------------------------- engine claims

std::optional<Side> GameController::_claimant_side(EngineClient *client) const
{
    // Maps an engine to the side it plays. An empty result means that the client has no say in the
    // game, and on_engine_claim then ignores it.
    if (!client)
        return std::nullopt;
    if (game_mode == QLatin1String("personality_match")) {
        if (client == m_session.playing())
            return Side::White;
        if (client == m_session.second())
            return Side::Black;
        return std::nullopt;
    }
    if (game_mode == QLatin1String("human_vs_zel") && client == m_session.playing())
        return other(person_side());
    return std::nullopt;  // the analysis engine, or no engine plays
}

// Common ending for an engine that says it resigns and for one that claims a result in which it
// loses.
void GameController::_engine_resigns(Side side)
{
    log(QStringLiteral(" [Engine] %1 resigns - result %2").arg(sideName(side), resultFor(side)));
    _finish_game(resultFor(side), QStringLiteral("resignation"), QStringLiteral("resignation"),
                 QStringLiteral("resignation"));
}

// Handles what an engine declares apart from its moves. Claims are checked against the board where
// they would gain something, while a resignation is taken at its word.
void GameController::on_engine_claim(EngineClient *client, const QString &kind, const QString &detail)
{
    const std::optional<Side> side = _claimant_side(client);
    if (!side)
        return;
    log(QStringLiteral(" [Engine] claim from %1 (%2): %3 %4")
            .arg(client->engine_id_name(), sideName(*side), kind, detail)
            .trimmed());
    // After the end (or once the board has ended it, while the last move still lands)
    // a claim changes nothing: the rules already decided.
    if (!game_active || game_finished || _is_over())
        return;
    const bool match = game_mode == QLatin1String("personality_match");
    if (kind == QLatin1String("resign")) {
        _engine_resigns(*side);
        return;
    }
    if (kind == QLatin1String("offer_draw")) {
        if (match)
            return;  // no person to answer; play goes on
        // At most one offer is shown in ten plies. After an offer at ply 30, those at plies 30 to
        // 39 are dropped and one at ply 40 is asked again. A negative stored ply means none so
        // far, and a game taken back below the stored ply may be asked anew.
        const int ply = int(move_history.size());
        if (m_engineOfferPly >= 0 && ply >= m_engineOfferPly && ply < m_engineOfferPly + 10)
            return;
        // Recorded before the question is put, so a refused offer starts the waiting time just as
        // an accepted one would.
        m_engineOfferPly = ply;
        const QString opponent = plate(*side).name;
        if (m_view.ask_yes_no(msg("offer_draw"), msg("draw_offer_question", {{QStringLiteral("opponent"), opponent}})))
            _accept_draw();
        else
            m_view.blink_talk(msg("draw_offer_rejected"));
        return;
    }
    if (kind == QLatin1String("result")) {
        // Only the first word is compared, so a detail such as "1/2-1/2 repetition" is read as
        // "1/2-1/2".
        const QString claimed = detail.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).trimmed();
        // The claimed result is the one in which the claimant loses, for instance Black claiming
        // "1-0", so it needs no proof from the board.
        if (claimed == resultFor(*side)) {  // it concedes
            _engine_resigns(*side);
            return;
        }
        // A draw claim holds only if the board itself finds a threefold repetition or the
        // fifty-move rule. The termination text then comes from the board, not from the engine.
        const auto claimable = boardEnd(m_board, EndRules::Claims);
        if (claimed == QLatin1String("1/2-1/2") && claimable
            && (claimable->reason == EndReason::ThreefoldRepetition || claimable->reason == EndReason::FiftyMoves)) {
            const QString termination = claimable->termination;
            _finish_game(claimed, termination, termination, termination);
            return;
        }
        log(QStringLiteral(" Errore mossa motore: result claim not borne out by the position: ") + detail);
        // A false claim costs the game in a match. Against a person it is only reported and play
        // goes on.
        if (match) {
            _end_match_engine_failure(*side, QStringLiteral("false result claim ") + detail);
            return;
        }
        m_view.set_talk_text(msg("engine_claim_rejected", {{QStringLiteral("claim"), detail}}));
        refresh();
        return;
    }
    if (kind == QLatin1String("refused") || kind == QLatin1String("bad_move")) {
        const QString reason = kind == QLatin1String("refused") ? QStringLiteral("refused the legal move ") + detail
                                                                : QStringLiteral("unreadable move ") + detail;
        log(QStringLiteral(" Errore mossa motore: ") + reason);
        if (match) {
            _end_match_engine_failure(*side, reason);
            return;
        }
        // The engine will not answer this position: the game waits (its clock runs) and
        // the person can resign or start a new game.
        m_view.set_talk_text(msg("engine_move_problem", {{QStringLiteral("move"), detail}}));
        refresh();
    }
}

// Stops and starts the engine, then sets it up again in the order settings, personality, variant,
// and only then asks for a move. A new process knows nothing of the earlier setup, so a search
// started sooner would run without it.
bool GameController::restart_engine(EngineClient *client)
{
    if (!client)
        return false;
    client->stop();
    if (!client->start()) {
        m_view.engine_failed(msg("engine_unavailable"));
        return false;
    }
    m_session.apply_engine_settings(client);
    // The personality belongs to the program's own engine, so it is not sent when an external
    // engine is playing.
    if (client == m_session.playing() && active_external_engine_id.isEmpty())
        m_session.send_personality(client, current_personality.name);
    _configure_engine_for_variant(client);
    // Asks again only if the engine is really on move in a running game. While a move transition
    // is pending no request is made here.
    if (client == m_session.playing() && game_mode == QLatin1String("human_vs_zel") && game_active && !game_finished
        && !is_person_turn() && !move_transition_pending)
        _request_engine_move();
    refresh();
    return true;
}

// ---------------------------------------------------------------- resignation

bool GameController::_maybe_personality_resigns(Side side, const AnalysisInfo &snapshot)
{
    // Decides whether one of the program's own personalities gives up, either at once with a lone
    // king or after a long enough run of bad scores. Returns true only when it has ended the game,
    // which tells the caller to drop the move.
    if (!personality_resign_enabled || !game_active || game_finished || !_own_personality_side(side))
        return false;
    const QString name = game_mode == QLatin1String("personality_match") ? match_personalities[int(side)]
                                                                         : current_personality.name;
    const int threshold = readPersonalityInfo(m_personalityDir, name).resign;
    const int i = int(side);
    // The resign value is a negative number of pawns; zero or more means that this personality
    // plays on to the end, even with a lone king.
    if (threshold >= 0) {
        resign_streaks[i] = 0;
        return false;
    }
    bool resign = false;
    // A lone king resigns at once.
    int pieces = 0;
    materialOf(m_board.position(), side == Side::White ? zel::WHITE : zel::BLACK, &pieces);
    if (pieces == 0) {
        log(QStringLiteral(" Personality resign %1: only king remains").arg(sideName(side)));
        resign = true;
    } else {
        const auto cp = centipawns(snapshot);
        const double score = cp ? *cp / 100.0 : 0.0;
        // With a threshold of -5, a score of -4.80 breaks the run and -5.00 counts towards it. A
        // missing score breaks it too, so only an unbroken series of bad scores can lead to
        // resignation.
        if (!cp || score > threshold) {
            resign_streaks[i] = 0;
            return false;
        }
        ++resign_streaks[i];
        int required = personality_resign_required_moves[i];
        // The length of the run is drawn once per side and then kept. A stored value below 7 is
        // replaced by a random one from 7 to 10, and a value above 10 is cut to 10.
        if (required < 7 || required > 10)
            required = std::clamp(required < 7 ? randint(7, 10) : required, 7, 10);
        personality_resign_required_moves[i] = required;
        log(QStringLiteral(" Resign check %1 score %2%3 threshold %4 streak %5/%6")
                .arg(sideName(side))
                .arg(score >= 0 ? QStringLiteral("+") : QString())
                .arg(score, 0, 'f', 2)
                .arg(threshold)
                .arg(resign_streaks[i])
                .arg(required));
        if (resign_streaks[i] < required)
            return false;
        // Even a complete run is sometimes played on. With a streak of 8 the next check comes at 9
        // or 10. The limit never passes 10, so from a streak of 10 onwards each further bad score
        // makes the draw again.
        if (random01() <= 0.35) {
            const int next = std::min(10, resign_streaks[i] + randint(1, 2));
            personality_resign_required_moves[i] = next;
            log(QStringLiteral(" Personality resign %1: chooses to continue; next check %2").arg(sideName(side)).arg(next));
            if (next <= resign_streaks[i])
                return false;
            return false;
        }
        resign = true;
    }
    // m_resigned lets the resignation take effect once, should another answer arrive around the
    // end of the game.
    if (!resign || m_resigned)
        return false;
    m_resigned = true;
    const QString result = resultFor(side);
    _finish_game(result, QStringLiteral("resignation"), QStringLiteral("resignation"), QStringLiteral("resignation"));
    return true;
}

// Lets an external engine resign on the strength of analysis scores. whiteCp is seen from White's
// side, and a run of hopeless scores is needed before the game ends.
void GameController::maybe_engine_resign_from_analysis(int whiteCp, int depth)
{
    if (!engine_resign_enabled || !game_active || game_finished || !engine_resign_pending_move || depth < 2)
        return;
    const auto [ply, side] = *engine_resign_pending_move;
    // The score must belong to the position now on the board. The ply last counted is kept per
    // side, so repeated reports on the same position count as one.
    if (ply != int(move_history.size()) || engine_resign_last_counted_ply[int(side)] == ply)
        return;
    engine_resign_last_counted_ply[int(side)] = ply;
    engine_resign_pending_move.reset();
    // The pending entry is already used up at this point. Persons are not resigned for, and own
    // personalities follow _maybe_personality_resigns instead.
    if (!_engine_side_is(side) || _own_personality_side(side))
        return;
    // The setting is in pawns and its sign does not matter: both 7.5 and -7.5 become 750
    // centipawns. At least one bad score is always required.
    const int threshold = int(std::lround(std::abs(engine_resign_threshold) * 100));
    const int required = std::max(1, engine_resign_after_moves);
    // A threshold of zero switches the rule off and clears both runs, so nothing old counts once
    // it is switched on again.
    if (threshold == 0) {
        engine_resign_streaks = {0, 0};
        return;
    }
    // Turned to the side's own view: whiteCp of 820 is -820 for Black, which meets a threshold of
    // 750.
    const int own = side == Side::White ? whiteCp : -whiteCp;
    bool condition = own <= -threshold;
    const Side opp = other(side);
    const bool oppExternal = _engine_side_is(opp) && !_own_personality_side(opp);
    if (oppExternal)
        condition = condition && -own >= threshold;
    // A single better score sets the run back to zero, so the bad scores must follow one another.
    engine_resign_streaks[int(side)] = condition ? engine_resign_streaks[int(side)] + 1 : 0;
    auto typeOf = [&](Side s) {
        if (_person_is(s))
            return QStringLiteral("Human");
        return _own_personality_side(s) ? QStringLiteral("Personality") : QStringLiteral("ExternalEngine");
    };
    auto pawns = [](int cp) { return (cp >= 0 ? QStringLiteral("+") : QString()) + QString::number(cp / 100.0, 'f', 2); };
    log(QStringLiteral(" [RESIGN] whiteType=%1 blackType=%2 threshold=%3 requiredMoves=%4 whiteOwnScore=%5 "
                       "blackOwnScore=%6 whiteCounter=%7 blackCounter=%8 candidate=%9_EXTERNAL_ENGINE")
            .arg(typeOf(Side::White), typeOf(Side::Black), QString::number(threshold / 100.0, 'f', 2))
            .arg(required)
            .arg(pawns(whiteCp), pawns(-whiteCp))
            .arg(engine_resign_streaks[0])
            .arg(engine_resign_streaks[1])
            .arg(side == Side::White ? QStringLiteral("WHITE") : QStringLiteral("BLACK")));
    if (engine_resign_streaks[int(side)] < required)
        return;
    const QString result = resultFor(side);
    const QString words = side == Side::White ? QStringLiteral("White resigns") : QStringLiteral("Black resigns");
    log(QStringLiteral(" [RESIGN] External engine playing %1 resigns - result %2")
            .arg(side == Side::White ? QStringLiteral("White") : QStringLiteral("Black"), result));
    _finish_game(result, words, words, words);
}

void GameController::resign_game()
{
    // In an informal continuation the official result already stands. Resigning merely ends the
    // continuation and does not record a second result.
    if (informal_time_continuation && official_game_over) {
        _cancel_engine_activity();
        _end_informal_time_continuation();
        return;
    }
    if (game_mode == QLatin1String("personality_match") || game_finished || !game_active)
        return;
    // With two persons at the board, the one on move is taken to be resigning.
    const Side loser = game_mode == QLatin1String("human_vs_human") ? side_to_move() : person_side();
    _finish_game(resultFor(loser), QStringLiteral("resignation"), QStringLiteral("resignation"),
                 QStringLiteral("resignation"));
}

// ---------------------------------------------------------------- draws

std::optional<int> GameController::engine_score_for_offer() const
{
    // Gives the engine's last score from its own point of view, or nothing when there is none to
    // judge by.
    if (!last_analysis_data || !last_playing_info_color)
        return std::nullopt;
    // A score recorded for a side that a person now plays would have the wrong point of view, so
    // it is not used.
    if (_person_is(*last_playing_info_color))
        return std::nullopt;
    if (auto cp = centipawns(*last_analysis_data))
        return *cp;
    // A mate score becomes a value far beyond normal scores, so the comparison in offer_draw()
    // treats being mated as lost and giving mate as won. A distance of 0 counts as being mated.
    if (auto mate = mateDistance(*last_analysis_data))
        return *mate > 0 ? 100000 : -100000;
    return std::nullopt;
}

bool GameController::quiet_position() const
{
    // Sixty plies, thirty moves by each side, are enough by themselves. Earlier, the material must
    // be equal with at most ten pieces in the combined count.
    if (move_history.size() >= 60)
        return true;
    int wp = 0, bp = 0;
    const int w = materialOf(m_board.position(), zel::WHITE, &wp);
    const int b = materialOf(m_board.position(), zel::BLACK, &bp);
    return w == b && wp + bp <= 10;
}

bool GameController::draw_offer_enabled() const
{
    if (!game_active || game_finished || !person_plays() || informal_time_continuation)
        return false;
    if (game_mode == QLatin1String("human_vs_human"))
        return true;
    // The engine answers an offer by its score, so without one there is nothing to offer to.
    return game_mode == QLatin1String("human_vs_zel") && engine_score_for_offer().has_value();
}

void GameController::_accept_draw()
{
    m_view.blink_talk(msg("draw_offer_accepted"));
    _finish_game(QStringLiteral("1/2-1/2"), QStringLiteral("draw agreement"), QStringLiteral("draw agreement"),
                 QStringLiteral("draw agreement"));
}

// The person's own draw offer. Another person answers through the question, while an engine's
// answer comes from its last score.
void GameController::offer_draw(bool askFirst)
{
    if (!draw_offer_enabled())
        return;
    const QString opponent = plate(other(person_side())).name;
    const bool ask = askFirst || game_mode == QLatin1String("human_vs_human");  // there the other player answers
    if (ask && !m_view.ask_yes_no(msg("offer_draw"), msg("draw_offer_question", {{QStringLiteral("opponent"),
                                                                          opponent.isEmpty() ? QStringLiteral("Opponent") : opponent}}))) {
        m_view.blink_talk(msg("draw_offer_rejected"));
        return;
    }
    if (game_mode == QLatin1String("human_vs_human")) {
        _accept_draw();
        return;
    }
    const auto score = engine_score_for_offer();
    // The engine accepts when it is at least 3.5 pawns behind, or at exactly 0 in a quiet
    // position. So -350 is accepted, while -349 and +20 are refused.
    if (score && (*score <= -350 || (quiet_position() && *score == 0))) {
        _accept_draw();
        return;
    }
    m_view.blink_talk(msg("draw_offer_rejected"));
    refresh();
}

// Offers a draw in the engine's name after three answers in a row with a score of exactly 0.
void GameController::_maybe_auto_draw_offer(const AnalysisInfo &snapshot)
{
    // Answers before ply 25 return here and do not reach the counter, so zeros from the opening
    // never add to the run.
    if (game_mode != QLatin1String("human_vs_zel") || !game_active || game_finished || move_history.size() < 25)
        return;
    const auto cp = centipawns(snapshot);
    draw_offer_zero_streak = (cp && *cp == 0) ? draw_offer_zero_streak + 1 : 0;
    const int ply = int(move_history.size());
    if (ply < draw_offer_next_ply || draw_offer_zero_streak < 3)
        return;
    // After an offer at ply 40 the next comes between plies 50 and 65. The run is not cleared, so
    // if the scores stay at 0 the offer returns as soon as that ply is reached.
    draw_offer_next_ply = ply + randint(10, 25);
    const QString opponent = plate(other(person_side())).name;
    if (m_view.ask_yes_no(msg("offer_draw"), msg("draw_offer_question", {{QStringLiteral("opponent"), opponent}})))
        _accept_draw();
    else
        m_view.blink_talk(msg("draw_offer_rejected"));
}
