/*
 * Turns the text of a personality file into a record and puts that record in force. Both entry
 * points, load_personality and personality_option_changed, fill a fresh local record through
 * read_personality_file and call apply_personality only on success, so a failed read leaves the
 * active personality alone. Parsing is driven by the Keys table, whose member pointers also select
 * the conversion. apply_personality then publishes the record in g_personality, copies parts of it
 * into Options and loads or unloads the book. File names are resolved against the data folders in
 * force, which must therefore be set first.
 */
#include "personality.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <variant>

#include "book.h"
#include "core/options.h"
#include "core/output.h"
#include "datafolders.h"
#include "text_file.h"

namespace zel {

namespace {

// Which section each key must stand in, and where its value goes.
struct KeySpec {
    // Compared exactly, case included; a known key under another section heading is ignored.
    const char* section;
    const char* key;
    // The alternative held here decides how the text is converted (see assign), so a new key of
    // one of these four types needs only a new row in Keys.
    std::variant<std::string Personality::*, int Personality::*, double Personality::*, bool Personality::*> field;
};

// clang-format off
const KeySpec Keys[] = {
    {"INFO", "Name", &Personality::Name},
    {"INFO", "Author", &Personality::Author},
    {"INFO", "Description", &Personality::Description},
    {"INFO", "Description_IT", &Personality::Description_IT},
    {"INFO", "Version", &Personality::Version},
    {"INFO", "Elo", &Personality::Elo},
    {"PIECE_VALUES", "ZEL_PawnStrengthMg", &Personality::ZEL_PawnStrengthMg},
    {"PIECE_VALUES", "ZEL_KnightStrengthMg", &Personality::ZEL_KnightStrengthMg},
    {"PIECE_VALUES", "ZEL_BishopStrengthMg", &Personality::ZEL_BishopStrengthMg},
    {"PIECE_VALUES", "ZEL_RookStrengthMg", &Personality::ZEL_RookStrengthMg},
    {"PIECE_VALUES", "ZEL_QueenStrengthMg", &Personality::ZEL_QueenStrengthMg},
    {"PIECE_VALUES", "ZEL_PawnStrengthEg", &Personality::ZEL_PawnStrengthEg},
    {"PIECE_VALUES", "ZEL_KnightStrengthEg", &Personality::ZEL_KnightStrengthEg},
    {"PIECE_VALUES", "ZEL_BishopStrengthEg", &Personality::ZEL_BishopStrengthEg},
    {"PIECE_VALUES", "ZEL_RookStrengthEg", &Personality::ZEL_RookStrengthEg},
    {"PIECE_VALUES", "ZEL_QueenStrengthEg", &Personality::ZEL_QueenStrengthEg},
    {"POSITIONAL", "ZEL_PawnStructureWeight", &Personality::ZEL_PawnStructureWeight},
    {"POSITIONAL", "ZEL_PassedPawnsWeight", &Personality::ZEL_PassedPawnsWeight},
    {"POSITIONAL", "ZEL_SpaceWeight", &Personality::ZEL_SpaceWeight},
    {"POSITIONAL", "ZEL_KingSafetyWeight", &Personality::ZEL_KingSafetyWeight},
    {"POSITIONAL", "ZEL_MobilityWeight", &Personality::ZEL_MobilityWeight},
    {"POSITIONAL", "ZEL_InitiativeWeight", &Personality::ZEL_InitiativeWeight},
    {"POSITIONAL", "ZEL_HangingFear", &Personality::ZEL_HangingFear},
    {"TACTICAL", "ZEL_SacrificeTendency", &Personality::ZEL_SacrificeTendency},
    {"TACTICAL", "ZEL_AttackAggression", &Personality::ZEL_AttackAggression},
    {"TACTICAL", "ZEL_DefenseSolidity", &Personality::ZEL_DefenseSolidity},
    {"TACTICAL", "ZEL_MaterialGrab", &Personality::ZEL_MaterialGrab},
    {"TACTICAL", "ZEL_BlunderResistance", &Personality::ZEL_BlunderResistance},
    {"STRATEGIC", "ZEL_CenterControl", &Personality::ZEL_CenterControl},
    {"STRATEGIC", "ZEL_FlankPlay", &Personality::ZEL_FlankPlay},
    {"STRATEGIC", "ZEL_OpenFilePreference", &Personality::ZEL_OpenFilePreference},
    {"STRATEGIC", "ZEL_OutpostPreference", &Personality::ZEL_OutpostPreference},
    {"STRATEGIC", "ZEL_BishopPairBonus", &Personality::ZEL_BishopPairBonus},
    {"STRATEGIC", "ZEL_Rook7thRank", &Personality::ZEL_Rook7thRank},
    {"PSYCHOLOGICAL", "ZEL_DrawAvoidance", &Personality::ZEL_DrawAvoidance},
    {"PSYCHOLOGICAL", "ZEL_RiskTolerance", &Personality::ZEL_RiskTolerance},
    {"PSYCHOLOGICAL", "ZEL_TimePressure", &Personality::ZEL_TimePressure},
    {"PSYCHOLOGICAL", "ZEL_OptimismBias", &Personality::ZEL_OptimismBias},
    {"BOOK", "BookEnabled", &Personality::BookEnabled},
    {"BOOK", "BookFile", &Personality::BookFile},
    {"BOOK", "BookDepth", &Personality::BookDepth},
    {"BOOK", "BookVariety", &Personality::BookVariety},
    {"TIME", "ThinkingPace", &Personality::ThinkingPace},
    {"PSYCHOLOGICAL", "WillToWin", &Personality::WillToWin},
    {"TIME", "MinimumReflection", &Personality::MinimumReflection},
};
// clang-format on

std::string_view trim(std::string_view s, std::string_view blanks) {
    // Text made only of blanks gives an empty view. Once a first non-blank is found, a last one
    // exists too, so the length below is at least 1.
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Like strtod: leading white space, then as much of a number as can be read.
// Nothing readable, out of range, or not finite (a "nan" weight would poison
// every evaluation) gives the default.
double to_real(const std::string& text, double def) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success; a stale ERANGE would
    // turn a good value into the default.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(v)) return def;
    return v;
}

// Reads a leading decimal number and ignores what follows: "1500.7" gives 1500. Text without a
// number gives def, and so does 3000000000, which fits a long long but not a 32-bit int.
int to_int(const std::string& text, int def) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT_MIN || v > INT_MAX) return def;
    return int(v);
}

