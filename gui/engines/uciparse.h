#pragma once
// Pure parsing helpers of the UCI client: telemetry lines, option declarations and
// engine command-line parameters. No state, no threads; table-tested.

#include "base/engineinfo.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// AnalysisInfo (base/engineinfo.h) is the merged snapshot of an engine's latest search
// telemetry in text form; each key is present only once seen in the current job.

// One option an engine declared with "option name ... type ...".
struct UciOption {
    QString name;
    QString type;          // check, spin, combo, button or string (lower case)
    QString defaultValue;  // empty when absent
    std::optional<qint64> min;
    std::optional<qint64> max;
    QStringList vars;
};

// Fields found on one "info" line (not "info string"); empty when nothing usable was found.
EngineInfo parseEngineInfo(const QString &line);
// The same in text form, as the client merges it into its snapshot.
AnalysisInfo parseInfoLine(const QString &line);

// Adds one info line's fields to the running snapshot of a search. The first line of a
// MultiPV search (or a line without "multipv") sets the plain keys; line k > 1 keeps its
// score, depth and pv under "<key>@k" ("pv@2", "score_val@2", ...) so that the snapshot's
// own score and pv stay those of the best line. Node counts, speed and tablebase hits
// are search-wide and always set the plain keys.
void mergeInfoLine(AnalysisInfo &snapshot, const AnalysisInfo &found);
// The keys of line k (1 for the plain keys) of a merged snapshot, as a plain snapshot.
AnalysisInfo multipvLine(const AnalysisInfo &snapshot, int k);

// Parses an option declaration; nullopt when the line does not match.
std::optional<UciOption> parseOptionDeclaration(const QString &line);

// Splits engine parameters on blanks; double quotes group words and are kept in them, an
// apostrophe is an ordinary character, and no escapes are processed. An unbalanced quote sets *error and returns nothing.
QStringList splitCommandLineParameters(const QString &text, QString *error);

// The talk panel's text for an engine's "info string" payload: the own engine's status
// lines about its personality file ("Personality selected: <path>", "Warning: Could not
// load personality file: <path>") become the interface language's sentence with the
// personality's name; any other payload is the engine's own words, shown as they came.
QString engineTalkText(const QString &language, const QString &payload);

// The lines of a timed move search.
QStringList moveSearchCommands(const QStringList &moves, qint64 wtime, qint64 btime, qint64 winc,
                               qint64 binc, std::optional<int> movestogo,
                               const QString &chess960StartFen);
