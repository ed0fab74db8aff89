/*
 * Appends time-stamped, labelled lines to one log file shared by the callers in the process. Each
 * call builds its line first, then takes the mutex and, as needed, opens the file or rolls it over
 * before writing.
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
    const QByteArray line = (timestamp() + QStringLiteral(" [") + (label.isEmpty() ? QStringLiteral("UCI") : label)
                             + QStringLiteral("] ") + message + QLatin1Char('\n'))
                                .toUtf8();
    std::lock_guard lock(g_fileMutex);
    // The file stays open between calls; engines can print thousands of lines a second.
    static QFile file;
    if (file.isOpen() && file.fileName() != path)
        file.close();
    // A file deleted or moved away while open is noticed here and created anew.
    if (!file.isOpen() || !QFileInfo::exists(path)) {
        file.close();
        QDir().mkpath(QFileInfo(path).absolutePath());
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    // The size is tested before the write, so a file can pass the limit by its last line.
    if (file.size() > RolloverBytes) {
        file.close();
        const QString old = path + QStringLiteral(".1");
        // QFile::rename does not overwrite, so the previous backup has to go first.
        QFile::remove(old);
        QFile::rename(path, old);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(line);
    file.flush();
}

}  // namespace EngineDiagnosticLog
