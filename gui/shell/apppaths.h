#pragma once
// The program's folders. The resource folder holds assets/ and engines/; the base folder
// holds the settings, profiles and logs. The base folder is the executable's folder when
// it is writable (a portable installation) and the user's data folder otherwise.

#include <QString>

struct AppPaths {
    QString resourceDir;
    QString baseDir;

    // executableDir: the folder of the running program; baseOverride: a folder given on
    // the command line (empty for the rule above).
    static AppPaths resolve(const QString &executableDir, const QString &baseOverride = {});

    QString assetsDir() const { return resourceDir + QStringLiteral("/assets"); }
    QString languagesDir() const { return assetsDir() + QStringLiteral("/languages"); }
    QString logosDir() const { return assetsDir() + QStringLiteral("/logos"); }
    QString flagsDir() const { return assetsDir() + QStringLiteral("/flags"); }
    QString engineDir() const { return resourceDir + QStringLiteral("/engines/ZEL_26.7"); }
    QString ownEnginePath() const { return engineDir() + QStringLiteral("/ZEL_26.7"); }
    QString personalityDir() const { return engineDir() + QStringLiteral("/personality"); }
    QString settingsFile() const { return baseDir + QStringLiteral("/zel_settings.json"); }
    QString programLogFile() const { return baseDir + QStringLiteral("/zelgui.log"); }
    QString tournamentDebugFile() const { return baseDir + QStringLiteral("/zel.debug"); }
};
