/*
 * Steps through a study tree, a loaded game or a finished game, and puts each shown node on the
 * main board. Navigation asks for the study tree first; without one, browsable() makes sure that
 * the browser holds a game, and the browser then moves. The browser reports back through its hooks
 * to showNode(), which replays the line, updates the controller and clocks, and signals the
 * result. The last shown node is remembered to recognise a single step forward, and must be
 * forgotten when its tree goes.
 */
#include "gamebrowsing.h"

#include "boardgamepgn.h"
#include "boardmodel.h"
#include "gamecontroller.h"
#include "persistence/pgnexport.h"

GameBrowsing::GameBrowsing(GameController &game, ClockSource &clock, BoardModel *model, QObject *parent)
    : QObject(parent), m_game(game), m_model(model)
{
    PgnBrowserHooks hooks;
    hooks.show_node = [this](const PgnNode *node) { showNode(node); };
    hooks.playback_allowed = [this] { return playbackAllowed(); };
    hooks.playback_seconds = [this] { return m_game.session().settings().pgn_playback_seconds; };
    hooks.play_sound = [this](const QString &name) {
        if (m_game.hooks().play_sound)
            m_game.hooks().play_sound(name);
    };
    hooks.speak = [this](const QString &) {
        // The spoken form needs the position before the move: the shown node's parent.
        const PgnNode *node = m_browser->current();
        if (!node || node->isRoot() || !m_game.hooks().speak_move)
            return;
        m_game.hooks().speak_move(m_browser->game().board(node->parent()), node->move);
    };
    hooks.playback_changed = [this](bool running) { emit playbackChanged(running); };
    m_browser = std::make_unique<PgnBrowser>(clock, hooks);
    // The controller can leave the loaded game without asking this class, so each state change is
    // checked. The remembered node points into the cleared tree and is dropped with it, and
    // listeners are told once both are gone.
    connect(&m_game, &GameController::stateChanged, this, [this] {
        if (m_browser->hasGame() && !m_game.state().pgn_game_shown) {
            m_browser->clear();
            m_lastShown = nullptr;
            emit loadedGameLeft();
        }
    });
}

GameBrowsing::~GameBrowsing() = default;

bool GameBrowsing::loadedShown() const
{
    // Both are needed: the browser may still hold a tree after the controller has stopped showing
    // it.
    return m_browser->hasGame() && m_game.state().pgn_game_shown;
}

PgnGame GameBrowsing::movesPlayed() const
{
    return boardpgn::movesPlayed(m_game);
}

// When no game is loaded the list is built afresh from the moves played, so its nodes are not
// those of the browser. select() allows for this.
PgnGame GameBrowsing::listedGame() const
{
    if (const PgnGame *tree = studyGame())
        return *tree;
    return m_browser->hasGame() ? m_browser->game() : movesPlayed();
}

// ---------------------------------------------------------------- navigation

bool GameBrowsing::browsable()
{
    // More than a question: for a finished game the code below changes the controller's mode and
    // fills the browser. A running game, or one without moves, is refused before anything changes.
    if (loadedShown())
        return true;
    const GameControllerState &s = m_game.state();
    if (s.game_active || !s.game_finished || s.move_history.isEmpty())
        return false;
    // Moves, plates and result are collected before review mode is entered, so that nothing reset
    // by that change can be lost, and are put back afterwards.
    PgnGame finished = movesPlayed();
    const GameController::Plate w = m_game.plate(Side::White), b = m_game.plate(Side::Black);
    const QString result = s.last_game_result, termination = s.last_game_termination;
    m_game.enter_pgn_review_mode();
    m_game.show_browsed_game_plates({w, b});
    m_game.show_browsed_game_result(result, termination);
    m_browser->setGame(std::move(finished));
    // The finished game is taken over at its last move, where the board already stands, so a first
    // back() goes to the move before it.
    m_browser->end();
    return true;
}

