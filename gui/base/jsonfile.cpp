/*
 * Replaces files through a temporary file and reads JSON back through the strict parser, with
 * tolerant converters for single values. JSON writing only serialises and hands the bytes to the
 * plain atomic writer, so both share the same durability steps: write, flush, fsync, rename, then
 * fsync of the directory.
 */
#include "jsonfile.h"

#include <algorithm>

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
    const QString tmp = path + QStringLiteral(".tmp");
    QFile f(tmp);
    // The reason is passed in as finished text, so f.errorString() is read before close() resets
    // it.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        f.close();
        QFile::remove(tmp);
        return false;
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(f.errorString());
    // flush() empties Qt's own buffer; without it fsync would not cover bytes still held in the
    // process.
    if (f.write(bytes) != bytes.size() || !f.flush())
        return fail(f.errorString());
    if (::fsync(f.handle()) != 0)
        return fail(QStringLiteral("fsync failed"));
    f.close();
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1").arg(path));
    // Make the rename itself durable.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place here, so a directory that cannot be opened does not count
    // as a failure.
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
    return QJsonValue(doc->array());
}

int jsonIntLenient(const QJsonValue &v, int def)
{
    // Fractions are cut towards zero and large values limited: 3.9 gives 3, 1e12 gives 2000000000.
    if (v.isDouble())
        return int(std::clamp(v.toDouble(), -2e9, 2e9));
    if (v.isString()) {
        bool ok = false;
        // Text is not clamped: "3.5" or a number too large for int gives the default.
        const int i = v.toString().trimmed().toInt(&ok);
        return ok ? i : def;
    }
    return def;
}

bool jsonBoolLenient(const QJsonValue &v, bool def)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    if (v.isString()) {
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("on") || t == QLatin1String("yes") || t == QLatin1String("true"))
            return true;
        if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("off")
            || t == QLatin1String("none") || t == QLatin1String("null") || t == QLatin1String("false"))
            return false;
    }
    return def;
}
