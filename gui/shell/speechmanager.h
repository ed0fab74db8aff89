#pragma once
// Speaking moves and results: keeps the voice settings, starts the synthesizer process
// on demand and feeds it one Base64 line per utterance. GUI thread only. A missing
// synthesizer leaves it silent after one message.

#include "platform/speechprocess.h"

#include <QString>

#include <functional>
#include <memory>

class SpeechManager {
public:
    using Logger = std::function<void(const QString &)>;
    using LanguageCheck = std::function<bool(const QString &)>;

    // process: the synthesizer (tests pass a fake). knownLanguage tells loaded catalogue codes.
    SpeechManager(std::unique_ptr<SpeechProcess> process, LanguageCheck knownLanguage, Logger log = {});
    ~SpeechManager();

    bool enabled() const { return m_enabled; }
    int rate() const { return m_voice.rate; }
    QString language() const { return m_voice.language; }
    QString gender() const { return m_voice.gender; }

    // Says text (plain or SSML); nothing when disabled, for empty text or without a synthesizer.
    void say(const QString &text);
    // Off stops the process.
    void set_enabled(bool on);
    // Clamped to -10..10; a changed rate restarts the process at the next text.
    void set_rate(int rate);
    // Unknown languages become "en", genders other than male/female "female"; a change
    // restarts the process at the next text.
    void set_voice(const QString &language, const QString &gender);
    void stop();
    bool running() const;

    // "exact", "language" or "none"; "none" for an unknown language or gender.
    QString voice_availability(const QString &language, const QString &gender) const;
    bool is_voice_available(const QString &language, const QString &gender) const
    {
        return voice_availability(language, gender) == QLatin1String("exact");
    }

private:
    bool _ensure_running();

    std::unique_ptr<SpeechProcess> m_process;
    LanguageCheck m_known;
    Logger m_log;
    SpeechProcess::Voice m_voice;
    bool m_enabled = true;
    bool m_missingReported = false;
};