// True means that a study tree is in charge, even if there was no node to show. The caller must
// then leave the browser alone.
bool GameBrowsing::studyStep(const PgnNode *node)
{
    if (!studyGame())
        return false;
    if (node && study.select)
        study.select(node);
    return true;
}

void GameBrowsing::start()
{
    if (const PgnGame *game = studyGame())
        studyStep(game->root());
    else if (browsable())
        m_browser->start();
}

void GameBrowsing::back()
{
    if (const PgnGame *game = studyGame()) {
        const PgnNode *shown = study.shown ? study.shown() : nullptr;
        // From the first move this reaches the root; at the root, or with no shown node, the root
        // is selected again.
        studyStep(shown && shown->parent() ? shown->parent() : game->root());
    } else if (browsable())
        m_browser->back();
}

void GameBrowsing::forward()
{
    if (studyGame()) {
        const PgnNode *shown = study.shown ? study.shown() : nullptr;
        // At the end of the line the node is null, and studyStep() leaves the board as it is.
        studyStep(shown ? shown->mainContinuation() : nullptr);
    } else if (browsable())
        m_browser->forward();
}

void GameBrowsing::end()
{
    if (const PgnGame *game = studyGame())
        studyStep(game->end());
    else if (browsable())
        m_browser->end();
}

void GameBrowsing::select(const PgnNode *node)
{
    if (!node || studyStep(node))
        return;
    if (loadedShown()) {
        m_browser->select(node);
        return;
    }
    // Read before browsable() is called, since taking over a finished game may replace the list
    // that owns this node.
    const int ply = node->ply();
    if (!browsable())
        return;
    const std::vector<PgnNode *> line = m_browser->game().mainLine();
    // Plies count from 1 and the vector from 0, so ply 5 is line[4]. A ply outside the main line
    // selects nothing.
    if (ply >= 1 && ply <= int(line.size()))
        m_browser->select(line[size_t(ply - 1)]);
}

void GameBrowsing::showNode(const PgnNode *node)
{
    const PgnGame &game = m_browser->game();
    QStringList moves;
    std::vector<const PgnNode *> path;
    // The path is collected from the node up to the root, so the replay below runs through it in
    // reverse.
    for (const PgnNode *n = node; n && !n->isRoot(); n = n->parent())
        path.push_back(n);
    Shown shown;
    shown.board = game.startBoard();
    // The starting position is copied now because shown.board is moved forward by the replay.
    const ChessBoard start = shown.board;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        // The move's text is taken before the push, while the board still has the position it is
        // played from.
        moves << shown.board.uci((*it)->move);
        shown.board.push((*it)->move);
    }
    // The root has no move, so its squares stay empty. Example for the castling case: a king on 4
    // taking its rook on 7 is shown going to 6; from 60 with the rook on 56 the target is 2 + 56 =
    // 58.
    if (!node->isRoot()) {
        const ChessBoard before = game.board(node->parent());
        shown.from = int(zel::from_sq(node->move));
        shown.to = int(zel::to_sq(node->move));
        // A castling move is stored as the king taking its rook: on a standard board the
        // highlight shows the king's own two-square step.
        if (before.isCastling(node->move) && !game.isChess960())
            shown.to = (*shown.to > *shown.from ? 6 : 2) + (*shown.from / 8) * 8;
    }
    // Only a direct child of the node shown before counts as a step. Going back, jumping, or a
    // forgotten last node gives false.
    shown.stepForward = node->parent() && node->parent() == m_lastShown;
    m_lastShown = node;
    m_game.show_pgn_position(start, moves, shown.from, shown.to);
    restoreReviewClocks(node);
    // Sent last, so that listeners find position and clocks already in place.
    emit nodeShown(node, shown);
}

