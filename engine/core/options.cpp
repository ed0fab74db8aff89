/*
 * Holds the engine's settings as text and checks each new value before storing it. init_options
 * must fill the table first; after that find gives an option, whose set validates by type, stores
 * the text and runs the handler. Numbers stay text and go through leading_int both when checked
 * and when read, so the two agree. The map is sorted by name, so a separate insertion index
 * restores creation order for the uci_block listing.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>

namespace zel {

OptionTable Options;

namespace {

// Left out of uci_block only: find and operator[] still reach these options.
const char* const HiddenNames[] = {"Personality", "Contempt", "Move Overhead", "Minimum Thinking Time", "Slow Mover",
                                   "nodestime", "SyzygyPath", "SyzygyProbeDepth", "Syzygy50MoveRule",
                                   "SyzygyProbeLimit", "Book Enabled", "Book File", "Book Depth", "Book Variety",
                                   "ZEL Tavrel Elo"};

// Each of these is in HiddenNames too. EngineOption::set does not consult this list, so a caller
// has to ask is_locked_option_name first.
const char* const LockedNames[] = {"Contempt", "Move Overhead", "Minimum Thinking Time", "Slow Mover", "nodestime",
                                   "SyzygyPath", "SyzygyProbeDepth", "Syzygy50MoveRule", "SyzygyProbeLimit"};

}  // namespace

// Text after the digits is ignored, so "2900 World Elite" gives 2900, while "+ 5" gives nothing
// because a digit must follow the sign directly.
std::optional<int> leading_int(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Stopping here keeps the 64-bit sum from overflowing on long input. The limit is one
        // above INT_MAX so that -2147483648 still gets through; a positive 2147483648 is refused
        // once the sign is known.
        if (v > (long long)INT_MAX + 1) return std::nullopt;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return std::nullopt;
    return int(v);
}

// Names that differ only in case are one key to the map. The casts matter because tolower is
// undefined for negative char values.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

EngineOption EngineOption::string_option(const std::string& def, OptionHandler h) {
    EngineOption o;
    o.type = "string";
    o.defaultValue = o.currentValue = def;
    o.onChange = std::move(h);
    return o;
}

EngineOption EngineOption::check_option(bool def, OptionHandler h) {
    EngineOption o;
    o.type = "check";
    o.defaultValue = o.currentValue = def ? "true" : "false";
    o.onChange = std::move(h);
    return o;
}

EngineOption EngineOption::button_option(OptionHandler h) {
    EngineOption o;
    o.type = "button";
    o.onChange = std::move(h);
    return o;
}

EngineOption EngineOption::spin_option(int def, int lo, int hi, OptionHandler h) {
    EngineOption o;
    o.type = "spin";
    o.defaultValue = o.currentValue = std::to_string(def);
    o.min = lo;
    o.max = hi;
    o.onChange = std::move(h);
    return o;
}

EngineOption EngineOption::combo_option(const std::string& def, const std::string& vars, OptionHandler h) {
    EngineOption o;
    o.type = "combo";
    o.defaultValue = o.currentValue = def;
    o.varList = vars;
    o.onChange = std::move(h);
    return o;
}

// Each refusal returns before anything changes, so the old value stays and no handler runs. Only a
// button accepts empty text.
bool EngineOption::set(const std::string& v) {
    if (type != "button" && v.empty()) return false;
    if (type == "check" && v != "true" && v != "false") return false;
    if (type == "spin") {
        // A spin needs a number: text without one is refused rather than read as 0.
        const std::optional<int> n = leading_int(v);
        if (!n || *n < min || *n > max) return false;
    }
    // "2000" passes without matching "2000 CM"; text with no leading number must equal a whole
    // choice, case included.
    if (type == "combo" && !leading_int(v)) {
        // A combo read as a number keeps a value it can read; others must be one of its choices.
        std::istringstream vars(varList);
        bool listed = false;
        for (std::string piece; std::getline(vars, piece, '|');) listed |= piece == v;
        if (!listed) return false;
    }
    // Stored before the handler runs, so that the handler finds the new value in the option passed
    // to it. Setting the same value again still runs the handler.
    if (type != "button") currentValue = v;
    if (onChange) onChange(*this);
    return true;
}

int EngineOption::as_int() const {
    if (type == "spin" || type == "combo") return leading_int(currentValue).value_or(0);
    return currentValue == "true" ? 1 : 0;
}

// Adding a name again, in any case, replaces the option and moves it to the end of the listing;
// its former index then matches nothing and uci_block passes over it.
void OptionTable::add(const std::string& name, EngineOption option) {
    option.insertionIndex = nextIndex++;
    options[name] = std::move(option);
}

// Null for an unknown name. Map nodes do not move, so the pointer stays valid when other options
// are added.
EngineOption* OptionTable::find(const std::string& name) {
    const auto it = options.find(name);
    return it == options.end() ? nullptr : &it->second;
}

// An unknown name gives one shared empty option, which reads as empty text and as 0, so readers
// need no null check.
const EngineOption& OptionTable::operator[](const std::string& name) const {
    static const EngineOption none;
    const auto it = options.find(name);
    return it == options.end() ? none : it->second;
}

bool OptionTable::is_hidden(const std::string& name) const {
    // Two names are equal when neither sorts before the other, the same test the map applies to
    // its keys.
    for (const char* hidden : HiddenNames)
        if (!CaseInsensitiveLess()(name, hidden) && !CaseInsensitiveLess()(hidden, name)) return true;
    return false;
}

std::string OptionTable::uci_block() const {
    std::string out;
    // One pass over the map for each index, because the map itself runs in name order.
    for (size_t idx = 0; idx < nextIndex; ++idx)
        for (const auto& [name, o] : options) {
            if (o.insertionIndex != idx || is_hidden(name)) continue;
            out += "\noption name " + name + " type " + o.type;
            if (o.type == "combo") {
                out += " default " + o.defaultValue;
                std::istringstream vars(o.varList);
                for (std::string piece; std::getline(vars, piece, '|');) out += " var " + piece;
            } else if (o.type != "button")
                out += " default " + o.defaultValue;
            if (o.type == "spin") out += " min " + std::to_string(o.min) + " max " + std::to_string(o.max);
        }
    return out;
}

bool is_locked_option_name(const std::string& typedName) {
    return std::find(std::begin(LockedNames), std::end(LockedNames), typedName) != std::end(LockedNames);
}

// The order of these calls is the order uci_block prints. Defaults are assigned directly, so no
// handler runs here, and an empty hook is skipped by set.
void init_options(OptionTable& o, const OptionHooks& h) {
    o.add("Personality", EngineOption::string_option("ZEL_26.7_Tavrel", h.personality));
    o.add("Personality File", EngineOption::string_option("<empty>", h.personality));
    o.add("Explore Personalities", EngineOption::button_option(h.explorePersonalities));
    o.add("Create Personality", EngineOption::button_option(h.createPersonality));
    o.add("Talk", EngineOption::check_option(false));
    o.add("Italian Talk", EngineOption::check_option(false));
    o.add("UCI_Chess960", EngineOption::check_option(false));
    o.add("Ponder", EngineOption::check_option(false));
    o.add("Threads", EngineOption::spin_option(1, 1, 8, h.threads));
    o.add("Hash", EngineOption::spin_option(16, 16, 1024, h.hash));
    o.add("Clear Hash", EngineOption::button_option(h.clearHash));
    o.add("MultiPV", EngineOption::spin_option(1, 1, 5));
    o.add("Show PV", EngineOption::check_option(true));
    o.add("Contempt", EngineOption::spin_option(0, -100, 100));
    o.add("Move Overhead", EngineOption::spin_option(30, 0, 5000));
    o.add("Minimum Thinking Time", EngineOption::spin_option(0, 0, 5000));
    o.add("Slow Mover", EngineOption::spin_option(10, 10, 1000));
    o.add("nodestime", EngineOption::spin_option(0, 0, 10000));
    o.add("SyzygyPath", EngineOption::string_option("<empty>", h.syzygyPath));
    o.add("SyzygyProbeDepth", EngineOption::spin_option(1, 1, 100));
    o.add("Syzygy50MoveRule", EngineOption::check_option(true));
    o.add("SyzygyProbeLimit", EngineOption::spin_option(6, 0, 6));
    o.add("Book Enabled", EngineOption::check_option(false));
    o.add("Book File", EngineOption::string_option(""));
    o.add("Book Depth", EngineOption::spin_option(20, 0, 100));
    o.add("Book Variety", EngineOption::spin_option(50, 0, 100));
    // The leading numbers match StrengthLevels in level_calibration.h, and as_int reads this
    // default as 2900.
    o.add("ZEL Tavrel Elo",
          EngineOption::combo_option("2900 World Elite",
                                     "500 Beginner|800 Novice|1000 Intermediate|1300 Club|1500 Strong Club|1800 "
                                     "Expert|2000 CM|2300 FM|2500 IM|2700 GM|2850 Super GM|2900 World Elite"));
}

}  // namespace zel
