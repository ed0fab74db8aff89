#pragma once
// Helpers shared by the competition tests: personality folders written on the fly and
// the hand-worked tables of tests/data/competitions.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QJsonObject readTable(const QString &name)
{
    QFile f(QStringLiteral(ZEL_SOURCE_DIR "/tests/data/competitions/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A personality file in the shipped layout with the given name and rating.
inline QByteArray personalityText(const QString &name, int elo, const QByteArray &eol = "\n")
{
    QByteArray t = "# " + name.toUtf8() + ": test personality." + eol + eol + "[INFO]" + eol + "Name = \"" + name.toUtf8()
                   + "\"" + eol + "Country = \"Italy\"" + eol + "Elo = " + QByteArray::number(elo) + eol + eol
                   + "[TIME]" + eol + "ThinkingPace = 35" + eol;
    return t;
}

// A personality's rating in a profile's "personality_ratings.json" (0 when it has none).
inline int storedRating(const QString &ratingsFile, const QString &id)
{
    QFile f(ratingsFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QJsonDocument::fromJson(f.readAll()).object().value(id).toInt();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Writes one personality file per table player into folder.
inline void writeTablePersonalities(const QJsonObject &table, const QString &folder)
{
    for (const QJsonValue &v : table.value("players").toArray()) {
        const QJsonObject p = v.toObject();
        writeFile(folder + "/" + p.value("id").toString() + ".epr",
                  personalityText(p.value("name").toString(), p.value("elo").toInt()));
    }
}
