#include "desktop.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Desktop {

bool openWithDefaultProgram(const QString &pathOrUrl, QString *error)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (error)
            *error = QStringLiteral("xdg-open is not installed");
        return false;
    }
    // A local path becomes a file URL so that a name starting with "-" is never an option.
    const QString target = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath()).toString()
                                                        : pathOrUrl;
    if (!QProcess::startDetached(opener, {target})) {
        if (error)
            *error = QStringLiteral("cannot start xdg-open");
        return false;
    }
    return true;
}

}  // namespace Desktop
