#pragma once
// JSON reading that rejects duplicate keys in any object, and JSON writing with a
// chosen indent and optional escaping of non-ASCII characters.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

#include <optional>

// Parses text; on failure returns nullopt and sets *error (a parse error, or
// "duplicate JSON key '{key}'").
std::optional<QJsonDocument> parseStrictJson(const QByteArray &text, QString *error);

// Serialises a value with the given indent (spaces per level; 0 = compact) as UTF-8.
// asciiOnly writes non-ASCII characters as \uXXXX escapes.
QByteArray toJsonText(const QJsonValue &value, int indent, bool asciiOnly = false);
