#pragma once
// What an engine client needs from the main window: thread-safe hand-over of work to
// the GUI thread and the shared protocol log queue. EngineEventHub is the real one.

#include <QString>

#include <functional>

class EngineClient;
class BoundedLogQueue;

class EngineHost {
public:
    virtual ~EngineHost() = default;
    // Queues fn to run on the GUI thread without waiting; false when the queue is full.
    virtual bool enqueue_engine_gui_callback(std::function<void()> fn) = 0;
    // Queues an engine's "info string" payload for the talk panel.
    virtual bool enqueue_engine_talk_message(const QString &message, EngineClient *sender) = 0;
};
