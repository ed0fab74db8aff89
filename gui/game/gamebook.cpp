/*
 * Connects the opening book's player to a running game. The constructor fills a set of callbacks
 * through which the player reads the game and acts on it, and installInto() lets the controller
 * start or cancel a book move. Whether the book may answer at all is decided afresh from the
 * game's state at each question, so nothing about the turn is stored here.
 */
#include "gamebook.h"

GameBook::GameBook(GameController &game, const GuiBook &book, ClockSource &clock,
                   std::function<void(const QString &)> log)
    : m_game(game)
{
    GuiBookHooks h;
    // The callbacks capture this, so they read the live state at each call and need this object to
    // stay where it is.
    h.game_running = [this] { return m_game.state().game_active && !m_game.state().game_finished; };
    h.history = [this] { return m_game.state().move_history; };
    h.board = [this] { return m_game.board(); };
    h.chess960 = [this] { return m_game.state().current_chess960_active; };
    h.book_controls_turn = [this] { return controlsTurn(); };
    h.book_depth = [this] { return std::clamp(m_game.session().settings().gui_book_depth, 1, 80); };
    h.book_variety = [this] { return std::clamp(m_game.session().settings().gui_book_variety, 0, 100); };
    h.random_below = [this](int n) {
        if (randomBelow)
            return randomBelow(n);
        // The distribution needs a range that is not reversed: n = 0 would ask for 0 to -1. With n
        // = 1 there is just one answer, so no random number is drawn.
        return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(m_rng));
    };
    h.mark_engine_thinking = [this] {
        if (m_game.state().game_mode == QLatin1String("human_vs_zel"))
            m_game.set_engine_thinking(true);
    };
    h.stop_clock = [this] { m_game.clock().stop(); };
    h.play_engine_move = [this](const QString &uci) {
        // The thinking mark is taken back before the move is executed, and likewise below before
        // the turn goes to the engine.
        m_game.set_engine_thinking(false);
        m_game.execute_uci(uci, true);
    };
    h.request_engine_move = [this] {
        m_game.set_engine_thinking(false);
        m_game.dispatch_engine_turn();
    };
    h.engine_request_pending = [this] {
        // An id of 0 means that no request is open. The two match slots are checked as well as the
        // single engine's.
        return m_game.state().engine_request_id != 0 || m_game.state().match_request_ids[0] != 0 || m_game.state().match_request_ids[1] != 0;
    };
    h.animation_pending = [this] { return m_game.state().move_transition_pending; };
    h.finish_animation = [this] { m_game.complete_move_transition(); };
    h.log = std::move(log);
    m_player = std::make_unique<GuiBookPlayer>(book, clock, std::move(h));
}

bool GameBook::_externalUsesBook(const QString &id) const
{
    // Without the callback no external engine uses the book, and calling it while empty would
    // throw.
    if (id.isEmpty() || !externalUsesMainBook)
        return false;
    // The callback gets the id without its prefix: "ext:abc" becomes "abc", and a bare "abc" stays
    // as it is.
    const QString bare = id.startsWith(QLatin1String("ext:")) ? id.mid(4) : id;
    return externalUsesMainBook(bare);
}

bool GameBook::controlsTurn() const
{
    if (!m_game.state().game_active || m_game.state().game_finished)
        return false;
    const QString &mode = m_game.state().game_mode;
    if (mode == QLatin1String("personality_match")) {
        // Only an external participant that asked for it; never a personality.
        const QString id = m_game.state().match_personalities[int(m_game.side_to_move())];
        return id.startsWith(QLatin1String("ext:")) && _externalUsesBook(id);
    }
    if (mode != QLatin1String("human_vs_zel") || m_game.is_person_turn())
        return false;
    // Against a person, either reason is enough: the book setting, or an external opponent that
    // asks for the book. In a match the setting is not consulted.
    return m_game.session().settings().gui_book_enabled || _externalUsesBook(m_game.state().active_external_engine_id);
}

void GameBook::installInto(GameHooks &hooks)
{
    hooks.book_plays_next.own([this] { return m_player->tryPlay(); });
    hooks.cancel_book_move.listen([this] { m_player->cancel(); });
}
