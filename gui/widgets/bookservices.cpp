#include "bookservices.h"

#include "bookwidgets.h"
#include "game/boardmodel.h"
#include "game/gamecontroller.h"
#include "persistence/ecocodes.h"
#include "settingswindow.h"
#include "themepainter.h"
#include "uitext.h"
#include "persistence/usernotices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

BookServices::BookServices(BookContext ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx)) {}

BookServices::~BookServices()
{
    if (m_loader.joinable())
        m_loader.join();
    if (m_studyWindow)
        delete m_studyWindow.data();
}

QString BookServices::bookPath() const
{
    return guibook::resolveBookPath(m_ctx.settings->gui_book_file, m_ctx.paths.resourceDir, m_ctx.paths.personalityDir());
}

bool BookServices::load_gui_book(bool force)
{
    const QString path = bookPath();
    if (path.isEmpty()) {
        m_book.clear();
        emit bookLoaded(path, false);
        return false;
    }
    if (!force && path == m_book.loadedPath())
        return m_book.isLoaded();
    QPointer<BookLoadingWindow> progress;
    if (m_ctx.window && m_ctx.window->isVisible()) {
        progress = new BookLoadingWindow(m_ctx.window);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        if (m_ctx.themeDialog)
            m_ctx.themeDialog(progress);
        progress->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ++m_loadGeneration;
    m_book.clear();
    QElapsedTimer timer;
    timer.start();
    const GuiBook::LoadResult r = m_book.ensureLoaded(path, true, [progress](int percent) {
        if (progress) {
            progress->setPercent(percent);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    if (!r.error.isEmpty() && m_ctx.log)
        m_ctx.log(QStringLiteral(" ") + r.error);
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [Book] %1: %2 lines in %3 ms%4")
                      .arg(path)
                      .arg(m_book.lines().size())
                      .arg(timer.elapsed())
                      .arg(r.skippedLines ? QStringLiteral(", %1 lines skipped").arg(r.skippedLines) : QString()));
    if (progress) {
        if (r.ok)
            progress->close();
        else
            progress->showError(T(r.errorKey.isEmpty() ? "book_loading_error" : r.errorKey.toLatin1().constData()));
    }
    if (!r.ok)
        _book_failed(path, r);
    emit bookLoaded(path, r.ok);
    return r.ok;
}

void BookServices::load_gui_book_in_background()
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
                if (r.ok)
                    m_book = std::move(*book);
                else
                    _book_failed(path, r);
                emit bookLoaded(path, r.ok);
            },
            Qt::QueuedConnection);
    });
}

void BookServices::_book_failed(const QString &path, const GuiBook::LoadResult &r)
{
    if (m_ctx.settings->gui_book_enabled) {
        m_ctx.settings->gui_book_enabled = false;
        if (m_ctx.save)
            m_ctx.save();
    }
    const QString reason = r.error.isEmpty() ? T(r.errorKey.isEmpty() ? "book_loading_error" : r.errorKey.toLatin1().constData())
                                             : r.error;
    UserNotices::instance().post(QStringLiteral("book:") + path, QStringLiteral("book_switched_off"),
                                 {{"file", path}, {"reason", reason}});
}

void BookServices::set_gui_book_file(const QString &path)
{
    m_ctx.settings->gui_book_file = path.isEmpty() ? QString() : guibook::settingForPath(path, m_ctx.paths.resourceDir);
}

// ---------------------------------------------------------------- the game

void BookServices::attachGame(GameController &game, BoardModel &model, ClockSource &clock, const ControlsPanel &controls)
{
    m_game = &game;
    m_model = &model;
    m_gameBook = std::make_unique<GameBook>(game, m_book, clock, m_ctx.log);
    m_gameBook->externalUsesMainBook = m_ctx.externalUsesMainBook;
    m_gameBook->installInto(game.hooks());
    game.hooks().study_move.listen([this](ChessMove m) { return _play_study_move(m); });
    m_studyButton = controls.studyButton;
    m_newGameButton = controls.primaryButton;
    m_tournamentButton = controls.tournamentButton;
    if (m_studyButton) {
        connect(m_studyButton, &QPushButton::clicked, this, &BookServices::toggle_study_board);
        connect(&game, &GameController::stateChanged, this, &BookServices::_update_study_button);
        _update_study_button();
    }
}

// ---------------------------------------------------------------- settings window

