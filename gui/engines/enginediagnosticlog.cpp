/*
 * Appends timestamped, labelled lines to one log file for engine traffic and diagnostics, opening
 * and closing it on every call so that threads share no file handle.
 */
#include "enginediagnosticlog.h"

#include "platform/userdirs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace EngineDiagnosticLog {

namespace {
std::mutex g_fileMutex;
}

QString filePath()
{
    return UserDirs::localAppData() + QStringLiteral("/ZEL26/zel_gui_debug.log");
}

QString timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

void engine_diagnostic_log(const QString &label, const QString &message)
{
    const QString path = filePath();
    const QString line = timestamp() + QStringLiteral(" [") + (label.isEmpty() ? QStringLiteral("UCI") : label)
                         + QStringLiteral("] ") + message + QLatin1Char('\n');
    std::lock_guard lock(g_fileMutex);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QFileInfo info(path);
    // Checked before the append, so the file may pass the limit by one line. The single older copy
    // is removed first because QFile::rename never overwrites.
    if (info.exists() && info.size() > RolloverBytes) {
        const QString old = path + QStringLiteral(".1");
        QFile::remove(old);
        QFile::rename(path, old);
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8());
}

}  // namespace EngineDiagnosticLog
