/*
 * Finds help pages and licence texts on disk and gives a fixed answer to the update check. The
 * functions share no state and look at the file system afresh on each call.
 */
#include "periphery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Periphery {

QString helpPage(const QString &helpDir, const QString &language)
{
    for (const QString &code : {language.trimmed().toLower(), QStringLiteral("en")}) {
        const QString path = QDir(helpDir).filePath(QStringLiteral("help_%1.html").arg(code));
        // An empty code is skipped, so "help_.html" is not tried; " IT " is looked up as
        // "help_it.html".
        if (!code.isEmpty() && QFileInfo::exists(path))
            return path;
    }
    return {};
}

QList<QPair<QString, QString>> licenceTexts(const QString &licenceDir)
{
    QList<QPair<QString, QString>> out;
    const QDir dir(licenceDir);
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened is left out. completeBaseName() cuts just the last suffix:
        // "a.1.txt" gets the title "a.1".
        if (f.open(QIODevice::ReadOnly))
            out.append({QFileInfo(name).completeBaseName(), QString::fromUtf8(f.readAll())});
    }
    // The full texts of the common licences, from the system's copy.
    for (const char *common : {"LGPL-3", "GPL-3"}) {
        QFile f(QStringLiteral("/usr/share/common-licenses/") + QLatin1String(common));
        if (f.open(QIODevice::ReadOnly))
            out.append({QLatin1String(common), QString::fromUtf8(f.readAll())});
    }
    return out;
}

QString checkForUpdates()
{
    return QStringLiteral("no_update_service");
}

}  // namespace Periphery
