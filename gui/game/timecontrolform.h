#pragma once
// The time tab's rules without its widgets: the preset list, what a preset fills in, and
// reading and checking the fields before they are applied to the clocks.

#include "gameclock.h"

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <array>
#include <optional>

struct TimeControlFields {
    bool phases = false;
    QString minutes, increment;                 // simple row (the seconds are the delay for delays)
    // What the simple row's seconds mean: "simple" (an increment), "delay" (a simple delay),
    // "bronstein" (a Bronstein delay) or "hourglass" (no seconds).
    QString simpleKind = QStringLiteral("simple");
    std::array<QString, 3> phaseMoves, phaseMinutes;
    QString tolerance;
    bool continueAfterTime = false;
};

struct TimeControlChoice {
    bool phases = false;
    QString mode = QStringLiteral("simple");  // the clock's mode when not phased
    int minutes = 10, increment = 0;
    std::array<TimePhase, 3> phaseList{};
    int tolerance = 1000;
    bool continueAfterTime = false;
};

namespace TimeControlForm {
QStringList presets();
// The kinds the simple row offers: {mode, label}.
QList<QPair<QString, QString>> simple_kinds();
// Fills the fields a preset sets; false for an unknown name.
bool apply_preset(const QString &preset, TimeControlFields *fields);
// Reads the fields: the choice, or the message key of the error ("time_phase_error",
// "time_number_error", "time_range_error").
std::optional<TimeControlChoice> read(const TimeControlFields &fields, QString *errorKey);
// The fields as the clock stands.
TimeControlFields from_clock(const GameClock &clock, bool continueAfterTime);
}  // namespace TimeControlForm
