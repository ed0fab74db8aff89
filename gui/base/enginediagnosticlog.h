#pragma once
// The engine diagnostic log "zel_gui_debug.log" in the folder "ZEL26" of the user's
// local application-data folder, rolled over to "zel_gui_debug.log.1" past 10 MiB.
// Thread-safe; file errors are swallowed so logging never disturbs engine traffic.

#include <QString>

namespace EngineDiagnosticLog {
constexpr qint64 RolloverBytes = 10485760;
// Appends "<timestamp> [label] message". An empty label is written as "UCI".
void engine_diagnostic_log(const QString &label, const QString &message);
// The log file's path (for tests and the about box).
QString filePath();
// Time stamp "yyyy-MM-dd hh:mm:ss.zzz" in local time, shared with the program log.
QString timestamp();
}  // namespace EngineDiagnosticLog
