#pragma once
// The GUI opening book around the main board, without a widget: which book the settings
// name, reading it (at once with progress, or on a worker thread at start-up, where a
// later read wins), switching a book that cannot be used off with a notice, the book's
// moves in games (GameBook), the study board in its set-up form and the opening-book
// study (its tree, candidates, arrows and the opening's name). The main window's
// BookServices binds the study button, the books tab, the converter and the study window
// to it; its signals say when those must be redrawn.

#include "game/gamebook.h"
#include "game/studyboard.h"
#include "persistence/guibook.h"
#include "persistence/settings.h"
#include "shell/apppaths.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

class BoardModel;
class ClockSource;
class GameController;
class PgnGame;
class PgnNode;

struct BookSessionContext {
    Settings *settings = nullptr;
    AppPaths paths;
    std::function<void()> save;
    std::function<void(const QString &)> log;
    // Optional: whether an external engine entry asks for the program's book.
    std::function<bool(const QString &engineId)> externalUsesMainBook;
    // Optional: live analysis on the shown position (the study's analysis box); empty
    // leaves the box disabled.
    std::function<void(bool on)> setLiveAnalysis;
    std::function<bool()> liveAnalysisOn;
};

class BookSession : public QObject {
    Q_OBJECT
public:
    explicit BookSession(BookSessionContext ctx, QObject *parent = nullptr);
    ~BookSession() override;

    GuiBook &book() { return m_book; }
    // The book file the settings name (or the default one), empty when there is none.
    QString bookPath() const;
    // Reads the chosen book unless it is the one already loaded (force: always), telling
    // its progress (bookLoading, bookLoadProgress, bookLoadFailed). Returns whether lines
    // are loaded.
    bool load_gui_book(bool force = false);
    // The start-up read: the chosen book is read on a worker thread and taken over when
    // it is ready (unless a book was read since). A failure switches the book off, tells
    // the user and emits bookLoaded(path, false).
    void load_gui_book_in_background();
    void set_gui_book_file(const QString &path);
    // The books tab's typed depth (1 .. 80) and variety (0 .. 100); text that is no
    // number changes nothing.
    void applyDepth(const QString &text);
    void applyVariety(const QString &text);

    // The game: the book's moves and the study board's moves through its hooks.
    void attachGame(GameController &game, BoardModel &model, ClockSource &clock);
    GameBook *gameBook() const { return m_gameBook.get(); }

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
    QString openingLine() const;
    // The opening study's analysis box was switched.
    void setStudyAnalysis(bool on);
    // Whether the study button may be pressed now.
    bool studyButtonAllowed() const;

signals:
    void bookLoaded(const QString &path, bool ok);
    // A read at once: started, its percent, and its failure (the message for the user).
    void bookLoading(const QString &path);
    void bookLoadProgress(int percent);
    void bookLoadFailed(const QString &message);
    void bookLoadDone();
    // The study board shows another node of its tree (a study move or navigation).
    void studyShown();
    // The study board came on or went off (the study button follows).
    void studyChanged();
    // The opening study started (its window opens) or ended (its window closes); the
    // candidates of the shown position and the opening's name.
    void openingStudyStarted();
    void openingStudyEnded();
    void openingStudyView(const QString &bookName, const QString &opening, const StudyBoard::BookView &view);

protected:
    const AppPaths &paths() const { return m_ctx.paths; }
    BookSessionContext m_ctx;
    GuiBook m_book;
    GameController *m_game = nullptr;
    BoardModel *m_model = nullptr;

private:
    void _refresh_study();
    void _show_study_position();
    void _controllerChanged();
    // A book that cannot be used is switched off (saved) and the user told once.
    void _book_failed(const QString &path, const GuiBook::LoadResult &r);
    QString _failureText(const GuiBook::LoadResult &r) const;
    void _saved();

    std::unique_ptr<GameBook> m_gameBook;
    StudyBoard m_study;
    bool m_bookStudyActive = false;
    bool m_studyStartedAnalysis = false;
    std::thread m_loader;
    int m_loadGeneration = 0;  // every read counts; a background result of an older one is dropped
};
