/*
 * Translates between the time tab's text fields, checked numbers and the settings of a clock.
 * Presets and clock settings are turned into text for the fields, and read turns such text into a
 * choice or an error key; the limits are checked there, not while the fields are filled. The
 * phases flag decides whether the simple row or the three phases are read, and the other group is
 * then ignored.
 */
#include "timecontrolform.h"

#include <QRegularExpression>

#include <algorithm>

namespace TimeControlForm {

QStringList presets()
{
    return {QStringLiteral("Custom"), QStringLiteral("Bullet (1+0)"), QStringLiteral("Bullet (2+1)"),
            QStringLiteral("Blitz (3+0)"), QStringLiteral("Blitz (3+2)"), QStringLiteral("Blitz (5+0)"),
            QStringLiteral("Blitz (5+3)"), QStringLiteral("Rapid (10+0)"), QStringLiteral("Rapid (10+5)"),
            QStringLiteral("Rapid (15+10)"), QStringLiteral("Rapid (25+10)"), QStringLiteral("Classic (30+0)"),
            QStringLiteral("Classic (60+30)"), QStringLiteral("Tournament (40/4 - 40/4 - 40/0)"),
            QStringLiteral("Tournament (40/5 - 40/5 - 40/0)"), QStringLiteral("Tournament (40/20 - 40/20 - 40/0)"),
            QStringLiteral("Tournament (40/40 - 40/40 - 40/0)"), QStringLiteral("Tournament (40/60 - 40/60 - 40/0)")};
}

QList<QPair<QString, QString>> simple_kinds()
{
    return {{QStringLiteral("simple"), QStringLiteral("Increment")},
            {QStringLiteral("delay"), QStringLiteral("Delay")},
            {QStringLiteral("bronstein"), QStringLiteral("Bronstein delay")},
            {QStringLiteral("hourglass"), QStringLiteral("Hourglass")}};
}

bool apply_preset(const QString &preset, TimeControlFields *f)
{
    // The name must match a list entry exactly; an unknown one leaves the fields untouched.
    if (!presets().contains(preset))
        return false;
    f->simpleKind = QStringLiteral("simple");
    if (preset == QLatin1String("Custom")) {
        f->phases = false;
        f->minutes = QStringLiteral("10");
        f->increment = QStringLiteral("0");
        return true;
    }
    // The figures come out of the label itself: "Blitz (3+2)" gives minutes 3 and increment 2. A
    // new preset therefore needs a label that one of these two patterns matches, or the function
    // returns false.
    static const QRegularExpression simple(QStringLiteral("\\((\\d+)\\+(\\d+)\\)"));
    static const QRegularExpression tournament(QStringLiteral("\\(40/(\\d+) - "));
    if (const auto m = simple.match(preset); m.hasMatch()) {
        f->phases = false;
        f->minutes = m.captured(1);
        f->increment = m.captured(2);
        return true;
    }
    if (const auto m = tournament.match(preset); m.hasMatch()) {
        f->phases = true;
        // The first phase's minutes are used for all three: "Tournament (40/4 - 40/4 - 40/0)"
        // gives moves 40, 40, 0 and minutes 4, 4, 4.
        const QString minutes = m.captured(1);
        f->phaseMoves = {QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("0")};
        f->phaseMinutes = {minutes, minutes, minutes};
        return true;
    }
    return false;
}

std::optional<TimeControlChoice> read(const TimeControlFields &f, QString *errorKey)
{
    TimeControlChoice c;
    bool ok = false;
    const int tolerance = f.tolerance.trimmed().toInt(&ok);
    // Tolerance never causes an error: text that is no number becomes 1000, and 20000 is cut to
    // 10000.
    c.tolerance = ok ? std::clamp(tolerance, 0, 10000) : 1000;
    c.continueAfterTime = f.continueAfterTime;
    c.phases = f.phases;
    if (f.phases) {
        for (int i = 0; i < 3; ++i) {
            bool okMoves = false, okMinutes = false;
            const int moves = f.phaseMoves[i].trimmed().toInt(&okMoves);
            const int minutes = f.phaseMinutes[i].trimmed().toInt(&okMinutes);
            // The first two phases need a move count, the last must have 0. toInt also yields 0
            // for bad text, so okMoves has to be checked as well.
            const bool movesOk = i < 2 ? moves >= 1 : moves == 0;
            if (!okMoves || !okMinutes || minutes < 1 || minutes > 180 || moves < 0 || !movesOk) {
                *errorKey = QStringLiteral("time_phase_error");
                return std::nullopt;
            }
            c.phaseList[i] = TimePhase{moves, minutes};
        }
        return c;
    }
    bool okMin = false, okInc = false;
    const auto kinds = simple_kinds();
    const bool known = std::any_of(kinds.cbegin(), kinds.cend(), [&](const auto &k) { return k.first == f.simpleKind; });
    c.mode = known ? f.simpleKind : QStringLiteral("simple");
    const bool hourglass = c.mode == QLatin1String("hourglass");
    c.minutes = f.minutes.trimmed().toInt(&okMin);
    c.increment = hourglass ? 0 : f.increment.trimmed().toInt(&okInc);
    // An hourglass ignores the increment text, so whatever is left in that field must not fail the
    // number check.
    okInc = okInc || hourglass;
    if (!okMin || !okInc) {
        *errorKey = QStringLiteral("time_number_error");
        return std::nullopt;
    }
    if (c.minutes < 1 || c.minutes > 180 || c.increment < 0 || c.increment > 3600) {
        *errorKey = QStringLiteral("time_range_error");
        return std::nullopt;
    }
    return c;
}

TimeControlFields from_clock(const GameClock &clock, bool continueAfterTime)
{
    TimeControlFields f;
    f.phases = clock.time_control_mode() == QLatin1String("phases");
    f.simpleKind = f.phases ? QStringLiteral("simple") : clock.time_control_mode();
    // Integer division drops the remainder, so 90000 ms shows as 1 minute.
    f.minutes = QString::number(clock.base_white_time_ms() / 60000);
    const bool delayed = f.simpleKind == QLatin1String("delay") || f.simpleKind == QLatin1String("bronstein");
    f.increment = QString::number((delayed ? clock.delay_ms() : f.simpleKind == QLatin1String("hourglass") ? 0 : clock.base_increment_ms()) / 1000);
    for (int i = 0; i < 3; ++i) {
        // The last phase is shown with 0 moves whatever the clock holds, as read accepts nothing
        // else there.
        f.phaseMoves[i] = QString::number(i == 2 ? 0 : clock.time_control_phases()[i].moves);
        f.phaseMinutes[i] = QString::number(clock.time_control_phases()[i].minutes);
    }
    f.tolerance = QString::number(clock.clock_turn_tolerance_ms());
    f.continueAfterTime = continueAfterTime;
    return f;
}

}  // namespace TimeControlForm
