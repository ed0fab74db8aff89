#pragma once
// The engine settings of the settings window: reading the tab's values into the settings
// (with the stored ranges) and sending the options to running engine clients.

#include "persistence/settings.h"

class EngineClient;

// What the engine tab holds when "Apply" is pressed. The resignation fields are text as
// typed; a value that does not read as a number becomes -5.0 or 3.
struct EngineTabValues {
    int threads = 1;
    int hash = 128;
    bool ponder = false;
    bool show_pv = true;
    bool personality_resign = true;
    bool engine_resign = false;
    QString resign_threshold = QStringLiteral("-5.0");
    QString resign_after_moves = QStringLiteral("3");
};

namespace EngineSettings {
// The thread and hash choices the tab offers.
const QList<int> &threadChoices();  // 1, 2, 4, 8
const QList<int> &hashChoices();    // 16 ... 1024 MB
// Stores the values in s: threshold clamped to -15.0 .. -3.0, moves to 3 .. 5.
void applyTabValues(Settings &s, const EngineTabValues &v);
// Threads, Hash, Ponder (every engine), Show PV, Talk and Italian Talk (the own engine).
void sendEngineOptions(EngineClient *client, const Settings &s);
// SyzygyPath ("<empty>" when none) and SyzygyProbeDepth (1 .. 100).
void sendTablebaseOptions(EngineClient *client, const Settings &s);
// The "Clear Hash" button option.
void sendClearHash(EngineClient *client);
// Review time per position in seconds (1 .. 240) as the stored game_review_phase_ms.
int reviewPhaseMsFromSeconds(int seconds);

// The tab's "Apply": the values stored (applyTabValues) and the options sent to every
// running engine of engines; returns the line for the program log.
QString applyToEngines(Settings &s, const EngineTabValues &v, const QList<EngineClient *> &engines);
// The tablebase folder (trimmed) and probe depth (1 .. 100) stored and sent to every
// running engine of engines.
void setTablebase(Settings &s, const QString &path, int depth, const QList<EngineClient *> &engines);
}  // namespace EngineSettings
