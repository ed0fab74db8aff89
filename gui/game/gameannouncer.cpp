/*
 * Turns game events into sounds and spoken text, steered by one shared settings object. Events
 * come in through the hook listeners or by direct calls, and end in the sound manager or the
 * speech manager. The setters store a choice before they save it, so the next announcement already
 * reads the new value. A shared flag tells the hook listeners whether this object still exists.
 */
#include "gameannouncer.h"

#include "persistence/languagecatalog.h"
#include "shell/moveannouncer.h"

#include <algorithm>

GameAnnouncer::GameAnnouncer(Settings &settings, const QString &soundDir, SoundBackend *backend, ClockSource &clock,
                             std::unique_ptr<SpeechProcess> speech, std::function<void()> save, Logger log)
    : m_settings(settings),
      m_save(std::move(save)),
      m_sound(soundDir, backend, clock, log),
      m_speech(
          std::move(speech), [](const QString &c) { return LanguageCatalog::instance().language_exists(c); }, log)
{
    m_sound.setEnabled(settings.sound);
    m_speech.set_enabled(settings.move_announcements);
    // The stored rate is clamped here as well because it need not have come through setRate(): a
    // stored 9 is applied as 5, while the settings keep the 9.
    m_speech.set_rate(std::clamp(settings.voice_rate, -5, 5));
    m_speech.set_voice(settings.tts_language, settings.tts_gender);
}

GameAnnouncer::~GameAnnouncer()
{
    *m_alive = false;  // the controller's events may outlive this object
    shutdown();
}

void GameAnnouncer::play_start_sequence()
{
    m_sound.play_sequence({QStringLiteral("scatter"), QStringLiteral("game-start")});
}

void GameAnnouncer::announce_move(const ChessBoard &before, ChessMove move)
{
    // The move is tried on a copy, since castling, capture and the spoken form are all worked out
    // from the position before it.
    ChessBoard after = before;
    const bool promotion = zel::kind_of(move) == zel::PROMOTION;
    const bool legal = after.push(move);
    // A move that push() refuses still reaches the sound manager, with check reported as false,
    // but it is not spoken.
    m_sound.playMove(before.isCastling(move), before.isCapture(move), legal && after.isCheck(), promotion);
    if (legal)
        _speakMove(before, move);
}

void GameAnnouncer::_speakMove(const ChessBoard &before, ChessMove move)
{
    if (!m_settings.move_announcements)
        return;
    // The vocabulary is fetched for each move, so a change of language takes effect with the next
    // one.
    const auto words = MoveAnnouncer::_tts_move_vocabulary(m_settings.tts_language);
    m_speech.say(MoveAnnouncer::spokenMove(before, move, words, m_settings.speech_pause_ms));
}

void GameAnnouncer::announce_result(const QString &result, const QString &termination, bool playerWon, bool playerLost)
{
    if (!m_settings.move_announcements)
        return;
    m_speech.say(MoveAnnouncer::english_result_announcement(m_settings.tts_language, result, termination, playerWon,
                                                            playerLost));
}

void GameAnnouncer::installInto(GameHooks &hooks)
{
    // The listeners hold their own copy of the pointer. Reading m_alive through this would touch a
    // destroyed object once the announcer is gone.
    const std::shared_ptr<bool> alive = m_alive;
    hooks.play_sound.listen([this, alive](const QString &name) {
        if (!*alive)
            return;
        // The controller asks for "scatter" then "game-start": the start sequence plays both.
        if (name == QLatin1String("scatter"))
            play_start_sequence();
        else if (name != QLatin1String("game-start"))
            play(name);
    });
    // Speech only: this listener plays no sound, and it drops an illegal move silently.
    hooks.speak_move.listen([this, alive](const ChessBoard &before, ChessMove move) {
        ChessBoard after = before;
        if (*alive && after.push(move))
            _speakMove(before, move);
    });
    hooks.speak.listen([this, alive](const QString &text) {
        // The flag must be tested first, because m_settings is reached through this.
        if (*alive && m_settings.move_announcements)
            speak(text);
    });
    // The result is spoken in the speech language, whatever the interface's.
    hooks.speak_result.listen([this, alive](const QString &result, const QString &termination, bool won, bool lost) {
        if (*alive)
            announce_result(result, termination, won, lost);
    });
}

void GameAnnouncer::_saved()
{
    // The save function is optional, and calling an empty std::function would throw.
    if (m_save)
        m_save();
}

void GameAnnouncer::setSound(bool on)
{
    m_settings.sound = on;
    m_sound.setEnabled(on);
    _saved();
}

void GameAnnouncer::setAnnouncements(bool on)
{
    m_settings.move_announcements = on;
    m_speech.set_enabled(on);
    _saved();
}

void GameAnnouncer::setRate(int rate)
{
    m_settings.voice_rate = std::clamp(rate, -5, 5);
    m_speech.set_rate(m_settings.voice_rate);
    _saved();
}

void GameAnnouncer::setPause(int ms)
{
    // Nothing is passed to the speech manager: _speakMove() reads the pause whenever it builds a
    // text. A value of 5000 is stored as 2000.
    m_settings.speech_pause_ms = std::clamp(ms, 0, 2000);
    _saved();
}

void GameAnnouncer::setVoice(const QString &language, const QString &gender)
{
    m_settings.tts_language = language;
    m_settings.tts_gender = gender;
    m_speech.set_voice(language, gender);
    m_speech.stop();
    _saved();
}
