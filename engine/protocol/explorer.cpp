/*
 * Turns the personality folder into a page the desktop can show: build_catalog scans each file's
 * text with read_catalog_entry, explorer_page renders the sorted entries, and
 * explore_personalities writes the result before opening it. create_personality opens a page from
 * the personality folder without generating anything. Both handlers take their paths from the data
 * folders in force, so those must be set first. No state is kept here between calls.
 */
#include "explorer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/output.h"
#include "datafolders.h"
#include "personality.h"
#include "platform/desktop.h"

namespace zel {

namespace {

// The text after `pattern` (which ends with a double quote) up to the line's last
// double quote, or to its end when the value is not closed.
bool quoted_value(std::string_view line, std::string_view pattern, std::string& out) {
    // In Name = "Wild" the value starts at 8 and the last quote is at 12, which gives Wild. If the
    // value is not closed, rfind finds the pattern's own quote at 7, below start, and the rest of
    // the line is taken. Without a match out is left alone, so the caller's preset text survives.
    const size_t at = line.find(pattern);
    if (at == std::string_view::npos) return false;
    const size_t start = at + pattern.size();
    const size_t last = line.rfind('"');
    out = std::string(last != std::string_view::npos && last >= start ? line.substr(start, last - start)
                                                                      : line.substr(start));
    return true;
}

void open_page(const std::string& path) {
    if (!platform::open_with_default_program(path))
        write_line("info string No program to open web pages was found (xdg-open); open " + path + " yourself");
}

}  // namespace

void read_catalog_entry(std::string_view text, CatalogEntry& e) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        quoted_value(line, "Name = \"", e.name);
        quoted_value(line, "Description = \"", e.desc);
        quoted_value(line, "Description_IT = \"", e.desc_it);
        const size_t elo = line.find("Elo = ");
        if (elo != std::string_view::npos) {
            std::string_view v = line.substr(elo + 6);
            const size_t first = v.find_first_not_of(" \t\r\n");
            v = first == std::string_view::npos ? std::string_view() : v.substr(first);
            // When only blanks follow "Elo = ", v is empty, find_last_not_of returns npos and npos
            // + 1 wraps to 0: elo becomes an empty string, not the preset "?".
            e.elo = std::string(v.substr(0, v.find_last_not_of(" \t\r\n") + 1));
            return;
        }
    }
}

std::vector<CatalogEntry> build_catalog(const std::string& folder) {
    std::vector<CatalogEntry> catalog;
    for (const std::string& file : platform::list_files(folder, ".epr")) {
        CatalogEntry e;
        e.id = file.substr(0, file.size() - 4);
        std::ifstream in(folder + "/" + file, std::ios::binary);
        // A file that cannot be opened is still listed, under its id and with the preset texts.
        if (in) read_catalog_entry(std::string(std::istreambuf_iterator<char>(in), {}), e);
        catalog.push_back(std::move(e));
    }
    std::sort(catalog.begin(), catalog.end(), [](const CatalogEntry& a, const CatalogEntry& b) { return a.id < b.id; });
    return catalog;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    char prev = 0;
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '/': out += prev == '<' ? "\\/" : "/"; break;
        default:
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as
            // negative and be escaped one by one instead of being copied.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else
                out += c;
        }
        prev = c;
    }
    return out + "\"";
}

// Works in a single pass over the input, so the & of an entity just written is not escaped again.
std::string html_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

void explore_personalities() {
    write_line("info string Scanning personality directory and generating explorer...");
    const std::string& personality = data_folders().personality;
    // The folder's trailing separator is cut off because build_catalog adds its own.
    const std::string page = explorer_page(build_catalog(personality.substr(0, personality.size() - 1)));
    // A page that cannot be written is not reported: the browser shows the old one, if any.
    const std::string path = explorer_page_path();
    // The stream lives only for this statement, so the page is flushed and closed before open_page
    // hands it to another program.
    if (std::ofstream out(path, std::ios::binary | std::ios::trunc); out) out << page;
    open_page(path);
}

void create_personality() {
    write_line("info string Opening Personality Creator...");
    open_page(personality_file_path("ZEL_Personality_Creator.html"));
}

}  // namespace zel