void BookServices::attachSettingsWindow(SettingsWindow *w)
{
    auto *tab = new BooksSettingsTab(*m_ctx.settings, m_book.isLoaded() ? m_book.loadedPath() : bookPath());
    w->setPage("settings_tab_books", tab);
    auto stored = [this] {
        load_gui_book(false);
        if (m_ctx.save)
            m_ctx.save();
    };
    connect(tab, &BooksSettingsTab::enabledChanged, this, [this, stored](bool on) {
        m_ctx.settings->gui_book_enabled = on;
        stored();
    });
    connect(tab, &BooksSettingsTab::depthTyped, this, [this, stored](const QString &t) {
        _applyDepth(t);
        stored();
    });
    connect(tab, &BooksSettingsTab::varietyTyped, this, [this, stored](const QString &t) {
        _applyVariety(t);
        stored();
    });
    connect(tab, &BooksSettingsTab::browseRequested, this, [this, tab] {
        const QString dir = m_ctx.paths.personalityDir() + QStringLiteral("/books");
        const QString f = QFileDialog::getOpenFileName(tab, T("choose_book"), dir,
                                                       QStringLiteral("ZEL book (*.zbk);;Text (*.txt);;* (*)"));
        if (f.isEmpty())
            return;
        set_gui_book_file(f);
        load_gui_book(true);
        tab->setBookPath(bookPath());
        if (m_ctx.save)
            m_ctx.save();
    });
    connect(tab, &BooksSettingsTab::convertRequested, this, [this, tab] {
        if (BookConverterWindow *c = open_converter())
            connect(c, &BookConverterWindow::converted, tab, [this, tab] { tab->setBookPath(bookPath()); });
    });
    QPointer<SettingsWindow> window(w);
    connect(tab, &BooksSettingsTab::studyRequested, this, [this, tab, window] {
        m_ctx.settings->gui_book_enabled = tab->enabledBox()->isChecked();
        _applyDepth(tab->depthBox()->currentText());
        _applyVariety(tab->varietyBox()->currentText());
        if (m_ctx.save)
            m_ctx.save();
        if (start_opening_book_study() && window)
            window->close();
    });
}

void BookServices::_applyDepth(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        m_ctx.settings->gui_book_depth = std::clamp(v, 1, 80);
}

void BookServices::_applyVariety(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        m_ctx.settings->gui_book_variety = std::clamp(v, 0, 100);
}

BookConverterWindow *BookServices::open_converter()
{
    QDir().mkpath(m_ctx.paths.bookOutputDir());
    auto *c = new BookConverterWindow(m_ctx.paths.bookOutputDir(), m_ctx.window);
    c->setAttribute(Qt::WA_DeleteOnClose);
    if (m_ctx.themeDialog)
        m_ctx.themeDialog(c);
    connect(c, &BookConverterWindow::converted, this, [this](const QString &path, int lines) {
        if (m_ctx.log)
            m_ctx.log(QStringLiteral(" [Book] converted %1 lines into %2").arg(lines).arg(path));
        set_gui_book_file(path);
        load_gui_book(true);
        if (m_ctx.save)
            m_ctx.save();
    });
    if (m_ctx.notifyOpened)
        m_ctx.notifyOpened(c);
    c->open();
    return c;
}

// ---------------------------------------------------------------- study board

void BookServices::_update_study_button()
{
    if (!m_studyButton || !m_game)
        return;
    const bool active = m_game->state().study_board_active;
    if (active) {
        m_studyButton->setText(QStringLiteral("📕 ") + T("exit_study"));
        ThemePainter::button(m_studyButton, QStringLiteral("#8b303d"), QStringLiteral("#a5404f"));
    } else {
        m_studyButton->setText(QStringLiteral("📖 ") + T("study_board"));
        ThemePainter::button(m_studyButton, QStringLiteral("#2a2a4e"), QStringLiteral("#3a3a6e"));
    }
    m_studyButton->setAccessibleName(active ? T("exit_study") : T("study_board"));
    m_studyButton->setEnabled(active || (m_game->setup_position_allowed() && m_game->context_controls().study));
    if (active != m_studyButtonsOff) {
        // Disabled while the study board is on; on leaving, the tournament button only
        // when the tournament does not hold the controls.
        m_studyButtonsOff = active;
        if (m_newGameButton)
            m_newGameButton->setEnabled(!active);
        if (m_tournamentButton)
            m_tournamentButton->setEnabled(!active && m_game->context_controls().tournament);
    }
    // A study board that the controller left (a new game, a loaded position) ends here too.
    if (!active && m_study.active()) {
        m_study.end();
        close_opening_book_study();
        if (m_model)
            m_model->setStudyArrows({});
    }
}

void BookServices::toggle_study_board()
{
    if (!m_game)
        return;
    if (m_game->state().study_board_active) {
        exit_study_board();
        return;
    }
    // A loaded game becomes the study board's game: study moves go into its tree.
    if (m_game->state().pgn_game_shown) {
        if (m_game->begin_pgn_study_board())
            _update_study_button();
        return;
    }
    if (!m_game->setup_position_allowed())
        return;
    const QString fen = m_model->board().fen();
    if (!m_game->activate_setup_position(fen, true))
        return;
    m_study.begin(fen, false);
    _show_study_position();
    _update_study_button();
}

