#pragma once
// The program's folders. The resource folder holds assets/ and engines/; the base folder
// holds the settings, profiles and logs. The base folder is the executable's folder when
// it is writable (a portable installation) and the user's data folder otherwise, always
// so when the executable's folder is a system installation (it holds the marker file
// "system-install", as the Debian package's does).

#include <QString>

struct AppPaths {
    QString resourceDir;
    QString baseDir;
    bool systemInstall = false;  // the resource folder is never written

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
    // Where converted opening books go by default: beside the shipped books, or in the
    // user's folder for a system installation.
    QString bookOutputDir() const
    {
        return systemInstall ? baseDir + QStringLiteral("/books") : personalityDir() + QStringLiteral("/books");
    }
    QString settingsFile() const { return baseDir + QStringLiteral("/zel_settings.json"); }
    QString programLogFile() const { return baseDir + QStringLiteral("/zelgui.log"); }
    QString tournamentDebugFile() const { return baseDir + QStringLiteral("/zel.debug"); }
};