// Only "false", "0" and "no", in any case, mean false. Other text, the empty string included,
// means true.
bool to_flag(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return !(text == "false" || text == "0" || text == "no");
}

// The defaults of a freshly reset record, for values that cannot be converted.
const Personality& defaults() {
    static const Personality d;
    return d;
}

// A value that cannot be converted takes the default of a fresh record, not what p holds at that
// moment. When a key is repeated, the last line wins, and a malformed last line therefore undoes
// an earlier good one.
void assign(const KeySpec& spec, const std::string& value, Personality& p) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(p.*member)>;
            if constexpr (std::is_same_v<T, std::string>) p.*member = value;
            else if constexpr (std::is_same_v<T, int>) p.*member = to_int(value, defaults().*member);
            else if constexpr (std::is_same_v<T, double>) p.*member = to_real(value, defaults().*member);
            else p.*member = to_flag(value);
        },
        spec.field);
}

// Files written on Windows may name paths with backslashes.
std::string native_path(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Tests by opening the converted path, while resolve_book_path returns the spelling it was given;
// the conversion is repeated when the book is loaded.
bool readable(const std::string& path) { return std::ifstream(native_path(path)).is_open(); }

// Accepts both separators, as paths reach it unconverted. "personality/Wild.epr" gives
// "personality", and a bare file name gives "".
std::string folder_of(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Recognises a drive letter such as C:, a leading double backslash and a leading slash.
bool is_absolute_book_path(const std::string& path) {
    return (path.size() > 1 && path[1] == ':') || path.rfind("\\\\", 0) == 0 || path.rfind('/', 0) == 0;
}

// A relative book is looked for beside the personality folder first, then inside it.
std::string resolve_book_path(const std::string& book, const std::string& filePath) {
    // With the file /opt/zel/personality/Wild.epr and the book books/a.bin, the first try is
    // /opt/zel/books/a.bin and the second /opt/zel/personality/books/a.bin. If neither opens, the
    // book is returned as written, so the later warning shows the name from the file.
    if (book.empty() || is_absolute_book_path(book)) return book;
    const std::string d = folder_of(filePath), p = folder_of(d);
    const std::string first = p.empty() ? book : p + "/" + book;
    if (readable(first)) return first;
    const std::string second = d.empty() ? book : d + "/" + book;
    if (readable(second)) return second;
    return book;
}

bool has_path_characters(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

std::string with_epr(const std::string& name) {
    // The length test comes first because size() - 4 would wrap for shorter names and compare
    // would throw. The match is case-sensitive.
    const bool hasExtension = name.size() >= 4 && name.compare(name.size() - 4, 4, ".epr") == 0;
    return personality_file_path(name + (hasExtension ? "" : ".epr"));
}

void set_option(const char* name, const std::string& value) {
    // A name missing from Options is passed over silently.
    if (EngineOption* o = Options.find(name)) o->set(value);
}

}  // namespace

void reset_personality(Personality& p) { p = Personality{}; }

// Goes through the text line by line, remembering the last section heading. Blank lines, lines
// starting with #, lines without = and unknown keys are skipped. A # after a value is not a
// comment and stays in text values.
void parse_personality(std::string_view text, const std::string& filePath, Personality& p) {
    std::string section;
    size_t pos = 0;
    // The last line needs no newline: end is then the text's size and pos moves past it, which
    // ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos), " \t\r\n");
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            section = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        // Splitting at the first = lets the value itself contain further ones. All spaces are
        // dropped from the key, but tabs are not.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key;
        for (const char c : line.substr(0, eq))
            if (c != ' ') key += c;
        const std::string value(trim(line.substr(eq + 1), " \t"));
        for (const KeySpec& spec : Keys)
            if (section == spec.section && key == spec.key) assign(spec, value, p);
    }
    // Done after the loop since the book's line may stand anywhere. A BookFile that p already held
    // is resolved as well when the text names none.
    p.BookFile = resolve_book_path(p.BookFile, filePath);
}

bool read_personality_file(const std::string& path, Personality& p) {
    // Only the opening uses the converted path; the warning and the book lookup keep the caller's
    // spelling.
    const TextFile file = read_text_file(native_path(path), PersonalityFileLimit);
    if (!file.error.empty()) {
        write_line("info string Warning: Could not open personality file: " + path +
                   (file.missing ? "" : " (" + file.error + ")"));
        return false;
    }
    parse_personality(file.text, path, p);
    return true;
}

int snap_elo(int elo) {
    // Initialised at the first call and kept for the life of the process, so the data folders must
    // be set before that call; later changes to the folder or the file are not noticed. A missing
    // file is accepted silently, while a file that yields no level is reported once.
    static const LevelCalibration calibration = [] {
        const std::string path = personality_file_path(std::string(LevelCalibrationFile));
        const TextFile file = read_text_file(path, PersonalityFileLimit);
        if (file.missing) return LevelCalibration{};
        LevelCalibration c = parse_level_calibration(file.text);
        if (c.measured.empty())
            write_line("info string Warning: no level in " + path + (file.error.empty() ? "" : " (" + file.error + ")") +
                       ": the levels keep their names' strength");
        return c;
    }();
    // Calls the two-argument overload from the calibration header, not this function again.
    return snap_elo(elo, calibration);
}

void apply_personality(const Personality& p) {
    g_personality = p;
    // main tests this flag after init_options and loads the default personality only if it is
    // still false.
    g_personalityApplied = true;

    set_option("Slow Mover", std::to_string(p.ThinkingPace));
    set_option("Minimum Thinking Time", std::to_string(p.MinimumReflection));
    set_option("Contempt", std::to_string(p.WillToWin));
    // The option receives the snapped level, while g_personality and the message at the end keep
    // the file's own Elo.
    set_option("ZEL Tavrel Elo", std::to_string(snap_elo(p.Elo)));
    set_option("Book Enabled", p.BookEnabled ? "true" : "false");
    set_option("Book File", p.BookFile);
    set_option("Book Depth", std::to_string(p.BookDepth));
    set_option("Book Variety", std::to_string(p.BookVariety));

    // A book that is enabled but has no file name also takes the unloading branch.
    if (p.BookEnabled && !p.BookFile.empty()) {
        write_line(load_book(native_path(p.BookFile)) ? "info string Personality Book loaded: " + p.BookFile
                                                      : "info string Warning: Could not load book: " + p.BookFile);
    } else
        // A character without a book of its own must not play the previous one's.
        unload_book();

    write_line("info string Personality loaded: " + p.Name + " (Elo " + std::to_string(p.Elo) + ")");
}

std::string resolve_personality_name(const std::string& name) {
    return has_path_characters(name) ? name : with_epr(name);
}

bool load_personality(const std::string& name) {
    Personality p;
    reset_personality(p);
    if (!read_personality_file(resolve_personality_name(name), p)) return false;
    apply_personality(p);
    return true;
}

// An empty result tells the caller to keep its current selection. "<empty>" is the way UCI writes
// an empty string option, so it counts as no choice.
std::string personality_option_changed(const EngineOption& option) {
    std::string value = option.text();
    if (value.empty() || value == "<empty>") return {};
    std::string path = value;
    if (!has_path_characters(value)) {
        // A bare name such as "Wild Attack" becomes Wild_Attack.epr in the personality folder. A
        // value holding path characters is used as typed, spaces included.
        std::replace(value.begin(), value.end(), ' ', '_');
        path = with_epr(value);
    }
    Personality p;
    reset_personality(p);
    if (!read_personality_file(path, p)) {
        write_line("info string Warning: Could not load personality file: " + path);
        return {};
    }
    apply_personality(p);
    write_line("info string Personality selected: " + path);
    return path;
}

}  // namespace zel
