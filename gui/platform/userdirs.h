#pragma once
// Where the program keeps per-user files on this platform.

#include <QString>

namespace UserDirs {
// The user's local application-data folder: $XDG_DATA_HOME, else ~/.local/share.
QString localAppData();
// True when a file can be created in folder (which must exist).
bool isWritableFolder(const QString &folder);
}  // namespace UserDirs
