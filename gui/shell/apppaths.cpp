/*
 * Works out the program's folders from the executable's place and an optional override, then
 * creates the base folder.
 */
#include "apppaths.h"

#include "platform/userdirs.h"

#include <QDir>
#include <QFileInfo>

AppPaths AppPaths::resolve(const QString &executableDir, const QString &baseOverride)
{
    AppPaths p;
    p.resourceDir = QDir(executableDir).absolutePath();
    p.systemInstall = QFileInfo::exists(p.resourceDir + QLatin1Char('/') + QLatin1String(UserDirs::SystemInstallMarker));
    // An override wins even over a system installation; a relative one is resolved against the
    // current working directory.
    if (!baseOverride.isEmpty()) {
        p.baseDir = QDir(baseOverride).absolutePath();
    } else if (!p.systemInstall && UserDirs::isWritableFolder(p.resourceDir)) {
        p.baseDir = p.resourceDir;
    } else {
        p.baseDir = UserDirs::localAppData() + QStringLiteral("/ZEL_Tavrel_Chess");
    }
    QDir().mkpath(p.baseDir);
    return p;
}
