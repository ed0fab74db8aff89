/*
 * Finds the per-user data folder, and tests folders by what the file system really allows or
 * holds.
 */
#include "userdirs.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace UserDirs {

QString localAppData()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored, as it would depend on the working directory.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool isWritableFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // Creating a file tests the real outcome; QTemporaryFile removes it on destruction.
    QTemporaryFile probe(folder + QStringLiteral("/.zel_write_probe_XXXXXX"));
    return probe.open();
}

bool belongsToSystemInstall(const QString &path)
{
    // Made absolute so that the climb can pass the working directory.
    QDir dir(QFileInfo(path).absoluteFilePath());
    for (int depth = 0; depth < 64; ++depth) {
        if (QFileInfo::exists(dir.filePath(QLatin1String(SystemInstallMarker))))
            return true;
        if (!dir.cdUp())
            return false;
    }
    return false;
}

}  // namespace UserDirs
