// Whole-file reads of the engine's small text files (personalities, books), with a
// size limit: a folder, a device or an endless stream is refused, never read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zel {

// Limits of the files the engine reads whole.
inline constexpr size_t PersonalityFileLimit = size_t(1) << 20;  // 1 MiB; shipped ones are under 2 KiB
inline constexpr size_t BookFileLimit = size_t(64) << 20;        // 64 MiB

struct TextFile {
    std::string text;   // the contents, when read
    std::string error;  // why it was not read (empty when it was)
    bool missing = false;  // there is nothing at the path
};

// Reads the regular file at `path` if it holds at most `limit` bytes.
TextFile read_text_file(const std::string& path, size_t limit);

}  // namespace zel
