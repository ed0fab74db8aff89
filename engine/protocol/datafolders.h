// Where the engine finds its data and where it writes its own files.
//
// The personality folder is looked for in the working directory first (the layout
// every GUI that starts the engine in its own folder gives); an installed engine (its
// folder holds the marker file "system-install") started elsewhere, as other GUIs start
// /usr/bin/zel-engine, reads the folder beside the program. The files the engine
// writes (the talk memory "zelconf.zel" and the explorer page) go beside that data,
// unless that folder belongs to a system installation (holds the marker) or cannot be
// written: then they go to the user's data folder
// ($XDG_DATA_HOME/ZEL_26.7, by default ~/.local/share/ZEL_26.7).
#pragma once

#include <string>

namespace zel {

inline constexpr const char* SystemInstallMarker = "system-install";

struct DataFolders {
    std::string personality = "personality/";  // with its trailing separator
    std::string writable;                      // folder of written files, "" or ending in '/'
    bool userFolder = false;                   // written files are redirected to the user's folder
};

// Decides the folders from the working directory, the program's folder (may be empty)
// and the user's data home (may be empty when the user has no home).
DataFolders find_data_folders(const std::string& programFolder, const std::string& userDataHome);

// The folders in force (the defaults until set at start-up).
const DataFolders& data_folders();
void set_data_folders(const DataFolders& folders);

// Paths in the folders in force.
std::string personality_file_path(const std::string& fileName);
std::string talk_memory_path();
std::string explorer_page_path();

}  // namespace zel
