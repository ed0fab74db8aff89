#pragma once
// The board column of the main window (the two clock plates and the board with its
// evaluation bar) and the binding of the side panels' game controls (primary action,
// undo, redo, draw, flip, set-up, FEN row and the setup selectors). It draws the game
// controller's state and turns clicks into the controller's operations; it holds no
// game logic of its own.

#include "game/gamecontroller.h"
#include "game/gameflowguard.h"
#include "panels.h"

#include <QWidget>

#include <functional>

class BoardArea;
class BoardWidget;
class ClockWidget;
class EvaluationBar;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

struct GameColumnPaths {
    QString assetsDir;
    QString flagsDir;
    QString personalityDir;
};

class GameColumn : public QWidget {
    Q_OBJECT
public:
    GameColumn(GameController &game, BoardModel &model, BoardInput &input, ClockSource &clock,
               const GameColumnPaths &paths, QWidget *parent = nullptr);

    BoardWidget *board() const { return m_board; }
    BoardArea *boardArea() const { return m_area; }
    ClockWidget *plate(Side side) const { return m_plates[int(side)]; }
    // Wires the side panels' game controls to the controller.
    void bind(const ControlsPanel &controls, const InformationPanel &info);
    QPushButton *primaryButton() const { return m_c.primaryButton; }
    // The width this column wants at a height: the square board the height leaves room
    // for, with its evaluation bar, beside nothing wasted.
    int widthForHeight(int height) const;
    // Applies the appearance settings to the board.
    void apply_look(const Settings &s);
    // Redraws controls, plates and title from the controller's state.
    void refresh();
    // Opens the set-up editor (when set-up is allowed).
    void open_setup_position();
    // A list of the personalities to choose the opponent from.
    void choose_personality();
    void copy_current_fen();
    // Play from here (the button, Ctrl+Shift+N and the board's key): a game from the shown position.
    void play_from_here();

    // Called when the opponent's plate is clicked (the opponent picker), may be empty.
    std::function<void()> onOpponentPlateClicked;
    // The window title changed.
    std::function<void(const QString &)> onTitle;
    // Choosing the automatic match in the mode box: when set, it opens the match window and
    // the selector is put back.
    std::function<void()> onAutomaticMatchChosen;
    // The questions before resigning, draw offers and leaving a running game (the primary
    // button, the draw button, Ctrl+N and the mode box ask through it); may stay unset.
    void setFlowGuard(GameFlowGuard *guard) { m_guard = guard; }
    // Whether a game review runs (the analysis feature knows); may be empty.
    std::function<bool()> reviewRunning;
    // Sound of a click on the controls.
    std::function<void(const QString &)> playSound;
    // What the board tells the player when asked (readings, refused typed moves): the
    // window shows it in the talk panel. May stay unset.
    std::function<void(const QString &)> onBoardMessage;

protected:
    // A column wider than tall keeps the plates against the board, the three centred.
    void resizeEvent(QResizeEvent *e) override;

private:
    void _layout_plates();
    void _bind_board_keys();
    QPixmap _flag(const QString &country) const;

    GameController &m_game;
    BoardModel &m_model;
    BoardInput &m_input;
    ClockSource &m_clock;
    GameColumnPaths m_paths;
    BoardWidget *m_board = nullptr;
    EvaluationBar *m_bar = nullptr;
    BoardArea *m_area = nullptr;
    ClockWidget *m_plates[2] = {nullptr, nullptr};
    class QVBoxLayout *m_plateLayout = nullptr;
    ControlsPanel m_c;
    InformationPanel m_i;
    GameFlowGuard *m_guard = nullptr;
    bool m_bound = false;
    bool m_freshGameShown = false;
    bool m_flippedByHand = false;
    bool m_updating = false;
};

// The controller's view in the main window: dialogs and the talk panel.
class GameWindowView : public GameView {
public:
    explicit GameWindowView(QWidget *window) : m_window(window) {}
    void attach(GameColumn *column, class QPlainTextEdit *talk, class QLabel *talkIndicator)
    {
        m_column = column;
        m_talk = talk;
        m_indicator = talkIndicator;
    }
    void set_talk_text(const QString &text) override;
    void blink_talk(const QString &text) override;
    bool ask_yes_no(const QString &title, const QString &message) override;
    bool confirm(const QString &title, const QString &message, bool *dontAskAgain) override;
    void show_result_dialog(const GameResultView &view, std::function<void()> onClose) override;
    void animate_move(int from, int to, std::function<void()> done) override;
    int choose_promotion(int side) override;
    void refresh() override;
    void engine_failed(const QString &message) override;
    // Offers to start the playing engine again (set by the window).
    std::function<void()> offerRestart;
    std::function<void(QWidget *)> prepareDialog;  // theme and centring of dialogs

private:
    QWidget *m_window;
    GameColumn *m_column = nullptr;
    class QPlainTextEdit *m_talk = nullptr;
    class QLabel *m_indicator = nullptr;
    int m_blinkToken = 0;
};
