#pragma once
// The GUI thread's side of the engine clients: the engine callback queue (128 entries,
// drained every 30 ms), the talk queue (100, every 50 ms) and the protocol log queue
// (4000) they share. Owned by the main window; only the GUI thread drains.

#include "base/boundedlogqueue.h"
#include "engineclient.h"
#include "enginehost.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class EngineEventHub : public QObject, public EngineHost {
    Q_OBJECT
public:
    static constexpr std::size_t CallbackCapacity = 128;
    static constexpr std::size_t TalkCapacity = 100;

    explicit EngineEventHub(QObject *parent = nullptr);

    BoundedLogQueue &logQueue() { return m_logQueue; }
    // Payloads from this instance are dropped (the analysis engine never talks).
    void setAnalysisEngine(EngineClient *analysis) { m_analysisEngine = analysis; }
    // Starts the two drain timers (GUI thread).
    void startTimers();
    void stopTimers();

    bool enqueue_engine_gui_callback(std::function<void()> fn) override;
    bool enqueue_engine_talk_message(const QString &message, EngineClient *sender) override;

    // Timer drains; public so tests can drive them without waiting.
    void _poll_engine_gui_callbacks();
    void _poll_engine_talk_messages();

    std::size_t pendingCallbacks() const { return m_callbacks.size(); }

signals:
    void engineTalkMessage(const QString &message, EngineClient *sender);

private:
    struct TalkItem {
        QString text;
        QPointer<EngineClient> sender;
    };
    BoundedLogQueue m_logQueue;
    BoundedQueue<std::function<void()>> m_callbacks{CallbackCapacity};
    BoundedQueue<TalkItem> m_talk{TalkCapacity};
    std::atomic<EngineClient *> m_analysisEngine{nullptr};
    QTimer m_callbackTimer, m_talkTimer;
};
