#pragma once
// What the game controller needs from the screen. The main window implements it with
// widgets; tests implement it with a recorder. Every call comes on the GUI thread.

#include <QString>
#include <QStringList>

#include <functional>

struct GameResultView {
    QString title;
    QString message;
    QString summary;     // two lines: White and Black with names and ratings
    QString ratingLine;  // empty, "★ unrated", the CSR summary, ...
    enum Mood { Win, Loss, Neutral } mood = Neutral;
    QString result;       // "1-0", "0-1", "1/2-1/2"
    QString termination;  // the termination words shown
};

class GameView {
public:
    virtual ~GameView() = default;
    // The talk panel's text (replaced).
    virtual void set_talk_text(const QString &) {}
    // A draw message: replaces the talk text and pulses the talk indicator.
    virtual void blink_talk(const QString &text) { set_talk_text(text); }
    // A modal yes/no question; true for yes.
    virtual bool ask_yes_no(const QString &title, const QString &message) = 0;
    // A modal confirmation with a "don't ask again" tick (written to *dontAskAgain); true for yes.
    virtual bool confirm(const QString &title, const QString &message, bool *dontAskAgain)
    {
        if (dontAskAgain)
            *dontAskAgain = false;
        return ask_yes_no(title, message);
    }
    // The modal result dialog; onClose runs once when it closes.
    virtual void show_result_dialog(const GameResultView &view, std::function<void()> onClose) = 0;
    // Flies a piece from one square to another; done runs when it lands (at once without animation).
    virtual void animate_move(int /*from*/, int /*to*/, std::function<void()> done) { done(); }
    // The promotion choice for side (0 White, 1 Black): a piece type 2..5, knight to queen.
    virtual int choose_promotion(int side) = 0;
    // Controls, plates, move list and title need a refresh (state changed).
    virtual void refresh() {}
    // The engine behind a game ended on its own; the view may offer to restart it.
    virtual void engine_failed(const QString &message) { set_talk_text(message); }
};
