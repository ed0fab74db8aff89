// The engine's UCI option table: ordered by a case-insensitive name comparison,
// printed in creation order, each option with an optional change handler.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace zel {

class EngineOption;
using OptionHandler = std::function<void(const EngineOption&)>;

class EngineOption {
public:
    EngineOption() = default;
    static EngineOption string_option(const std::string& def, OptionHandler h = nullptr);
    static EngineOption check_option(bool def, OptionHandler h = nullptr);
    static EngineOption button_option(OptionHandler h);
    static EngineOption spin_option(int def, int min, int max, OptionHandler h = nullptr);
    static EngineOption combo_option(const std::string& def, const std::string& vars, OptionHandler h = nullptr);

    // Applies a value with the option's checks; returns false when it was refused.
    // The handler runs after every accepted set.
    bool set(const std::string& v);
    // Integer read: the leading decimal number for spins and combos, else 1 for "true".
    int as_int() const;
    const std::string& text() const { return currentValue; }
    const std::string& type_name() const { return type; }

    std::string defaultValue, currentValue, type, varList;
    int min = 0, max = 0;
    size_t insertionIndex = 0;
    OptionHandler onChange;
};

// The leading decimal integer of a text (white space, sign, digits), or nothing
// when there is none or it does not fit in 32 bits.
std::optional<int> leading_int(const std::string& text);

struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class OptionTable {
public:
    // Adds an option and stamps it with the next insertion index.
    void add(const std::string& name, EngineOption option);
    EngineOption* find(const std::string& name);
    const EngineOption& operator[](const std::string& name) const;
    int as_int(const std::string& name) const { return (*this)[name].as_int(); }
    const std::string& text(const std::string& name) const { return (*this)[name].text(); }
    // The "uci" block's option lines (hidden options left out), each starting with "\n".
    std::string uci_block() const;
    bool is_hidden(const std::string& name) const;

private:
    std::map<std::string, EngineOption, CaseInsensitiveLess> options;
    size_t nextIndex = 0;
};

// Handlers that other parts of the engine attach to options at start-up.
struct OptionHooks {
    OptionHandler personality;          // Personality, Personality File
    OptionHandler explorePersonalities;  // button
    OptionHandler createPersonality;     // button
    OptionHandler threads;
    OptionHandler hash;
    OptionHandler clearHash;
    OptionHandler syzygyPath;
};

// Builds the table of every engine option in its fixed order.
void init_options(OptionTable& table, const OptionHooks& hooks);

// Names refused by "setoption" when typed exactly like this.
bool is_locked_option_name(const std::string& typedName);

// The process-wide option table.
extern OptionTable Options;

}  // namespace zel
