#pragma once
// First-in-first-out queues with a fixed capacity whose insertion never blocks.
// Any thread may put; one consumer (the GUI thread) takes.

#include <QString>

#include <deque>
#include <mutex>
#include <vector>

template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : m_capacity(capacity) {}

    // When full, the oldest entry is discarded to make room. Returns false only when
    // the capacity is zero and the entry had to be dropped.
    bool put(T item)
    {
        std::lock_guard lock(m_mutex);
        if (m_items.size() >= m_capacity) {
            if (m_items.empty())
                return false;
            m_items.pop_front();
            ++m_dropped;
        }
        m_items.push_back(std::move(item));
        return true;
    }

    // Like put, but a full queue rejects the new entry instead of discarding the oldest.
    bool tryPut(T item)
    {
        std::lock_guard lock(m_mutex);
        if (m_items.size() >= m_capacity)
            return false;
        m_items.push_back(std::move(item));
        return true;
    }

    // Takes every queued entry, oldest first.
    std::vector<T> takeAll()
    {
        std::lock_guard lock(m_mutex);
        std::vector<T> out(std::make_move_iterator(m_items.begin()),
                           std::make_move_iterator(m_items.end()));
        m_items.clear();
        return out;
    }

    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }
    std::size_t capacity() const { return m_capacity; }
    // Entries discarded because the queue was full (for diagnostics).
    std::size_t droppedCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_dropped;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<T> m_items;
    std::size_t m_capacity;
    std::size_t m_dropped = 0;
};

// The protocol log queue and other text queues (4000 entries unless told otherwise).
class BoundedLogQueue : public BoundedQueue<QString> {
public:
    static constexpr std::size_t DefaultCapacity = 4000;
    explicit BoundedLogQueue(std::size_t capacity = DefaultCapacity) : BoundedQueue<QString>(capacity) {}
};
