#pragma once
// The UCI transcript of tournament games, "zel.debug" in the program folder: a new event
// rewrites it with a header; every line sent to or received from the engines of a
// tournament game is appended with the time, the direction and the side. Engine reader
// and writer threads call write(), so it is guarded by a mutex.

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <mutex>

class TournamentDebugLog {
public:
    using Logger = std::function<void(const QString &)>;
    explicit TournamentDebugLog(const QString &path, Logger log = {}) : m_path(path), m_log(std::move(log)) {}

    QString path() const { return m_path; }
    // reset: rewrite with the header (a new event); otherwise only switch the transcript on.
    void _begin_tournament_debug(bool reset);
    void setEnabled(bool on);
    bool enabled() const;
    // label "White" or "Black"; direction ">" (sent) or "<" (received). Any thread.
    void _write_tournament_debug(const QString &label, const QString &direction, const QString &message);
    // The text of one transcript line (for tests).
    static QString formatLine(const QTime &time, const QString &label, const QString &direction, const QString &message);

private:
    QString m_path;
    Logger m_log;
    mutable std::mutex m_mutex;
    bool m_enabled = false;
    QFile m_file;
};
