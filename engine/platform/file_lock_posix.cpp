/*
 * Guards data files shared between processes with an flock held for an object's lifetime, and
 * replaces files through a temporary copy and a rename.
 */
#include "file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zel::platform {

FileLock::FileLock(const std::string& path) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Blocks until the current holder lets go; a signal only restarts the wait.
    while (::flock(fd, LOCK_EX) < 0) {
        if (errno != EINTR) {
            ::close(fd);
            fd = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

bool replace_file(const std::string& path, const std::string& content) {
    // The process id keeps two engines from writing the same temporary file.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // Flushed before the rename, so the new name does not point at data still unwritten after a
    // crash.
    const bool ok = done == content.size() && ::fsync(fd) == 0;
    // close comes first in the test, so the descriptor is released on every outcome.
    if (::close(fd) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace zel::platform
