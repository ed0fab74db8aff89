/*
 * Chooses the remarks the engine makes after a search and avoids repeating a line until its group
 * is used up. talk_after_search decides from the score and the per-game state whether to speak;
 * line_of and talk_choose_line then pick the line and record it in the memory file. Locks are
 * taken in one order: GameMutex, then the memory's mutex, then the file lock. Reversing it could
 * deadlock a search against the protocol thread.
 */
#include "talk.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "core/options.h"
#include "platform/file_lock.h"
#include "talk_lines.h"

namespace zel {

namespace {

using namespace talk_text;

// Process-wide memory of used lines. The file is the shared truth between engine
// processes: it is re-read under the inter-process lock before every choice, so
// two engines talking at once never undo each other's marks.
struct Memory {
    // Guards the members below and, in talk_choose_line, LineState.
    std::mutex mutex;
    std::string path = "zelconf.zel";
    // Keys look like "wel_en_3": group, language and line index. 0 means unused, and another value
    // means used in the current round.
    std::map<std::string, int> used;
    bool lastWriteFailed = false;
};

Memory& memory() {
    static Memory m;
    return m;
}

struct GameState {
    bool greeted = false;
    bool mateAnnounced = false;
    std::string mateComment;
    int counter = 0;
    // Gives 7 to 14, drawn anew whenever a GameState is constructed.
    int interval = std::rand() % 8 + 7;
};

GameState& game() {
    static GameState g;
    return g;
}

// "ucinewgame" resets the game state on the protocol thread while a search that
// is still finishing may be talking.
std::mutex GameMutex;

// Zero means not seeded yet: the generator would stay at zero forever, so the first use seeds it
// from the clock. With separate states, drawing a line does not shift the next choice between
// comment and quotation.
uint64_t LineState = 0, DecisionState = 0;

uint64_t now_ms() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// An xorshift step followed by a multiplication, of which the low 32 bits are returned. A state
// other than zero never becomes zero.
uint32_t draw(uint64_t& x) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return uint32_t(x * 1332534557ULL);
}

// Reads "key=value" lines; lines without "=" or with a value that is not a number
// are skipped. False when the file cannot be read.
bool read_memory_file(const std::string& path, std::map<std::string, int>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string value = line.substr(eq + 1);
        char* end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str()) continue;
        out[line.substr(0, eq)] = int(v);
    }
    return true;
}

// Values on disk normally replace ours, as another engine may have marked lines since. Keys found
// only in memory are kept, and an unreadable file changes nothing.
void merge_from_file(Memory& m) {
    std::map<std::string, int> onDisk;
    if (!read_memory_file(m.path, onDisk)) return;
    for (const auto& [key, value] : onDisk)
        // When our own last write failed, the disk is older than we are.
        if (!m.lastWriteFailed || !m.used.count(key)) m.used[key] = value;
}

void write_memory_file(Memory& m) {
    std::string text;
    for (const auto& [key, value] : m.used) text += key + "=" + std::to_string(value) + "\n";
    // The result steers the next merge: after a failed write, marks held in memory take precedence
    // over the file's.
    m.lastWriteFailed = !platform::replace_file(m.path, text);
}

// Needs a group with at least one line in the chosen language, because talk_choose_line answers 0
// for a count of 0.
std::string line_of(const std::string& group, bool italian) {
    const auto& lines = talk_group_lines(group, italian);
    return lines[size_t(talk_choose_line(group, int(lines.size()), italian))];
}

std::string farewell(bool italian) { return line_of("far", italian); }

}  // namespace

// Both language tables are built once, at the first call, so the returned reference stays valid
// until the process exits. An unknown group gives an empty list.
const std::vector<std::string>& talk_group_lines(const std::string& group, bool italian) {
    static const auto build = [](bool it) {
        std::map<std::string, std::vector<std::string>> groups;
        groups["wel"] = it ? Greetings.it : Greetings.en;
        groups["dra"] = it ? Draws.it : Draws.en;
        groups["far"] = it ? Farewells.it : Farewells.en;
        groups["gmq"] = it ? Quotations.it : Quotations.en;
        for (const Band& b : Bands) {
            std::vector<std::string> lines = it ? b.own.it : b.own.en;
            // Own lines come first, then each flavour line behind the band's heading. Saved marks
            // refer to lines by index, so a change of order would attach them to other lines.
            for (const std::string& f : it ? Flavour.it : Flavour.en) lines.push_back((it ? b.headingIt : b.headingEn) + f);
            groups[b.key] = std::move(lines);
        }
        return groups;
    };
    static const std::map<std::string, std::vector<std::string>> en = build(false), it = build(true);
    static const std::vector<std::string> none;
    const auto& table = italian ? it : en;
    const auto found = table.find(group);
    return found == table.end() ? none : found->second;
}

