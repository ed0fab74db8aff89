#pragma once
// The main window's GUI opening book on the real widgets. The flows, state and rules
// (which book, reading it, the book's moves in games, the study board and the opening
// study) are BookSession's (gui/game, tested headless); this class adds the progress
// window of a read, the study button, the settings window's books tab, the Polyglot
// converter window and the opening study's window. The window creates one instance at
// start-up.

#include "game/booksession.h"
#include "panels.h"

#include <QPointer>
#include <QRect>

#include <functional>

class BookConverterWindow;
class BookLoadingWindow;
class OpeningStudyWindow;
class QPushButton;
class SettingsWindow;
class QWidget;

struct BookContext : BookSessionContext {
    QWidget *window = nullptr;  // parent of the dialogs; the progress window shows only while it is visible
    std::function<void(QWidget *)> themeDialog;   // interface theme of a dialog
    std::function<void(QWidget *)> notifyOpened;  // sound and centring
    // Optional: the board's squares on the screen (global coordinates), so that the
    // study window opens beside the board rather than over it.
    std::function<QRect()> boardRect;
};

// Where the study window goes: beside the board (right of it, else left of it), its top
// level with the board's, inside the screen; when neither side has room, at the screen's
// edge on the side away from the f-h files (their side depends on the flip), covering
// only the a-c files as far as it can.
QPoint studyWindowPosition(const QRect &board, bool flipped, const QSize &window, const QRect &screen);

class BookServices : public BookSession {
    Q_OBJECT
public:
    explicit BookServices(BookContext ctx, QObject *parent = nullptr);
    ~BookServices() override;

    // The game: fills the book and study hooks and takes over the study button (the
    // new-game and tournament buttons are disabled while the study board is on).
    void attachGame(GameController &game, BoardModel &model, ClockSource &clock, const ControlsPanel &controls);
    // The books tab of a settings window.
    void attachSettingsWindow(SettingsWindow *w);
    BookConverterWindow *open_converter();
    OpeningStudyWindow *studyWindow() const;

private:
    void _update_study_button();
    void _open_study_window();
    void _close_study_window();
    void _place_study_window();

    QWidget *m_window = nullptr;
    std::function<void(QWidget *)> m_themeDialog, m_notifyOpened;
    bool m_canAnalyse = false;
    std::function<bool()> m_liveAnalysisOn;
    std::function<QRect()> m_boardRect;
    QPushButton *m_studyButton = nullptr;
    QPointer<QPushButton> m_newGameButton, m_tournamentButton;
    bool m_studyButtonsOff = false;
    QPointer<OpeningStudyWindow> m_studyWindow;
    QPointer<BookLoadingWindow> m_progress;
};
