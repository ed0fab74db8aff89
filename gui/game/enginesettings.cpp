/*
 * Turns the engine tab's values into settings and sends them to running engines as options. Values
 * are stored in Settings first and the senders read them from there, so settings and engines
 * agree. The senders skip null and stopped clients, which lets callers pass their whole list.
 */
#include "enginesettings.h"

#include "engines/engineclient.h"

#include <algorithm>

namespace EngineSettings {

const QList<int> &threadChoices()
{
    static const QList<int> v = {1, 2, 4, 8};
    return v;
}

const QList<int> &hashChoices()
{
    static const QList<int> v = {16, 32, 64, 128, 256, 512, 1024};
    return v;
}

void applyTabValues(Settings &s, const EngineTabValues &v)
{
    s.threads = v.threads;
    s.hash = v.hash;
    s.ponder = v.ponder;
    s.show_pv = v.show_pv;
    s.personality_resign_enabled = v.personality_resign;
    s.engine_resign_enabled = v.engine_resign;
    bool ok = false;
    // A decimal comma is accepted: "-4,5" is read as -4.5. "-20" is clamped to -15.0, and "abc"
    // gives -5.0.
    const double threshold = v.resign_threshold.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    s.engine_resign_threshold = ok ? std::clamp(threshold, -15.0, -3.0) : -5.0;
    const int moves = v.resign_after_moves.trimmed().toInt(&ok);
    // "7" becomes 5 and "1" becomes 3; toInt sets ok anew, so the threshold's result does not
    // matter here.
    s.engine_resign_after_moves = ok ? std::clamp(moves, 3, 5) : 3;
}

void sendEngineOptions(EngineClient *c, const Settings &s)
{
    if (!c || !c->isRunning())
        return;
    c->set_option(QStringLiteral("Threads"), QString::number(s.threads));
    c->set_option(QStringLiteral("Hash"), QString::number(s.hash));
    c->set_option(QStringLiteral("Ponder"), s.ponder);
    // These options are sent to the own engine alone, as other engines need not know them.
    if (c->is_own_engine()) {
        c->set_option(QStringLiteral("Show PV"), s.show_pv);
        c->set_option(QStringLiteral("Talk"), s.talk_enabled);
        c->set_option(QStringLiteral("Italian Talk"), s.italian_talk);
    }
}

void sendTablebaseOptions(EngineClient *c, const Settings &s)
{
    if (!c || !c->isRunning())
        return;
    const QString path = s.tablebase_path.trimmed();
    // UCI writes an empty string value as this word, so a cleared folder also reaches the engine.
    c->set_option(QStringLiteral("SyzygyPath"), path.isEmpty() ? QStringLiteral("<empty>") : path);
    c->set_option(QStringLiteral("SyzygyProbeDepth"), QString::number(std::clamp(s.syzygy_probe_depth, 1, 100)));
}

// A button option carries no value, so the command is sent as plain text instead of through
// set_option().
void sendClearHash(EngineClient *c)
{
    if (c && c->isRunning())
        c->send_command(QStringLiteral("setoption name Clear Hash"));
}

int reviewPhaseMsFromSeconds(int seconds)
{
    // Zero or less gives 1000 ms, and 300 seconds gives 240000 ms.
    return std::clamp(seconds, 1, 240) * 1000;
}

QString applyToEngines(Settings &s, const EngineTabValues &v, const QList<EngineClient *> &engines)
{
    applyTabValues(s, v);
    for (EngineClient *c : engines)
        sendEngineOptions(c, s);
    return QStringLiteral(" [Settings] engine options: Threads=%1 Hash=%2 Ponder=%3 ShowPV=%4 resign=%5/%6 after %7")
        .arg(s.threads)
        .arg(s.hash)
        .arg(s.ponder)
        .arg(s.show_pv)
        .arg(s.engine_resign_enabled)
        .arg(s.engine_resign_threshold)
        .arg(s.engine_resign_after_moves);
}

void setTablebase(Settings &s, const QString &path, int depth, const QList<EngineClient *> &engines)
{
    // Stored before the loop, since sendTablebaseOptions() takes path and depth from s.
    s.tablebase_path = path.trimmed();
    s.syzygy_probe_depth = std::clamp(depth, 1, 100);
    for (EngineClient *c : engines)
        sendTablebaseOptions(c, s);
}

}  // namespace EngineSettings