void GameBrowsing::restoreReviewClocks(const PgnNode *node)
{
    // During a running game the clocks hold its real times and must not be overwritten.
    if (!loadedShown() || m_game.state().game_active)
        return;
    const auto [white, black] = pgn::reviewClocks(m_browser->game(), node, m_game.clock().base_white_time_ms());
    m_game.clock().set_time_ms(Side::White, white);
    m_game.clock().set_time_ms(Side::Black, black);
}

// ---------------------------------------------------------------- playback

bool GameBrowsing::playbackAllowed() const
{
    const GameControllerState &s = m_game.state();
    if (s.game_active)
        return false;
    const bool loaded = loadedShown();
    // A finished game that has not been taken over is counted from the controller's history,
    // because this check must not change anything.
    const int moves = loaded ? int(m_browser->game().mainLine().size()) : int(s.move_history.size());
    return (loaded || s.game_finished) && moves > 0;
}

void GameBrowsing::togglePlayback()
{
    // Stopping comes before the permission check, so playback can be ended even when starting it
    // would be refused.
    if (m_browser->playing()) {
        m_browser->stopPlayback();
        return;
    }
    // The order matters: playbackAllowed() only looks, while browsable() may take over the
    // finished game.
    if (!playbackAllowed() || !browsable())
        return;
    m_browser->togglePlayback();
}

// ---------------------------------------------------------------- edit mode and study moves

bool GameBrowsing::editing() const
{
    return m_game.state().study_edit_mode && m_game.state().pgn_game_shown;
}

bool GameBrowsing::lockEnabled() const
{
    return m_browser->hasGame() && m_game.study_edit_allowed() && m_game.context_controls().unlock;
}

bool GameBrowsing::toggleStudyEdit()
{
    if (!m_browser->hasGame())
        return false;
    // Playback is halted first so that it cannot move the shown node while edit mode changes.
    stopPlayback();
    return m_game.toggle_study_edit();
}

bool GameBrowsing::playStudyMove(ChessMove move)
{
    // False tells the caller that the move belongs to the game and not to the loaded tree.
    if (!m_game.state().study_edit_mode || !loadedShown())
        return false;
    // Never the game in progress: only the loaded game's tree changes.
    stopPlayback();
    if (m_model) {
        // Marks, premove and selection belong to the position that is about to change.
        m_model->clearManualAnnotations();
        m_model->clearPremove();
        m_model->setSelection(std::nullopt);
    }
    m_lastShown = nullptr;  // the piece is already where the hand put it: no animation
    m_browser->play(move);
    return true;
}

// ---------------------------------------------------------------- loading

void GameBrowsing::load(const PgnGame &game, const PlateDefaults &defaults)
{
    m_game.enter_pgn_review_mode();
    // The analysis engine plays the same variant as the game.
    if (EngineClient *a = m_game.session().analysis(); a && a->isRunning())
        a->set_option(QStringLiteral("UCI_Chess960"), game.isChess960());
    m_game.clear_game_moves();
    // Builds one plate from the headers: a White header "A" gives "♔ A", and a missing one gives
    // the default name. The rating falls back on its own, so a named player without an Elo header
    // gets the default Elo.
    const auto plate = [&](const char *name, const char *elo, const QString &fallback, const QString &symbol) {
        GameController::Plate p;
        p.name = symbol + QLatin1Char(' ') + game.header(QLatin1String(name), fallback);
        p.rating = game.hasHeader(QLatin1String(elo)) ? game.header(QLatin1String(elo)) : defaults.elo;
        p.country = QStringLiteral("pawn");
        return p;
    };
    m_game.show_browsed_game_plates({plate("White", "WhiteElo", defaults.white, QStringLiteral("♔")),
                                     plate("Black", "BlackElo", defaults.black, QStringLiteral("♚"))});
    emit loading(game);
    // The old node belongs to the game being replaced. It is forgotten before setGame(), so the
    // first node shown is not compared with it.
    m_lastShown = nullptr;
    m_browser->setGame(game);
}
