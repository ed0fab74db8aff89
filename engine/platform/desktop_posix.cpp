/*
 * Lists the files of a folder by name ending and hands a file to the desktop's opener. The opener
 * is looked up on PATH by hand and then started in a detached grandchild process, so that nothing
 * but plain system calls is left to do after the fork.
 */
#include "desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zel::platform {

namespace {

bool ends_with_ignoring_case(const std::string& name, const std::string& suffix) {
    // Without this check the iterator below would point before the start of a shorter name.
    if (name.size() < suffix.size()) return false;
    // The casts matter because tolower is undefined for negative char values other than EOF.
    return std::equal(suffix.begin(), suffix.end(), name.end() - std::ptrdiff_t(suffix.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The full path of an executable found on PATH, or empty.
std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    // The <= lets a trailing colon yield one more, empty entry, which means the current directory:
    // "/usr/bin:" gives "/usr/bin", then ".".
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

std::vector<std::string> list_files(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!ends_with_ignoring_case(name, suffix)) continue;
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file is listed too, while an entry
        // that cannot be examined is skipped.
        if (::stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(d);
    return names;
}

bool open_with_default_program(const std::string& path) {
    const std::string opener = find_on_path("xdg-open");
    if (opener.empty()) return false;

    // Fork twice so the opener is adopted by init: the engine neither waits for the
    // browser nor leaves a zombie behind. Only async-signal-safe calls after fork.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::dup2(devnull, STDOUT_FILENO);
                ::dup2(devnull, STDERR_FILENO);
            }
            // Built from strings made before the fork, so no memory is allocated here. execv
            // returns only on failure, and _exit then ends the process without running the
            // engine's exit handlers.
            char* const argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(path.c_str()), nullptr};
            ::execv(opener.c_str(), argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    // Reaps the first child, which exits at once; the wait is repeated when a signal interrupts
    // it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace zel::platform
