#pragma once
// Where the program keeps per-user files on this platform.

#include <QString>

namespace UserDirs {
// The user's local application-data folder: $XDG_DATA_HOME, else ~/.local/share.
QString localAppData();
// True when a file can be created in folder (which must exist).
bool isWritableFolder(const QString &folder);
// The file that marks a folder as part of a system installation (a package's files, never
// written by the programs, whoever runs them).
inline constexpr const char *SystemInstallMarker = "system-install";
// True when path, or a folder above it, holds the marker.
bool belongsToSystemInstall(const QString &path);
}  // namespace UserDirs
