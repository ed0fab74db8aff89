/*
 * Answers each request with a POSIX call or an environment variable; when that fails, the caller
 * gets an empty string or keeps the old priority.
 */
#include "process.h"

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace zel::platform {

void raise_process_priority() {
    // A negative nice value needs privileges; an ordinary user keeps the default.
    (void)setpriority(PRIO_PROCESS, 0, -10);
}

std::string program_folder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the returned length bounds the string.
    const std::string path(buf, size_t(n));
    const size_t cut = path.rfind('/');
    // "/opt/zel/engine" gives "/opt/zel"; a program directly under "/" gives empty.
    return cut == std::string::npos || cut == 0 ? std::string() : path.substr(0, cut);
}

std::string user_data_home() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

}  // namespace zel::platform
