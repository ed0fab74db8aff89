// A lock shared by every process that uses the same lock file, for data files that
// several engine processes read and rewrite (the talk memory).
#pragma once

#include <string>

namespace zel::platform {

// Holds an exclusive lock on `path` (created when missing) for its lifetime.
// When the file cannot be opened the object holds no lock; callers then proceed
// unguarded rather than stall.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd >= 0; }

private:
    int fd = -1;
};

// Writes `content` to a temporary file beside `path` and renames it over `path`,
// so readers see either the old or the new file, never a half-written one.
bool replace_file(const std::string& path, const std::string& content);

}  // namespace zel::platform
