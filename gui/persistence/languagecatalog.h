#pragma once
// Language catalogues: one JSON file per language in assets/languages, validated at
// start-up, with English as the fallback for every key. Loaded before the main window
// exists and read-only afterwards (GUI thread).

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

using TrValues = QHash<QString, QString>;

class LanguageCatalog {
public:
    // The process-wide catalogue used by tr().
    static LanguageCatalog &instance();

    // Reads every "*.json" of folder (except "language_template.json") and replaces the
    // loaded state. Returns the validation messages, each also passed to logger.
    QStringList load_external_language_catalogues(const QString &folder,
                                                  const std::function<void(const QString &)> &logger = {});

    // code -> name, ordered by name case-insensitively.
    QList<QPair<QString, QString>> language_catalogue_names() const { return m_names; }
    bool language_exists(const QString &code) const;
    QString language_display_name(const QString &code) const;
    QString language_code_from_name(const QString &name) const;
    // The text of key in language (English, then the key itself, as fallbacks), with
    // "{name}" placeholders filled; returned unfilled when filling fails.
    QString tr(const QString &language, const QString &key, const TrValues &values = {}) const;
    // Keys of the English catalogue (for checks).
    QStringList englishKeys() const { return m_strings.value(QStringLiteral("en")).keys(); }

private:
    QList<QPair<QString, QString>> m_names;
    QHash<QString, QHash<QString, QString>> m_strings;
};

// Fills "{name}" placeholders ("{{" and "}}" are literal braces). Returns false when a
// placeholder has no value or a brace is malformed.
bool fillPlaceholders(const QString &text, const TrValues &values, QString *out);
// Sorted placeholder names of a text.
QStringList placeholderNames(const QString &text);

// Convenience over the process-wide catalogue.
QString tr(const QString &language, const QString &key, const TrValues &values = {});
