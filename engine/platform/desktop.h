// Desktop services used by the personality pages: listing a folder and opening a
// page with the user's default program.
#pragma once

#include <string>
#include <vector>

namespace zel::platform {

// Names (not paths) of the regular files in `dir` whose names end with `suffix`,
// compared ignoring case as a Windows wildcard would; unsorted. Empty when the
// folder cannot be read.
std::vector<std::string> list_files(const std::string& dir, const std::string& suffix);

// Starts the desktop's default program for `path` (passed as one argument, never
// through a shell) and returns at once. The program's output is discarded so it
// cannot mix with protocol lines. False when no such program is installed.
bool open_with_default_program(const std::string& path);

}  // namespace zel::platform
