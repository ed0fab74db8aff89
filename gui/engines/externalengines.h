#pragma once
// The registry of external engines the user registered ("external_uci_engines.json"):
// entries read leniently and written atomically, names and labels, the options the GUI
// controls itself ("unified" options) and the stored option values an engine receives.

#include "uciparse.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct ExternalEngineEntry {
    QString id;
    QString path;
    QString command_line_parameters;
    QString id_name;
    QString nickname;
    bool use_nickname = false;
    QString elo = QStringLiteral("2000");
    QString country = QStringLiteral("Italy");
    QString author;
    bool use_main_book = false;
    QJsonObject uci_options;  // name -> value text (older files: descriptor objects)
    QString protocol = QStringLiteral("UCI");  // "UCI", "WB" or "WB2"
    QJsonObject extra;  // keys of the file this program does not know; written back unchanged

    bool isWinBoard() const { return protocol.startsWith(QLatin1String("WB")); }
    // The entry as read from one array element (position = entries kept so far);
    // nullopt for a non-object or an empty path.
    static std::optional<ExternalEngineEntry> fromJson(const QJsonValue &value, int position);
    QJsonObject toJson() const;
};

namespace ExternalEngines {

constexpr const char *FileName = "external_uci_engines.json";

// "1", "on", "yes", "true" → true; "", "0", "no", "off", "none", "null", "false" → false;
// other texts → fallback; non-texts by their truth value.
bool savedBool(const QJsonValue &value, bool fallback);
// The value to send for a stored option: a text as it is; a descriptor object (or a text
// that holds one) gives its "value", else its "default", else fallback.
QString normaliseOptionValue(const QJsonValue &stored, const QString &fallback = {});

enum class TablebaseOption { None, Folder, Depth };
TablebaseOption tablebaseOptionKind(const QString &name);
// Options the GUI's shared settings control (hash, threads, talk, ponder, tablebases...).
bool isUnifiedOption(const QString &name);
// The stored options to send, in name order: unified ones left out, and those whose
// name contains "book" when the GUI's book plays for the engine.
std::vector<std::pair<QString, QString>> optionsToSend(const ExternalEngineEntry &entry, bool guiBookEnabled);

// A value typed in the configuration dialog as it is stored: checks become "true" or
// "false"; spins are clamped to the declared limits (±1e9 without) and an unreadable
// spin falls back to the default (or "0"); everything else is kept.
QString valueForSave(const UciOption &option, const QString &typed);

// Nickname (when chosen), else the reported name, else the executable's file name.
QString name(const ExternalEngineEntry *entry);
// "[UCI] Name", plus "  ·  author" when asked and known.
QString catalogueLabel(const ExternalEngineEntry &entry, bool withAuthor);
// Country names from the flag images of flagsDir; ["Italy"] when there are none.
QStringList countries(const QString &flagsDir);
// "ext_" + the current time in nanoseconds.
QString newId();

}  // namespace ExternalEngines

class ExternalEngineRegistry {
public:
    using Logger = std::function<void(const QString &)>;
    explicit ExternalEngineRegistry(QString filePath, Logger log = {});

    QString filePath() const { return m_path; }
    // Reads the file; a missing or unreadable file gives an empty list (false on a read error).
    bool load();
    // Writes the file atomically; false (logged " External engines save error: ...") on failure.
    bool save() const;

    const std::vector<ExternalEngineEntry> &entries() const { return m_entries; }
    const ExternalEngineEntry *get(const QString &id) const;
    const ExternalEngineEntry *findByPath(const QString &path) const;
    // Replaces the entry with the same id, or appends it (a new id when it has none).
    // Returns the stored entry's id. Does not save.
    QString upsert(ExternalEngineEntry entry);
    bool remove(const QString &id);

private:
    QString m_path;
    Logger m_log;
    std::vector<ExternalEngineEntry> m_entries;
};
