/*
 * Carries work from engine clients to the GUI thread: the enqueue methods fill bounded queues, and
 * two timers drain them by running callbacks or emitting talk signals. Nothing is drained by timer
 * until startTimers is called.
 */
#include "engineeventhub.h"

#include "enginemanager.h"

#include <exception>

EngineEventHub::EngineEventHub(QObject *parent) : QObject(parent)
{
    m_callbackTimer.setInterval(30);
    m_talkTimer.setInterval(50);
    connect(&m_callbackTimer, &QTimer::timeout, this, &EngineEventHub::_poll_engine_gui_callbacks);
    connect(&m_talkTimer, &QTimer::timeout, this, &EngineEventHub::_poll_engine_talk_messages);
}

void EngineEventHub::startTimers()
{
    m_callbackTimer.start();
    m_talkTimer.start();
}

void EngineEventHub::stopTimers()
{
    m_callbackTimer.stop();
    m_talkTimer.stop();
}

bool EngineEventHub::enqueue_engine_gui_callback(std::function<void()> fn)
{
    // A full queue refuses the newcomer and keeps those waiting: with 128 queued, the 129th is
    // skipped and logged.
    if (m_callbacks.tryPut(std::move(fn)))
        return true;
    m_logQueue.put(QStringLiteral(" [Engine diagnostic] GUI callback queue full; callback skipped"));
    return false;
}

bool EngineEventHub::enqueue_engine_talk_message(const QString &message, EngineClient *sender)
{
    // Reports success although the message is dropped, so the caller sees no failure.
    if (sender && sender == m_analysisEngine.load())
        return true;
    return m_talk.put(TalkItem{message, QPointer<EngineClient>(sender)});
}

void EngineEventHub::_poll_engine_gui_callbacks()
{
    // The batch is taken out first, so a callback may enqueue another without deadlock; that one
    // waits for the next drain.
    for (auto &fn : m_callbacks.takeAll()) {
        try {
            fn();
        } catch (const std::exception &e) {
            m_logQueue.put(QStringLiteral(" [Engine diagnostic] GUI callback failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            m_logQueue.put(QStringLiteral(" [Engine diagnostic] GUI callback failed"));
        }
    }
}

void EngineEventHub::_poll_engine_talk_messages()
{
    for (auto &item : m_talk.takeAll())
        emit engineTalkMessage(item.text, item.sender.data());
}
