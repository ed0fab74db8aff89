// The personality explorer (an HTML page listing every installed personality) and
// the creator page, both opened with the desktop's default program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel {

// One personality file as the explorer lists it.
struct CatalogEntry {
    std::string id;  // file name without ".epr"
    std::string name = "Unknown";
    std::string elo = "?";
    std::string desc = "No description";
    std::string desc_it = "Nessuna descrizione";
};

// Fills `entry` from a personality file's text, reading up to its "Elo = " line.
void read_catalog_entry(std::string_view text, CatalogEntry& entry);

// Every "*.epr" file of `folder`, sorted by id byte by byte.
std::vector<CatalogEntry> build_catalog(const std::string& folder);

// The self-contained explorer page for `catalog`.
std::string explorer_page(const std::vector<CatalogEntry>& catalog);

// `text` as a JSON string literal that cannot close a <script> block.
std::string json_string(std::string_view text);
// `text` with &, <, >, " and ' written as HTML entities.
std::string html_escape(std::string_view text);

// Button handlers of "Explore Personalities" and "Create Personality".
void explore_personalities();
void create_personality();

}  // namespace zel
