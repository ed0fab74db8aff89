#pragma once
// The game's sounds and spoken words: the event sounds and the start-up sequence, each
// move's sounds, spoken moves and results, and the settings that steer them (sound on or
// off, announcements, voice, rate and pause), kept in the settings and saved as they
// change. It listens to the game controller's sound and speech events. The audio output
// and the synthesizer are handed in (Qt Multimedia and espeak-ng in the program, fakes
// in tests); the sequence is timed on a ClockSource.

#include "game/gamehooks.h"
#include "persistence/settings.h"
#include "rules/chessboard.h"
#include "shell/soundmanager.h"
#include "shell/speechmanager.h"

#include <functional>
#include <memory>

class GameAnnouncer {
public:
    using Logger = std::function<void(const QString &)>;

    // settings: read for every announcement and written by the setters; save stores them.
    GameAnnouncer(Settings &settings, const QString &soundDir, SoundBackend *backend, ClockSource &clock,
                  std::unique_ptr<SpeechProcess> speech, std::function<void()> save = {}, Logger log = {});
    ~GameAnnouncer();

    SoundManager &sound() { return m_sound; }
    SpeechManager &speech() { return m_speech; }
    void play(const QString &name) { m_sound.play(name); }
    void speak(const QString &text) { m_speech.say(text); }
    // "scatter" then "game-start".
    void play_start_sequence();
    // The move's sounds and, when announcements are on, its spoken text (board: before the move).
    void announce_move(const ChessBoard &before, ChessMove move);
    void announce_result(const QString &result, const QString &termination, bool playerWon, bool playerLost);
    // Listens to the game controller's sound and speech events.
    void installInto(GameHooks &hooks);

    // The settings window's choices: stored (rate clamped to -5 .. 5, pause to 0 .. 2000 ms),
    // applied and saved.
    void setSound(bool on);
    void setAnnouncements(bool on);
    void setRate(int rate);
    void setPause(int ms);
    void setVoice(const QString &language, const QString &gender);

    // Stops the speech process (shutdown).
    void shutdown() { m_speech.stop(); }

private:
    void _speakMove(const ChessBoard &before, ChessMove move);
    void _saved();

    Settings &m_settings;
    std::function<void()> m_save;
    SoundManager m_sound;
    SpeechManager m_speech;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
