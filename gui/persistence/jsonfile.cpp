/*
 * Writes files so that the target holds either its old or its complete new content, and reads JSON
 * strictly. writeJsonAtomically only turns the value into text and leaves the writing to
 * writeFileAtomically.
 */
#include "jsonfile.h"

#include "strictjson.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // The temporary file lies beside the target because rename cannot cross file systems.
    const QString tmp = path + QStringLiteral(".tmp");
    QFile f(tmp);
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        f.close();
        QFile::remove(tmp);
        return false;
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(f.errorString());
    if (f.write(bytes) != bytes.size() || !f.flush())
        return fail(f.errorString());
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    if (::fsync(f.handle()) != 0)
        return fail(QStringLiteral("fsync failed"));
    f.close();
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1").arg(path));
    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so a failure here does not change the result.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool writeJsonAtomically(const QString &path, const QJsonValue &value, int indent, bool asciiOnly, QString *error)
{
    return writeFileAtomically(path, toJsonText(value, indent, asciiOnly), error);
}

std::optional<QJsonValue> readJsonFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    const auto doc = parseStrictJson(f.readAll(), error);
    if (!doc)
        return std::nullopt;
    if (doc->isObject())
        return QJsonValue(doc->object());
    // A parsed document that is not an object is returned as an array.
    return QJsonValue(doc->array());
}
