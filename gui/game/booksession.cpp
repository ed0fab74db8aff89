/*
 * Finds and reads the opening book, connects it to the attached game and drives the study board.
 * Reads run at once or on a worker, and m_loadGeneration keeps an older background result from
 * replacing a newer read. Study moves enter through the study_move hook and change the tree in
 * m_study; _show_study_position then copies the shown node to the board model and refreshes the
 * opening study. In a set-up study the controller's study_board_active and m_study must agree, so
 * entering and leaving change both. attachGame has to come first, since starting or toggling a
 * study returns early without a game.
 */
#include "booksession.h"

#include "game/boardmodel.h"
#include "game/gamecontroller.h"
#include "persistence/ecocodes.h"
#include "persistence/languagecatalog.h"
#include "persistence/usernotices.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

BookSession::BookSession(BookSessionContext ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx)) {}

// Waits for a background read still running: the worker uses this object, and destroying a
// joinable std::thread ends the program.
BookSession::~BookSession()
{
    if (m_loader.joinable())
        m_loader.join();
}

void BookSession::_saved()
{
    if (m_ctx.save)
        m_ctx.save();
}

QString BookSession::bookPath() const
{
    return guibook::resolveBookPath(m_ctx.settings->gui_book_file, m_ctx.paths.resourceDir, m_ctx.paths.personalityDir());
}

QString BookSession::_failureText(const GuiBook::LoadResult &r) const
{
    return LanguageCatalog::instance().tr(m_ctx.settings->language,
                                          r.errorKey.isEmpty() ? QStringLiteral("book_loading_error") : r.errorKey);
}

bool BookSession::load_gui_book(bool force)
{
    const QString path = bookPath();
    if (path.isEmpty()) {
        m_book.clear();
        emit bookLoaded(path, false);
        return false;
    }
    // The same path again costs nothing: the earlier result is returned without signals. A file
    // changed on disk under the same name therefore needs force.
    if (!force && path == m_book.loadedPath())
        return m_book.isLoaded();
    emit bookLoading(path);
    // Raising the count first makes a background read already under way stale, so its result is
    // dropped when it arrives.
    ++m_loadGeneration;
    m_book.clear();
    QElapsedTimer timer;
    timer.start();
    const GuiBook::LoadResult r = m_book.ensureLoaded(path, true, [this](int percent) { emit bookLoadProgress(percent); });
    if (!r.error.isEmpty() && m_ctx.log)
        m_ctx.log(QStringLiteral(" ") + r.error);
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [Book] %1: %2 lines in %3 ms%4")
                      .arg(path)
                      .arg(m_book.lines().size())
                      .arg(timer.elapsed())
                      .arg(r.skippedLines ? QStringLiteral(", %1 lines skipped").arg(r.skippedLines) : QString()));
    if (r.ok)
        emit bookLoadDone();
    else
        emit bookLoadFailed(_failureText(r));
    // The switch-off comes before bookLoaded, so listeners to that signal already see
    // gui_book_enabled as false.
    if (!r.ok)
        _book_failed(path, r);
    emit bookLoaded(path, r.ok);
    return r.ok;
}

// Starts at most one worker; a call while m_loader is still joinable does nothing. The worker
// fills a GuiBook of its own and posts the result, so m_book, the settings and the signals are
// touched on the GUI thread alone. The path and generation are fixed at the start, whatever the
// settings say later.
void BookSession::load_gui_book_in_background()
{
    const QString path = bookPath();
    if (path.isEmpty() || m_loader.joinable())
        return;
    const int generation = ++m_loadGeneration;
    m_loader = std::thread([this, path, generation] {
        auto book = std::make_shared<GuiBook>();
        QElapsedTimer timer;
        timer.start();
        const GuiBook::LoadResult r = book->ensureLoaded(path, true);
        const qint64 ms = timer.elapsed();
        // Delivered on the GUI thread; dropped with this object if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, path, generation, book, r, ms] {
                // The worker has little left to do after posting this call, so the join is short.
                // It also makes m_loader free for another background read, which is why it comes
                // before the stale check.
                if (m_loader.joinable())
                    m_loader.join();
                if (generation != m_loadGeneration)
                    return;  // another book was read meanwhile
                if (!r.error.isEmpty() && m_ctx.log)
                    m_ctx.log(QStringLiteral(" ") + r.error);
                if (m_ctx.log)
                    m_ctx.log(QStringLiteral(" [Book] %1: %2 lines in %3 ms (read in the background)%4")
                                  .arg(path)
                                  .arg(book->lines().size())
                                  .arg(ms)
                                  .arg(r.skippedLines ? QStringLiteral(", %1 lines skipped").arg(r.skippedLines) : QString()));
                // The finished book is moved in whole, so games never see a half-read one. On
                // failure m_book keeps what it held.
                if (r.ok)
                    m_book = std::move(*book);
                else
                    _book_failed(path, r);
                emit bookLoaded(path, r.ok);
            },
            Qt::QueuedConnection);
    });
}

