#pragma once
// Problems the user must hear about (a damaged file kept aside, a profile rebuilt, a
// book switched off), not only the program log. A notice names its source (usually a
// file path) and is posted at most once per source in a run; the main window shows them
// in the talk panel and a message box, and keeps the ones posted before it existed.

#include "languagecatalog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>

struct UserNotice {
    QString source;  // what it is about (a file path); one notice per source and run
    QString key;     // message key of the language catalogue
    TrValues values; // its placeholders
};

class UserNotices {
public:
    using Listener = std::function<void(const UserNotice &)>;
    static UserNotices &instance();

    // False when this source was already reported in this run.
    bool post(const QString &source, const QString &key, const TrValues &values = {});
    // Delivers the waiting notices to the listener, then every later one at once.
    void setListener(Listener listener);
    // Notices posted while no listener was set (and not yet delivered).
    QList<UserNotice> pending() const { return m_pending; }
    // The same, handed over: they will not reach a listener set later.
    QList<UserNotice> takePending() { return std::exchange(m_pending, {}); }
    // Every notice of this run, delivered or not (for tests and the log).
    const QList<UserNotice> &all() const { return m_all; }
    void clear();

private:
    QSet<QString> m_sources;
    QList<UserNotice> m_pending;
    QList<UserNotice> m_all;
    Listener m_listener;
};
