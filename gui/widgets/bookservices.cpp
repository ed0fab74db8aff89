/*
 * Connects BookSession's signals to windows and buttons, and passes what the user does there back
 * to the session or the settings. The constructor wires the reading signals to a progress window
 * and the opening study signals to the study window; attachGame and attachSettingsWindow add the
 * game's buttons and the books tab. The windows delete themselves when closed, so the study and
 * progress windows are held in pointers that Qt clears, and these are tested before use. Placing
 * the study window is queued, so it runs after the window is shown.
 */
#include "bookservices.h"

#include "bookwidgets.h"
#include "game/boardmodel.h"
#include "game/gamecontroller.h"
#include "settingswindow.h"
#include "themepainter.h"
#include "uitext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

// The base class is initialised first, so BookSession reads ctx while it is still whole; only then
// do the members below move callbacks out of it.
BookServices::BookServices(BookContext ctx, QObject *parent)
    : BookSession(ctx, parent),
      m_window(ctx.window),
      m_themeDialog(std::move(ctx.themeDialog)),
      m_notifyOpened(std::move(ctx.notifyOpened)),
      m_canAnalyse(bool(ctx.setLiveAnalysis)),
      m_liveAnalysisOn(std::move(ctx.liveAnalysisOn)),
      m_boardRect(std::move(ctx.boardRect))
{
    // A read at once shows its progress while the main window is visible; a failure
    // leaves the window open with the message.
    connect(this, &BookSession::bookLoading, this, [this] {
        // Without a visible main window m_progress stays null, and the handlers below have no
        // window to update.
        if (!m_window || !m_window->isVisible())
            return;
        m_progress = new BookLoadingWindow(m_window);
        m_progress->setAttribute(Qt::WA_DeleteOnClose);
        if (m_themeDialog)
            m_themeDialog(m_progress);
        m_progress->show();
        // Lets the window paint in the middle of a read. User input is held back, so a click
        // cannot start another action before the read ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    connect(this, &BookSession::bookLoadProgress, this, [this](int percent) {
        if (m_progress) {
            m_progress->setPercent(percent);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    connect(this, &BookSession::bookLoadDone, this, [this] {
        if (m_progress)
            m_progress->close();
        // With WA_DeleteOnClose the window is deleted later, not inside close(), so the pointer is
        // cleared by hand and the next read starts without it.
        m_progress = nullptr;
    });
    connect(this, &BookSession::bookLoadFailed, this, [this](const QString &message) {
        if (m_progress)
            m_progress->showError(message);
        // Forgotten but not closed: the user closes the window, which then deletes itself, while a
        // new read opens its own.
        m_progress = nullptr;
    });
    connect(this, &BookSession::studyChanged, this, &BookServices::_update_study_button);
    connect(this, &BookSession::openingStudyStarted, this, &BookServices::_open_study_window);
    connect(this, &BookSession::openingStudyEnded, this, &BookServices::_close_study_window);
    connect(this, &BookSession::openingStudyView, this,
            [this](const QString &bookName, const QString &opening, const StudyBoard::BookView &view) {
                if (m_studyWindow)
                    m_studyWindow->show_view(bookName, opening, view);
            });
}

BookServices::~BookServices()
{
    // The main window is its parent and may have deleted it already; the QPointer is null in that
    // case, so it is not deleted twice.
    if (m_studyWindow)
        delete m_studyWindow.data();
}

// ---------------------------------------------------------------- the game

void BookServices::attachGame(GameController &game, BoardModel &model, ClockSource &clock, const ControlsPanel &controls)
{
    // The session takes the game first, because _update_study_button returns at once while m_game
    // is null.
    BookSession::attachGame(game, model, clock);
    m_studyButton = controls.studyButton;
    m_newGameButton = controls.primaryButton;
    m_tournamentButton = controls.tournamentButton;
    if (m_studyButton) {
        connect(m_studyButton, &QPushButton::clicked, this, &BookSession::toggle_study_board);
        _update_study_button();
    }
}

// ---------------------------------------------------------------- settings window

void BookServices::attachSettingsWindow(SettingsWindow *w)
{
    auto *tab = new BooksSettingsTab(*m_ctx.settings, m_book.isLoaded() ? m_book.loadedPath() : bookPath());
    w->setPage("settings_tab_books", tab);
    // Shared last step of the tab's edits. Each handler writes its setting before calling it, so
    // that the reload and the save both see the new value.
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
        applyDepth(t);
        stored();
    });
    connect(tab, &BooksSettingsTab::varietyTyped, this, [this, stored](const QString &t) {
        applyVariety(t);
        stored();
    });
    connect(tab, &BooksSettingsTab::browseRequested, this, [this, tab] {
        const QString dir = paths().personalityDir() + QStringLiteral("/books");
        const QString f = QFileDialog::getOpenFileName(tab, T("choose_book"), dir,
                                                       QStringLiteral("ZEL book (*.zbk);;Text (*.txt);;* (*)"));
        // An empty name means the dialog was cancelled; the current book stays.
        if (f.isEmpty())
            return;
        set_gui_book_file(f);
        load_gui_book(true);
        tab->setBookPath(bookPath());
        if (m_ctx.save)
            m_ctx.save();
    });
    connect(tab, &BooksSettingsTab::convertRequested, this, [this, tab] {
        // open_converter has already connected its own handler to the same signal, and Qt calls
        // handlers in connection order. So bookPath() already reflects the converted file when the
        // tab asks for it. With the tab as context, the connection ends when the tab is destroyed.
        if (BookConverterWindow *c = open_converter())
            connect(c, &BookConverterWindow::converted, tab, [this, tab] { tab->setBookPath(bookPath()); });
    });
    QPointer<SettingsWindow> window(w);
    connect(tab, &BooksSettingsTab::studyRequested, this, [this, tab, window] {
        // Takes what the tab's fields hold now, so the study starts with the values on display.
        m_ctx.settings->gui_book_enabled = tab->enabledBox()->isChecked();
        applyDepth(tab->depthBox()->currentText());
        applyVariety(tab->varietyBox()->currentText());
        if (m_ctx.save)
            m_ctx.save();
        // The settings window closes before the study window shows, so the study is on top.
        if (!start_opening_book_study())
            return;
        if (window)
            window->close();
        // Opening the study already queued one placement; this one is queued after the settings
        // window has closed and raises the study window again.
        _place_study_window();
    });
}

// The returned window deletes itself on closing, so callers should connect to it at once and not
// keep the plain pointer.
BookConverterWindow *BookServices::open_converter()
{
    QDir().mkpath(paths().bookOutputDir());
    auto *c = new BookConverterWindow(paths().bookOutputDir(), m_window);
    c->setAttribute(Qt::WA_DeleteOnClose);
    if (m_themeDialog)
        m_themeDialog(c);
    connect(c, &BookConverterWindow::converted, this, [this](const QString &path, int lines) {
        if (m_ctx.log)
            m_ctx.log(QStringLiteral(" [Book] converted %1 lines into %2").arg(lines).arg(path));
        // The converted file becomes the current book, and the read that follows uses it.
        set_gui_book_file(path);
        load_gui_book(true);
        if (m_ctx.save)
            m_ctx.save();
    });
    if (m_notifyOpened)
        m_notifyOpened(c);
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
    m_studyButton->setEnabled(studyButtonAllowed());
    // Acts only when the study state changes. m_studyButtonsOff starts false, so a first call
    // outside a study leaves both buttons as they are, and repeated updates do not override what
    // other code set on them.
    if (active != m_studyButtonsOff) {
        // Disabled while the study board is on; on leaving, the tournament button only
        // when the tournament does not hold the controls.
        m_studyButtonsOff = active;
        if (m_newGameButton)
            m_newGameButton->setEnabled(!active);
        if (m_tournamentButton)
            m_tournamentButton->setEnabled(!active && m_game->context_controls().tournament);
    }
}

// ---------------------------------------------------------------- opening study window

void BookServices::_open_study_window()
{
    // An existing window is reused, which keeps its connections single.
    if (!m_studyWindow) {
        m_studyWindow = new OpeningStudyWindow(m_window);
        m_studyWindow->setAttribute(Qt::WA_DeleteOnClose);
        if (m_themeDialog)
            m_themeDialog(m_studyWindow);
        m_studyWindow->analysisBox()->setEnabled(m_canAnalyse);
        // Set before analysisToggled is connected below, so showing the initial state does not
        // call setStudyAnalysis.
        m_studyWindow->analysisBox()->setChecked(m_liveAnalysisOn && m_liveAnalysisOn());
        connect(m_studyWindow, &OpeningStudyWindow::candidateChosen, this, [this](const QString &uci) {
            // The text is parsed against the study's current position; a candidate that gives no
            // move there is ignored.
            if (const auto m = study().board().parseUci(uci))
                _play_study_move(*m);
        });
        connect(m_studyWindow, &OpeningStudyWindow::backRequested, this, &BookSession::study_back);
        connect(m_studyWindow, &OpeningStudyWindow::resetRequested, this, &BookSession::study_reset);
        connect(m_studyWindow, &OpeningStudyWindow::analysisToggled, this, &BookSession::setStudyAnalysis);
        connect(m_studyWindow, &OpeningStudyWindow::closed, this, &BookSession::close_opening_book_study);
        if (m_notifyOpened)
            m_notifyOpened(m_studyWindow);
    }
    m_studyWindow->show();
    _place_study_window();
}

void BookServices::_place_study_window()
{
    // After the centring of a newly opened window (queued the same way), beside the board.
    QTimer::singleShot(0, this, [this] {
        OpeningStudyWindow *w = m_studyWindow.data();
        // The window may have been closed between the queuing and this call.
        if (!w)
            return;
        if (m_boardRect) {
            const QRect board = m_boardRect();
            // screenAt returns null when the board's centre lies on no screen, hence the fallback
            // to the primary one.
            QScreen *screen = QGuiApplication::screenAt(board.center());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            // The frame size includes the title bar and borders, and move() positions the frame
            // too. Without a model the board counts as not flipped.
            if (!board.isEmpty() && screen)
                w->move(studyWindowPosition(board, m_model && m_model->flipped(), w->frameGeometry().size(),
                                            screen->availableGeometry()));
        }
        w->raise();
        w->activateWindow();
    });
}

QPoint studyWindowPosition(const QRect &board, bool flipped, const QSize &window, const QRect &screen)
{
    constexpr int gap = 8;
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires, when the window is taller than the screen. With a screen from 0 to 1079 and a
    // height of 700 the limit is 380, so a board top of 500 gives 380.
    const int top = std::clamp(board.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - window.height()));
    // QRect::right() is the last column inside the rectangle. With a board ending at 899, a 400
    // wide window and a screen ending at 1919, the sum is 1307, so the window goes to 908 and
    // leaves 8 free columns.
    if (board.right() + gap + window.width() <= screen.right() + 1)
        return {board.right() + 1 + gap, top};
    if (board.left() - gap - window.width() >= screen.left())
        return {board.left() - gap - window.width(), top};
    // No room: the a-c files (left when White is below, right when flipped) take the cover.
    if (!flipped)
        return {screen.left(), top};
    return {screen.right() + 1 - window.width(), top};
}

void BookServices::_close_study_window()
{
    if (m_studyWindow) {
        OpeningStudyWindow *w = m_studyWindow;
        // Cleared before close(), because the window's closed signal leads to
        // close_opening_book_study, which can end up here again; the second call then finds null
        // and stops.
        m_studyWindow = nullptr;
        w->close();
    }
}

OpeningStudyWindow *BookServices::studyWindow() const
{
    return m_studyWindow.data();
}
