/*
 * Turns each text into a Base64 line for a synthesizer process that say() starts when needed. The
 * voice settings are handed over at that start, so a changed rate or voice stops the process and
 * the next say() brings it back with the new values.
 */
#include "speechmanager.h"

#include <algorithm>

SpeechManager::SpeechManager(std::unique_ptr<SpeechProcess> process, LanguageCheck knownLanguage, Logger log)
    : m_process(std::move(process)), m_known(std::move(knownLanguage)), m_log(std::move(log))
{
}

SpeechManager::~SpeechManager()
{
    stop();
}

bool SpeechManager::running() const
{
    return m_process && m_process->isRunning();
}

bool SpeechManager::_ensure_running()
{
    if (!m_process)
        return false;
    if (m_process->isRunning())
        return true;
    QString reason;
    if (!m_process->synthesizerPresent(&reason) || !m_process->start(m_voice, &reason)) {
        // The flag is not reset, so the message appears once although each later text tries the
        // start again.
        if (!m_missingReported && m_log)
            m_log(QStringLiteral(" [Speech] speech is off: ") + reason);
        m_missingReported = true;
        return false;
    }
    return true;
}

void SpeechManager::say(const QString &text)
{
    if (!m_enabled || text.trimmed().isEmpty())
        return;
    if (!_ensure_running())
        return;
    QString error;
    // Base64 keeps a text with line breaks on one line. A text whose write fails is dropped, not
    // repeated.
    if (!m_process->writeLine(text.toUtf8().toBase64(), &error)) {
        // A broken pipe: the next text starts a fresh process.
        if (m_log)
            m_log(QStringLiteral(" [Speech] write failed: ") + error);
        m_process->stop();
    }
}

void SpeechManager::set_enabled(bool on)
{
    m_enabled = on;
    if (!on)
        stop();
}

void SpeechManager::set_rate(int rate)
{
    const int r = std::clamp(rate, -10, 10);
    if (r == m_voice.rate)
        return;
    m_voice.rate = r;
    stop();
}

void SpeechManager::set_voice(const QString &language, const QString &gender)
{
    // Without a language check every code becomes "en". The corrected values are compared below,
    // so asking again for an unknown language does not interrupt speech.
    const QString lang = m_known && m_known(language) ? language : QStringLiteral("en");
    const QString g = gender == QLatin1String("male") ? gender : QStringLiteral("female");
    if (lang == m_voice.language && g == m_voice.gender)
        return;
    m_voice.language = lang;
    m_voice.gender = g;
    stop();
}

void SpeechManager::stop()
{
    if (m_process)
        m_process->stop();
}

// Unlike set_voice(), this replaces nothing by a default: an unsupported request is answered with
// "none".
QString SpeechManager::voice_availability(const QString &language, const QString &gender) const
{
    if (!m_process || !m_known || !m_known(language)
        || (gender != QLatin1String("male") && gender != QLatin1String("female")))
        return QStringLiteral("none");
    return m_process->availability(language, gender);
}
