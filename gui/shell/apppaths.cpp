/*
 * Settles the resource folder first, then the base folder, where an override wins without a
 * writability test and the resource folder is reused when it can be written.
 */
#include "apppaths.h"

#include "platform/userdirs.h"

#include <QDir>

AppPaths AppPaths::resolve(const QString &executableDir, const QString &baseOverride)
{
    AppPaths p;
    p.resourceDir = QDir(executableDir).absolutePath();
    if (!baseOverride.isEmpty()) {
        p.baseDir = QDir(baseOverride).absolutePath();
    } else if (UserDirs::isWritableFolder(p.resourceDir)) {
        p.baseDir = p.resourceDir;
    } else {
        p.baseDir = UserDirs::localAppData() + QStringLiteral("/ZEL_Tavrel_Chess");
    }
    // Missing parents are created as well; an existing folder is left as it is.
    QDir().mkpath(p.baseDir);
    return p;
}
