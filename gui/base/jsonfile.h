#pragma once
// Whole-file JSON reading and atomic writing: the text goes to "<name>.tmp", is flushed
// and forced to disk, then renamed over the target, so a crash at any moment leaves
// either the old or the new file, never a damaged one.

#include <QJsonValue>
#include <QString>

#include <optional>

// Writes bytes atomically; false with *error set on failure (the .tmp file is removed).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
bool writeJsonAtomically(const QString &path, const QJsonValue &value, int indent, bool asciiOnly, QString *error);
// Reads a JSON file with duplicate-key rejection; nullopt with *error on failure.
std::optional<QJsonValue> readJsonFile(const QString &path, QString *error);

// Lenient readers for values in state and settings files: a number or a numeric text
// gives an int (clamped to the int range); true/false, numbers and the texts "1", "on",
// "yes", "true" / "", "0", "no", "off", "none", "null", "false" give a flag; anything
// else the default.
int jsonIntLenient(const QJsonValue &v, int def);
bool jsonBoolLenient(const QJsonValue &v, bool def = false);
