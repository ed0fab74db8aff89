#pragma once
// The main window's flows of the GUI opening book: loading the chosen book (with a
// progress window), the book's moves in games, the settings window's books tab, the
// Polyglot converter window, the study board and the opening-book study with its window
// and arrows. The window creates one instance at start-up.

#include "game/gamebook.h"
#include "game/studyboard.h"
#include "panels.h"
#include "persistence/guibook.h"
#include "persistence/settings.h"
#include "shell/apppaths.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <thread>

class BoardModel;
class BookConverterWindow;
class ClockSource;
class GameController;
class OpeningStudyWindow;
class PgnGame;
class PgnNode;
class QPushButton;
class SettingsWindow;
class QWidget;

struct BookContext {
    QWidget *window = nullptr;  // parent of the dialogs; the progress window shows only while it is visible
    Settings *settings = nullptr;
    AppPaths paths;
    std::function<void()> save;
    std::function<void(const QString &)> log;
    std::function<void(QWidget *)> themeDialog;   // interface theme of a dialog
    std::function<void(QWidget *)> notifyOpened;  // sound and centring
    // Optional: whether an external engine entry asks for the program's book.
    std::function<bool(const QString &engineId)> externalUsesMainBook;
    // Optional: live analysis on the shown position (the study's analysis box); empty
    // leaves the box disabled.
    std::function<void(bool on)> setLiveAnalysis;
    std::function<bool()> liveAnalysisOn;
};

class BookServices : public QObject {
    Q_OBJECT
public:
    explicit BookServices(BookContext ctx, QObject *parent = nullptr);
    ~BookServices() override;

    GuiBook &book() { return m_book; }
    // The book file the settings name (or the default one), empty when there is none.
    QString bookPath() const;
    // Reads the chosen book unless it is the one already loaded (force: always). A
    // progress window shows while the main window is visible; a failure leaves it open
    // with the message. Returns whether lines are loaded.
    bool load_gui_book(bool force = false);
    // The start-up read: the chosen book is read on a worker thread and taken over when
    // it is ready (unless a book was read since). A failure switches the book off, tells
    // the user and emits bookLoaded(path, false).
    void load_gui_book_in_background();
    void set_gui_book_file(const QString &path);

    // The game: fills the book and study hooks and takes over the study button (the
    // new-game and tournament buttons are disabled while the study board is on).
    void attachGame(GameController &game, BoardModel &model, ClockSource &clock, const ControlsPanel &controls);
    GameBook *gameBook() const { return m_gameBook.get(); }
    // The books tab of a settings window.
    void attachSettingsWindow(SettingsWindow *w);
    BookConverterWindow *open_converter();

    // Study board and opening study.
    bool start_opening_book_study();
    void close_opening_book_study();
    void toggle_study_board();
    void exit_study_board();
    bool _play_study_move(ChessMove move);
    void study_back();
    void study_reset();
    // Shows a node of the study tree (a click in the move list); false for another tree's.
    bool study_select(const PgnNode *node);
    // The study board's own tree while it is on in its set-up form (null otherwise; on a
    // loaded game the moves go into that game).
    const PgnGame *studyGame() const;
    StudyBoard &study() { return m_study; }
    bool book_study_active() const { return m_bookStudyActive; }
    OpeningStudyWindow *studyWindow() const;
    QString openingLine() const;

signals:
    void bookLoaded(const QString &path, bool ok);
    // The study board shows another node of its tree (a study move or navigation).
    void studyShown();

private:
    void _refresh_study();
    void _show_study_position();
    void _update_study_button();
    void _applyDepth(const QString &text);
    void _applyVariety(const QString &text);
    // A book that cannot be used is switched off (saved) and the user told once.
    void _book_failed(const QString &path, const GuiBook::LoadResult &r);

    BookContext m_ctx;
    GuiBook m_book;
    GameController *m_game = nullptr;
    BoardModel *m_model = nullptr;
    QPushButton *m_studyButton = nullptr;
    QPointer<QPushButton> m_newGameButton, m_tournamentButton;
    bool m_studyButtonsOff = false;
    std::unique_ptr<GameBook> m_gameBook;
    StudyBoard m_study;
    bool m_bookStudyActive = false;
    bool m_studyStartedAnalysis = false;
    QPointer<OpeningStudyWindow> m_studyWindow;
    std::thread m_loader;
    int m_loadGeneration = 0;  // every read counts; a background result of an older one is dropped
};
