// The strength levels and their calibration: what each level measured against a
// rated reference, and the choice of the level that plays nearest to a wanted Elo.
// Header only and free of the engine's state, so the GUI shows the same strength the
// engine will play.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel {

inline constexpr int StrengthLevels[] = {500, 800, 1000, 1300, 1500, 1800, 2000, 2300, 2500, 2700, 2850, 2900};

// The file "level_calibration.txt" beside the personalities. Each line "level L = E
// ..." gives level L's measured Elo E (further words on the line: its error and
// games); other lines ("date = ...", "time control = ...", comments) say where the
// figures come from.
inline constexpr std::string_view LevelCalibrationFile = "level_calibration.txt";

struct LevelCalibration {
    std::vector<std::pair<int, int>> measured;  // level, measured Elo
    std::string timeControl;                    // as the file names it
};

// The table of a calibration file's text; empty `measured` when it holds no valid line.
inline LevelCalibration parse_level_calibration(std::string_view text) {
    LevelCalibration c;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("time control =", 0) == 0) {
            const size_t first = line.find_first_not_of(" \t", 14), last = line.find_last_not_of(" \t\r");
            if (first != std::string::npos) c.timeControl = line.substr(first, last - first + 1);
            continue;
        }
        std::istringstream words(line);
        std::string first, eq;
        long long level = 0, elo = 0;
        if (!(words >> first) || first != "level" || !(words >> level >> eq >> elo) || eq != "=") continue;
        const bool known = std::find(std::begin(StrengthLevels), std::end(StrengthLevels), level) != std::end(StrengthLevels);
        const bool seen = std::any_of(c.measured.begin(), c.measured.end(), [&](const auto& m) { return m.first == level; });
        if (known && !seen && elo > 0 && elo < 5000) c.measured.emplace_back(int(level), int(elo));
    }
    return c;
}

// The strength a level plays at: its measured Elo, or its name's without one.
inline int level_strength(int level, const LevelCalibration& calibration) {
    for (const auto& [l, measured] : calibration.measured)
        if (l == level) return measured;
    return level;
}

// The strength level that plays nearest to `elo` (ties go to the lower level): by
// the levels' measured strength where `calibration` gives one, else by their names.
// A wanted Elo at or above the full-strength level always gets it: however far the
// unreduced engine measured above the strongest reduced level, a character asking
// for full strength (the engine's own default among them) keeps its whole search,
// its threads and its full analysis lines.
inline int snap_elo(int elo, const LevelCalibration& calibration) {
    constexpr int fullStrength = std::end(StrengthLevels)[-1];
    if (elo >= fullStrength) return fullStrength;
    int best = StrengthLevels[0];
    for (const int level : StrengthLevels)  // ascending, so a tie keeps the lower level
        if (std::llabs(static_cast<long long>(level_strength(level, calibration)) - elo) <
            std::llabs(static_cast<long long>(level_strength(best, calibration)) - elo))
            best = level;
    return best;
}

}  // namespace zel