int talk_choose_line(const std::string& group, int count, bool italian) {
    if (count <= 0) return 0;
    Memory& m = memory();
    std::lock_guard<std::mutex> guard(m.mutex);
    // Held until the function returns, so reading, choosing and writing form one step for other
    // engine processes.
    const platform::FileLock fileLock(m.path + ".lock");
    merge_from_file(m);

    const std::string prefix = group + (italian ? "_it_" : "_en_");
    std::vector<int> candidates;
    for (int i = 0; i < count; ++i) {
        int& mark = m.used[prefix + std::to_string(i)];  // a missing key is added as 0
        if (mark == 0) candidates.push_back(i);
    }
    if (candidates.empty()) {  // every line used: a new round of the group
        for (int i = 0; i < count; ++i) {
            m.used[prefix + std::to_string(i)] = 0;
            candidates.push_back(i);
        }
    }
    if (!LineState) LineState = now_ms();
    const int chosen = candidates[draw(LineState) % candidates.size()];
    m.used[prefix + std::to_string(chosen)] = 1;
    write_memory_file(m);
    return chosen;
}

std::string talk_band_comment(Value score, bool mate, bool italian, ZobristKey key) {
    // The mate flag overrides the score. Otherwise 201 and up is "win", 51 to 200 "adv", -49 to 50
    // "eq", -199 to -50 "dis", and anything lower "los".
    const char* group = mate ? "mat"
                        : score >= 201 ? "win"
                        : score >= 51  ? "adv"
                        : score >= -49 ? "eq"
                        : score >= -199 ? "dis"
                                        : "los";
    if (!DecisionState) DecisionState = key ^ now_ms();
    // A draw of 30 to 99 speaks the band's line and 0 to 29 a quotation, about 30 in 100.
    if (draw(DecisionState) % 100 >= 30) return line_of(group, italian);
    return line_of("gmq", italian);
}

// Returns at most two strings, the greeting and one message. The greeting is given once per game,
// even after an infinite search or one without a usable score.
std::vector<std::string> talk_after_search(const TalkRequest& r) {
    std::vector<std::string> out;
    if (!Options.as_int("Talk")) return out;
    const bool italian = Options.as_int("Italian Talk") != 0;
    std::lock_guard<std::mutex> guard(GameMutex);
    GameState& g = game();

    if (!g.greeted) {
        out.push_back(line_of("wel", italian));
        g.greeted = true;
    }
    // A search stopped before its first iteration has no score to talk about.
    if (r.infinite || std::abs(r.score) > 32000) return out;

    const int m = std::abs(r.score);
    std::string message;
    if (m > 31893) {
        // A score of 31990 leaves 10, so the mate is announced once and its comment kept, and
        // further searches like it stay silent. At 31998 or more the kept comment is repeated with
        // a farewell.
        if (32000 - m > 2) {
            if (!g.mateAnnounced) {
                message = talk_band_comment(r.score, true, italian, r.key);
                g.mateComment = message;
                g.mateAnnounced = true;
            }
        } else {
            const std::string comment =
                g.mateComment.empty() ? talk_band_comment(r.score, true, italian, r.key) : g.mateComment;
            message = comment + " " + farewell(italian);
            g.mateComment.clear();
            g.mateAnnounced = false;
        }
    } else if (r.drawn) {
        message = line_of("dra", italian) + " " + farewell(italian);
        g.mateComment.clear();
    } else {
        g.mateAnnounced = false;
        g.mateComment.clear();
        if (r.gamePly >= 7) {
            // Counts only searches from ply 7 on that are neither drawn nor in the mate range.
            // With an interval of 9, eight stay silent and the ninth speaks, then a new interval
            // is drawn. Scores from 31888 to 31893 are commented on each time.
            ++g.counter;
            if (m <= 31887) {
                if (g.counter >= g.interval) {
                    g.counter = 0;
                    g.interval = std::rand() % 8 + 7;
                    message = talk_band_comment(r.score, false, italian, r.key);
                }
            } else
                message = talk_band_comment(r.score, false, italian, r.key);
        }
    }
    if (!message.empty()) out.push_back(message);
    return out;
}

void talk_new_game() {
    std::lock_guard<std::mutex> guard(GameMutex);
    game() = GameState{};
}

void talk_set_memory_file(const std::string& path) {
    Memory& m = memory();
    std::lock_guard<std::mutex> guard(m.mutex);
    m.path = path;
    // Marks from the previous file must not be written into the new one; the next choice reads the
    // new file.
    m.used.clear();
    m.lastWriteFailed = false;
}

// A seed of 0 brings back seeding from the clock at the next use. No lock is taken, so no search
// may be talking during the call.
void talk_seed_random(uint64_t lineSeed, uint64_t decisionSeed) {
    LineState = lineSeed;
    DecisionState = decisionSeed;
}

}  // namespace zel