// Saves the settings only when the book was still on, so a second failure does not write them
// again. The notice is posted either way, under a key that includes the path, which keeps
// different files apart.
void BookSession::_book_failed(const QString &path, const GuiBook::LoadResult &r)
{
    if (m_ctx.settings->gui_book_enabled) {
        m_ctx.settings->gui_book_enabled = false;
        _saved();
    }
    const QString reason = r.error.isEmpty() ? _failureText(r) : r.error;
    UserNotices::instance().post(QStringLiteral("book:") + path, QStringLiteral("book_switched_off"),
                                 {{"file", path}, {"reason", reason}});
}

void BookSession::set_gui_book_file(const QString &path)
{
    // An empty path is stored as empty, which leaves the choice to resolveBookPath; other paths
    // are turned into their settings form relative to the resource folder's rules.
    m_ctx.settings->gui_book_file = path.isEmpty() ? QString() : guibook::settingForPath(path, m_ctx.paths.resourceDir);
}

void BookSession::applyDepth(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Out-of-range numbers are pulled to the nearest limit: "0" gives 1 and "200" gives 80.
    if (ok)
        m_ctx.settings->gui_book_depth = std::clamp(v, 1, 80);
}

void BookSession::applyVariety(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        m_ctx.settings->gui_book_variety = std::clamp(v, 0, 100);
}

// ---------------------------------------------------------------- the game

void BookSession::attachGame(GameController &game, BoardModel &model, ClockSource &clock)
{
    m_game = &game;
    m_model = &model;
    m_gameBook = std::make_unique<GameBook>(game, m_book, clock, m_ctx.log);
    m_gameBook->externalUsesMainBook = m_ctx.externalUsesMainBook;
    m_gameBook->installInto(game.hooks());
    // The listener's result tells the hook whether the study took the move; false leaves it to the
    // game.
    game.hooks().study_move.listen([this](ChessMove m) { return _play_study_move(m); });
    connect(&game, &GameController::stateChanged, this, &BookSession::_controllerChanged);
}

void BookSession::_controllerChanged()
{
    // A study board that the controller left (a new game, a loaded position) ends here too.
    if (m_game && !m_game->state().study_board_active && m_study.active()) {
        // The study is ended before the opening study is closed, so listeners to openingStudyEnded
        // no longer find an active tree.
        m_study.end();
        close_opening_book_study();
        if (m_model)
            m_model->setStudyArrows({});
    }
    emit studyChanged();
}

bool BookSession::studyButtonAllowed() const
{
    // While a study is on, the button stays usable so that it can be left; the set-up conditions
    // count only for entering one.
    return m_game && (m_game->state().study_board_active
                      || (m_game->setup_position_allowed() && m_game->context_controls().study));
}

// ---------------------------------------------------------------- study board

void BookSession::toggle_study_board()
{
    if (!m_game)
        return;
    if (m_game->state().study_board_active) {
        exit_study_board();
        return;
    }
    // A loaded game becomes the study board's game: study moves go into its tree.
    if (m_game->state().pgn_game_shown) {
        // Here m_study stays inactive, so studyGame() returns null and _play_study_move() passes
        // moves on.
        if (m_game->begin_pgn_study_board())
            emit studyChanged();
        return;
    }
    if (!m_game->setup_position_allowed())
        return;
    const QString fen = m_model->board().fen();
    // The controller may refuse; the tree is begun only after it agreed, so m_study is not active
    // without a study board.
    if (!m_game->activate_setup_position(fen, true))
        return;
    m_study.begin(fen, false);
    _show_study_position();
    emit studyChanged();
}

void BookSession::exit_study_board()
{
    // Closing the opening study first lets it switch off the analysis it started; the check below
    // then deals with live analysis that is still on.
    close_opening_book_study();
    if (m_ctx.setLiveAnalysis && m_ctx.liveAnalysisOn && m_ctx.liveAnalysisOn())
        m_ctx.setLiveAnalysis(false);
    // Ended before the controller leaves, so a stateChanged from leaving finds m_study inactive
    // and _controllerChanged does not clean up a second time.
    m_study.end();
    if (m_game)
        m_game->leave_study_board();
    emit studyChanged();
}

// Returns true when the move is used up here, even if it was refused, and false when no set-up
// study is on.
bool BookSession::_play_study_move(ChessMove move)
{
    if (!m_study.active() || !m_game || !m_game->state().study_board_active)
        return false;
    if (!m_study.play(move))
        return true;  // an illegal move is refused, not played as a game move
    _show_study_position();
    return true;
}

