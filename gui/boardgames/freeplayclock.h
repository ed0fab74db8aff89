#pragma once
// The main board's own clock and rules while a competition game (a tournament game, a
// match between computer participants) uses the board: kept when the first such game
// starts, put back when it ends, stopped or is dropped. No widget.

#include <QString>

#include <optional>

class GameController;
struct Settings;

class FreePlayClock {
public:
    // Keeps the controller's control as it stands (nothing when one is kept already: the
    // first competition game's board is the one to come back to).
    void remember(GameController &c);
    // Keeps the control the settings hold (a saved competition game was restored: the
    // board's own clock before it is the settings' one).
    void rememberSettings(const Settings &s);
    bool kept() const { return m_kept.has_value(); }
    // Puts the kept control back as the settings keep it (a simple control as kept, a delay
    // kind with the settings' delay, phases rebuilt from the settings), the Chess960 start
    // as kept, a rated game only for a person against the engine with rating on, and the
    // settings' clock rules (informal play after a time forfeit, turn tolerance); forgets it.
    // Nothing without a kept control.
    void restore(GameController &c, const Settings &s);

private:
    struct Kept {
        QString mode;
        qint64 base = 0, increment = 0;
        bool chess960 = false;
        bool rated = false;
        QString humanSide, personality;
    };
    std::optional<Kept> m_kept;
};
