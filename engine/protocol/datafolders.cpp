#include "datafolders.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace zel {

namespace {

namespace fs = std::filesystem;

DataFolders& current() {
    static DataFolders folders;
    return folders;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

DataFolders find_data_folders(const std::string& programFolder, const std::string& userDataHome) {
    std::string base;  // "" is the working directory
    // An installed engine (its folder holds the marker) is started by other programs in
    // folders of their own: it then reads the data beside itself.
    if (!is_folder("personality") && !programFolder.empty() &&
        exists(programFolder + "/" + SystemInstallMarker) && is_folder(programFolder + "/personality"))
        base = programFolder + "/";
    DataFolders f;
    f.personality = base + "personality/";
    f.writable = base;
    const bool installed = exists(base + SystemInstallMarker);
    const bool writable = ::access(base.empty() ? "." : base.c_str(), W_OK) == 0;
    if ((installed || !writable) && !userDataHome.empty()) {
        f.writable = userDataHome + "/ZEL_26.7/";
        f.userFolder = true;
    }
    return f;
}

const DataFolders& data_folders() { return current(); }

void set_data_folders(const DataFolders& folders) {
    current() = folders;
    if (folders.userFolder) {
        std::error_code ec;  // a folder that cannot be made only loses the written files
        fs::create_directories(folders.writable, ec);
    }
}

std::string personality_file_path(const std::string& fileName) { return current().personality + fileName; }

std::string talk_memory_path() { return current().writable + "zelconf.zel"; }

std::string explorer_page_path() {
    const DataFolders& f = current();
    return (f.userFolder ? f.writable : f.personality) + "ZEL_Personality_Explorer.html";
}

}  // namespace zel
