/*
 * Hands each new notice to the listener, or queues it until setListener() supplies one; repeats
 * are recognised by source alone, whatever their key.
 */
#include "usernotices.h"

UserNotices &UserNotices::instance()
{
    static UserNotices notices;
    return notices;
}

bool UserNotices::post(const QString &source, const QString &key, const TrValues &values)
{
    if (m_sources.contains(source))
        return false;
    m_sources.insert(source);
    const UserNotice n{source, key, values};
    m_all << n;
    if (m_listener)
        m_listener(n);
    else
        m_pending << n;
    return true;
}

void UserNotices::setListener(Listener listener)
{
    m_listener = std::move(listener);
    if (!m_listener)
        return;
    // Emptied before delivery, so a listener that posts again cannot alter the list being walked.
    const QList<UserNotice> waiting = std::exchange(m_pending, {});
    for (const UserNotice &n : waiting)
        m_listener(n);
}

void UserNotices::clear()
{
    m_sources.clear();
    m_pending.clear();
    m_all.clear();
    m_listener = nullptr;
}