void BookServices::exit_study_board()
{
    close_opening_book_study();
    if (m_ctx.setLiveAnalysis && m_ctx.liveAnalysisOn && m_ctx.liveAnalysisOn())
        m_ctx.setLiveAnalysis(false);
    m_study.end();
    if (m_game)
        m_game->leave_study_board();
    _update_study_button();
}

bool BookServices::_play_study_move(ChessMove move)
{
    if (!m_study.active() || !m_game || !m_game->state().study_board_active)
        return false;
    if (!m_study.play(move))
        return true;  // an illegal move is refused, not played as a game move
    _show_study_position();
    return true;
}

void BookServices::study_back()
{
    if (m_study.back())
        _show_study_position();
}

void BookServices::study_reset()
{
    m_study.reset();
    _show_study_position();
}

bool BookServices::study_select(const PgnNode *node)
{
    if (!studyGame() || !m_study.select(node))
        return false;
    _show_study_position();
    return true;
}

const PgnGame *BookServices::studyGame() const
{
    return m_study.active() && m_game && m_game->state().study_board_active ? &m_study.game() : nullptr;
}

void BookServices::_show_study_position()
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

QString BookServices::openingLine() const
{
    const QStringList san = m_study.sanHistory();
    if (const EcoTable *eco = EcoTable::shared(m_ctx.paths.assetsDir())) {
        const QString label = EcoTable::label(eco->opening(san));
        if (!label.isEmpty())
            return label;
    }
    return T("moves");
}

bool BookServices::start_opening_book_study()
{
    if (!m_game || !m_model)
        return false;
    if (m_game->state().game_active && !m_game->state().game_finished)
        return false;
    if (!load_gui_book(false))
        return false;
    if (m_game->state().study_board_active)
        exit_study_board();
    if (!m_game->activate_setup_position(ChessBoard().fen(), true))
        return false;
    m_study.begin(QString(), true);
    m_bookStudyActive = true;
    m_studyStartedAnalysis = false;
    _update_study_button();
    if (!m_studyWindow) {
        m_studyWindow = new OpeningStudyWindow(m_ctx.window);
        m_studyWindow->setAttribute(Qt::WA_DeleteOnClose);
        if (m_ctx.themeDialog)
            m_ctx.themeDialog(m_studyWindow);
        m_studyWindow->analysisBox()->setEnabled(bool(m_ctx.setLiveAnalysis));
        m_studyWindow->analysisBox()->setChecked(m_ctx.liveAnalysisOn && m_ctx.liveAnalysisOn());
        connect(m_studyWindow, &OpeningStudyWindow::candidateChosen, this, [this](const QString &uci) {
            if (const auto m = m_study.board().parseUci(uci))
                _play_study_move(*m);
        });
        connect(m_studyWindow, &OpeningStudyWindow::backRequested, this, &BookServices::study_back);
        connect(m_studyWindow, &OpeningStudyWindow::resetRequested, this, &BookServices::study_reset);
        connect(m_studyWindow, &OpeningStudyWindow::analysisToggled, this, [this](bool on) {
            if (!m_ctx.setLiveAnalysis)
                return;
            m_ctx.setLiveAnalysis(on);
            m_studyStartedAnalysis = on;
        });
        connect(m_studyWindow, &OpeningStudyWindow::closed, this, &BookServices::close_opening_book_study);
        if (m_ctx.notifyOpened)
            m_ctx.notifyOpened(m_studyWindow);
    }
    _show_study_position();
    m_studyWindow->show();
    m_studyWindow->raise();
    return true;
}

void BookServices::close_opening_book_study()
{
    if (!m_bookStudyActive)
        return;
    m_bookStudyActive = false;
    if (m_studyStartedAnalysis && m_ctx.setLiveAnalysis)
        m_ctx.setLiveAnalysis(false);
    m_studyStartedAnalysis = false;
    if (m_model)
        m_model->setStudyArrows({});
    if (m_studyWindow) {
        OpeningStudyWindow *w = m_studyWindow;
        m_studyWindow = nullptr;
        w->close();
    }
}

void BookServices::_refresh_study()
{
    if (!m_bookStudyActive || !m_model)
        return;
    const int depth = std::clamp(m_ctx.settings->gui_book_depth, 1, 80);
    const StudyBoard::BookView view = m_study.bookView(m_book, depth);
    m_model->setStudyArrows(StudyBoard::arrows(m_study.board(), view.candidates));
    if (m_studyWindow)
        m_studyWindow->show_view(QFileInfo(m_book.loadedPath()).fileName(), openingLine(), view);
}

OpeningStudyWindow *BookServices::studyWindow() const
{
    return m_studyWindow.data();
}