void BookSession::study_back()
{
    // Nothing is redrawn when there is no earlier node to go back to.
    if (m_study.back())
        _show_study_position();
}

void BookSession::study_reset()
{
    m_study.reset();
    _show_study_position();
}

bool BookSession::study_select(const PgnNode *node)
{
    if (!studyGame() || !m_study.select(node))
        return false;
    _show_study_position();
    return true;
}

const PgnGame *BookSession::studyGame() const
{
    // Both flags are checked because the controller can leave the study board before
    // _controllerChanged has ended m_study.
    return m_study.active() && m_game && m_game->state().study_board_active ? &m_study.game() : nullptr;
}

// Brings the board in line with the study's shown node. Marks, premove and selection belong to the
// previous position and are cleared before the new board is set.
void BookSession::_show_study_position()
{
    if (!m_model)
        return;
    const ChessBoard b = m_study.board();
    m_model->clearManualAnnotations();
    m_model->clearPremove();
    m_model->setSelection(std::nullopt);
    m_model->setBoard(b);
    const PgnNode *n = m_study.shown();
    if (n && !n->isRoot()) {
        const ChessBoard before = m_study.game().board(n->parent());
        int from = int(zel::from_sq(n->move)), to = int(zel::to_sq(n->move));
        // Standard castling is marked by the king's final square: a king on e1 with its target on
        // h1 is shown as e1 to g1, and with a1 as e1 to c1. Chess960 moves keep their own target
        // square.
        if (before.isCastling(n->move) && !before.isChess960())
            to = makeSquare(to > from ? 6 : 2, squareRank(from));
        m_model->setLastMove(from, to);
    } else {
        m_model->setLastMove(std::nullopt, std::nullopt);
    }
    if (m_game && m_game->hooks().position_changed)
        m_game->hooks().position_changed();
    _refresh_study();
    emit studyShown();
}

// ---------------------------------------------------------------- opening study

QString BookSession::openingLine() const
{
    const QStringList san = m_study.sanHistory();
    if (const EcoTable *eco = EcoTable::shared(m_ctx.paths.assetsDir())) {
        // An opening without a label falls through to the translated word for moves, as does a
        // missing table.
        const QString label = EcoTable::label(eco->opening(san));
        if (!label.isEmpty())
            return label;
    }
    return LanguageCatalog::instance().tr(m_ctx.settings->language, QStringLiteral("moves"));
}

bool BookSession::start_opening_book_study()
{
    if (!m_game || !m_model)
        return false;
    if (m_game->state().game_active && !m_game->state().game_finished)
        return false;
    // The book is read before any running study is left, so a book that fails to load leaves that
    // study as it was.
    if (!load_gui_book(false))
        return false;
    if (m_game->state().study_board_active)
        exit_study_board();
    if (!m_game->activate_setup_position(ChessBoard().fen(), true))
        return false;
    m_study.begin(QString(), true);
    // Set before the position is shown, because _refresh_study() does nothing while it is false.
    m_bookStudyActive = true;
    m_studyStartedAnalysis = false;
    emit studyChanged();
    // Sent ahead of the first openingStudyView, so a window opened by this signal receives that
    // view.
    emit openingStudyStarted();
    _show_study_position();
    return true;
}

void BookSession::setStudyAnalysis(bool on)
{
    if (!m_ctx.setLiveAnalysis)
        return;
    m_ctx.setLiveAnalysis(on);
    // Remembers that the study switched analysis on, so closing does not stop analysis that was
    // started elsewhere.
    m_studyStartedAnalysis = on;
}

void BookSession::close_opening_book_study()
{
    // Makes repeated calls harmless: exit_study_board() and _controllerChanged() may both get
    // here, yet openingStudyEnded is sent once.
    if (!m_bookStudyActive)
        return;
    m_bookStudyActive = false;
    if (m_studyStartedAnalysis && m_ctx.setLiveAnalysis)
        m_ctx.setLiveAnalysis(false);
    m_studyStartedAnalysis = false;
    if (m_model)
        m_model->setStudyArrows({});
    emit openingStudyEnded();
}

void BookSession::_refresh_study()
{
    if (!m_bookStudyActive || !m_model)
        return;
    // Clamped again because the stored depth need not have come through applyDepth().
    const int depth = std::clamp(m_ctx.settings->gui_book_depth, 1, 80);
    const StudyBoard::BookView view = m_study.bookView(m_book, depth);
    m_model->setStudyArrows(StudyBoard::arrows(m_study.board(), view.candidates));
    emit openingStudyView(QFileInfo(m_book.loadedPath()).fileName(), openingLine(), view);
}
