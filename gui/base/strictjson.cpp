/*
 * Adds two things to Qt's JSON support: refusal of repeated keys and control over the output
 * layout. Reading lets QJsonDocument validate the text first and then scans the raw bytes again,
 * because the parsed document no longer shows that a key was repeated. Writing recurses through
 * the value, appending to one byte array and passing the nesting level down for the indent.
 */
#include "strictjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

// Decodes one JSON string literal starting at text[pos] == '"'; advances pos past it.
QString readStringLiteral(const QByteArray &text, qsizetype &pos)
{
    const qsizetype start = pos++;
    while (pos < text.size() && text[pos] != '"') {
        // The character after a backslash is skipped, so an escaped quote does not end the
        // literal.
        if (text[pos] == '\\')
            ++pos;
        ++pos;
    }
    ++pos;
    const QByteArray literal = '[' + text.mid(start, pos - start) + ']';
    return QJsonDocument::fromJson(literal).array().at(0).toString();
}

// Text already known to be valid JSON: walk it and report the first repeated key.
std::optional<QString> findDuplicateKey(const QByteArray &text)
{
    // One open object or array. Each object has its own key set, so {"a":{"a":1}} is accepted
    // while {"a":1,"a":2} is not.
    struct Level {
        bool isObject;
        // True after '{' or ',' and false after ':', which tells a key from a string value. It has
        // no effect in arrays.
        bool expectKey;
        QSet<QString> keys;
    };
    std::vector<Level> stack;
    for (qsizetype pos = 0; pos < text.size();) {
        const char c = text[pos];
        switch (c) {
        case '{':
            stack.push_back({true, true, {}});
            ++pos;
            break;
        case '[':
            stack.push_back({false, false, {}});
            ++pos;
            break;
        case '}':
        case ']':
            if (!stack.empty())
                stack.pop_back();
            ++pos;
            break;
        case ',':
            if (!stack.empty() && stack.back().isObject)
                stack.back().expectKey = true;
            ++pos;
            break;
        case ':':
            if (!stack.empty())
                stack.back().expectKey = false;
            ++pos;
            break;
        case '"': {
            // The whole literal is consumed here, so braces, commas and colons inside strings
            // never reach the switch.
            const QString s = readStringLiteral(text, pos);
            if (!stack.empty() && stack.back().isObject && stack.back().expectKey) {
                if (stack.back().keys.contains(s))
                    return s;
                stack.back().keys.insert(s);
            }
            break;
        }
        // Numbers, true, false, null and white space need no tracking and are stepped over byte by
        // byte.
        default:
            ++pos;
        }
    }
    return std::nullopt;
}

void writeString(QByteArray &out, const QString &s, bool asciiOnly)
{
    out += '"';
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || (asciiOnly && u > 0x7e))
                out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0')).toLatin1();
            else if (u < 0x80)
                out += char(u);
            else
                out += QString(ch).toUtf8();
        }
    }
    out += '"';
}

void writeValue(QByteArray &out, const QJsonValue &v, int indent, int level, bool asciiOnly);

// Writes nothing when indent is 0, which is what keeps compact output on one line.
void newline(QByteArray &out, int indent, int level)
{
    if (indent > 0) {
        out += '\n';
        out += QByteArray(indent * level, ' ');
    }
}

void writeValue(QByteArray &out, const QJsonValue &v, int indent, int level, bool asciiOnly)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 2^53 in size are exact in a double and are written without a
        // fraction or exponent: 3.0 gives 3.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            out += QByteArray::number(qint64(d));
        else if (std::isfinite(d))
            out += QByteArray::number(d, 'g', 17);
        else
            out += "null";
        break;
    }
    case QJsonValue::String:
        writeString(out, v.toString(), asciiOnly);
        break;
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        if (a.isEmpty()) {
            out += "[]";
            break;
        }
        out += '[';
        for (qsizetype i = 0; i < a.size(); ++i) {
            // Compact output puts a space after the comma; indented output gets its line break
            // from newline() instead, so no line ends in a space.
            if (i)
                out += indent > 0 ? "," : ", ";
            newline(out, indent, level + 1);
            writeValue(out, a.at(i), indent, level + 1, asciiOnly);
        }
        // Back at the container's own level, so the closing bracket lines up with the line that
        // opened it.
        newline(out, indent, level);
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        if (o.isEmpty()) {
            out += "{}";
            break;
        }
        out += '{';
        bool first = true;
        // QJsonObject iterates in sorted key order, so output does not depend on the order of
        // insertion.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!first)
                out += indent > 0 ? "," : ", ";
            first = false;
            newline(out, indent, level + 1);
            writeString(out, it.key(), asciiOnly);
            out += ": ";
            writeValue(out, it.value(), indent, level + 1, asciiOnly);
        }
        newline(out, indent, level);
        out += '}';
        break;
    }
    }
}

}  // namespace

std::optional<QJsonDocument> parseStrictJson(const QByteArray &text, QString *error)
{
    QJsonParseError pe;
    QJsonDocument doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (error)
            *error = pe.errorString() + QStringLiteral(" at offset %1").arg(pe.offset);
        return std::nullopt;
    }
    // Runs only after a successful parse, because the scanner does not check the syntax itself.
    if (const auto dup = findDuplicateKey(text)) {
        if (error)
            *error = QStringLiteral("duplicate JSON key '%1'").arg(*dup);
        return std::nullopt;
    }
    return doc;
}

QByteArray toJsonText(const QJsonValue &value, int indent, bool asciiOnly)
{
    QByteArray out;
    writeValue(out, value, indent, 0, asciiOnly);
    return out;
}
